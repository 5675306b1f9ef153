#include "tools/halvwrite/endless_games.h"

#include <array>
#include <cstdio>
#include <tuple>

#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sample_templates.h"
#include "tools/halvwrite/scenario_records.h"

namespace halvwrite {

namespace {

namespace ta = tavro::assets;

constexpr std::uint16_t kChoose = 0xFFFF;
constexpr std::uint32_t kWorldWidth = 500;
constexpr std::uint8_t kDecide = 2;  // the climate follows the island's position
constexpr std::uint8_t kSeats = 7;
constexpr std::uint8_t kShips = 4;
constexpr std::uint32_t kEndlessMission = 1;

// A planned island: climate, size class, template, top left.
struct PlanRow {
    std::uint8_t climate;
    std::uint8_t size_class;
    std::uint16_t template_number;
    std::uint32_t x;
    std::uint32_t y;
};

// In the order a world plan lists its islands (size class, then row, then
// column), numbered from 0. The classes' largest rectangles (30 x 30 to
// 70 x 60) keep apart, with room for the ships between them; the two
// templates fixed on class 2 have native variants in the sample.
constexpr std::array<PlanRow, kEndlessPlanIslands> kPlan = {{
    {0, 0, kChoose, 60, 30},
    {kDecide, 0, kChoose, 270, 170},
    {1, 0, kChoose, 440, 300},
    {kDecide, 1, kChoose, 150, 40},
    {kDecide, 1, kChoose, 400, 60},
    {kDecide, 1, kChoose, 40, 200},
    {kDecide, 1, kChoose, 340, 280},
    {0, 2, 1, 240, 30},
    {kDecide, 2, kChoose, 380, 150},
    {kDecide, 2, kChoose, 140, 160},
    {1, 2, 2, 130, 280},
    {kDecide, 3, kChoose, 20, 100},
    {kDecide, 3, kChoose, 390, 220},
    {kDecide, 3, kChoose, 220, 250},
}};

// Where the first four players' ships lie: open sea between the islands,
// the person's off the west coast of island 3, in sight of its forest and ore.
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, kShips> kShipsAt = {
    {{146, 48}, {330, 120}, {100, 250}, {310, 225}}};

// A world plan's resource counts for 4 players on 14 islands, by level:
// large ore, small ore, gold, the six crops, treasures.
struct LevelCounts {
    std::uint16_t big_ore;
    std::uint16_t small_ore;
    std::uint16_t gold;
    std::array<std::uint16_t, 6> crops;
    std::uint16_t treasures;
};
constexpr std::array<LevelCounts, kEndlessLevels> kCounts = {{
    {6, 8, 3, {5, 5, 3, 5, 4, 5}, 10},
    {5, 8, 2, {4, 4, 3, 4, 3, 4}, 8},
    {4, 7, 2, {3, 3, 2, 3, 2, 3}, 6},
    {2, 9, 2, {3, 2, 2, 3, 2, 2}, 4},
}};

// The seats' kinds: the person, three computer players, the free traders,
// the pirates and the natives.
constexpr std::array<std::uint8_t, kSeats> kKinds = {0, 12, 12, 12, 13, 14, 11};
constexpr std::array<std::uint8_t, kSeats> kColours = {0, 1, 2, 3, 6, 4, 5};
constexpr std::uint8_t kPirates = 5;
constexpr std::uint8_t kPeace = 3;
constexpr std::array<const char*, kSeats> kNames = {"Spieler",  "Gegner1", "Gegner2",    "Gegner3",
                                                    "Haendler", "Piraten", "Eingeborene"};

// The plan's island x for a variant: variant 1 mirrors the world from east
// to west.
std::uint32_t plan_x(const PlanRow& row, std::uint8_t variant) {
    if (variant != 1) return row.x;
    const std::uint32_t width = kClassTemplateSizes[row.size_class].first;
    return kWorldWidth - row.x - width;
}

ta::ScenarioPlan endless_plan(std::uint8_t level, std::uint8_t variant) {
    ta::ScenarioPlan plan;
    plan.value_64 = 1;  // one native village in the north
    plan.value_68 = 1;  // and one in the south
    plan.value_96 = 2;
    plan.value_104 = 1;
    plan.value_108 = 2;
    const LevelCounts& counts = kCounts[level];
    plan.goods[0] = ta::PlanGood{kEndlessOreMine, counts.big_ore, 0};
    plan.goods[1] = ta::PlanGood{kEndlessOreMine, counts.small_ore, 1};
    plan.goods[2] = ta::PlanGood{kEndlessGoldMine, counts.gold, 2};
    for (std::size_t i = 0; i < counts.crops.size(); ++i) {
        plan.goods[4 + i] = ta::PlanGood{kEndlessCrops[i], counts.crops[i], 0};
    }
    plan.goods[16] = ta::PlanGood{kEndlessTreasures, counts.treasures, 0};
    for (std::size_t i = 0; i < kPlan.size(); ++i) {
        const PlanRow& row = kPlan[i];
        plan.islands.push_back(ta::ScenarioPlan::Island{row.climate, row.size_class, 0,
                                                        static_cast<std::uint8_t>(i), row.template_number,
                                                        plan_x(row, variant), row.y});
    }
    return plan;
}

// A stored island in the place of planned island `number` (class 0): the
// templates' kind of island, made in the file, with an iron deposit under
// its ore mountain.
ta::Island stored_island(const ta::ScenarioPlan::Island& planned) {
    const std::uint8_t climate = planned.climate == kDecide ? 0 : planned.climate;
    const auto [width, height] = kSampleTemplateSizes[planned.size_class];
    ta::Island island = template_island(climate, planned.size_class, 0, width, height);
    ta::IslandHeader& h = island.header;
    h.number = planned.number;
    h.x = static_cast<std::uint16_t>(planned.x);
    h.y = static_cast<std::uint16_t>(planned.y);
    h.template_number = kChoose;
    h.no_template = true;
    h.fertility = climate == 0 ? 0x1183 : 0x1189;  // tobacco, or tobacco and sugar, besides the grain
    ta::IslandHeader::Deposit ore;
    ore.kind = 2;
    ore.x = 2;
    ore.y = 8;
    ore.value = 7680;
    h.deposits.push_back(ore);
    return island;
}

}  // namespace

SampleGame endless_game(std::uint8_t level, std::uint8_t variant, bool multiplayer) {
    SampleGame g;
    g.plan = endless_plan(level, variant);
    if (variant == 2) {
        for (std::uint8_t i = 0; i < kEndlessStoredIslands; ++i) {
            g.islands.push_back(stored_island(g.plan.islands[i]));
        }
    }
    for (std::uint8_t seat = 0; seat < kSeats; ++seat) {
        ta::PlayerRecord player;
        player.kind = kKinds[seat];
        player.name = kNames[seat];
        player.byte_7 = kColours[seat];
        player.mission = 255;
        if (seat < kShips) player.value_0 = static_cast<std::uint32_t>(20000 - 4000 * level);
        // At peace with one another, the pirates with nobody.
        for (std::uint8_t other = 0; other < kSeats; ++other) {
            player.per_player_a[other] =
                seat != other && (seat == kPirates || other == kPirates) ? 0 : kPeace;
        }
        g.players.push_back(player);
    }
    for (std::uint8_t seat = 0; seat < kShips; ++seat) {
        ta::ShipRecord ship;
        ship.name = "Schiff " + std::to_string(seat + 1);
        ship.x = kShipsAt[seat].first;
        ship.y = kShipsAt[seat].second;
        if (variant == 1) ship.x = static_cast<std::uint16_t>(kWorldWidth - 1 - ship.x);
        ship.figure = kSampleSmallShip;
        ship.owner = seat;
        ship.id = seat;
        g.ships.push_back(ship);
    }
    for (std::size_t i = 0; i < g.random.size(); ++i) {
        const std::uint32_t mixed =
            static_cast<std::uint32_t>(i * 2246822519u + level * 97u + variant * 7919u);
        g.random[i] = static_cast<std::uint16_t>(mixed >> 9 & 0xFFFF);
    }
    g.header.mission_number = kEndlessMission;
    g.header.players_max = multiplayer ? 4 : 1;
    return g;
}

Bytes endless_scenario(std::uint8_t level, std::uint8_t variant, bool multiplayer) {
    const SampleGame g = endless_game(level, variant, multiplayer);
    ChunkFileWriter out;
    for (const ta::Island& island : g.islands) add_island(out, island);
    out.add("PLAYER4", records(g.players, player_record));
    out.add("SHIP4", records(g.ships, ship_record));
    out.add("SZENE", scenario_plan_payload(g.plan));
    out.add("RANDTAB", random_table_payload(g.random));
    add_scenario_header(out, g.header);
    Bytes timers = timers_payload(ta::GameState{});
    if (level == kShortTimersLevel && variant == kShortTimersVariant) timers.resize(kShortTimersBytes);
    out.add("TIMERS", timers);
    out.add_wiff();
    return out.bytes;
}

std::string endless_scenario_path(std::uint8_t level, std::uint8_t variant, bool multiplayer) {
    return "Szenes/Endlosspiel" + std::to_string(level) + std::to_string(variant) +
           (multiplayer ? ".szm" : ".szs");
}

halvkit::core::Result<halvkit::core::Ok> write_endless_games(const std::filesystem::path& root) {
    for (std::uint8_t level = 0; level < kEndlessLevels; ++level) {
        for (std::uint8_t variant = 0; variant < kEndlessVariants; ++variant) {
            for (const bool multiplayer : {false, true}) {
                HALVKIT_TRY(std::ignore,
                            write_tree_file(root, endless_scenario_path(level, variant, multiplayer),
                                            endless_scenario(level, variant, multiplayer)));
            }
        }
    }
    return halvkit::core::Ok{};
}

}  // namespace halvwrite
