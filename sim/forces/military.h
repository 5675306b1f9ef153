#pragma once

#include <cstdint>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/result.h"
#include "sim/construction/construction.h"
#include "sim/orders/target.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct Rules;
class Combat;
class Fleet;
struct SoldierOrder;
struct SoldierCommand;
struct CastleOrder;
struct UnloadOrder;

// Something that happened among the land forces; fields its kind does not
// fill are zero.
struct MilitaryEvent {
    enum class Kind : std::uint8_t {
        fired = 0,
        shot_landed = 1,
        soldier_killed = 2,
        building_destroyed = 3,
        building_shelled = 4,
        soldier_healed = 7,
        peace_broken = 8,
        unit_trained = 9,
        unit_limit = 10,
        landed = 11,
        boarded = 12,
        cursed = 13,
        building_taken = 14,
    };

    Kind kind = Kind::fired;
    Target actor;
    Target subject;
    std::uint8_t actor_player = 0;
    std::uint8_t subject_player = 0;
    std::int32_t x = 0;  // position units
    std::int32_t y = 0;
    std::uint16_t figure = 0;
    std::uint8_t flag = 0;  // cursed: 1 when the curse struck the island

    friend bool operator==(const MilitaryEvent&, const MilitaryEvent&) = default;
};

// Soldiers, castles and towers. Until they are written nobody marches or
// fights: the lists the Simulation takes each tick stay empty and the saved
// part is empty.
class Military {
public:
    // A castle's request for goods.
    struct FetchRequest {
        std::uint16_t island = 0;
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        std::uint16_t ware = 0;
        friend bool operator==(const FetchRequest&, const FetchRequest&) = default;
    };

    static constexpr std::uint16_t kStateVersion = 4;

    Military(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
             const Rules& rules, Combat& combat);

    World& world;
    const assets::BuildingTable& buildings;
    const assets::FigureTable& figures;
    const Rules& rules;
    Combat& combat;
    Fleet* fleet = nullptr;  // set by the Simulation; hits on ships need it

    std::vector<MilitaryEvent> events;         // taken by the Simulation every tick
    std::vector<FetchRequest> fetch_requests;  // taken by the Simulation every tick

    // Advances soldiers, castles and towers by `ms`; buildings it damages or
    // takes go to `events` as construction events.
    void tick(std::uint32_t ms, std::vector<ConstructionEvent>* events);
    // The natives' work, every 10000 ms.
    void natives_tick();

    // The land force orders; each answers whether it was carried out and
    // changes nothing when refused.
    bool order(const SoldierOrder& order);
    bool command(const SoldierCommand& order);
    bool castle(const CastleOrder& order);
    bool unload(const UnloadOrder& order);
    // An attack on another player's ship, unit or building ends the peace
    // with its owner; true when it did.
    bool declare_war_by_attack(std::uint8_t attacker, const Target& target);
    // A supply carrier arrived at the castle on that tile; amount 0 gives the
    // request up.
    void castle_delivery(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint8_t ware,
                         std::uint32_t amount);
    // Recomputes the towers of an island after construction there.
    void update_towers(std::uint16_t island);

    void save(halvkit::core::ByteWriter& out) const;
    // Versions 1 to 4.
    halvkit::core::Result<halvkit::core::Ok> load(halvkit::core::ByteReader& in, std::uint16_t version);
};

}  // namespace tavro::sim
