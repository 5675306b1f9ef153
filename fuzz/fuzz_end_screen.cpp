// The end screen over its layouts. The first byte's lowest bit: clear, the
// sample's ENDE.GAD and TRANSFER.GAD, read once; set, an ENDE.GAD from the
// bytes after it up to the first NUL and a TRANSFER.GAD from those up to the
// second. The layout text is the gadget reader's to explore (it has its own
// target): inputs that carried the sample's 29 KB of it spent most of their
// time reading it again, and its mutations rarely reached the screen. The
// first byte's next two bits choose one of four screens: with the transfer
// layout and a banner table after a game won, without the transfer layout
// after a game lost, with it as a preview of a game going on without
// banners, and without either as a preview of a game won at three quarters'
// scale. The next byte gives 0 to 20 rows, each of a banner (2
// bytes) and a final score (8 bytes); the screen is opened, drawn and asked
// for its answer to Escape; the rest are steps of 5 bytes: a kind (step,
// scroll, mouse down, mouse up), then two 16-bit numbers; each step is
// followed by a drawing. Only the first 64 steps count: more of them explore
// nothing new and made each input cost a thousand drawings. One screen an
// input, as each draws the same rows and steps through the same layout: all
// four an input were 256 drawings.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/windows/end_screen.h"
#include "assets/gadget_layout.h"
#include "render/banner.h"
#include "tools/halvwrite/sample_install.h"
#include "ui/font.h"

namespace fuzz_end_screen_parts {

namespace ta = tavro::assets;

constexpr std::size_t kMostSteps = 64;

std::int32_t number(const std::uint8_t* b) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>((b[0] << 8) | b[1]));
}

std::string_view cut(std::string_view& input) {
    const std::size_t end = input.find('\0');
    const std::string_view part = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    return part;
}

}  // namespace fuzz_end_screen_parts

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzz_end_screen_parts;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto no_includes = [](std::string_view) { return std::optional<std::string>(); };
    static const ta::GadgetLayout sample_ende =
        ta::parse_gad(halvwrite::sample_end_screen_layout().text, no_includes);
    static const ta::GadgetLayout sample_transfer = halvwrite::sample_side_layout("TRANSFER.GAD").value();
    const std::uint8_t choice = input.empty() ? 0 : static_cast<std::uint8_t>(input[0]);
    const bool own_layouts = (choice & 1) != 0;
    const int pass = (choice >> 1) & 3;
    if (!input.empty()) input.remove_prefix(1);
    std::optional<ta::GadgetLayout> own_ende;
    std::optional<ta::GadgetLayout> own_transfer;
    if (own_layouts) {
        own_ende = ta::parse_gad(cut(input), no_includes);
        own_transfer = ta::parse_gad(cut(input), no_includes);
    }
    const ta::GadgetLayout& ende = own_layouts ? *own_ende : sample_ende;
    const ta::GadgetLayout& transfer = own_layouts ? *own_transfer : sample_transfer;
    const auto* rest = reinterpret_cast<const std::uint8_t*>(input.data());
    std::size_t left = input.size();

    tavro::sim::EndScreenSummary summary;
    const std::size_t rows = left > 0 ? rest[0] % 21 : 0;
    if (left > 0) {
        ++rest;
        --left;
    }
    for (std::size_t r = 0; r < rows && left >= 10; ++r, rest += 10, left -= 10) {
        tavro::sim::EndScreenRow row;
        row.player = static_cast<std::uint8_t>(r);
        row.banner = static_cast<std::uint16_t>((rest[0] << 8) | rest[1]);
        std::int64_t score = 0;
        std::memcpy(&score, rest + 2, sizeof score);
        row.sheet.total = score;
        if (r % 2 == 1) row.name = "name";
        summary.rows.push_back(row);
    }
    static const tavro::render::BannerTable banners = [] {
        tavro::render::BannerTable t = tavro::render::BannerTable::original(nullptr, {});
        t.add_more_players();
        return t;
    }();

    tavro::app::EndScreen screen(ende, pass % 2 == 0 ? &transfer : nullptr);
    screen.banners = pass < 2 ? &banners : nullptr;
    screen.set_scale(pass == 3 ? 0.75 : 1.0);
    summary.outcome = static_cast<tavro::sim::GameOutcome>(pass % 3);
    screen.open(summary, pass >= 2);
    (void)screen.draw(tavro::ui::Fonts{});
    (void)screen.back();
    for (std::size_t at = 0; at + 5 <= left && at < 5 * kMostSteps; at += 5) {
        const std::uint8_t* b = rest + at;
        switch (b[0] % 4) {
            case 0:
                screen.step(number(b + 1));
                break;
            case 1:
                screen.scroll_strip(static_cast<std::uint64_t>(number(b + 1)));
                break;
            default:
                (void)screen.mouse(number(b + 1), number(b + 3), b[0] % 4 == 2);
                break;
        }
        (void)screen.draw(tavro::ui::Fonts{});
        (void)screen.hint_bottom();
    }
    return 0;
}
