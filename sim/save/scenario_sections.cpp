/*
 * Writes and reads the scenario's description and its markers as payloads of their sections. Each
 * reader takes the fields in the order its writer puts them, then hands the result to the scenario
 * checks and marks the reader failed when these report a problem. The caller therefore has to look
 * at the reader's state before it uses what was read.
 */
#include "sim/save/scenario_sections.h"

#include "sim/world/scenario_checks.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint32_t kSmallestText = 8;
// A kind byte and four 32-bit numbers make 17 bytes; an empty name takes the other 4.
constexpr std::uint32_t kSmallestMarker = 21;
constexpr std::uint32_t kMarkerWorld = 4096;

void write_texts(Writer& out, const std::vector<ScenarioText>& texts) {
    out.list(texts, kSmallestText, [&](const ScenarioText& text) {
        out.string(text.language);
        out.string(text.text);
    });
}

}  // namespace

void read_scenario_texts(Reader& in, std::vector<ScenarioText>& texts) {
    in.list(texts, kSmallestText, [&](ScenarioText& text) {
        in.string(text.language);
        in.string(text.text);
    });
}

void write_scenario_info(Writer& out, const ScenarioInfo& info) {
    out.u8(info.difficulty);
    out.u8(info.limits ? 1 : 0);
    write_texts(out, info.names);
    out.string(info.author);
    out.string(info.version);
    write_texts(out, info.briefings);
}

void read_scenario_info(Reader& in, ScenarioInfo& info) {
    // Nothing of an earlier description survives, whatever the caller passes in.
    info = ScenarioInfo{};
    info.difficulty = in.u8();
    const std::uint8_t flags = in.u8();
    read_scenario_texts(in, info.names);
    in.string(info.author);
    in.string(info.version);
    read_scenario_texts(in, info.briefings);
    info.limits = (flags & 1) != 0;
    // Stricter than lenient_scenario_info: a flag byte of 2 fails here, while the lenient reading
    // takes its lowest bit and gets false.
    if (flags > 1 || !check_scenario_info(info).empty()) in.fail();
}

void write_markers(Writer& out, const std::vector<ScenarioMarker>& markers) {
    out.list(markers, kSmallestMarker, [&](const ScenarioMarker& marker) {
        out.string(marker.name);
        out.u8(marker.kind);
        out.u32(marker.x);
        out.u32(marker.y);
        out.u32(marker.width);
        out.u32(marker.height);
    });
}

void read_markers(Reader& in, std::vector<ScenarioMarker>& markers) {
    in.list(markers, kSmallestMarker, [&](ScenarioMarker& marker) {
        in.string(marker.name);
        marker.kind = in.u8();
        if (marker.kind > 1) in.fail();
        marker.x = in.u32();
        marker.y = in.u32();
        marker.width = in.u32();
        marker.height = in.u32();
    });
    // Every corner is measured against a square of 4096 cells a side; an empty list has nothing to
    // check.
    if (!markers.empty() && !check_markers(markers, kMarkerWorld, kMarkerWorld).empty()) in.fail();
}

}  // namespace tavro::sim::save
