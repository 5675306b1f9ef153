// The computer players' town plan for Halvoria's own buildings.
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "sim/ai/town/computer_slots.h"

namespace tavro::sim {

namespace {

// Covers the 54 rows of the three tables below, so appending them does not move the table in
// memory.
constexpr std::size_t kReservedSlots = 55;
constexpr std::uint8_t kAny = kNoSlot;

// The rows are written by position, so these fields and the columns of kProducerRows must keep the
// same order; neighbours of one type can be swapped without a compile error. An array size above
// the number of rows would add zeroed rows, whose number 0 collides with the kontor.
struct ProducerRow {
    std::uint8_t number;
    std::string_view name;
    ComputerSlot::Kind kind;
    std::uint8_t task;
    // With 0 here the building follows from ware and raw, so both must be right: cotton and sheep
    // share ware 4 and are told apart by raw, 49 against 52.
    std::uint32_t building;
    std::uint8_t ware;
    std::uint8_t raw;
    std::uint8_t fields;
    std::uint8_t wait;
    std::uint8_t attempts;
    std::uint8_t fertile;
    std::uint8_t mountain;
    // A slot number, or kAny for none. The bakery names 4, the mill, whose ware 9 is the bakery's
    // raw.
    std::uint8_t after;
    std::uint8_t product;
    std::uint8_t product_from;
    std::uint32_t product_building;
};

// Each row has a single plan_flag bit of its own, while services is a mask whose bits rows may
// share: the chapel's 0xc contains the church's 0x8, and the school's 0x120 the college's 0x100.
struct PublicRow {
    std::uint8_t number;
    std::string_view name;
    std::uint8_t task;
    std::uint32_t building;
    std::uint64_t plan_flag;
    std::uint64_t services;
    std::uint32_t min_houses;
    bool roads_on_fail;
};

struct SpecialRow {
    std::uint8_t number;
    std::string_view name;
};

constexpr ComputerSlot::Kind P = ComputerSlot::Kind::producer;
constexpr ComputerSlot::Kind T = ComputerSlot::Kind::tower;

// clang-format off
constexpr std::array<ProducerRow, 32> kProducerRows = {{
    // number name              kind task building ware raw fields wait tries fertile mountain after product from product_building
    {1,  "woodcutter",    P, 9,  0,     23, 53, 53, 1, 2, 0,  0, kAny, 23, 0,  0},
    {2,  "hunter",        P, 10, 22003, 0,  0,  0,  0, 2, 0,  0, kAny, 14, 56, 0},
    {3,  "grain_farm",    P, 13, 0,     8,  45, 45, 1, 2, 45, 0, kAny, 8,  0,  0},
    {4,  "mill",          P, 12, 0,     9,  8,  0,  1, 2, 45, 0, kAny, 9,  0,  0},
    {5,  "bakery",        P, 11, 0,     14, 9,  0,  1, 2, 0,  0, 4,    14, 9,  0},
    {6,  "quarry",        P, 16, 0,     54, 0,  0,  0, 1, 0,  1, kAny, 54, 0,  0},
    {7,  "stonemason",    P, 17, 0,     24, 54, 0,  1, 1, 0,  0, kAny, 24, 0,  0},
    {11, "cotton",        P, 18, 0,     4,  49, 49, 1, 2, 49, 0, kAny, 4,  49, 0},
    {12, "weaving_hut",   P, 19, 20507, 0,  0,  0,  1, 2, 0,  0, 28,   19, 0,  20507},
    {13, "wine",          P, 20, 0,     18, 50, 50, 1, 2, 50, 0, kAny, 18, 50, 0},
    {15, "spices",        P, 23, 0,     16, 47, 47, 1, 2, 47, 0, kAny, 16, 0,  0},
    {17, "cocoa",         P, 25, 0,     17, 51, 51, 1, 2, 51, 0, kAny, 17, 0,  0},
    {18, "cattle",        P, 26, 0,     7,  52, 52, 1, 2, 0,  0, kAny, 7,  0,  0},
    {19, "butcher",       P, 27, 0,     14, 7,  0,  1, 2, 0,  0, 18,   14, 7,  0},
    {20, "tobacco",       P, 28, 0,     6,  46, 46, 1, 2, 46, 0, kAny, 6,  0,  0},
    {21, "tobacco_goods", P, 29, 0,     15, 6,  0,  1, 2, 0,  0, 20,   15, 0,  0},
    {22, "iron_mine",     P, 30, 22401, 0,  0,  0,  0, 2, 0,  1, kAny, 2,  0,  0},
    {23, "smelter",       P, 31, 0,     10, 2,  0,  0, 2, 0,  0, kAny, 10, 0,  0},
    {24, "toolsmith",     P, 32, 0,     22, 10, 0,  0, 2, 0,  0, 23,   22, 0,  0},
    {27, "tailor",        P, 36, 0,     20, 19, 0,  1, 2, 0,  0, kAny, 20, 0,  0},
    {28, "sheep",         P, 37, 0,     4,  52, 52, 1, 2, 0,  0, kAny, 4,  0,  0},
    {29, "sugar",         P, 38, 0,     5,  48, 48, 1, 2, 48, 0, kAny, 5,  0,  0},
    {30, "rum",           P, 39, 0,     18, 5,  0,  1, 2, 0,  0, 29,   18, 0,  0},
    {31, "fisher",        P, 40, 0,     14, 57, 0,  1, 2, 0,  0, kAny, 14, 57, 0},
    {35, "weaving_mill",  P, 19, 20531, 0,  0,  0,  1, 2, 0,  0, 11,   19, 0,  0},
    {39, "wood_tower",    T, 44, 21405, 0,  0,  0,  3, 2, 0,  0, kAny, 0,  0,  0},
    {40, "stone_tower",   T, 44, 20305, 0,  0,  0,  3, 2, 0,  0, kAny, 0,  0,  0},
    {43, "swords",        P, 47, 0,     11, 10, 0,  0, 2, 0,  0, 23,   11, 0,  0},
    {44, "muskets",       P, 48, 0,     12, 10, 0,  0, 2, 0,  0, 23,   12, 0,  0},
    {45, "cannons",       P, 49, 0,     13, 10, 0,  3, 2, 0,  0, 23,   13, 0,  0},
    {48, "gold_mine",     P, 52, 22405, 0,  0,  0,  0, 1, 0,  1, kAny, 3,  0,  0},
    {52, "goldsmith",     P, 55, 0,     21, 3,  0,  0, 2, 0,  0, kAny, 21, 0,  0},
}};

// The highest plan flag here is bit 12, 0x1000, and own_public_slot starts its flags at bit 13. A
// new row with 0x2000 would collide with the first package building.
constexpr std::array<PublicRow, 10> kPublicRows = {{
    // number name          task building plan_flag services min_houses roads_on_fail
    {10, "chapel",       15, 20803, 0x8,    0xc,    3,  true},
    {14, "tavern",       21, 20807, 0x20,   0x10,   8,  true},
    {16, "school",       24, 20821, 0x40,   0x120,  8,  true},
    {34, "doctor",       41, 20817, 0x4,    0x200,  8,  true},
    {37, "church",       42, 20805, 0x80,   0x8,    16, true},
    {38, "bath_house",   43, 20813, 0x100,  0x40,   8,  true},
    {49, "college",      53, 20819, 0x200,  0x100,  10, true},
    {50, "theatre",      54, 20815, 0x400,  0x80,   10, true},
    {51, "gallows",      56, 20841, 0x800,  0x800,  10, false},
    {53, "fire_brigade", 58, 20811, 0x1000, 0x1000, 6,  false},
}};

// These numbers fill the gaps of the two tables above; together the three hold each number from 0
// to 54 once, except 42. A repeated number would leave the order of the two slots open after
// sorting, and slot_numbered would reach just one of them.
constexpr std::array<SpecialRow, 12> kSpecialRows = {{
    {0, "kontor"}, {8, "market"}, {9, "houses"}, {25, "shipyard"}, {26, "stone_roads"}, {32, "food"},
    {33, "alcohol"}, {36, "rum_built"}, {41, "pirate_tower"}, {46, "castle"}, {47, "pirate_houses"},
    {54, "monument"},
}};
// clang-format on

ComputerSlot producer_slot(const ProducerRow& row) {
    // Fields without a column keep the defaults of ComputerSlot, such as kNoSlot in instead and
    // process_from, until set_further_values fills some of them.
    ComputerSlot slot;
    slot.number = row.number;
    slot.name = row.name;
    slot.kind = row.kind;
    slot.task = row.task;
    slot.building = row.building;
    slot.ware = row.ware;
    slot.raw = row.raw;
    slot.fields = row.fields;
    slot.wait = row.wait;
    slot.attempts = row.attempts;
    slot.fertile = row.fertile;
    slot.mountain = row.mountain;
    slot.after = row.after;
    slot.product = row.product;
    slot.product_from = row.product_from;
    slot.product_building = row.product_building;
    return slot;
}

// Leaves the producer fields at their defaults, so after is kNoSlot and ware, raw and attempts are
// 0.
ComputerSlot public_slot(const PublicRow& row) {
    ComputerSlot slot;
    slot.number = row.number;
    slot.name = row.name;
    slot.kind = ComputerSlot::Kind::public_building;
    slot.task = row.task;
    slot.building = row.building;
    slot.plan_flag = row.plan_flag;
    slot.services = row.services;
    slot.min_houses = row.min_houses;
    slot.roads_on_fail = row.roads_on_fail;
    return slot;
}

// Every row, in the order of their numbers.
void append_rows(std::vector<ComputerSlot>& table) {
    for (const ProducerRow& row : kProducerRows) table.push_back(producer_slot(row));
    for (const PublicRow& row : kPublicRows) table.push_back(public_slot(row));
    // Special slots get a number and a name; their kind is already special by default.
    for (const SpecialRow& row : kSpecialRows) {
        ComputerSlot& slot = table.emplace_back();
        slot.number = row.number;
        slot.name = row.name;
    }
    // Mixes the three groups into one ascending list. The order matters beyond this file, because
    // valid compares a game's list with this table position by position. With 42 absent, slot 41
    // sits at index 41 but slot 43 at index 42.
    std::sort(table.begin(), table.end(),
              [](const ComputerSlot& a, const ComputerSlot& b) { return a.number < b.number; });
}

// The number must be in the table, since the search result is dereferenced without a test for the
// end.
ComputerSlot& slot_numbered(std::vector<ComputerSlot>& table, std::uint8_t number) {
    return *std::find_if(table.begin(), table.end(),
                         [number](const ComputerSlot& s) { return s.number == number; });
}

// A nonzero rank needs a real source slot and a nonzero per, or changes_valid would refuse a list
// that keeps the slot as it is here.
void set_processing(std::vector<ComputerSlot>& table, std::uint8_t number, std::uint8_t from,
                    std::uint8_t per, bool round_up, std::uint8_t rank, std::uint8_t most = 0) {
    ComputerSlot& slot = slot_numbered(table, number);
    slot.process_from = from;
    slot.process_per = per;
    slot.process_round_up = round_up;
    slot.process_rank = rank;
    slot.process_max = most;
}

// The arguments from number to resident_class are all small integers, so a swapped pair still
// compiles. With tons above 0, the ware must pass slot_ware and the class must stay below 16 for
// valid to accept the slot.
void set_subsidy(std::vector<ComputerSlot>& table, std::uint8_t number, std::uint8_t ware, std::uint8_t tons,
                 std::uint8_t above, std::uint8_t resident_class = 0, std::uint16_t people = 0) {
    ComputerSlot& slot = slot_numbered(table, number);
    slot.subsidy_ware = ware;
    slot.subsidy_tons = tons;
    slot.subsidy_above = above;
    slot.subsidy_class = resident_class;
    slot.subsidy_people = people;
}

// The slot built instead must be another producer or tower of the table and the crop must not be
// 0, as swap_valid takes a swap whole or not at all.
void set_swap(std::vector<ComputerSlot>& table, std::uint8_t number, std::uint8_t instead, std::uint8_t crop,
              std::uint8_t unlocked) {
    ComputerSlot& slot = slot_numbered(table, number);
    slot.instead = instead;
    slot.instead_crop = crop;
    slot.instead_unlocked = unlocked;
}

// The values of producers that the rows leave at their defaults.
void set_further_values(std::vector<ComputerSlot>& table) {
    constexpr std::uint8_t kCottonCrop = 49;
    constexpr std::uint8_t kMerchants = 3;
    // The ranks run from 1 to 8 without a repeat across these calls: mill 1, bakery 2, weaving hut
    // 3, weaving mill 4, butcher 5, tobacco goods 6, rum 7, stonemason 8.
    set_processing(table, 4, 3, 2, false, 1);
    set_processing(table, 5, 4, 2, true, 2);
    set_processing(table, 7, 6, 1, false, 8, 2);
    set_subsidy(table, 11, 4, 1, 3);
    // Belongs with the swap of slot 28 below. Both name crop 49 and slot 35, so sheep give way to
    // cotton on the same terms as the weaving hut to the weaving mill; changing one alone would
    // split the pair.
    set_swap(table, 12, 35, kCottonCrop, 35);
    set_processing(table, 12, 28, 2, false, 3);
    set_subsidy(table, 13, 18, 1, 3);
    set_subsidy(table, 15, 16, 1, 3);
    // The one subsidy here that also sets a resident class and a number of people.
    set_subsidy(table, 17, 17, 1, 3, kMerchants, 100);
    set_processing(table, 19, 18, 2, true, 5);
    set_subsidy(table, 20, 6, 1, 3);
    set_processing(table, 21, 20, 2, true, 6);
    slot_numbered(table, 22).mine = 2;
    // The iron mine's row has ware 0, so its subsidy names ware 2, the row's product, and gives 4
    // tons above 0 where the other subsidies give 1 above 3.
    set_subsidy(table, 22, 2, 4, 0);
    slot_numbered(table, 23).single_below_stock = 30;
    slot_numbered(table, 23).single_below_users = 3;
    set_swap(table, 28, 11, kCottonCrop, 35);
    set_subsidy(table, 29, 5, 1, 3);
    set_processing(table, 30, 29, 2, true, 7);
    set_processing(table, 35, 11, 2, true, 4);
    slot_numbered(table, 48).mine = 3;
    slot_numbered(table, 52).raw_stock = 1;
}

std::vector<ComputerSlot> make_original_slots() {
    std::vector<ComputerSlot> table;
    table.reserve(kReservedSlots);
    append_rows(table);
    // Has to follow append_rows, because it finds its slots by number in the filled table.
    set_further_values(table);
    return table;
}

}  // namespace

// A throw while the table is made leaves it unmade, and the next call
// tries again.
const std::vector<ComputerSlot>& original_computer_slots() {
    // Built once, even when several threads make the first call together. It is const, so spans
    // and pointers into it stay good for later callers.
    static const std::vector<ComputerSlot> table = make_original_slots();
    return table;
}

}  // namespace tavro::sim
