#pragma once

// The state one export to Halvoria's chunked savegame shares between its
// chunk builders; one source file per group of chunks builds on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "halvkit/core/result.h"
#include "sim/save/savegame.h"
#include "sim/towns/cost_building.h"
#include "sim/world/world.h"

namespace tavro::sim::exporting {

// A ship, land unit or tower that came from no Halvoria file.
inline constexpr std::uint16_t kNoSource = 0xFFFF;

// The World's source chunk file, read-only for the length of one export.
struct Source {
    const assets::ChunkFile* file = nullptr;

    // The payload of a chunk, clamped to the file's bytes; the open length
    // marker runs to the end of the data.
    std::span<const std::uint8_t> payload(const assets::Chunk& chunk) const;
    // The payload of the first chunk of that name, or none.
    std::span<const std::uint8_t> first(std::string_view name) const;
    // Every chunk of that name cut into whole records of `record_size`
    // bytes, in file order; a shorter tail is dropped.
    std::vector<std::span<const std::uint8_t>> records(std::string_view name, std::size_t record_size) const;
};

using RecordIndex = std::unordered_map<std::uint64_t, std::span<const std::uint8_t>>;

// `size` zero bytes, over which the record stored under `key` is copied.
std::vector<std::uint8_t> start(const RecordIndex& by_key, std::uint64_t key, std::size_t size);
// The first record of each key of the records.
RecordIndex index_records(const std::vector<std::span<const std::uint8_t>>& records,
                          std::uint64_t (*key)(std::span<const std::uint8_t>));

// Little-endian fields of a record the export builds; the offsets are the
// record's own, always inside it.
inline void put8(std::vector<std::uint8_t>& r, std::size_t at, std::uint64_t v) {
    r[at] = static_cast<std::uint8_t>(v);
}
inline void put16(std::vector<std::uint8_t>& r, std::size_t at, std::uint64_t v) {
    r[at] = static_cast<std::uint8_t>(v);
    r[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::vector<std::uint8_t>& r, std::size_t at, std::uint64_t v) {
    for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t get16(const std::vector<std::uint8_t>& r, std::size_t at) {
    return static_cast<std::uint16_t>(r[at] | r[at + 1] << 8);
}
inline std::uint32_t get32(const std::vector<std::uint8_t>& r, std::size_t at) {
    return static_cast<std::uint32_t>(r[at]) | static_cast<std::uint32_t>(r[at + 1]) << 8 |
           static_cast<std::uint32_t>(r[at + 2]) << 16 | static_cast<std::uint32_t>(r[at + 3]) << 24;
}
// The bits of `mask` take those of `value`; the others keep the record's.
inline void put_bits(std::vector<std::uint8_t>& r, std::size_t at, std::uint8_t mask, std::uint64_t value) {
    r[at] = static_cast<std::uint8_t>((r[at] & ~mask) | (value & mask));
}
// Values wider than their field are held at its largest value, never wrapped.
inline std::uint64_t cap(std::uint64_t value, std::uint64_t largest) {
    return value > largest ? largest : value;
}
inline std::uint64_t cap_signed(std::int64_t value, std::uint64_t largest) {
    return value < 0 ? 0 : cap(static_cast<std::uint64_t>(value), largest);
}
// Game milliseconds as Halvoria's tenths of a second.
inline std::uint32_t tenths(std::uint64_t ms) {
    return static_cast<std::uint32_t>(cap(ms / 100, 0xFFFFFFFF));
}
inline std::uint8_t owner_byte(std::uint64_t owner) {
    return static_cast<std::uint8_t>(owner >= 7 ? 7 : owner);
}
// Copies a name into a zero-terminated field of `field` bytes unless the field
// already holds it: then its bytes after the zero stay.
void put_name(std::vector<std::uint8_t>& r, std::size_t at, std::size_t field, std::size_t longest,
              std::string_view name);
// The key of a record that begins with island number, x and y bytes.
std::uint64_t site_key(std::span<const std::uint8_t> record);
inline std::uint64_t site_key(std::uint64_t island, std::uint64_t x, std::uint64_t y) {
    return island << 32 | (x & 0xFF) << 16 | (y & 0xFF);
}

class Writer {
public:
    Writer(const World& world, const assets::BuildingTable& buildings);

    halvkit::core::Result<std::vector<SavedChunk>> run();

    void add(std::string name, std::vector<std::uint8_t> bytes);
    void passthrough(std::string_view name);

    // Islands.
    std::vector<std::uint16_t> island_order() const;
    std::vector<std::uint8_t> island_layer(
        std::uint16_t island, bool building_layer,
        const std::unordered_map<std::uint32_t, assets::IslandTile>& tiles) const;
    void islands();

    // Buildings.
    void productions();
    void cost_buildings(CostBuilding::Kind kind, const char* name, std::size_t record_size);
    void houses();
    void growth();

    void cities();
    void players();
    void missions();

    void put_ref(std::vector<std::uint8_t>& record, std::size_t offset, const Target& target) const;
    std::uint8_t ship_code(const Ship& ship) const;
    std::uint16_t producer(std::uint64_t ware) const {
        return ware < producers_.size() ? producers_[ware] : 0;
    }
    void traders();
    void ships();

    void soldiers();
    void towers();
    void timers();

    // The figure of a unit after the colour rule.
    std::uint16_t coloured(std::uint8_t owner, std::uint16_t figure, std::uint16_t starting) const;
    std::uint8_t island_number(std::uint64_t index) const {
        return static_cast<std::uint8_t>(world.islands[index].number);
    }

    const World& world;
    const assets::BuildingTable& buildings;
    Source source;
    std::vector<SavedChunk> chunks;
    std::unordered_map<std::uint32_t, std::uint16_t> ship_slots;
    std::unordered_map<std::uint32_t, std::uint8_t> trader_numbers;
    std::unordered_map<std::uint32_t, std::uint16_t> soldier_slots;
    std::vector<std::uint16_t> tower_slots;

private:
    halvkit::core::Result<halvkit::core::Ok> check() const;
    void number_slots();
    // The building type a cell's graphic stands for, a growing raw material
    // standing for the type of the next record.
    const assets::BuildingType* standing_type(std::uint16_t graphic) const;
    // Whether a building-layer cell without a city only repeats the ground.
    bool repeats_ground(const MapCell& building, const MapCell& ground) const;

    std::array<std::uint16_t, 256> producers_{};
};

}  // namespace tavro::sim::exporting
