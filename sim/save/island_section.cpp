/*
 * Stores the changing state of every island: deer spots, drought, craters, deposits and fertility.
 * islands_version picks the lowest version whose coordinates and numbers fit, and the writer and
 * the reader turn that version into the same two width flags. Each place is then one byte or two,
 * with nothing in the data to tell which, so both sides must use the same version and the same
 * field order.
 */
#include "sim/save/island_section.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint32_t kWide = 256;

std::uint16_t place(Reader& in, bool wide) {
    return wide ? in.u16() : in.u8();
}

void place(Writer& out, std::uint16_t value, bool wide) {
    if (wide) {
        out.u16(value);
    } else {
        // Keeps the low byte only, so 260 would become 4. The version from islands_version rules
        // this out, as it widens a field once a value in it reaches 256.
        out.u8(static_cast<std::uint8_t>(value));
    }
}

}  // namespace

std::uint16_t islands_version(const World& world) {
    // A wide deer spot or crater is only remembered, because a later island may still need version
    // 3. A wide island number or deposit returns at once, as 3 is the highest version and widens
    // spots and craters too.
    bool wide_spots = false;
    for (const WorldIsland& island : world.islands) {
        if (island.number >= kWide) return 3;
        for (const auto& deposit : island.deposits) {
            if (deposit.x >= kWide || deposit.y >= kWide) return 3;
        }
        for (const auto& spot : island.slots) wide_spots = wide_spots || spot.x >= kWide || spot.y >= kWide;
        for (const Crater& crater : island.craters) {
            wide_spots = wide_spots || crater.x >= kWide || crater.y >= kWide;
        }
    }
    return wide_spots ? 2 : 1;
}

void write_islands(Writer& out, const World& world, std::uint16_t version) {
    const bool wide_spots = version >= 2;
    const bool wide_numbers = version >= 3;
    out.u32(static_cast<std::uint32_t>(world.islands.size()));
    for (const WorldIsland& island : world.islands) {
        place(out, island.number, wide_numbers);
        out.u8(island.census_step);
        // Deer spots are stored field by field: first present for all spots, then all positions,
        // then all times. No count goes before them, so slots here and deer_spots in read_islands
        // must have the same length.
        for (const auto& spot : island.slots) out.u8(spot.present != 0 ? 1 : 0);
        for (const auto& spot : island.slots) {
            place(out, spot.x, wide_spots);
            place(out, spot.y, wide_spots);
        }
        for (const auto& spot : island.slots) out.u64(static_cast<std::uint64_t>(spot.time_ms));
        out.u8(island.drought);
        out.u64(island.drought_end_ms);
        out.u8(island.drought_start != 0 ? 1 : 0);
        // The least size of a crater is two places and a u16 state: 1 + 1 + 2 = 4, or 2 + 2 + 2 =
        // 6 when wide.
        out.list(island.craters, wide_spots ? 6 : 4, [&](const Crater& crater) {
            place(out, crater.x, wide_spots);
            place(out, crater.y, wide_spots);
            out.u16(crater.state);
        });
        out.u8(island.flag2 != 0 ? 1 : 0);
        // Deposits widen with version 3, not with 2 as craters do. Five bytes and a u16 make 7,
        // and two wide places make it 9.
        out.list(island.deposits, wide_numbers ? 9 : 7, [&](const assets::IslandHeader::Deposit& deposit) {
            out.u8(deposit.kind);
            place(out, deposit.x, wide_numbers);
            place(out, deposit.y, wide_numbers);
            out.u8(static_cast<std::uint8_t>(deposit.known.bits));
            out.u8(deposit.flag);
            out.u16(deposit.value);
        });
        out.u32(island.fertility);
    }
}

std::vector<Decoded::IslandPart> read_islands(Reader& in, std::uint16_t version) {
    const bool wide_spots = version >= 2;
    const bool wide_numbers = version >= 3;
    std::vector<Decoded::IslandPart> islands;
    in.list(islands, 2, [&](Decoded::IslandPart& island) {
        island.number = place(in, wide_numbers);
        island.census_step = in.u8();
        for (auto& spot : island.deer_spots) spot.present = in.u8() != 0 ? 1 : 0;
        for (auto& spot : island.deer_spots) {
            spot.x = place(in, wide_spots);
            spot.y = place(in, wide_spots);
        }
        for (auto& spot : island.deer_spots) spot.time_ms = static_cast<std::int64_t>(in.u64());
        island.drought_level = in.u8();
        island.drought_end_ms = in.u64();
        island.drought_pending = in.boolean();
        in.list(island.craters, wide_spots ? 6 : 4, [&](Crater& crater) {
            crater.x = place(in, wide_spots);
            crater.y = place(in, wide_spots);
            crater.state = in.u16();
        });
        island.erupted = in.boolean();
        in.list(island.deposits, wide_numbers ? 9 : 7, [&](assets::IslandHeader::Deposit& deposit) {
            deposit.kind = in.u8();
            deposit.x = place(in, wide_numbers);
            deposit.y = place(in, wide_numbers);
            deposit.known = assets::SlotSet(in.u8());
            deposit.flag = in.u8();
            deposit.value = in.u16();
        });
        island.fertility = in.u32();
    });
    return islands;
}

}  // namespace tavro::sim::save
