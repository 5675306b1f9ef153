// An INFO.GAD from the bytes up to the first NUL made into the information
// page (with and without a text table), refreshed with extreme figures and
// banners, then the rest of the bytes as mouse steps (5 bytes each: x, y
// and whether the button is down) with its help read after each.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hud/info_panel.h"
#include "assets/gadget_layout.h"
#include "assets/text_table.h"
#include "render/banner.h"
#include "sim/towns/upkeep.h"

namespace {

namespace ta = tavro::assets;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

const ta::TextTable& texts() {
    static const ta::TextTable table = [] {
        ta::TextTable t;
        for (int i = 0; i < 90; ++i) t.sections["GAME"].push_back("game " + std::to_string(i));
        return t;
    }();
    return table;
}

std::int32_t coordinate(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>((a << 8) | b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\0');
    const std::string_view text = input.substr(0, end);
    const std::string_view steps = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    const ta::GadgetLayout layout = ta::parse_gad(text, [](std::string_view) { return std::nullopt; });

    const tavro::render::Banner banner{"tavrolan:grey", {90, 90, 100, 255}, {}, 0, false, 0, 0};
    const std::array<tavro::sim::PlayerFigures, 3> figures{{
        {std::numeric_limits<std::int32_t>::min(), kMin, kMin, kMin, kMin, kMin, kMin},
        {std::numeric_limits<std::int32_t>::max(), kMax, kMax, kMax, kMax, kMax, kMax},
        {0, 0, 0, 0, 0, 0, -1},
    }};
    std::vector<std::string> lines(220, "help");
    for (const ta::TextTable* table : {static_cast<const ta::TextTable*>(nullptr), &texts()}) {
        tavro::app::InfoPanel info(layout, table);
        info.set_points(kMin, false);
        info.set_points(kMax, true);
        for (const auto& f : figures) {
            info.refresh(f, nullptr);
            info.refresh(f, &banner);
        }
        for (std::size_t at = 0; at + 5 <= steps.size(); at += 5) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(steps.data() + at);
            (void)info.mouse(coordinate(b[0], b[1]), coordinate(b[2], b[3]), (b[4] & 1) != 0);
            (void)info.help(lines);
            (void)info.help({});
        }
    }
    return 0;
}
