/*
 * Saves the queued targets and the fighting stances of ships and soldiers under their unit ids.
 * Each payload is two lists in a row, ships first, and only the first list's count tells where the
 * second begins. The writers go over the units twice, once to count those with something to save
 * and once to write them, so both passes must use the same test. The readers share read_entries,
 * which gives pairs of id and value and looks up no unit.
 */
#include "sim/save/queue_sections.h"

#include <algorithm>

#include "sim/save/target_io.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

// The least an entry takes: its id and its count or stance byte.
constexpr std::uint32_t kQueueEntrySize = 5;
// What reading keeps of a queue; writing allows 255, the most its count byte can hold.
constexpr std::size_t kMostQueued = 16;
constexpr std::size_t kMostCounted = 255;

constexpr std::uint8_t kEngage = 1;
constexpr std::uint8_t kHold = 2;

// One list of queues: the count of the units that have one, then each.
template <typename Out, typename Units>
void io_queues(Out& out, const Units& units) {
    const auto queued = [](const auto& unit) { return !unit.queue.empty(); };
    out.u32(static_cast<std::uint32_t>(std::count_if(units.begin(), units.end(), queued)));
    for (const auto& unit : units) {
        if (!queued(unit)) continue;
        out.u32(unit.id);
        // Cut before the count is written, so that the byte and the targets after it agree: a
        // queue of 300 is saved as its first 255.
        const std::size_t count = std::min(unit.queue.size(), kMostCounted);
        out.u8(static_cast<std::uint8_t>(count));
        for (std::size_t i = 0; i < count; ++i) io_target(out, unit.queue[i]);
    }
}

template <typename Out, typename Units, typename Bits>
void io_stances(Out& out, const Units& units, const Bits& bits) {
    out.u32(static_cast<std::uint32_t>(
        std::count_if(units.begin(), units.end(), [&](const auto& unit) { return bits(unit) != 0; })));
    for (const auto& unit : units) {
        const std::uint8_t stance = bits(unit);
        if (stance == 0) continue;
        out.u32(unit.id);
        out.u8(stance);
    }
}

std::uint8_t ship_stance(const Ship& ship) {
    // Engage alone gives 1, hold alone 2 and both together 3.
    return static_cast<std::uint8_t>((ship.engage ? kEngage : 0) | (ship.hold ? kHold : 0));
}

std::uint8_t soldier_stance(const Soldier& soldier) {
    return static_cast<std::uint8_t>((soldier.aggressive != 0 ? kEngage : 0) |
                                     (soldier.hold != 0 ? kHold : 0));
}

// A list of entries, appended to `entries`; a count the bytes after it cannot
// hold fails before anything is read.
template <typename Entry, typename Read>
void read_entries(Reader& in, std::vector<Entry>& entries, const Read& read) {
    const std::uint32_t count = in.u32();
    // With 12 bytes left a count of 3 is refused, as 12 / 5 is 2. A failure in the ships' list
    // also ends the soldiers' list here, before an entry is appended.
    if (!in.ok() || in.remaining() / kQueueEntrySize < count) {
        in.fail();
        return;
    }
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        Entry& entry = entries.emplace_back();
        entry.first = in.u32();
        read(entry.second);
    }
}

void read_queue(Reader& in, std::vector<Target>& queue) {
    const std::uint8_t count = in.u8();
    // Targets beyond the sixteenth are read too and dropped afterwards, since the next entry's id
    // starts only after the last of them.
    for (std::uint8_t k = 0; k < count && in.ok(); ++k) io_target(in, queue.emplace_back());
    if (queue.size() > kMostQueued) queue.resize(kMostQueued);
}

}  // namespace

void write_queues(Writer& out, const World& world) {
    io_queues(out, world.ships);
    io_queues(out, world.soldiers);
}

void read_queues(Reader& in, SavedQueues& ships, SavedQueues& soldiers) {
    read_entries(in, ships, [&](std::vector<Target>& queue) { read_queue(in, queue); });
    read_entries(in, soldiers, [&](std::vector<Target>& queue) { read_queue(in, queue); });
}

void write_stances(Writer& out, const World& world) {
    io_stances(out, world.ships, ship_stance);
    io_stances(out, world.soldiers, soldier_stance);
}

void read_stances(Reader& in, SavedStances& ships, SavedStances& soldiers) {
    read_entries(in, ships, [&](std::uint8_t& stance) { stance = in.u8(); });
    read_entries(in, soldiers, [&](std::uint8_t& stance) { stance = in.u8(); });
}

}  // namespace tavro::sim::save
