#pragma once

// What the computer players keep from one game session to the next: one record
// per computer or pirate player and a few values all of them share. Plain
// data; the engine (engine.h) fills and changes it, and ai_state_io.cpp writes
// and reads it. Everything else the engine knows is rebuilt after a load.
//
// Game times are milliseconds of the World's clock, timers signed
// milliseconds, islands indexes into the World's list, a city an island and
// its number there, a player an index into the World's players (255 none).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavro::sim::ai {

// Slot ids: 0 to 54 the built-in slots, then the content packages' slots
// (below 205), 205 to 254 the survey's slots.
inline constexpr std::size_t kSlotIds = 256;
inline constexpr std::size_t kBuiltInSlots = 55;
inline constexpr std::uint8_t kFirstSurveySlot = 205;
inline constexpr std::uint8_t kLastSurveySlot = 254;
// The most task ids on one stack.
inline constexpr std::size_t kMaxTasks = 256;

// When an island may be watched again (0: at once).
struct IslandWatch {
    std::uint64_t next_look = 0;
    friend bool operator==(const IslandWatch&, const IslandWatch&) = default;
};

// A candidate area of the island chosen for a colony.
struct Region {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t x1 = 0;
    std::uint32_t y1 = 0;
    std::uint32_t size = 0;  // usable land
    friend bool operator==(const Region&, const Region&) = default;
};

// The colonisation or exploration attempt under way.
struct Settlement {
    bool active = false;
    bool exploring = false;  // no island found even without a crop preference
    std::int64_t changed_at = 0;
    std::int32_t need = 1800;  // the land an island must offer
    std::int32_t min_need = 300;
    std::uint32_t ship = 0;  // the settling or exploring ship, 0 none
    std::uint16_t island_cursor = 0;
    std::uint32_t rounds = 0;
    std::uint8_t crop = 0;
    std::uint8_t last_crop = 0;
    std::int32_t island = -1;  // the island chosen, -1 none
    std::uint32_t site_x = 0;
    std::uint32_t site_y = 0;
    std::uint8_t site_rotation = 0;
    std::uint8_t approach_tries = 0;
    bool sailing = false;  // the ship has been sent to the site
    std::vector<Region> regions;
    std::uint64_t load_started = 0;  // the colony ship was sent home to load, 0 none
    bool load_mode = false;
    std::uint8_t colony_crop = 0;  // 0 none, 255 any
    std::uint64_t colony_since = 0;
    std::uint32_t colony_ship = 0;
    friend bool operator==(const Settlement&, const Settlement&) = default;
};

// One build slot in one city.
struct SlotState {
    std::uint16_t built = 0;
    std::uint16_t fails = 0;    // failed site searches in a row
    std::uint16_t strikes = 0;  // 0 to 2; at 2 the slot is given up in the city
    friend bool operator==(const SlotState&, const SlotState&) = default;
};

// A tile of an island.
struct GuardPost {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    friend bool operator==(const GuardPost&, const GuardPost&) = default;
};

// A computer player's plan of one of its cities.
struct CityPlan {
    // Bits of `flags`; the others are the public buildings' bits.
    static constexpr std::uint64_t kAbandon = 1;
    static constexpr std::uint64_t kSurveyed = 2;
    static constexpr std::uint64_t kMarketPlaced = 16;

    std::uint16_t island = 0;
    std::uint8_t number = 0;
    std::uint16_t sweep_index = 0;
    std::uint16_t sweep_round = 0;
    std::uint16_t tower_ring = 0;
    std::uint16_t paving_ring = 0;
    std::uint8_t stage = 0;
    std::int64_t stage_at = 0;  // the last stage change
    std::uint32_t land = 0;     // free land at the last count
    std::uint32_t land2 = 0;    // the same as a share of the island, in percent
    std::uint64_t flags = 0;
    std::array<SlotState, kSlotIds> slots{};
    // The city's doctor as the last survey found it: wounded soldiers heal
    // only inside their owner's doctor.
    std::optional<GuardPost> doctor_tile;
    std::vector<GuardPost> markets;
    std::uint8_t market_cursor = 0;
    // A farm to move later: its tile, -1 none.
    std::int32_t move_x = -1;
    std::int32_t move_lack = -1;
    friend bool operator==(const CityPlan&, const CityPlan&) = default;
};

// The site search of the running build task.
struct Search {
    std::int32_t segment = 0;  // never negative
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t left = 0;  // steps left on the segment
    std::int32_t start_x = 0;
    std::int32_t start_y = 0;
    std::uint8_t placement = 0;
    std::uint32_t building = 0;
    std::uint64_t mask = 0;
    std::uint8_t slot = 0;
    std::int32_t progress = 0;
    std::int32_t best_x = 0;
    std::int32_t best_y = 0;
    std::int32_t end_x = 0;
    std::int32_t end_y = 0;
    std::int32_t best_score = 0;
    std::int32_t market_distance = 0;
    std::uint32_t turned = 0;
    std::int32_t aux_x = -1;
    std::int32_t aux_y = -1;
    std::int32_t claim_x = -1;
    std::int32_t claim_y = -1;
    std::int32_t move_x = -1;
    std::int32_t move_lack = -1;
    friend bool operator==(const Search&, const Search&) = default;
};

// A straight road stretch of a town.
struct Segment {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t x1 = 0;
    std::uint32_t y1 = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint8_t kind = 0;  // 0 forward row, 1 forward column, 2 backward row, 3 backward column
    std::uint32_t length = 0;
    bool flag = false;  // began at a road end
    friend bool operator==(const Segment&, const Segment&) = default;
};

// Gold and materials held back for a planned building.
struct Reservation {
    std::int64_t gold = 0;
    std::uint32_t wood = 0;
    std::uint32_t bricks = 0;
    std::uint32_t tools = 0;
    std::uint32_t cannons = 0;
    std::uint16_t city_island = 0;
    std::uint8_t city_number = 0;
    friend bool operator==(const Reservation&, const Reservation&) = default;
};

// A castle the survey found, with the city's recorded Kontor position.
struct CastleEntry {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t ref_x = 0;
    std::int16_t ref_y = 0;
    friend bool operator==(const CastleEntry&, const CastleEntry&) = default;
};

// What the player uses one of its ships for.
struct ShipNote {
    std::uint32_t ship = 0;
    std::uint8_t mission = 0;  // 0 nothing, 10 scouting, else a naval mission
    std::uint32_t target = 0;
    std::uint8_t timer = 0;
    std::uint8_t reserved = 0;
    bool patrol = false;
    std::uint16_t patrol_island = 0;
    std::uint8_t route_mark = 0;
    bool supply_run = false;
    friend bool operator==(const ShipNote&, const ShipNote&) = default;
};

// Only the oldest saved states hold these; they are read and dropped.
struct AttackPlan {
    struct Candidate {
        std::uint32_t first = 0;
        std::uint32_t second = 0;
        std::uint8_t kind = 0;
    };
    bool flag = false;
    std::uint16_t island = 0;
    std::uint8_t number = 0;
    std::uint32_t value = 0;
    std::vector<GuardPost> posts;
    std::uint8_t stage = 0;
    std::uint32_t since = 0;
    std::vector<Candidate> candidates;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 10000;
    std::uint8_t last = 0;
};

// One computer or pirate player.
struct AiPlayer {
    std::uint8_t player = 255;
    bool pirate = false;  // pirate tasks and timers instead of the town builder's
    std::int32_t step_timer = 0;
    std::int32_t logistics_timer = 20000;
    std::int32_t recruit_timer = 3000;
    std::int64_t started_at = 0;  // the last (re)initialisation
    std::int64_t developed_at = 0;
    std::uint32_t city_count = 0;  // own cities at the last initialisation
    std::uint32_t surveyed_cities = 0;
    std::vector<std::uint8_t> tasks;  // bottom first
    std::int32_t push_budget = 0;
    Settlement settlement;
    bool no_colony_island = false;
    bool has_city = false;  // city_island and city_number name the city worked on
    std::uint16_t city_island = 0;
    std::uint8_t city_number = 0;
    bool settled = false;  // has had a current city at least once
    std::uint32_t city_cursor = 0;
    bool has_home = false;
    std::uint16_t home_island = 0;
    std::uint8_t home_number = 0;
    bool layout_done = false;
    std::uint8_t top_stage = 0;
    std::uint8_t era = 0;  // 0 to 4; never falls
    std::array<bool, kSlotIds> built_slots{};
    std::vector<CityPlan> plans;
    Search search;
    std::vector<Segment> segments;  // at most 256
    Reservation reservation;
    bool has_yard = false;
    bool yard_wanted = false;
    std::uint32_t style_seed = 0;  // 0 until drawn
    std::uint16_t yard_island = 0;
    std::uint16_t yard_x = 0;
    std::uint16_t yard_y = 0;
    std::optional<std::uint16_t> castle_island;
    std::vector<CastleEntry> castles;
    std::uint8_t recruit_turn = 0;
    std::uint32_t recruit_cursor = 0;
    std::uint32_t scan_cursor = 0;
    std::vector<std::int32_t> moods;  // by World player
    std::int32_t diplomacy_timer = 0;
    std::vector<std::uint8_t> relations_seen;  // by World player: peace << 4 | trade; 255 not yet
    bool relations_changed = false;
    std::vector<ShipNote> ship_notes;
    // Ship id to its note's position; a cache, not saved.
    std::unordered_map<std::uint32_t, std::uint32_t> note_index;
    std::int32_t fleet_target = 0;
    std::int32_t ships_per_city = 1;
    std::uint64_t fleet_changed_at = 0;
    std::vector<std::pair<std::uint16_t, std::uint64_t>> left_islands;  // island and when
    std::uint8_t character = 0;  // 0 not drawn, 1 trader, 2 conqueror, 3 expander
    std::uint8_t goal = 0;       // 0 economy, 1 military, 2 gold, 3 land
    std::uint64_t next_strategy = 0;
    std::uint64_t goal_changed_at = 0;
    std::vector<std::uint8_t> stances;  // by World player, 0 to 3
    std::uint8_t war_target = 255;
    std::uint64_t war_started = 0;
    std::uint64_t war_next_look = 0;
    std::uint8_t war_looks = 0;
    std::uint32_t war_measure = 0;
    std::uint64_t war_ended = 0;
    bool arming = false;
    friend bool operator==(const AiPlayer&, const AiPlayer&) = default;
};

struct State {
    std::vector<AiPlayer> players;  // in the order they were adopted
    std::uint8_t top_era = 0;
    std::vector<IslandWatch> island_watch;  // by island
    std::uint32_t watch_cursor = 0;
    bool ready = false;  // belongs to the running World; else rebuilt before the next tick
    friend bool operator==(const State&, const State&) = default;
};

}  // namespace tavro::sim::ai
