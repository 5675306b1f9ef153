#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/scenario_fields.h"
#include "halvkit/core/result.h"

namespace tavro::assets {

// The players, missions, ships, free traders, island plan, random table and
// small header numbers of a Halvoria scenario or savegame, as stored. Texts
// keep Halvoria's Windows-1252 bytes.

// PLAYER4, 1072 bytes.
struct PlayerRecord {
    struct Event {
        std::uint8_t kind = 0;    // 1 to 13 are events
        std::uint8_t player = 0;  // 0 to 6, else none
        std::uint32_t time = 0;   // tenths of a second

        bool operator==(const Event&) const = default;
    };

    std::uint32_t value_0 = 0;
    std::uint8_t kind = 0;  // 0 is the human player
    std::uint8_t byte_5 = 0;
    std::uint8_t byte_7 = 0;  // at most 6
    std::string name;         // at most 64 bytes
    std::uint32_t value_52 = 0;
    std::uint8_t byte_14 = 0;
    std::uint8_t byte_15 = 0;
    std::uint16_t value_56 = 0;
    std::uint16_t value_58 = 0;
    std::array<std::uint16_t, 6> values_16{};
    // Diplomacy toward players 0 to 6.
    std::array<std::uint8_t, 7> per_player_a{};
    std::array<std::uint32_t, 7> per_player_b{};  // tenths of a second
    std::array<std::uint8_t, 7> per_player_c{};
    std::array<std::uint16_t, 7> per_player_d{};
    std::array<std::uint16_t, 7> per_player_e{};
    std::array<std::uint32_t, 7> per_player_f{};
    std::array<Event, 7> events{};
    std::uint8_t byte_8 = 0;
    std::uint8_t mission = 0;  // 255 none
    std::uint16_t value_10 = 0;
    std::uint32_t value_28 = 0;
    std::uint16_t value_32 = 0;
    std::uint16_t value_34 = 0;
    std::uint8_t byte_36 = 0;
    std::uint8_t byte_37 = 0;

    bool operator==(const PlayerRecord&) const = default;
};

// AUFTRAG4, 2244 bytes.
struct MissionRecord {
    struct CityGoal {
        std::uint32_t amount = 0;
        std::uint32_t resident_class = 0;
        std::uint32_t count = 0;

        bool operator==(const CityGoal&) const = default;
    };

    std::uint32_t slot = 0;
    std::uint32_t goal_bits = 0;
    std::uint32_t loss_bits = 0;
    std::uint8_t byte_32 = 0;
    std::uint8_t byte_34 = 0;
    std::uint8_t byte_33 = 0;
    std::uint8_t byte_35 = 0;
    std::uint8_t player = 0;
    std::uint8_t byte_43 = 0;
    std::array<std::uint8_t, 7> player_flags{};
    std::array<std::uint32_t, 7> values_64{};
    std::uint16_t value_92 = 0;
    std::string text;  // at most 2047 bytes
    std::uint8_t byte_2152 = 0;
    std::uint16_t value_2154 = 0;
    std::uint8_t byte_2156 = 0;
    std::uint16_t value_2158 = 0;
    std::array<CityGoal, 3> city_goals{};
    std::array<CityGoal, 3> more_city_goals{};

    bool operator==(const MissionRecord&) const = default;
};

struct ShipCargo {
    std::uint32_t good = 0;    // building id of the ware, or a figure number from 29901
    std::uint16_t amount = 0;  // 14 bits
    std::uint16_t value = 0;   // 10 bits

    bool operator==(const ShipCargo&) const = default;
};

struct ShipStopGood {
    std::uint32_t good = 0;
    std::uint16_t amount = 0;
    std::uint8_t flag = 0;

    bool operator==(const ShipStopGood&) const = default;
};

struct ShipStop {
    std::uint32_t target = 0;
    std::array<ShipStopGood, 3> goods{};

    bool operator==(const ShipStop&) const = default;
};

// SHIP4, 436 bytes.
struct ShipRecord {
    std::string name;  // at most 28 bytes
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t figure = 0;
    std::uint8_t owner = 0;
    std::uint8_t byte_80 = 0;
    std::uint8_t byte_77 = 0;
    std::array<ShipCargo, 8> cargo{};
    std::uint16_t id = 0;
    std::uint8_t state = 0;  // 2 a free trader's ship
    std::uint16_t value_60 = 0;
    std::uint8_t byte_66 = 0;
    std::uint8_t flags = 0;  // bits 1 to 4
    std::uint16_t value_68 = 0;
    // value_36, value_62 and byte_64 belong together: the ship has them only
    // when any of the three is not 0.
    std::uint16_t value_36 = 0;
    std::uint16_t value_62 = 0;
    std::uint8_t byte_64 = 0;
    std::uint8_t byte_76 = 0;
    std::uint8_t byte_79 = 0;
    std::uint32_t target_a = 0;
    std::uint32_t target_b = 0;
    std::uint32_t target_c = 0;
    std::array<ShipStop, 4> stops{};

    bool operator==(const ShipRecord&) const = default;
};

// HANDLER, 604 bytes.
struct TraderRecord {
    struct Good {
        std::uint32_t good = 0;
        std::uint16_t amount = 0;  // 10 bits
        std::uint8_t value_a = 0;  // 5 bits
        std::uint32_t value_b = 0;

        bool operator==(const Good&) const = default;
    };

    std::uint16_t ship = 0;  // the id of the trader's ship
    std::uint8_t byte_3 = 0;
    std::vector<Good> goods;  // the used entries of 50

    bool operator==(const TraderRecord&) const = default;
};

struct PlanGood {
    std::uint32_t good = 0;
    std::uint16_t extra = 0;
    std::uint32_t amount = 0;  // kept for the first four entries only

    bool operator==(const PlanGood&) const = default;
};

// SZENE.
struct ScenarioPlan {
    // One planned island, as stored: the bytes may hold values outside these
    // sets, which the checks of planned islands report.
    struct Island {
        std::uint8_t climate = 0;     // 0 north, 1 south, 2 decided later
        std::uint8_t size_class = 0;  // 0 to 4
        std::uint8_t flags = 0;       // bit 0 native village, bit 1 home island, bit 2 own shape
        std::uint8_t number = 0;
        std::uint16_t template_number = 0;  // 0xFFFF none
        std::uint32_t x = 0;                // world cell of its top-left corner
        std::uint32_t y = 0;

        bool operator==(const Island&) const = default;
    };

    // The world's size in tiles: set by the world planner, 0 when read, since
    // neither SZENE nor a savegame stores it.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t value_64 = 0;   // native-village islands in the north
    std::uint32_t value_68 = 0;   // and in the south
    std::uint32_t value_96 = 0;   // crops an island may be given; 0 means 2
    std::uint32_t value_104 = 0;  // smallest size class of gold islands
    std::uint32_t value_108 = 0;  // largest size class of gold islands
    // Entries 0 to 3 ores, 4 to 15 crops, 16 to 19 treasures: `good` the
    // building id, `extra` the count, `amount` the parameter.
    std::array<PlanGood, 20> goods{};
    std::vector<Island> islands;  // at most 50 in a SZENE chunk; an own world plans up to 250

    bool operator==(const ScenarioPlan&) const = default;
};

// The SZENE_* chunks.
struct ScenarioHeader {
    std::uint32_t mission_number = 255;
    std::uint32_t campaign = 255;
    std::uint32_t game_id = 0;
    std::uint32_t ranking = 2;
    std::uint32_t players_min = 1;
    std::uint32_t players_max = 1;

    bool operator==(const ScenarioHeader&) const = default;
};

using RandomTable = std::array<std::uint16_t, 512>;

inline constexpr std::size_t kPlayerRecordSize = player4::kSize;
inline constexpr std::size_t kMissionRecordSize = auftrag4::kSize;
inline constexpr std::size_t kShipRecordSize = ship4::kSize;
inline constexpr std::size_t kTraderRecordSize = handler::kSize;
inline constexpr std::size_t kScenarioPlanMinSize = 372;
inline constexpr std::size_t kScenarioPlanWrittenSize = 1172;
// The most planned islands a SZENE chunk holds.
inline constexpr std::size_t kMaxPlanIslands = 50;
inline constexpr std::size_t kMissionTextMax = 2047;

halvkit::core::Result<std::vector<PlayerRecord>> load_players(const ChunkFile& file);
halvkit::core::Result<std::vector<MissionRecord>> load_missions(const ChunkFile& file);
halvkit::core::Result<std::vector<ShipRecord>> load_ships(const ChunkFile& file);
halvkit::core::Result<std::vector<TraderRecord>> load_traders(const ChunkFile& file);
halvkit::core::Result<std::optional<ScenarioPlan>> load_scenario_plan(const ChunkFile& file);
std::optional<RandomTable> load_random_table(const ChunkFile& file);
std::optional<std::uint32_t> load_mission_number(const ChunkFile& file);
ScenarioHeader load_scenario_header(const ChunkFile& file);

// One AUFTRAG4 record of exactly 2244 bytes; load_missions reads it back equal
// (a text longer than 2047 bytes is cut).
std::vector<std::uint8_t> encode_mission(const MissionRecord& record);

// The SZENE payload with the plan written into `current` (at least 1172 bytes;
// bytes the plan does not cover are kept).
std::vector<std::uint8_t> write_scenario_plan(std::span<const std::uint8_t> current,
                                              const ScenarioPlan& plan);

}  // namespace tavro::assets
