// OPTION.GAD, DISK.GAD, MUSIK.GAD and HALV.GAD from the first four
// NUL-separated parts of the bytes made into the options page (with and
// without a text table), then the rest as steps of six bytes: a mouse step
// (x, y, whether the button is down), a wheel step, a key, typed bytes or a
// page change, each followed by a frame's refresh and the help.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hud/options_panel.h"
#include "assets/gadget_layout.h"
#include "assets/text_table.h"

namespace {

namespace ta = tavro::assets;
using tavro::app::OptionsModel;
using tavro::app::OptionsPanel;

const ta::TextTable& texts() {
    static const ta::TextTable table = [] {
        ta::TextTable t;
        for (int i = 0; i < 40; ++i) t.sections["GAME"].push_back("game " + std::to_string(i));
        t.sections["SPEECHKIND"] = {"a", "b", "c"};
        t.sections["VIDEOKIND"] = {"x"};
        return t;
    }();
    return table;
}

OptionsModel model_for(std::uint8_t seed) {
    OptionsModel model;
    for (int i = 0; i < seed % 9; ++i) model.tracks.push_back("track " + std::to_string(i));
    model.playing = "track 1";
    model.audio.disabled_songs = {"track 2"};
    model.audio.music_volume = seed & 1 ? -4000 : 0;
    model.audio.speech[0] = (seed & 2) != 0;
    model.audio.video[0] = (seed & 4) != 0;
    for (int i = 0; i < seed % 17; ++i) {
        model.slot_names.push_back(i % 3 == 0 ? std::string{} : "slot " + std::to_string(i));
        model.slot_players.push_back(static_cast<std::uint8_t>(i * 37));
        model.slot_details.push_back(i % 2 == 0 ? std::string{} : "details");
    }
    model.first_savable = seed % 3;
    return model;
}

std::int32_t coordinate(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>((a << 8) | b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::array<ta::GadgetLayout, 4> layouts;
    for (ta::GadgetLayout& layout : layouts) {
        const std::size_t end = input.find('\0');
        layout = ta::parse_gad(input.substr(0, end), [](std::string_view) { return std::nullopt; });
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    }
    (void)tavro::app::disk_layout(layouts[1], layouts[2]);
    (void)tavro::app::halv_layout(layouts[3]);
    const std::vector<std::string> lines(240, "help");
    for (const ta::TextTable* table : {static_cast<const ta::TextTable*>(nullptr), &texts()}) {
        OptionsPanel panel(layouts[0], layouts[1], layouts[2], layouts[3], table);
        OptionsModel model = model_for(input.empty() ? 0 : static_cast<std::uint8_t>(input[0]));
        for (std::uint8_t page = 0; page < 4; ++page) {
            panel.page = page;
            panel.refresh(model);
        }
        panel.opened();
        for (std::size_t at = 0; at + 6 <= input.size(); at += 6) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(input.data() + at);
            switch (b[0] % 6) {
                case 0:
                    (void)panel.mouse(coordinate(b[1], b[2]), coordinate(b[3], b[4]), (b[5] & 1) != 0, model);
                    break;
                case 1:
                    (void)panel.wheel(coordinate(b[1], b[2]) * (b[3] == 0 ? 65536 : 1), model);
                    break;
                case 2:
                    (void)panel.key(b[1]);
                    break;
                case 3:
                    panel.type(std::string_view(reinterpret_cast<const char*>(b + 1), 5));
                    break;
                case 4:
                    panel.page = static_cast<std::uint8_t>(b[1] % 4);
                    break;
                default:
                    if ((b[1] & 1) != 0) {
                        (void)panel.back();
                    } else {
                        panel.opened();
                    }
                    break;
            }
            panel.set_scale(b[5] == 255 ? 0.5 : 1.0);
            panel.refresh(model);
            (void)panel.help(lines, model);
            (void)panel.help({}, model);
        }
    }
    return 0;
}
