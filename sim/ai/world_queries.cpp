// What the computer players ask of the World: plain reads that allocate
// nothing, called many times in every step. Only `add_goods` and
// `remove_goods` change the World.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "assets/building_table.h"
#include "halvkit/core/untraced.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/fleet/pirate_ships.h"
#include "sim/simulation.h"
#include "sim/towns/fertility.h"
#include "sim/towns/growth.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// The ceiling at which add_held and times_held stop. A sum that reaches it stays there instead of
// wrapping round to a small number.
constexpr std::uint64_t kMost64 = std::numeric_limits<std::uint64_t>::max();

// These four are compared with a type's production_kind, which is numbered apart from the kinds in
// taken_by_kind: 7 is the market here and TURMSTRAND there.
constexpr std::int32_t kGrowing = 10;  // ROHSTWACHS
constexpr std::int32_t kMarket = 7;    // MARKT
constexpr std::int32_t kKontor = 8;    // KONTOR
constexpr std::int32_t kHouse = 13;    // WOHNUNG
constexpr std::uint32_t kShipyard = 22115;
// Food in store below which a city counts as short of it (20 t).
constexpr std::uint32_t kFoodReserve = 640;
// Minutes the food in store must last at the present shortfall.
constexpr std::uint64_t kFoodMinutes = 30;
// Measured against now() in threatened; an attack exactly this old no longer counts.
constexpr std::uint64_t kRecentAttackMs = 30000;
// From this much measured time on, supply trusts a production's own work count.
constexpr std::uint64_t kMeasuredSeconds = 60;
// The plantation crops, in the order they are asked.
constexpr std::array<std::uint8_t, 6> kPlantationCrops = {47, 46, 50, 49, 51, 48};
constexpr std::uint8_t kSureFertility = 128;

// The test subtracts from the ceiling instead of adding first, so the check itself cannot
// overflow.
std::uint64_t add_held(std::uint64_t a, std::uint64_t b) {
    return a > kMost64 - b ? kMost64 : a + b;
}

// The division finds an overflow before the product is formed. A zero b must be sorted out first,
// as it would be divided by.
std::uint64_t times_held(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > kMost64 / b ? kMost64 : a * b;
}

// Adds up the classes from first_class to the last; 0 takes in the whole city, and a first_class
// past the end gives 0.
std::uint64_t class_residents(const City& city, std::size_t first_class) {
    std::uint64_t sum = 0;
    for (std::size_t i = first_class; i < city.residents.size(); ++i) sum = add_held(sum, city.residents[i]);
    return sum;
}

// The weight of a cell of the given building kind in the free land: what
// cannot be built on counts as taken, rivers and bridges take more.
std::uint8_t taken_by_kind(std::int32_t kind) {
    // Kinds not listed weigh nothing, so a city's ordinary buildings do not lessen its own free
    // land.
    switch (kind) {
        case 5:   // MAUERSTRAND
        case 7:   // TURMSTRAND
        case 15:  // FELS
        case 19:  // MEER
        case 20:  // BRANDUNG
        case 21:  // BRANDECK
        case 22:  // MUENDUNG
        case 23:  // STRAND
        case 27:  // STRANDVARI
        case 29:  // STRANDRUINE
        case 30:  // PIER
        case 31:  // HANG
        case 32:  // HANGECK
            return 1;
        case 16:  // FLUSS
        case 17:  // FLUSSECK
        case 18:  // BRUECKE
            return 4;
        case 25:  // STRANDECKA
        case 26:  // STRANDECKI
            return 2;
        default:
            return 0;
    }
}

// An id not listed still gives level 1. The caller has already made sure that the building is a
// kontor, so 0 stays free to mean that there is none.
std::uint32_t kontor_level_of(std::uint32_t id) {
    switch (id) {
        case 22101:
        case 22102:
            return 1;
        case 22103:
        case 22104:
            return 2;
        case 22105:
        case 22106:
            return 3;
        case 22107:
            return 4;
        default:
            return 1;
    }
}

}  // namespace

// The negative coordinates must be turned away before the casts, which would make huge unsigned
// numbers of them. Callers may pass any island number or position.
bool Engine::inside(std::uint16_t island, std::int32_t x, std::int32_t y) const {
    if (island >= world.islands.size() || x < 0 || y < 0) return false;
    const IslandMap& map = world.islands[island].map;
    return static_cast<std::uint32_t>(x) < map.width && static_cast<std::uint32_t>(y) < map.height;
}

// A place off the map gives a default Tile with a null type, so callers can ask about neighbours
// without testing the edge first.
Tile Engine::tile(std::uint16_t island, std::int32_t x, std::int32_t y) const {
    if (!inside(island, x, y)) return Tile{};
    return tile_of(
        world.islands[island].map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)), x, y);
}

Tile Engine::tile_of(const MapCell& cell, std::int32_t x, std::int32_t y) const {
    Tile t;
    t.city = cell.city;
    t.owner = cell.owner;
    // City and owner are already filled in here, so a cell with no building, or with an unknown
    // graphic, still tells whose land it is.
    if (cell.graphic == MapCell::kEmpty) return t;
    const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
    if (type == nullptr) return t;
    // The origin may lie off the grid where a building was partly
    // overwritten; the cell still names its type.
    const std::optional<PieceOrigin> origin = piece_origin(cell, *type, x, y);
    // Without a known origin the cell stands as its own, and at_origin below comes out true for
    // it.
    const PieceOrigin at = origin.value_or(PieceOrigin{x, y});
    t.origin_x = static_cast<std::int32_t>(at.x);
    t.origin_y = static_cast<std::int32_t>(at.y);
    t.at_origin = at.x == x && at.y == y;
    // A withered crop is read as its ripe type. The swap must come before the fields below are
    // copied, so that kind, ware, input and fertility all describe the same type. If neither
    // lookup finds a ripe type, the cell's own type stays.
    if (type->production_kind == kGrowing) {
        const assets::BuildingType* ripe = ripe_of_withered(buildings, *type);
        if (ripe == nullptr) ripe = ripe_record(buildings, *type);
        if (ripe != nullptr) type = ripe;
    }
    t.type = type;
    t.kind = type->kind;
    t.prod_kind = type->production_kind;
    t.ware = type->ware;
    t.input = type->raw;
    t.fertility = static_cast<std::uint8_t>(type->edge_growth / 4);
    return t;
}

// Null when the player has no current city or the World no longer finds it. Unlike home_city, this
// does not check who owns the city.
City* Engine::current_city(const AiPlayer& p) {
    return p.has_city ? world.city(p.city_island, p.city_number) : nullptr;
}

const City* Engine::current_city(const AiPlayer& p) const {
    return p.has_city ? world.city(p.city_island, p.city_number) : nullptr;
}

// The player only remembers an island and a city number, and the city found there may belong to
// someone else by now. The owner is therefore compared on each call, and a city in other hands
// counts as no home.
City* Engine::home_city(const AiPlayer& p) {
    City* city = p.has_home ? world.city(p.home_island, p.home_number) : nullptr;
    return city != nullptr && city->owner == p.player ? city : nullptr;
}

const City* Engine::home_city(const AiPlayer& p) const {
    const City* city = p.has_home ? world.city(p.home_island, p.home_number) : nullptr;
    return city != nullptr && city->owner == p.player ? city : nullptr;
}

std::uint32_t Engine::population(const City& city, std::size_t first_class) const {
    return held32(class_residents(city, first_class));
}

// Food is reckoned from all residents at one rate; any other ware is summed from the needs of each
// class. Both end in the same scaling, so the result can be set against supply.
std::uint32_t Engine::demand(const City& city, std::uint8_t ware) const {
    std::uint64_t sum = 0;
    if (ware == buildings.food_ware) {
        sum = times_held(class_residents(city, 0), buildings.food_consumption);
    } else {
        // The table and the city may list different numbers of classes; only those found in both
        // are read.
        const std::size_t classes = std::min(buildings.classes.size(), city.residents.size());
        for (std::size_t i = 0; i < classes; ++i) {
            for (const assets::ResidentClass::Need& need : buildings.classes[i].needs) {
                if (need.ware == ware) sum = add_held(sum, times_held(city.residents[i], need.amount));
            }
        }
    }
    // × 6 / 256 without passing the 64 bits.
    return held32(times_held(sum / 256, 6) + (sum % 256) * 6 / 256);
}

// Walks the productions of the whole World and adds up those that make the ware in this city. Ware
// 0 stands for no ware and gives 0 at once, or every type without a ware would match.
std::uint32_t Engine::supply(const City& city, std::uint8_t ware) const {
    if (ware == 0 || city.island >= world.islands.size()) return 0;
    const IslandMap& map = world.islands[city.island].map;
    std::uint64_t sum = 0;
    for (const Production& p : world.productions) {
        // The position is tested against the map before the cell is read. Which city a production
        // belongs to is then taken from that cell.
        if (p.in_use != 1 || p.island != city.island || p.x >= map.width || p.y >= map.height) continue;
        const MapCell& cell = map.cell(p.x, p.y);
        if (cell.city != city.number || cell.graphic == MapCell::kEmpty) continue;
        const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
        if (type == nullptr || type->ware != ware || type->interval <= 0 ||
            type->production_kind == kMarket || type->production_kind == kKontor) {
            continue;
        }
        // Below a minute of measuring, half the full-speed rate stands in.
        const std::uint64_t rate =
            p.time >= kMeasuredSeconds
                ? std::uint64_t{p.work} * 60 / p.time
                : std::uint64_t{type->produce_amount} * 30 / static_cast<std::uint64_t>(type->interval);
        // Rates are per minute, rounded down: work of 30 over 90 seconds counts as 20. With less
        // than 60 seconds measured, a produce_amount of 32 at an interval of 20 counts as 32 * 30
        // / 20 = 48.
        sum = add_held(sum, rate);
    }
    return held32(sum);
}

// Both must hold: little in store, and supply less than an eighth above demand. With a demand of
// 80 the limit is 18 * 80 / 16 = 90, so a supply of 89 is short and 90 is not.
bool Engine::food_short(const City& city) const {
    const std::uint8_t food = buildings.food_ware;
    // A stock list too short to hold the food ware counts as an empty store.
    const bool little = food >= city.stock.size() || city.stock[food] < kFoodReserve;
    return little && std::uint64_t{16} * supply(city, food) < std::uint64_t{18} * demand(city, food);
}

// Compares the shortfall over kFoodMinutes with the store. At a demand of 50 and a supply of 40,
// 30 * 10 = 300 is needed, so a stock of 299 is behind and 300 is not. The test d > s comes first
// because the unsigned difference would wrap.
bool Engine::food_behind(const City& city) const {
    const std::uint8_t food = buildings.food_ware;
    const std::uint64_t s = supply(city, food);
    const std::uint64_t d = demand(city, food);
    return d > s && kFoodMinutes * (d - s) > stock_of(city, food);
}

// Full means three quarters of the capacity: at 1600 that is a stock of 1200. A capacity of 0 is
// turned away first, as 0 >= 0 would otherwise call the store full.
bool Engine::stock_full(const City& city, std::uint8_t ware) const {
    if (ware == 0 || city.capacity == 0) return false;
    return std::uint64_t{16} * stock_of(city, ware) >= std::uint64_t{12} * city.capacity;
}

// Takes the width of whatever building stands at the kontor's place, without checking its kind as
// kontor_level does. The usual width stands in when nothing can be read there.
std::uint32_t Engine::kontor_size(const City& city) const {
    constexpr std::uint32_t kUsual = 3;
    if (!city.kontor_x || !city.kontor_y || !inside(city.island, *city.kontor_x, *city.kontor_y))
        return kUsual;
    const Tile t = tile(city.island, *city.kontor_x, *city.kontor_y);
    if (t.type == nullptr || t.type->size_x == 0) return kUsual;
    return t.type->size_x;
}

// 0 means no usable kontor: no place noted, a place off the map, another building there, or a type
// with destroy_flag set.
std::uint32_t Engine::kontor_level(const City& city) const {
    if (!city.kontor_x || !city.kontor_y || !inside(city.island, *city.kontor_x, *city.kontor_y)) return 0;
    const Tile t = tile(city.island, *city.kontor_x, *city.kontor_y);
    if (t.type == nullptr || t.prod_kind != kKontor || t.type->destroy_flag) return 0;
    return kontor_level_of(t.type->id);
}

// Kontors count as markets here. Types with destroy_flag set do not count.
std::uint32_t Engine::market_count(const City& city) const {
    if (city.island >= world.islands.size()) return 0;
    const IslandMap& map = world.islands[city.island].map;
    std::uint32_t count = 0;
    for (const Production& p : world.productions) {
        if (p.in_use != 1 || p.island != city.island || p.x >= map.width || p.y >= map.height) continue;
        const MapCell& cell = map.cell(p.x, p.y);
        if (cell.city != city.number || cell.graphic == MapCell::kEmpty) continue;
        const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
        if (type != nullptr && (type->production_kind == kMarket || type->production_kind == kKontor) &&
            !type->destroy_flag) {
            ++count;
        }
    }
    return count;
}

// Productions are matched to the city through their map cell, houses through their own city
// number. The kind of building is not asked, so markets and kontors listed as productions count
// too.
std::uint32_t Engine::building_count(const City& city) const {
    if (city.island >= world.islands.size()) return 0;
    const IslandMap& map = world.islands[city.island].map;
    std::uint64_t count = 0;
    for (const Production& p : world.productions) {
        if (p.in_use == 1 && p.island == city.island && p.x < map.width && p.y < map.height &&
            map.cell(p.x, p.y).city == city.number) {
            ++count;
        }
    }
    for (const House& house : world.houses) {
        if (house.island == city.island && house.city == city.number) ++count;
    }
    return held32(count);
}

// Untraced: made for every game from its building table alone, over every
// graphic of it.
HALVKIT_UNTRACED std::vector<std::uint8_t> Engine::land_weights_of(const assets::BuildingTable& table) {
    // Indexed by graphic, so free_land needs one lookup per cell. Graphics without a type keep the
    // weight 0.
    std::vector<std::uint8_t> weights(table.sprite_owner.size(), 0);
    for (std::size_t graphic = 0; graphic < weights.size(); ++graphic) {
        if (graphic == MapCell::kEmpty) continue;
        const assets::BuildingType* type = type_of_graphic(table, static_cast<std::uint32_t>(graphic));
        if (type != nullptr) weights[graphic] = taken_by_kind(type->kind);
    }
    return weights;
}

// Starts from all cells and takes off each one's weight. Of 2000 cells, 400 of another city, 100
// of sea and 50 of river leave 2000 - 400 - 100 - 200 = 1300, and the share is 1300 / 20 = 65
// percent.
std::uint32_t Engine::free_land(std::uint16_t island, std::uint8_t number, std::uint32_t* share) {
    if (share != nullptr) *share = 0;
    if (island >= world.islands.size()) return 0;
    const IslandMap& map = world.islands[island].map;
    const std::int64_t cells = std::int64_t{map.width} * map.height;
    std::int64_t count = cells;
    // Each piece's weight looked up by its graphic: the site searches ask
    // for the free land of many islands in a step.
    const std::size_t weighed = land_weights.size();
    for (const MapCell& cell : map.cells) {
        if (cell.city != number && cell.city != kNoCity) {
            // Foreign land costs exactly one per cell whatever stands on it, so a river there
            // takes 1 and not 4.
            --count;  // another city's land
        } else if (cell.graphic < weighed) {
            count -= land_weights[cell.graphic];
        }
    }
    // Weights above 1 can push the count below zero on an island full of rivers; the clamp must
    // come before the cast to unsigned.
    const auto land = static_cast<std::uint32_t>(std::clamp<std::int64_t>(count, 0, kMost32));
    // Below 100 cells the divisor would be 0, so the share keeps the 0 set at the start.
    if (share != nullptr && cells >= 100) *share = static_cast<std::uint32_t>(land / (cells / 100));
    return land;
}

std::uint32_t Engine::civ_level(const AiPlayer& p) const {
    return civilisation_level(player_of(p.player));
}

// Levels count from 1 and bits from 0: level 34 is bit 33, the second bit of the second word.
// Level 0 needs no unlocking, and a level past the last word counts as locked.
bool Engine::unlocked(const AiPlayer& p, const assets::BuildingType& type) const {
    const std::uint32_t level = type.unlock_level;
    if (level == 0) return true;
    const std::array<std::uint32_t, 8>& bits = player_of(p.player).unlocked;
    const std::uint32_t bit = level - 1;
    return bit / 32 < bits.size() && (bits[bit / 32] >> (bit % 32) & 1) != 0;
}

// The goods must lie in the given city, while the gold is the player's. Nothing is taken or set
// aside here.
bool Engine::affordable(const AiPlayer& p, const City& city, const assets::BuildingType& type) const {
    const std::array<std::pair<std::uint8_t, std::uint32_t>, 4> materials = {{
        {buildings.wood_ware, type.cost_wood},
        {buildings.bricks_ware, type.cost_bricks},
        {buildings.tools_ware, type.cost_tools},
        {buildings.cannons_ware, type.cost_cannons},
    }};
    for (const auto& [ware, cost] : materials) {
        if (stock_of(city, ware) < cost) return false;
    }
    const std::int64_t gold = player_of(p.player).gold;
    const std::int64_t cost = type.cost_money;
    // What makes goods, sells them or houses people pays for itself.
    const bool plain = type.ware != 0 || type.production_kind == kMarket || type.production_kind == kKontor ||
                       type.production_kind == kHouse;
    // For these cases the whole purse counts, without regard to reserves.
    if (!rivals() || plain || p.pirate) return gold >= cost;
    // The first shipyard skips the budget check below but must still leave the reserved gold
    // untouched.
    if (type.id == kShipyard && !p.has_yard) return gold - reserved(p) >= cost;
    // Everything else is put to the budget with its price and its running costs, so a building the
    // player could pay for today may still be refused.
    Commitment c;
    c.cost = cost;
    c.upkeep = type.running_costs[0];
    return can_commit(p, c, Spend::building);
}

// The first type in the ware's list with this raw ware wins, so the order of producers_by_ware
// decides between several.
const assets::BuildingType* Engine::producer(std::uint8_t ware, std::uint8_t raw) const {
    for (const assets::BuildingType* type : producers_by_ware[ware]) {
        if (type->raw == raw) return type;
    }
    return nullptr;
}

std::uint32_t Engine::fertility(std::uint16_t island, std::uint8_t ware) const {
    if (island >= world.islands.size()) return 0;
    return island_fertility(world.balance.climates, world.islands[island], ware);
}

// Counts the crops whose fertility is exactly kSureFertility, giving 0 to 6. An unknown island
// gives 0, as fertility answers 0 for it.
std::uint32_t Engine::full_crops(std::uint16_t island) const {
    return static_cast<std::uint32_t>(
        std::count_if(kPlantationCrops.begin(), kPlantationCrops.end(),
                      [&](std::uint8_t crop) { return fertility(island, crop) == kSureFertility; }));
}

bool Engine::is_settler(std::uint8_t player) const {
    return player < world.players.size() && (world.players[player].kind == PlayerKind::human ||
                                             world.players[player].kind == PlayerKind::computer);
}

// An island with a template keeps its stored class, held to 4 at most. Others are sorted by area
// with the limits included: 40 by 40 is 1600 cells and class 1, 41 by 40 is 1640 and class 2.
std::uint32_t Engine::island_size(std::uint16_t island) const {
    if (island >= world.islands.size()) return 0;
    const WorldIsland& isle = world.islands[island];
    constexpr std::uint16_t kNoTemplate = 0xFFFF;
    constexpr std::uint32_t kLargest = 4;
    if (isle.template_number != kNoTemplate) return std::min<std::uint32_t>(isle.size_class, kLargest);
    const std::uint64_t cells = std::uint64_t{isle.width} * isle.height;
    if (cells <= 900) return 0;
    if (cells <= 1600) return 1;
    if (cells <= 2600) return 2;
    if (cells <= 4200) return 3;
    return kLargest;
}

// The region is asked for the middle of the island, not for its corner.
std::uint32_t Engine::island_region(std::uint16_t island, std::uint32_t count) const {
    if (island >= world.islands.size()) return 0;
    const WorldIsland& isle = world.islands[island];
    return pirate_region(world, isle.x + isle.map.width / 2, isle.y + isle.map.height / 2, count);
}

void Engine::add_goods(City& city, std::uint8_t ware, std::uint32_t amount) {
    // Must run before the stock is indexed, since the list can be shorter than the ware's number.
    city.ensure_ware(ware);
    std::uint32_t& stock = city.stock[ware];
    // A stock already above capacity has no room; subtracting without the test would wrap. With a
    // capacity of 960 and a stock of 900, adding 100 stores 60 and the rest is lost without notice
    // to the caller.
    const std::uint32_t room = stock < city.capacity ? city.capacity - stock : 0;
    stock += std::min(room, amount);
}

// Takes what there is, up to the amount, and returns it, so a caller must look at the result to
// learn whether it got everything. The ledger books the goods really taken, as construction.
std::uint32_t Engine::remove_goods(City& city, std::uint8_t ware, std::uint32_t amount) {
    city.ensure_ware(ware);
    std::uint32_t& stock = city.stock[ware];
    const std::uint32_t taken = std::min(stock, amount);
    stock -= taken;
    city.ledger.add(ware, GoodsFlow::construction, taken);
    return taken;
}

std::uint32_t Engine::army_strength(std::uint8_t player) const {
    return sim.military.army_size(player);
}

std::uint32_t Engine::total_population(std::uint8_t player) const {
    std::uint64_t sum = 0;
    for (const City& city : world.cities) {
        if (city.owner == player) sum = add_held(sum, class_residents(city, 0));
    }
    return held32(sum);
}

// Measures the player against the best human figures. The most people and the largest army may
// come from two different humans, and falling short of either is enough.
bool Engine::behind(const AiPlayer& p) const {
    std::uint64_t people = 0;
    std::uint32_t army = 0;
    // With no human in the game both marks stay 0, and nobody is behind.
    for (std::size_t id = 0; id < world.players.size() && id <= World::kMaxSeats; ++id) {
        if (world.players[id].kind != PlayerKind::human) continue;
        people = std::max<std::uint64_t>(people, total_population(static_cast<std::uint8_t>(id)));
        army = std::max(army, army_strength(static_cast<std::uint8_t>(id)));
    }
    // The drought level shifts the mark for people but not for the army: 1000 people become 750 at
    // level 0, stay 1000 at 1, and become 1250 at 2 and 1500 otherwise.
    switch (world.drought_level) {
        case 0:
            people -= people / 4;
            break;
        case 1:
            break;
        case 2:
            people += people / 4;
            break;
        default:
            people += people / 2;
            break;
    }
    return total_population(p.player) < people || army_strength(p.player) < army;
}

bool Engine::threatened(const AiPlayer& p) const {
    const City* city = current_city(p);
    if (city == nullptr) return false;
    const std::uint64_t t = now();
    // An attacked_time of 0 means no attack. A negative time or one later than now counts as
    // recent, and testing for both first keeps the unsigned subtraction from wrapping.
    if (city->attacked_time != 0 &&
        (city->attacked_time < 0 || static_cast<std::uint64_t>(city->attacked_time) > t ||
         t - static_cast<std::uint64_t>(city->attacked_time) < kRecentAttackMs)) {
        return true;
    }
    // Soldiers anywhere on the island count, not just those near the city, but only living ones of
    // a hostile human. The owner is checked against the player list before it is used as an index.
    return std::any_of(world.soldiers.begin(), world.soldiers.end(), [&](const Soldier& s) {
        return s.island == city->island && s.owner != p.player && s.activity != Military::kDying &&
               s.owner < world.players.size() && world.players[s.owner].kind == PlayerKind::human &&
               world.diplomacy.hostile(p.player, s.owner);
    });
}

std::uint64_t Engine::island_revision(std::uint16_t island) const {
    if (island >= world.islands.size()) return 0;
    // The highest entry stands for the whole island. An empty list needs its own answer, because
    // there would be no element to read.
    const std::vector<std::uint64_t>& revisions = world.islands[island].map.revisions;
    return revisions.empty() ? 0 : *std::max_element(revisions.begin(), revisions.end());
}

}  // namespace tavro::sim::ai
