#pragma once

// The computer players' town plan: one slot per kind of building or special
// build task, with what decides when it is built, where its inputs come
// from, what it processes, which subsidies it gets and which services it
// supplies. The game's list lives in its Balance; an empty list means the
// built-in table.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::sim {

struct Balance;

// Slot numbers: 0 to 54 built in (42 unused), 205 to 254 the packages' own
// public buildings (the n-th has 254 - n), 255 "no slot" in a reference.
inline constexpr std::uint8_t kNoSlot = 255;
inline constexpr std::uint8_t kFirstOwnPublicSlot = 205;
inline constexpr std::uint8_t kLastOwnPublicSlot = 254;
inline constexpr std::size_t kMostOwnPublicSlots = 50;
inline constexpr std::size_t kMostSlotCounts = 16;
inline constexpr std::uint32_t kMostMinHouses = 1000;

struct ComputerSlot {
    enum class Kind : std::uint8_t {
        special = 0,  // served by a task of its own or only used as a number; never removed
        producer = 1,
        tower = 2,  // taken wherever a producer is referred to
        public_building = 3,
    };

    std::string name;  // unique in a list
    std::uint8_t number = 0;
    Kind kind = Kind::special;
    std::uint8_t task = 0;       // the engine task that builds it
    std::uint32_t building = 0;  // 0: found from ware and raw
    std::uint8_t ware = 0;       // whose stock and demand drive a producer
    std::uint8_t raw = 0;        // what the producer consumes
    std::uint8_t fields = 0;     // the resource on a farm's fields
    std::uint8_t wait = 0;       // 0 none, 1 money, 2 unlock, 3 placed
    std::uint8_t attempts = 0;   // failed tries before the need is given up
    std::uint8_t fertile = 0;    // the crop the island must grow
    std::uint8_t mountain = 0;   // 1: built against a mountain
    std::uint8_t after = kNoSlot;
    std::uint8_t instead = kNoSlot;  // built instead on an island fully fertile for instead_crop
    std::uint8_t instead_crop = 0;
    std::uint8_t instead_unlocked = kNoSlot;
    std::uint8_t single_below_stock = 0;  // tons of raw
    std::uint8_t single_below_users = 0;
    std::uint8_t mine = 0;       // 2 the iron-mine need, 3 the gold-mine need
    std::uint8_t raw_stock = 0;  // tons of raw held before another is wanted
    std::uint8_t process_from = kNoSlot;
    std::uint8_t process_per = 0;
    bool process_round_up = false;
    std::uint8_t process_rank = 0;  // 0: not processed
    std::uint8_t process_max = 0;
    std::uint8_t subsidy_ware = 0;
    std::uint8_t subsidy_tons = 0;
    std::uint8_t subsidy_above = 0;
    std::uint8_t subsidy_class = 0;
    std::uint16_t subsidy_people = 0;
    std::uint8_t product = 0;
    std::uint8_t product_from = 0;
    std::uint32_t product_building = 0;
    std::vector<std::uint8_t> counts;  // further wares counted as food (32) or alcohol (33)
    std::uint64_t plan_flag = 0;       // the city plan's flag of a public building
    std::uint64_t services = 0;        // the house services a public building provides
    std::uint32_t min_houses = 0;
    bool roads_on_fail = false;
    bool removed = false;  // keeps only name and number

    friend bool operator==(const ComputerSlot&, const ComputerSlot&) = default;
};

// The built-in table, made on first use and kept until the program ends.
const std::vector<ComputerSlot>& original_computer_slots();

// The game's slot list, or the built-in table when it is empty.
std::span<const ComputerSlot> slots_in_force(const Balance& balance);

// The first slot of that number (removed ones too), or none.
const ComputerSlot* computer_slot(std::span<const ComputerSlot> slots, std::uint8_t number);
// The first slot of exactly that name, or none.
const ComputerSlot* find_computer_slot(std::span<const ComputerSlot> slots, std::string_view name);

// The slot of a package's own public building at that index (capped at 49).
ComputerSlot own_public_slot(std::size_t index, std::string name, std::uint32_t building,
                             std::uint64_t services);
// What a removed slot keeps: its name and number.
ComputerSlot removed_slot(std::string name, std::uint8_t number);

// Whether a list read from a savegame or built by the packages may be used:
// the built-in slots first and in their order, each changed only where a
// package may change it, then at most 50 own public buildings.
bool valid(const std::vector<ComputerSlot>& slots);

}  // namespace tavro::sim
