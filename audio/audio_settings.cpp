#include "audio/audio_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "halvkit/core/ascii.h"

namespace tavro::audio {

namespace hc = halvkit::core;

namespace {

using Fields = std::vector<std::string_view>;

constexpr std::int32_t kQuietest = -4000;

bool is_field_edge(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '"';
}

std::string_view trimmed_field(std::string_view field) {
    while (!field.empty() && is_field_edge(field.front())) field.remove_prefix(1);
    while (!field.empty() && is_field_edge(field.back())) field.remove_suffix(1);
    return field;
}

// What follows the colon, split at commas and trimmed; nothing after the
// colon gives no field, and a comma that ends the line adds none.
Fields split_fields(std::string_view rest) {
    Fields fields;
    if (rest.empty()) return fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = rest.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(trimmed_field(rest.substr(start)));
            return fields;
        }
        fields.push_back(trimmed_field(rest.substr(start, comma - start)));
        start = comma + 1;
        if (start == rest.size()) return fields;
    }
}

// The field lists of every line of the key, in file order. A line belongs
// to the key when, after its leading blanks, the key (in any case) stands
// there directly followed by a colon.
std::vector<Fields> lines_of(std::string_view text, std::string_view key) {
    std::vector<Fields> found;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // The CR of a CR LF line end is no part of the values.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.size() <= key.size() || line[key.size()] != ':') continue;
        if (!hc::equal_ascii_folded(line.substr(0, key.size()), key)) continue;
        found.push_back(split_fields(line.substr(key.size() + 1)));
    }
    return found;
}

bool truth(std::string_view field) {
    return field == "1" || hc::equal_ascii_folded(field, "true");
}

// The field when it is entirely a decimal integer in range.
std::optional<std::int32_t> whole_number(std::string_view field) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

void read_switch(std::string_view text, std::string_view key, bool& setting) {
    for (const Fields& fields : lines_of(text, key)) {
        if (!fields.empty()) setting = truth(fields[0]);
    }
}

void read_volumes(std::string_view text, AudioSettings& settings) {
    for (const Fields& fields : lines_of(text, "Volume")) {
        if (fields.size() < 2) continue;
        settings.music_volume =
            std::clamp(whole_number(fields[0]).value_or(settings.music_volume), kQuietest, 0);
        settings.effect_volume =
            std::clamp(whole_number(fields[1]).value_or(settings.effect_volume), kQuietest, 0);
    }
}

// "1" or "true" in the second field switches the numbered kind off.
void read_switches(std::string_view text, std::string_view key, std::array<bool, 9>& switches) {
    for (const Fields& fields : lines_of(text, key)) {
        if (fields.size() < 2) continue;
        const auto number = whole_number(fields[0]);
        if (!number || *number < 0 || *number >= static_cast<std::int32_t>(switches.size())) continue;
        switches[static_cast<std::size_t>(*number)] = !truth(fields[1]);
    }
}

}  // namespace

float gain_of(std::int32_t volume) {
    if (volume >= 0) return 1.0f;
    if (volume <= -8000) return 0.0f;
    return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

AudioSettings parse_audio_settings(std::string_view text) {
    AudioSettings settings;
    read_switch(text, "Musik", settings.music);
    read_switch(text, "Samples", settings.effects);
    read_switch(text, "Random", settings.random_music);
    read_volumes(text, settings);
    read_switches(text, "Speach", settings.speech);
    read_switches(text, "Video", settings.video);
    return settings;
}

}  // namespace tavro::audio
