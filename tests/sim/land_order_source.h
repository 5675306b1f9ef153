#pragma once

// Land orders of every kind drawn from a seeded generator, for the tests that
// command land forces on twins: orders for the person's own units, castle and
// ship that may be carried out, and the order stream's refused and hostile
// ones.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"
#include "tests/sim/order_stream.h"

namespace tavro::sim::fixture {

// What the orders name: the person's ship and castle, four figures to train
// (one of them no unit), and the rectangle of half cells the points lie in.
struct LandOrderPlaces {
    std::uint32_t ship = 0;
    std::uint16_t castle_island = 0;
    std::uint16_t castle_x = 0;
    std::uint16_t castle_y = 0;
    std::array<std::uint16_t, 4> figures{};
    std::uint32_t first_x = 0;
    std::uint32_t first_y = 0;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};

// A few orders each tick.
class LandOrders {
public:
    explicit LandOrders(const LandOrderPlaces& places) : places_(places), stream_(49) { pick_.seed(4949, 1); }

    std::vector<Command> operator()(const World& world) {
        std::vector<Command> out;
        out.push_back(stream_.of_kind(9 + pick_.below(4), world));
        switch (pick_.below(5)) {
            case 0: {
                CastleOrder o;
                o.player = 0;
                o.island = places_.castle_island;
                o.x = places_.castle_x;
                o.y = places_.castle_y;
                o.action = static_cast<std::uint8_t>(pick_.below(4));
                o.figure = places_.figures[pick_.below(4)];
                o.slot = static_cast<std::uint8_t>(pick_.below(4));
                o.target = point();
                out.push_back(o);
                break;
            }
            case 1:
            case 2: {
                SoldierOrder o;
                o.player = 0;
                o.units = own_units(world);
                o.target = pick_.below(6) == 0 ? Target{Target::kShip, 0, 0, 0, 0, places_.ship, 0} : point();
                const std::uint8_t formations[] = {255, 0, 1, 7};
                o.formation = formations[pick_.below(4)];
                if (pick_.below(2) == 0) {
                    for (std::size_t k = 0; k < o.units.size(); ++k) {
                        o.offsets.push_back(UnitOffset{offset(), offset()});
                    }
                }
                o.queued = pick_.below(3) == 0;
                o.attack_move = pick_.below(2) == 0;
                out.push_back(o);
                break;
            }
            case 3: {
                SoldierCommand o;
                o.player = 0;
                const std::vector<std::uint32_t> units = own_units(world);
                o.unit = units.empty() ? 0 : units.front();
                o.kind = static_cast<std::uint8_t>(pick_.below(12) == 0 ? 1 : pick_.below(5));
                o.slot = static_cast<std::uint8_t>(pick_.below(2));
                o.target = point();
                o.on = pick_.below(2) == 0;
                o.one_way = pick_.below(2) == 0;
                out.push_back(o);
                break;
            }
            default:
                out.push_back(
                    UnloadOrder{0, places_.ship, static_cast<std::uint8_t>(pick_.below(2) == 0 ? 255 : 0)});
                break;
        }
        return out;
    }

private:
    std::int16_t offset() { return static_cast<std::int16_t>(static_cast<int>(pick_.below(33)) - 16); }
    Target point() {
        return Target{Target::kHalfPoint,
                      0,
                      0,
                      places_.first_x + pick_.below(places_.width),
                      places_.first_y + pick_.below(places_.height),
                      0,
                      0};
    }
    std::vector<std::uint32_t> own_units(const World& world) {
        std::vector<std::uint32_t> ids;
        for (const Soldier& s : world.soldiers) {
            if (s.owner == 0 && pick_.below(3) == 0) ids.push_back(s.id);
        }
        return ids;
    }

    LandOrderPlaces places_;
    OrderStream stream_;
    halvkit::core::Random pick_;
};

}  // namespace tavro::sim::fixture
