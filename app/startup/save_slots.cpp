/*
 * Turns the slot list between its text form and SaveSlots, and completes it from the save files on
 * disk. Changes go through SaveSlots::set, which keeps the three lists equally long and may grow
 * or shrink them. The metas come from the files alone, so read_slot_meta has to run after names
 * were parsed or changed, and slot_details after that.
 */
#include "app/startup/save_slots.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "app/startup/config_text.h"
#include "app/startup/typed_names.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

constexpr std::uint64_t kHeadBytes = 65536;

// A decimal integer with an optional "-", filling the text. Numbers beyond
// what any caller takes are held at that bound rather than wrapped.
std::optional<std::int64_t> saturated_integer(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    constexpr std::int64_t kBound = 1000000;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Holding the value at each digit keeps it from overflowing however long the text is: the
        // largest intermediate result is 1000000 * 10 + 9.
        value = std::min(value * 10 + (c - '0'), kBound);
    }
    return negative ? -value : value;
}

}  // namespace

SaveSlots::SaveSlots() : names(kFewestSlots), humans(kFewestSlots, 0), metas(kFewestSlots) {}

// Grows the lists to reach the slot, stores the entry, then cuts or extends them to fit the last
// named slot. The slot's meta is not touched, so it still describes the earlier file until
// read_slot_meta runs.
void SaveSlots::set(std::size_t slot, std::string name, std::uint8_t slot_humans) {
    if (slot >= kMostSlots) return;
    if (slot >= names.size()) {
        names.resize(slot + 1);
        humans.resize(slot + 1, 0);
        metas.resize(slot + 1);
    }
    names[slot] = std::move(name);
    humans[slot] = slot_humans;
    const auto last_named =
        std::find_if(names.rbegin(), names.rend(), [](const std::string& n) { return !n.empty(); });
    // If slot 20 is the last named one, rend minus its reverse iterator is 21, and the free slot
    // after it makes 22. With slot 9999 named, the clamp leaves no free slot; with few or no names
    // the list keeps its 12 entries.
    std::size_t length =
        last_named == names.rend() ? 1 : static_cast<std::size_t>(names.rend() - last_named) + 1;
    length = std::clamp(length, kFewestSlots, kMostSlots);
    names.resize(length);
    humans.resize(length, 0);
    metas.resize(length);
}

SaveSlots parse_slots(std::string_view text) {
    SaveSlots slots;
    std::string_view rest = halvkit::core::skip_utf8_bom(text);
    std::string_view raw;
    while (config_text::next_line(rest, raw)) {
        // Trimming also takes the blank after the humans count when the name is missing, so such a
        // line has no second blank and is passed over below.
        const std::string_view line = config_text::trim_blanks(raw);
        if (line.empty() || line.front() == '#') continue;
        const auto first = line.find(' ');
        if (first == std::string_view::npos) continue;
        const auto second = line.find(' ', first + 1);
        if (second == std::string_view::npos) continue;
        const auto slot = saturated_integer(line.substr(0, first));
        if (!slot || *slot < 0 || *slot >= static_cast<std::int64_t>(kMostSlots)) continue;
        const auto humans = saturated_integer(line.substr(first + 1, second - first - 1));
        // An unreadable count becomes 0 and 300 becomes 255, so a bad count never costs the slot
        // its name.
        const std::int64_t count = humans ? std::clamp<std::int64_t>(*humans, 0, 255) : 0;
        // Everything after the second blank is the name, so names may contain blanks. A slot
        // listed twice keeps its last line.
        slots.set(static_cast<std::size_t>(*slot), from_file(line.substr(second + 1)),
                  static_cast<std::uint8_t>(count));
    }
    return slots;
}

std::string write_slots(const SaveSlots& slots) {
    std::string text = "# Tavrolan: savegame names (slot, humans, name; UTF-8)\n";
    for (std::size_t slot = 0; slot < slots.names.size(); ++slot) {
        // A name that is empty after cleaning gets no line, so the slot comes back free when the
        // text is parsed.
        const std::string name = halvkit::core::cp1252_to_utf8(clean_name(slots.names[slot]));
        if (name.empty()) continue;
        text.append(std::to_string(slot)).push_back(' ');
        text.append(std::to_string(slots.humans[slot])).push_back(' ');
        text.append(name).push_back('\n');
    }
    return text;
}

std::filesystem::path slot_file(const std::filesystem::path& folder, std::size_t slot) {
    if (slot == 0) return folder / "lastgame.tavro";
    char name[32];
    // Slot 7 gives spiel07.tavro and slot 123 gives spiel123.tavro. The buffer fits even a
    // 20-digit slot number with its ending and the closing zero.
    std::snprintf(name, sizeof name, "spiel%02zu.tavro", slot);
    return folder / name;
}

void find_last_game(SaveSlots& slots, const std::filesystem::path& folder) {
    std::error_code error;
    const bool present = std::filesystem::is_regular_file(slot_file(folder, 0), error) && !error;
    if (!present) {
        slots.set(0, std::string(), 0);
    } else if (slots.names[0] != "lastgame") {
        // Reached only when the name differs, so a humans count already stored with "lastgame" is
        // kept.
        slots.set(0, "lastgame", 0);
    }
}

void read_slot_meta(SaveSlots& slots, const std::filesystem::path& folder, std::optional<std::size_t> only) {
    for (std::size_t slot = 0; slot < slots.names.size(); ++slot) {
        if (only && *only != slot) continue;
        // The old meta goes first, so a freed slot or a file that fails to read cannot keep
        // showing the details of an earlier save.
        slots.metas[slot].reset();
        if (slots.names[slot].empty()) continue;
        const auto head = halvkit::core::read_file_head(slot_file(folder, slot), kHeadBytes);
        if (!head.ok()) continue;
        const auto info = sim::save_info(head.value().bytes, head.value().size);
        if (info.ok()) slots.metas[slot] = info.value().meta;
    }
}

std::vector<std::string> slot_details(const SaveSlots& slots) {
    std::vector<std::string> details(slots.metas.size());
    for (std::size_t slot = 0; slot < slots.metas.size(); ++slot) {
        if (slots.metas[slot]) details[slot] = save_details(*slots.metas[slot]);
    }
    return details;
}

std::string save_details(const sim::SaveMeta& meta) {
    const std::string_view name = meta.player_name.empty() ? std::string_view("-") : meta.player_name;
    std::string text = ui::tr("save.details", {name, save_time(meta.game_time), std::to_string(meta.width),
                                               std::to_string(meta.height)});
    if (meta.edited) text.append(ui::tr("save.edited"));
    return text;
}

std::string save_time(std::uint64_t milliseconds) {
    // 7500000 ms are 125 minutes, which leaves 5 here and gives 2 hours and "05". Hours are not
    // wrapped into days.
    const std::uint64_t minutes = milliseconds / 60000 % 60;
    const std::string two_digits = (minutes < 10 ? "0" : "") + std::to_string(minutes);
    return ui::tr("save.time", {std::to_string(milliseconds / 3600000), two_digits});
}

}  // namespace tavro::app
