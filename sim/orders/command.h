#pragma once

// The orders: everything a player, a computer player, the editor or a script
// does to a running game. Orders are plain values that name what they act on
// by index and id, never by pointer, so that they can wait in the queue for
// their tick, travel between computers and be applied alike everywhere. Every
// order begins with the number of the player who sent it.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "sim/construction/build_plan.h"
#include "sim/construction/construction.h"
#include "sim/orders/target.h"
#include "sim/world/tile_pos.h"

namespace tavro::sim {

// One building of a construction order.
struct BuildItem {
    std::uint32_t building = 0;  // building id
    std::int32_t x = 0;          // island-local top-left tile
    std::int32_t y = 0;
    std::uint8_t rotation = 0;   // 0 to 3
    std::uint8_t animation = 0;  // low 4 bits go into the building's cells
    friend bool operator==(const BuildItem&, const BuildItem&) = default;
};

// Builds the listed buildings on one island.
struct BuildOrder {
    std::uint8_t player = 0;
    std::uint16_t island = 0;
    std::vector<BuildItem> items;
    std::optional<std::uint32_t> ship;  // the ship whose hold pays; none: the city's store
    bool face_road = true;
    // Placed by the map editor: no limits and nothing paid. Never sent to
    // another computer, so that no peer can order free buildings.
    bool from_editor = false;
    bool independent_costs = false;
    bool blueprint_missing = false;  // what lacks money or material becomes a blueprint
    friend bool operator==(const BuildOrder&, const BuildOrder&) = default;
};

// Demolishes everything of the player inside a rectangle (corners inclusive,
// in any order).
struct DemolishOrder {
    std::uint8_t player = 0;
    std::uint16_t island = 0;
    TilePos from;
    TilePos to;
    friend bool operator==(const DemolishOrder&, const DemolishOrder&) = default;
};

struct ShipOrder {
    std::uint8_t player = 0;  // the ship's owner, or 255 for any
    std::uint32_t ship = 0;
    Target target;  // kind 0 stops the ship
    bool attack = false;
    bool attack_move = false;
    bool queued = false;
    friend bool operator==(const ShipOrder&, const ShipOrder&) = default;
};

struct CargoTransfer {
    std::uint8_t player = 0;  // the ship's owner, or 255 for any
    std::uint32_t ship = 0;
    std::uint8_t ware = 0;
    bool to_ship = false;  // true: from the store into the ship
    std::uint32_t amount = 0;
    std::uint8_t slot = 0;  // 255: any slot
    std::optional<std::uint16_t> city_island;
    std::uint8_t city = 0;
    friend bool operator==(const CargoTransfer&, const CargoTransfer&) = default;
};

struct RouteEdit {
    // What `op` does to the ship's route.
    static constexpr std::uint8_t kSetStop = 0;
    static constexpr std::uint8_t kClearStop = 1;  // stop 255: every stop
    static constexpr std::uint8_t kSetEntry = 2;
    static constexpr std::uint8_t kStartRoute = 3;
    static constexpr std::uint8_t kStopRoute = 4;
    static constexpr std::uint8_t kSetOnce = 5;
    static constexpr std::uint8_t kCopyRoute = 6;
    static constexpr std::uint8_t kEveryStop = 255;

    std::uint8_t player = 0;  // the ship's owner, or 255 for any
    std::uint32_t ship = 0;
    std::uint8_t op = 0;  // 0 to 6
    std::uint8_t stop = 0;
    std::uint8_t slot = 0;
    Target target;
    std::uint8_t ware = 0;
    bool unload = false;  // the entry's direction: true unloads at the stop
    std::uint32_t amount = 0;
    bool once = false;  // the route ends after its last stop
    friend bool operator==(const RouteEdit&, const RouteEdit&) = default;
};

// A city's offer for one ware.
struct TradeSetting {
    std::uint8_t player = 0;  // the city's owner, or 255 for any
    std::uint16_t island = 0;
    std::uint8_t city = 0;
    std::uint8_t ware = 0;
    std::uint8_t mode = 0;  // 0 not traded, 1 sell, 2 buy
    std::optional<std::uint16_t> price;
    std::optional<std::uint32_t> amount;
    friend bool operator==(const TradeSetting&, const TradeSetting&) = default;
};

struct ShipyardOrder {
    std::uint8_t player = 0;  // the yard's owner, or 255 for any
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t action = 0;  // 0 build, 1 cancel, 2 active switch, 3 repair
    std::uint8_t size = 0;
    bool active = false;
    std::uint32_t repair_ship = 0;
    std::uint32_t figure = 0;
    friend bool operator==(const ShipyardOrder&, const ShipyardOrder&) = default;
};

struct ExploreOrder {
    std::uint8_t player = 0;
    std::uint32_t ship = 0;
    friend bool operator==(const ExploreOrder&, const ExploreOrder&) = default;
};

struct DiplomacyOrder {
    static constexpr std::uint8_t kFoundingQuestion = 6;
    static constexpr std::uint8_t kAlliance = 7;
    static constexpr std::uint8_t kCallOnAlly = 8;

    std::uint8_t player = 0;
    std::uint8_t other = 0;
    std::uint8_t kind = 0;   // 0 to 8
    std::uint8_t level = 0;  // 0 to 3
    bool friendly = false;
    std::uint32_t amount = 0;
    std::uint32_t ship = 0;
    std::uint8_t third = 0;
    friend bool operator==(const DiplomacyOrder&, const DiplomacyOrder&) = default;
};

// A land unit's place relative to the target point, in eighths of a tile.
struct UnitOffset {
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    friend bool operator==(const UnitOffset&, const UnitOffset&) = default;
};

struct SoldierOrder {
    std::uint8_t player = 255;  // the units' owner, or 255 for any
    std::vector<std::uint32_t> units;
    Target target;
    bool attack = false;
    bool attack_move = false;
    std::uint8_t formation = 255;  // 255: none
    std::vector<UnitOffset> offsets;
    bool queued = false;
    friend bool operator==(const SoldierOrder&, const SoldierOrder&) = default;
};

struct SoldierCommand {
    std::uint8_t player = 0;  // the unit's owner, or 255 for any
    std::uint32_t unit = 0;
    std::uint8_t kind = 0;  // 0 to 4
    std::uint8_t slot = 0;
    Target target;
    bool on = false;
    bool one_way = false;
    friend bool operator==(const SoldierCommand&, const SoldierCommand&) = default;
};

struct CastleOrder {
    std::uint8_t player = 0;
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t action = 0;  // 0 to 3
    std::uint16_t figure = 0;
    std::uint8_t slot = 0;
    Target target;
    friend bool operator==(const CastleOrder&, const CastleOrder&) = default;
};

struct UnloadOrder {
    std::uint8_t player = 0;  // the ship's owner, or 255 for any
    std::uint32_t ship = 0;
    std::uint8_t slot = 0;  // 255: all
    friend bool operator==(const UnloadOrder&, const UnloadOrder&) = default;
};

// The switches of one production building.
struct ProductionSwitch {
    std::uint8_t player = 0;  // the tile's owner, or 255 for any
    std::uint16_t island = 0;
    std::uint16_t x = 0;  // any tile of the building
    std::uint16_t y = 0;
    bool value = false;
    bool second = false;  // false: the on switch; true: the delivery switch
    friend bool operator==(const ProductionSwitch&, const ProductionSwitch&) = default;
};

// A setting of one city.
struct CityOrder {
    static constexpr std::uint8_t kTax = 0;
    static constexpr std::uint8_t kRename = 1;
    static constexpr std::uint8_t kLock = 2;

    std::uint8_t player = 0;  // the city's owner, or 255 for any
    std::uint16_t island = 0;
    std::uint8_t city = 0;
    std::uint8_t kind = 0;
    std::uint8_t resident_class = 0;
    std::uint8_t tax = 128;  // 64 to 192
    bool lock = false;
    std::string name;
    friend bool operator==(const CityOrder&, const CityOrder&) = default;
};

struct ShipCommand {
    std::uint8_t player = 0;  // the ship's owner, or 255 for any; the buyer for kind 6
    std::uint32_t ship = 0;
    std::uint8_t kind = 0;  // 0 to 11
    std::uint8_t slot = 255;
    std::uint16_t price_factor = 128;
    std::string name;
    bool white_flag = true;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t count = 1;
    friend bool operator==(const ShipCommand&, const ShipCommand&) = default;
};

struct GameSpeedOrder {
    static constexpr std::uint8_t kSpeed = 0;
    static constexpr std::uint8_t kPause = 1;
    static constexpr std::uint8_t kResume = 2;

    std::uint8_t player = 0;
    std::uint8_t kind = 0;
    std::uint32_t speed = 0;
    friend bool operator==(const GameSpeedOrder&, const GameSpeedOrder&) = default;
};

struct PlayerRename {
    std::uint8_t player = 0;
    std::string name;
    friend bool operator==(const PlayerRename&, const PlayerRename&) = default;
};

struct PlayerControl {
    std::uint8_t player = 0;
    bool computer = false;
    std::int64_t player_id = 0;  // 0 keeps the present id
    friend bool operator==(const PlayerControl&, const PlayerControl&) = default;
};

struct GateOrder {
    std::uint8_t player = 0;
    bool closed = false;
    friend bool operator==(const GateOrder&, const GateOrder&) = default;
};

struct CartRequest {
    std::uint8_t player = 0;
    std::uint16_t island = 0;
    std::uint8_t city = 0;
    std::uint16_t to_x = 0;  // world tiles
    std::uint16_t to_y = 0;
    std::uint16_t from_x = 0;
    std::uint16_t from_y = 0;
    bool another = false;
    friend bool operator==(const CartRequest&, const CartRequest&) = default;
};

struct BlueprintOrder {
    std::uint8_t player = 0;
    std::uint8_t kind = 0;  // 0 add, 1 drop, 2 build, 3 automatic building
    std::uint16_t island = 0;
    std::vector<BuildItem> items;
    TilePos from;
    TilePos to;
    std::uint8_t city = 255;
    bool on = false;
    friend bool operator==(const BlueprintOrder&, const BlueprintOrder&) = default;
};

struct MoveOrder {
    std::uint8_t player = 0;
    std::uint16_t island = 0;
    TilePos from;  // any tile of the building
    std::uint32_t to_x = 0;
    std::uint32_t to_y = 0;
    std::uint8_t rotation = 0;
    bool face_road = false;
    friend bool operator==(const MoveOrder&, const MoveOrder&) = default;
};

struct CheatOrder {
    std::uint8_t player = 0;
    std::uint8_t kind = 0;  // 0 to 4
    std::uint32_t code = 0;
    std::uint8_t ware = 0;
    std::optional<std::uint32_t> ship;
    std::uint32_t cell_x = 0;
    std::uint32_t cell_y = 0;
    friend bool operator==(const CheatOrder&, const CheatOrder&) = default;
};

// The index of an alternative is its tag in the binary form.
using CommandVariant =
    std::variant<BuildOrder, DemolishOrder, ShipOrder, CargoTransfer, RouteEdit, TradeSetting, ShipyardOrder,
                 ExploreOrder, DiplomacyOrder, SoldierOrder, SoldierCommand, CastleOrder, UnloadOrder,
                 ProductionSwitch, CityOrder, ShipCommand, GameSpeedOrder, PlayerRename, PlayerControl,
                 GateOrder, CartRequest, BlueprintOrder, MoveOrder, CheatOrder>;

template <typename T, typename Variant>
inline constexpr bool kIsAlternative = false;
template <typename T, typename... Ts>
inline constexpr bool kIsAlternative<T, std::variant<Ts...>> = (std::is_same_v<T, Ts> || ...);

// One order: a variant of the kinds above, used as one (std::visit, get_if,
// holds_alternative, index). Its copies, moves, destruction, comparison and
// making from a kind are compiled once in command.cpp: left to the variant,
// every file that passes orders around compiles them again, for all kinds.
class Command : public CommandVariant {
public:
    Command() noexcept;
    // From an order of any kind, implicitly, as the variant is made.
    template <typename T>
    requires kIsAlternative<T, CommandVariant> Command(T order);
    template <std::size_t I>
    explicit Command(std::in_place_index_t<I> tag) : CommandVariant(tag) {}
    Command(const Command& other);
    Command(Command&& other) noexcept;
    Command& operator=(const Command& other);
    Command& operator=(Command&& other) noexcept;
    ~Command();

    friend bool operator==(const Command& a, const Command& b);
};

inline constexpr std::size_t kCommandKinds = std::variant_size_v<CommandVariant>;
static_assert(kCommandKinds == 24);

// The player who sent the order.
std::uint8_t sender_of(const Command& order);

// An order and the tick at which it is applied.
struct ScheduledCommand {
    std::uint64_t tick = 0;  // game time / 50 ms
    Command command;
    friend bool operator==(const ScheduledCommand&, const ScheduledCommand&) = default;
};

// The outcome of one order. Only the plan owns memory.
struct CommandResult {
    std::uint64_t sequence = 0;  // 0 for an order executed directly
    bool late = false;           // its tick had passed; it was not executed
    std::optional<BuildPlan> plan;
    std::uint64_t demolished = 0;
    BuildBill refund;
    BuildBill move_cost;
    bool accepted = false;
    std::uint32_t amount = 0;  // the goods a cargo transfer moved
    friend bool operator==(const CommandResult&, const CommandResult&) = default;
};

}  // namespace tavro::sim

// A Command answers as its variant does.
template <>
struct std::variant_size<tavro::sim::Command> : std::variant_size<tavro::sim::CommandVariant> {};
template <std::size_t I>
struct std::variant_alternative<I, tavro::sim::Command>
    : std::variant_alternative<I, tavro::sim::CommandVariant> {};
