// Arbitrary scenario texts and markers through the checks. The input is read
// as: stars (u8); names and briefings, each a count (u8) of a code (u8 length
// and bytes) and a text (u16 length and bytes); the author and the version
// (u16 length and bytes); a marker count (u16) of a name (u8 length and
// bytes), a kind (u8) and x, y, width and height (u32 each); the world's width
// and height (u32 each). Whatever the input lacks is empty or 0. A sound
// answer must mean sound data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "sim/world/scenario_checks.h"

namespace {

using tavro::sim::ScenarioInfo;
using tavro::sim::ScenarioMarker;
using tavro::sim::ScenarioText;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint64_t number(int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= std::uint64_t{at < size ? data[at] : std::uint8_t{0}} << (8 * i);
            at += at < size ? 1 : 0;
        }
        return value;
    }
    std::string text(int length_bytes) {
        const std::size_t wanted = number(length_bytes);
        const std::size_t taken = wanted < size - at ? wanted : size - at;
        std::string out(reinterpret_cast<const char*>(data + at), taken);
        at += taken;
        return out;
    }
    std::vector<ScenarioText> texts() {
        std::vector<ScenarioText> out(number(1));
        for (ScenarioText& t : out) {
            t.language = text(1);
            t.text = text(2);
        }
        return out;
    }
};

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void check_texts(const std::vector<ScenarioText>& texts, std::size_t limit, bool multiline) {
    require(texts.size() <= 32);
    std::set<std::string> codes;
    for (const ScenarioText& t : texts) {
        require(tavro::sim::valid_language_code(t.language));
        require(codes.insert(t.language).second);
        require(t.text.size() <= limit);
        require(tavro::sim::valid_scenario_text(t.text, multiline));
    }
}

// Bytes that no sound text holds, with or without line breaks.
void check_text_rule(const std::string& text) {
    const bool one_line = tavro::sim::valid_scenario_text(text, false);
    const bool multiline = tavro::sim::valid_scenario_text(text, true);
    require(!one_line || multiline);
    for (char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == 0x7F || byte >= 0xF8 || byte == 0xC0 || byte == 0xC1 ||
            (byte < 0x20 && byte != 0x09 && byte != 0x0A)) {
            require(!multiline);
        }
        if (byte == 0x09 || byte == 0x0A) {
            require(!one_line);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    ScenarioInfo info;
    info.difficulty = static_cast<std::uint8_t>(in.number(1));
    info.names = in.texts();
    info.briefings = in.texts();
    info.author = in.text(2);
    info.version = in.text(2);
    std::vector<ScenarioMarker> markers(in.number(2) % 5000);
    for (ScenarioMarker& m : markers) {
        m.name = in.text(1);
        m.kind = static_cast<std::uint8_t>(in.number(1));
        m.x = static_cast<std::uint32_t>(in.number(4));
        m.y = static_cast<std::uint32_t>(in.number(4));
        m.width = static_cast<std::uint32_t>(in.number(4));
        m.height = static_cast<std::uint32_t>(in.number(4));
    }
    const auto width = static_cast<std::uint32_t>(in.number(4));
    const auto height = static_cast<std::uint32_t>(in.number(4));

    if (tavro::sim::check_scenario_info(info).empty()) {
        check_texts(info.names, 256, false);
        check_texts(info.briefings, 16384, true);
        require(info.difficulty <= 5);
        require(info.author.size() <= 256 && tavro::sim::valid_scenario_text(info.author, false));
        require(info.version.size() <= 64 && tavro::sim::valid_scenario_text(info.version, false));
    }
    for (const auto* list : {&info.names, &info.briefings}) {
        for (const ScenarioText& t : *list) {
            check_text_rule(t.text);
        }
        // The picked text is one of the list's own.
        const std::string_view picked = tavro::sim::scenario_text(*list, "en");
        bool own = list->empty() && picked.empty();
        for (const ScenarioText& t : *list) {
            own = own || (picked.data() == t.text.data() && picked.size() == t.text.size());
        }
        require(own);
    }
    check_text_rule(info.author);

    const std::vector<std::string> lines = tavro::sim::check_markers(markers, width, height);
    if (lines.empty()) {
        require(markers.size() <= 4096);
        std::set<std::string> names;
        for (const ScenarioMarker& m : markers) {
            require(tavro::sim::valid_marker_name(m.name));
            require(names.insert(m.name).second);
            require(m.kind != 0 || (m.width == 1 && m.height == 1));
            require(m.width > 0 && m.height > 0);
            require(std::uint64_t{m.x} + m.width <= width && std::uint64_t{m.y} + m.height <= height);
        }
    }
    return 0;
}
