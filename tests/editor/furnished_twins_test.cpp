// The sample scenario furnished in the editor's document with a ship on a
// running route, a trade cart on a road route, a unit on patrol, growing
// fields and a treasure, saved as a scenario and read back, plays the same
// in twin games, also across a save and load in the middle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "assets/figure_table.h"
#include "editor/document.h"
#include "editor/routes.h"
#include "editor/special_pieces.h"
#include "editor/units.h"
#include "sim/save/savegame.h"
#include "sim/world/world.h"
#include "tests/editor/document_files.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"

namespace tavro::editor {
namespace {

using sim::RouteEdit;
using sim::Target;

// An island's rectangle on the world map, kept apart from the world: the
// document's edits exchange the world's islands.
struct Area {
    // The range is half open: an island at x 30 with width 10 has x0 30 and x1 40, and its last
    // column is 39.
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    std::int64_t x1 = 0;  // past the right
    std::int64_t y1 = 0;  // past the bottom
};

Area area_of(const sim::WorldIsland& island) {
    return {island.x, island.y, std::int64_t{island.x} + island.map.width,
            std::int64_t{island.y} + island.map.height};
}

// Counts from the corner of the world map. Edits that take a sim::TilePos need the island's corner
// subtracted first.
struct Tile {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// Tries an edit on a copy, so neither the given world nor the document changes. A refused edit
// marks the test as failed and gives back the copy unaltered.
sim::World fixture_edited(const sim::World& world,
                          const halvkit::core::Result<std::unique_ptr<Operation>>& edit) {
    sim::World copy = world;
    EXPECT_TRUE(edit.ok());
    if (edit.ok()) edit.value()->apply(copy);
    return copy;
}

// Keeps references only, so the document and both tables must outlive it. Each edit is made from
// the document's present world and then performed on that document, so an edit sees the results of
// those before it.
class Furnishing {
public:
    Furnishing(Document& doc, const assets::BuildingTable& buildings, const assets::FigureTable& figures)
        : doc(doc), buildings(buildings), figures(figures) {}

    // The fatal check returns from this helper only: a refusal fails the test, but the caller runs
    // on.
    void perform(halvkit::core::Result<std::unique_ptr<Operation>> edit) {
        ASSERT_TRUE(edit.ok()) << edit.error().message;
        doc.perform(std::move(edit.value()));
    }

    const sim::World& world() const { return *doc.world; }

    // Takes the first city of the owner whose kontor_x is set, or null. The pointer leads into the
    // document's world, so callers copy the city before they perform edits.
    const sim::City* city_of(std::uint8_t owner) const {
        for (const sim::City& city : world().cities) {
            if (city.owner == owner && city.kontor_x) return &city;
        }
        return nullptr;
    }

    // The first world tile, row by row inside the rectangle, that `fits` takes.
    template <typename Fits>
    std::optional<Tile> first_tile(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                                   Fits fits) const {
        // The upper bounds are left out, so an empty rectangle gives nullopt without a call to
        // `fits`.
        for (std::int64_t y = y0; y < y1; ++y) {
            for (std::int64_t x = x0; x < x1; ++x) {
                if (fits(x, y)) return Tile{x, y};
            }
        }
        return std::nullopt;
    }

    RouteEdit stop(std::uint8_t index, const sim::City& city) const {
        RouteEdit edit;
        edit.op = RouteEdit::kSetStop;
        edit.stop = index;
        edit.target = sim::city_target(city.island, city.number);
        return edit;
    }

    // world() is read anew for each of the three edits, so the second stop is added to a world
    // that has the first, and the route starts once both are in place.
    void run_route(std::uint32_t ship, const sim::City& from, const sim::City& to) {
        perform(edit_route(world(), buildings, figures, ship, stop(0, from)));
        perform(edit_route(world(), buildings, figures, ship, stop(1, to)));
        RouteEdit start;
        start.op = RouteEdit::kStartRoute;
        perform(edit_route(world(), buildings, figures, ship, start));
    }

    Document& doc;
    const assets::BuildingTable& buildings;
    const assets::FigureTable& figures;
};

TEST(FurnishedTwins, AFurnishedSampleScenarioPlaysTheSameInTwins) {
    const auto& install = sim::sample::Installation::get();
    const assets::BuildingTable& buildings = install.buildings;
    auto loaded_figures = assets::FigureTable::load(install.directory);
    ASSERT_TRUE(loaded_figures.ok()) << loaded_figures.error().message;
    const assets::FigureTable& figures = loaded_figures.value();
    auto opened =
        Document::open(document_files::sample_scenario(), buildings, &install.directory, nullptr, nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Document doc = std::move(opened.value());
    Furnishing f(doc, buildings, figures);
    const sim::City* home = f.city_of(0);
    const sim::City* rival = f.city_of(1);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(rival, nullptr);
    // Copies, because the edits below change the world these pointers lead into.
    const sim::City halvstad = *home;
    const sim::City westhafen = *rival;

    // A ship of the person in open water by its town, on a route to the rival's.
    const Area own = area_of(f.world().islands[halvstad.island]);
    // Searches beside the island rather than on it: with x1 at 40 it covers columns 42 to 51, over
    // the island's own rows.
    const std::optional<Tile> water = f.first_tile(
        own.x1 + 2, own.y0, own.x1 + 12, own.y1,
        [&](auto x, auto y) { return ship_fits(f.world(), buildings, x, y) == UnitRefusal::none; });
    ASSERT_TRUE(water);
    f.perform(place_ship(f.world(), buildings, figures, 0, 21, water->x, water->y, 2));
    // The new ship is last in the list only until another is placed, so its id is taken now and
    // used from here on.
    const std::uint32_t ship = f.world().ships.back().id;
    f.perform(set_ship_cargo(f.world(), ship, 0, 19, 320));
    f.run_route(ship, halvstad, westhafen);

    // The rival's cart on the road by its market, on a route to the natives' village.
    const Area second = area_of(f.world().islands[westhafen.island]);
    // Predicates still get world map coordinates, not ones relative to the island.
    const auto in_second = [&](auto fits) {
        return f.first_tile(second.x0, second.y0, second.x1, second.y1, fits);
    };
    const std::optional<Tile> road = in_second(
        [&](auto x, auto y) { return cart_fits(f.world(), buildings, 1, x, y) == UnitRefusal::none; });
    ASSERT_TRUE(road);
    f.perform(place_cart(f.world(), buildings, figures, 1, road->x, road->y, 0));
    // Carts are kept in the same list as ships, so the cart's id is read there too.
    const std::uint32_t cart = f.world().ships.back().id;
    const sim::City* village = nullptr;
    // Picks a city on the rival's island other than the rival's own; with several, the last one
    // wins.
    for (const sim::City& city : f.world().cities) {
        if (city.island == westhafen.island && city.number != westhafen.number) village = &city;
    }
    ASSERT_NE(village, nullptr);
    const sim::City natives = *village;
    f.run_route(cart, westhafen, natives);

    // A swordsman of the person patrolling its island.
    const auto in_own = [&](auto fits) { return f.first_tile(own.x0, own.y0, own.x1, own.y1, fits); };
    // The first standing place from which a patrol reaches 4 tiles or more.
    std::optional<Tile> ground;
    std::optional<Tile> end;
    // set_patrol needs a unit that is already in the world, so candidates are placed in this copy
    // and the document gets only the chosen one.
    sim::World trial = f.world();
    std::uint32_t unit = 0;
    // The search's own result is dropped: ground, end and unit are filled through the captures. A
    // tile is accepted only when a patrol end was found for it, otherwise the search moves on.
    in_own([&](auto x, auto y) {
        if (unit_fits(f.world(), buildings, x, y) != UnitRefusal::none) return false;
        trial = fixture_edited(f.world(), place_unit(f.world(), buildings, figures, 0, 1, x, y, 0));
        unit = trial.soldiers.back().id;
        // One axis is enough: 4 across and 0 down counts, 3 across and 3 down does not. The
        // distance is tested first, so set_patrol is asked only about tiles far enough away, and
        // its edit is discarded.
        end = in_own([&](auto ex, auto ey) {
            return (std::abs(ex - x) >= 4 || std::abs(ey - y) >= 4) &&
                   set_patrol(trial, buildings, unit, ex, ey).ok();
        });
        if (end) ground = Tile{x, y};
        return end.has_value();
    });
    ASSERT_TRUE(ground);
    f.perform(place_unit(f.world(), buildings, figures, 0, 1, ground->x, ground->y, 0));
    // The patrol end was checked for the unit in the trial copy, so the document must have given
    // its unit the same id.
    ASSERT_EQ(f.world().soldiers.back().id, unit);
    f.perform(set_patrol(f.world(), buildings, unit, end->x, end->y));

    // Growing fields and a treasure on the rival's island.
    const std::vector<SpecialPiece> pieces = special_pieces(buildings);
    std::size_t fields = 0;
    for (const SpecialPiece& piece : pieces) {
        // Stops placing after two fields; a piece that fits nowhere is passed over below and does
        // not count.
        if (piece.category != SpecialPiece::growing || fields == 2) continue;
        const auto spot = in_second([&](auto x, auto y) {
            // World tile to island tile: with the island's corner at (30, 5), tile (33, 9) becomes
            // (3, 4).
            const sim::TilePos tile{static_cast<std::int32_t>(x - second.x0),
                                    static_cast<std::int32_t>(y - second.y0)};
            // Asks the document's present world, which already holds any field placed in an
            // earlier round.
            return special_fits(f.world(), buildings, westhafen.island, tile, piece, 0) ==
                   SpecialRefusal::fits;
        });
        if (!spot) continue;
        const sim::TilePos tile{static_cast<std::int32_t>(spot->x - second.x0),
                                static_cast<std::int32_t>(spot->y - second.y0)};
        f.perform(place_special(f.world(), buildings, westhafen.island, tile, piece, 0));
        ++fields;
    }
    EXPECT_GT(fields, 0u);
    const auto buried = in_second([&](auto x, auto y) {
        const sim::TilePos tile{static_cast<std::int32_t>(x - second.x0),
                                static_cast<std::int32_t>(y - second.y0)};
        return resource_fits(f.world(), buildings, westhafen.island, tile, Resource::treasure) ==
               ResourceRefusal::none;
    });
    ASSERT_TRUE(buried);
    f.perform(place_resource(f.world(), buildings, westhafen.island,
                             sim::TilePos{static_cast<std::int32_t>(buried->x - second.x0),
                                          static_cast<std::int32_t>(buried->y - second.y0)},
                             Resource::treasure));

    const auto saved = doc.save(buildings);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    // The twins start from what the file gives back, so routes, patrol and ids must survive
    // saving; the checks below look them up by the ids noted while furnishing.
    auto read = sim::read_game(saved.value(), buildings, nullptr, &figures);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const sim::World start = std::move(read).value();
    ASSERT_NE(start.ship(ship), nullptr);
    EXPECT_TRUE(start.ship(ship)->route_active);
    EXPECT_TRUE(start.ship(cart)->route_active);
    ASSERT_NE(start.soldier(unit), nullptr);
    EXPECT_EQ(start.soldier(unit)->patrolling, 1);

    sim::fixture::TwinRun twins(start, buildings, figures, sim::Rules{});
    twins.run(600, 300);
    const sim::Ship& sailed = *twins.world().ship(ship);
    EXPECT_TRUE(sailed.route_active);
    // The route flag would also be true for a ship that never left, so its position is compared
    // with the tile it was placed on. A change on either axis is enough.
    EXPECT_TRUE(sailed.x != water->x || sailed.y != water->y) << "the routed ship set sail";
    const sim::Soldier& walker = *twins.world().soldier(unit);
    // The unit is compared with its place in the world as read back, before the twins ran.
    EXPECT_TRUE(walker.x != start.soldier(unit)->x || walker.y != start.soldier(unit)->y)
        << "the patrol walks";
}

}  // namespace
}  // namespace tavro::editor
