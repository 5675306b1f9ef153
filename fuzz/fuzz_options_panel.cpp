// The options page over its four layouts. The first byte's lowest bit:
// clear, the sample's OPTION.GAD, DISK.GAD, MUSIK.GAD and HALV.GAD, read
// once; set, those four from the first four NUL-separated parts of the bytes
// after it. Its next bit: the page made with a text table, or without. The
// rest: its first byte chooses the model (tracks, save slots, volumes,
// switches), and from it on steps of six bytes, of which the first 64 count:
// a mouse step (x, y, whether the button is down), a wheel step, a key, typed
// bytes or a page change, each followed by a frame's refresh and the help.
// The layout text is the gadget reader's to explore (it has its own target):
// the sample's 42 KB of it, read again by every input, were most of its
// time. One page an input, with a table or without, as both read the same
// layouts and take the same steps; steps beyond 64 reach nothing new.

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
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_options.h"

namespace fuzz_options_panel_parts {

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

constexpr std::size_t kMostSteps = 64;

ta::GadgetLayout no_includes(std::string_view text) {
    return ta::parse_gad(text, [](std::string_view) { return std::nullopt; });
}

// The sample's OPTION.GAD, DISK.GAD, MUSIK.GAD and HALV.GAD.
const std::array<ta::GadgetLayout, 4>& sample_layouts() {
    static const std::array<ta::GadgetLayout, 4> layouts = [] {
        std::array<ta::GadgetLayout, 4> read;
        for (const halvwrite::SampleLayout& layout : halvwrite::sample_options_layouts()) {
            if (layout.name == "OPTION.GAD") read[0] = no_includes(layout.text);
            if (layout.name == "DISK.GAD") read[1] = no_includes(layout.text);
            if (layout.name == "HALV.GAD") read[3] = no_includes(layout.text);
        }
        read[2] = halvwrite::sample_side_layout("MUSIK.GAD").value();
        return read;
    }();
    return layouts;
}

std::int32_t coordinate(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>((a << 8) | b));
}

}  // namespace fuzz_options_panel_parts

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzz_options_panel_parts;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint8_t choice = input.empty() ? 0 : static_cast<std::uint8_t>(input.front());
    if (!input.empty()) input.remove_prefix(1);
    std::array<ta::GadgetLayout, 4> own;
    if ((choice & 1) != 0) {
        for (ta::GadgetLayout& layout : own) {
            const std::size_t end = input.find('\0');
            layout = no_includes(input.substr(0, end));
            input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
        }
        (void)tavro::app::disk_layout(own[1], own[2]);
        (void)tavro::app::halv_layout(own[3]);
    }
    const std::array<ta::GadgetLayout, 4>& layouts = (choice & 1) != 0 ? own : sample_layouts();
    static const std::vector<std::string> lines(240, "help");
    const ta::TextTable* table = (choice & 2) != 0 ? &texts() : nullptr;
    OptionsPanel panel(layouts[0], layouts[1], layouts[2], layouts[3], table);
    OptionsModel model = model_for(input.empty() ? 0 : static_cast<std::uint8_t>(input[0]));
    for (std::uint8_t page = 0; page < 4; ++page) {
        panel.page = page;
        panel.refresh(model);
    }
    panel.opened();
    for (std::size_t at = 0; at + 6 <= input.size() && at < 6 * kMostSteps; at += 6) {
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
    return 0;
}
