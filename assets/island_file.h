#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/slot_set.h"
#include "halvkit/core/result.h"

namespace tavro::assets {

// One tile record of an island's tile layer.
struct IslandTile {
    std::uint16_t id = 0;  // building id minus 20000, as stored
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    // 0-1 rotation, 2-5 animation stage, 14-16 city (7 none), 17-21 variation,
    // 22-25 player (7 and above none); the other bits are carried unread.
    std::uint32_t bits = 0;

    bool operator==(const IslandTile&) const = default;
};

// The header chunk of one island (INSEL3, INSEL4 or INSEL5), widened by the
// program's TAVROISL chunk where one follows it.
struct IslandHeader {
    struct Deposit {
        std::uint8_t kind = 0;
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        SlotSet known;          // the players who know the deposit
        std::uint8_t flag = 0;  // set: the deposit gives its ware half the fertility
        std::uint16_t value = 0;

        bool operator==(const Deposit&) const = default;
    };
    struct Crater {
        std::uint8_t x = 0;
        std::uint8_t y = 0;
        std::uint16_t value = 0;

        bool operator==(const Crater&) const = default;
    };

    std::string chunk;
    std::uint16_t number = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t flags = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t template_number = 0xFFFF;
    std::uint16_t size_class = 0;
    std::uint8_t climate = 0;
    bool no_template = false;
    std::vector<Deposit> deposits;
    std::uint8_t player_bits = 0;
    std::uint8_t state_a = 0;
    std::uint8_t epoch = 0;
    std::uint32_t fertility = 0;  // bit (w - 45): plant ware w grows here
    std::uint8_t drought = 0;
    std::uint32_t drought_time = 0;  // in units of 100 ms
    std::uint32_t explored = 0;      // bit p: player p has explored the island
    std::uint8_t drought_start = 0;
    std::vector<Crater> craters;
    std::uint8_t flag2 = 0;
    std::vector<std::uint8_t> raw;  // the header payload as read, for writing back

    // The island's template file in the installation ("Nord/lit03.scp"), or
    // empty when the island has none.
    std::string template_path() const;

    bool operator==(const IslandHeader&) const = default;

    // Made, copied, moved and destroyed in island_file.cpp: inline, every file that holds
    // one would compile its members' copies and destructors again.
    IslandHeader();
    IslandHeader(const IslandHeader& other);
    IslandHeader(IslandHeader&& other) noexcept;
    IslandHeader& operator=(const IslandHeader& other);
    IslandHeader& operator=(IslandHeader&& other) noexcept;
    ~IslandHeader();
};

struct Island {
    IslandHeader header;
    std::vector<std::vector<IslandTile>> layers;  // one per tile chunk, in file order

    bool operator==(const Island&) const = default;
};

// Islands larger than this on a side are refused: the world builder would
// allocate their grid before anything else looks at it.
inline constexpr std::uint32_t kMaxIslandSide = 4096;

// Every island of a scenario or savegame, in file order, or the first error.
halvkit::core::Result<std::vector<Island>> load_islands(const ChunkFile& file);

// The payload of a TAVROHAUS chunk: 10 bytes per tile (u16 id, x, y, u32 bits).
std::vector<std::uint8_t> large_tile_bytes(const std::vector<IslandTile>& tiles);

}  // namespace tavro::assets
