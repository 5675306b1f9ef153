// The sample scenario furnished with the editor's objects (a growing field,
// a treasure, a market in the first player's city, a ship on a trade route)
// plays in the program, its file keeps them, and the map's picture shows the
// islands and starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "editor/buildings.h"
#include "editor/document.h"
#include "editor/routes.h"
#include "editor/special_pieces.h"
#include "editor/units.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "sim/save/savegame.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"
#include "tests/app/sample_folders.h"
#include "tests/app/saved_game_run.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ed = tavro::editor;
using tavro::sim::TilePos;
using tavro_test::viewer::Sample;

// Checks the editor's edits end to end: each test opens the sample scenario as an ed::Document,
// places things in it, writes the saved bytes to a temporary folder and has the program play that
// file. A placing function only returns an edit or a refusal; the world changes when the edit goes
// to doc.perform, so each later search sees the earlier placements. Places are searched for
// instead of being fixed in the test, and a tile on an island travels as a Spot from the search to
// the placing and on to the final check. The first test finally reads back the bytes the editor
// saved, the second the game the program saved after playing.
struct Spot {
    std::uint16_t island = 0;
    // Counted from the island's own corner, not in world tiles; it can be handed straight to the
    // island map's cells.
    TilePos tile;
};

// The first tile, islands in order, rows then columns, that `fits` accepts.
template <typename Fits>
std::optional<Spot> first_spot(const tavro::sim::World& world, Fits fits) {
    for (std::uint16_t i = 0; i < world.islands.size(); ++i) {
        const tavro::sim::IslandMap& map = world.islands[i].map;
        // The sizes are cast to signed to compare with the signed coordinates. On a map 3 wide the
        // tiles come as (0,0), (1,0), (2,0), (0,1).
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(map.height); ++y) {
            for (std::int32_t x = 0; x < static_cast<std::int32_t>(map.width); ++x) {
                if (fits(i, TilePos{x, y})) return Spot{i, {x, y}};
            }
        }
    }
    // Reached when there are no islands or `fits` turned down every tile; callers assert on the
    // result before they dereference it.
    return std::nullopt;
}

// The result points into `buildings`, so the table must outlive it; null when no type qualifies.
const tavro::assets::BuildingType* market_type(const tavro::assets::BuildingTable& buildings) {
    for (const tavro::assets::BuildingType& type : buildings.types) {
        // A build order names its building by id alone, so a type is taken only if looking up its
        // id leads back to this same entry. With an entry that another one shadows, the order
        // would build something else.
        if (type.production_kind == 7 && buildings.by_id(type.id) == &type) return &type;
    }
    return nullptr;
}

TEST(EditorObjects, TheFurnishedSampleScenarioPlaysAndKeepsItsObjects) {
    const tavro_test::TempFolder temp("editor_objects");
    const Sample& sample = Sample::get();
    const auto loaded = tavro::assets::BuildingTable::load(sample.directory);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const tavro::assets::BuildingTable& buildings = loaded.value();
    const auto file = hc::read_file(sample.scenario());
    ASSERT_TRUE(file.ok()) << file.error().message;
    auto opened = ed::Document::open(file.value(), buildings, &sample.directory, nullptr, nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    ed::Document doc = std::move(opened.value());

    // A growing field in a middle stage.
    std::optional<ed::SpecialPiece> field;
    for (const ed::SpecialPiece& piece : ed::special_pieces(buildings)) {
        // Integer division picks the stage: of 5 stages it is stage 2, of 1 it is stage 0. The
        // loop does not stop at a match, so the last matching piece is kept, as a copy.
        if (piece.category == ed::SpecialPiece::growing && piece.stage == piece.stages / 2) field = piece;
    }
    ASSERT_TRUE(field.has_value()) << "the sample's table has a growing field";
    // The test for fitting gets the same piece and last argument as place_special below, so the
    // spot found is one the placing should accept.
    const std::optional<Spot> field_spot = first_spot(*doc.world, [&](std::uint16_t island, TilePos tile) {
        return ed::special_fits(*doc.world, buildings, island, tile, *field, 0) == ed::SpecialRefusal::fits;
    });
    ASSERT_TRUE(field_spot.has_value());
    // Counted before the edit is performed, to show below that the field adds exactly one growth
    // entry.
    const std::size_t entries = doc.world->growth.entries.size();
    auto placed = ed::place_special(*doc.world, buildings, field_spot->island, field_spot->tile, *field, 0);
    ASSERT_TRUE(placed.ok()) << placed.error().message;
    doc.perform(std::move(placed.value()));
    ASSERT_EQ(doc.world->growth.entries.size(), entries + 1);

    // A treasure under open ground.
    const std::optional<Spot> treasure_spot = first_spot(*doc.world, [&](std::uint16_t island, TilePos tile) {
        return ed::resource_fits(*doc.world, buildings, island, tile, ed::Resource::treasure) ==
               ed::ResourceRefusal::none;
    });
    ASSERT_TRUE(treasure_spot.has_value());
    auto buried = ed::place_resource(*doc.world, buildings, treasure_spot->island, treasure_spot->tile,
                                     ed::Resource::treasure);
    ASSERT_TRUE(buried.ok()) << buried.error().message;
    doc.perform(std::move(buried.value()));

    // A market in the first city of a player, near its Kontor.
    const tavro::assets::BuildingType* market = market_type(buildings);
    ASSERT_NE(market, nullptr);
    const tavro::sim::City* city = nullptr;
    for (const tavro::sim::City& c : doc.world->cities) {
        // Both Kontor coordinates are optional and are dereferenced below, and the owner must be a
        // real player slot because the order is given in that player's name.
        if (c.owner < doc.world->players.size() && c.kontor_x && c.kontor_y) {
            city = &c;
            break;
        }
    }
    ASSERT_NE(city, nullptr);
    // Copied because it is needed again after the edit and the replay, while `city` points into
    // the document's own list of cities.
    const std::uint16_t home = city->island;
    const std::int32_t kx = *city->kontor_x;
    const std::int32_t ky = *city->kontor_y;
    std::optional<ed::PlacedBuildings> built;
    // Squares growing around the Kontor, from 3 to 13 tiles each way, so a near place wins over a
    // far one. The first runs from (kx-3, ky-3) to (kx+3, ky+3), 49 tiles; each larger square
    // tries the inner tiles again. `!built` stands in all three conditions so that one success
    // ends the whole search.
    for (std::int32_t d = 3; d < 14 && !built; ++d) {
        for (std::int32_t dy = -d; dy <= d && !built; ++dy) {
            for (std::int32_t dx = -d; dx <= d && !built; ++dx) {
                tavro::sim::BuildOrder order;
                order.player = city->owner;
                order.island = home;
                order.items = {tavro::sim::BuildItem{market->id, kx + dx, ky + dy, 0, 0}};
                ed::PlacedBuildings attempt = ed::place_buildings(*doc.world, buildings, order, {}, "");
                // An attempt without an edit was refused. The whole attempt is kept because its
                // plan is needed as well as its edit.
                if (attempt.edit) built = std::move(attempt);
            }
        }
    }
    ASSERT_TRUE(built.has_value()) << "a market fits near the Kontor";
    // The loop's offsets are gone by now; the plan still knows where the market went, and the
    // check after the replay looks there.
    const TilePos market_at = built->plan.items[0].position;
    doc.perform(std::move(built->edit));

    const auto saved = doc.save(buildings);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const fs::path scenario = temp.path / "objects.tavro";
    ASSERT_TRUE(hc::write_file_atomic(scenario, saved.value()).ok());

    // The map's picture, as the editor exports it.
    const hc::PngImage map = ed::map_image(*doc.world, buildings, 4);
    // Four pixels to a world tile: a world 500 wide gives a picture 2000 wide.
    EXPECT_EQ(map.width, doc.world->width * 4);
    const fs::path map_file = temp.path / "map.png";
    ASSERT_TRUE(hc::write_png_rgba(map_file, map.width, map.height, map.pixels).ok());
    const auto map_png = hc::read_file(map_file);
    ASSERT_TRUE(map_png.ok());
    const auto map_read = hc::decode_png(map_png.value());
    ASSERT_TRUE(map_read.ok()) << map_read.error().message;
    // PNG is lossless, so the decoded pixels must equal the drawn ones exactly.
    EXPECT_EQ(map_read.value().pixels, map.pixels);

    // A fatal assertion inside the helper only returns from the helper; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(
        tavro_test::expect_game_plays(sample.root, scenario, temp.path, "400", temp.path / "objects.png"));

    const auto read = tavro::sim::read_game(saved.value(), buildings, nullptr, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const tavro::sim::World& world = read.value();
    const auto at = [&](const Spot& spot) {
        return tavro::sim::building_at(world, buildings, spot.island, spot.tile);
    };
    ASSERT_TRUE(at(*field_spot).has_value());
    EXPECT_EQ(at(*field_spot)->type->id, field->building);
    EXPECT_EQ(world.islands[field_spot->island]
                  .map
                  .cell(static_cast<std::uint32_t>(field_spot->tile.x),
                        static_cast<std::uint32_t>(field_spot->tile.y))
                  .stage,
              field->stage);
    bool growing = false;
    // Other growth entries are expected, so it is enough that one matches in island and both
    // coordinates.
    for (const tavro::sim::GrowthEntry& entry : world.growth.entries) {
        growing |= entry.island == field_spot->island && entry.x == field_spot->tile.x &&
                   entry.y == field_spot->tile.y;
    }
    EXPECT_TRUE(growing) << "the field goes on growing";
    bool treasure = false;
    // Kind and position must match in the same deposit; a deposit of that kind elsewhere does not
    // count.
    for (const auto& deposit : world.islands[treasure_spot->island].deposits) {
        treasure |=
            deposit.kind == 58 && deposit.x == treasure_spot->tile.x && deposit.y == treasure_spot->tile.y;
    }
    EXPECT_TRUE(treasure);
    const auto market_read = tavro::sim::building_at(world, buildings, home, market_at);
    ASSERT_TRUE(market_read.has_value());
    EXPECT_EQ(market_read->type->id, market->id);
}

// A ship placed by the person's town with a cargo and sent on a route to the
// rival's town sails when the program plays the saved map: the game the
// program saves at the end has it elsewhere, still on its route.
TEST(EditorObjects, ARoutedShipSailsInTheProgram) {
    const tavro_test::TempFolder temp("editor_routed_ship");
    const Sample& sample = Sample::get();
    const auto loaded = tavro::assets::BuildingTable::load(sample.directory);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const tavro::assets::BuildingTable& buildings = loaded.value();
    const auto loaded_figures = tavro::assets::FigureTable::load(sample.directory);
    ASSERT_TRUE(loaded_figures.ok()) << loaded_figures.error().message;
    const tavro::assets::FigureTable& figures = loaded_figures.value();
    const auto file = hc::read_file(sample.scenario());
    ASSERT_TRUE(file.ok()) << file.error().message;
    auto opened = ed::Document::open(file.value(), buildings, &sample.directory, nullptr, nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    ed::Document doc = std::move(opened.value());
    // Takes any kind of edit result. ASSERT_TRUE needs a function returning void, and on a refusal
    // it leaves this lambda before the missing edit is dereferenced.
    const auto perform = [&](auto edit) {
        ASSERT_TRUE(edit.ok()) << edit.error().message;
        doc.perform(std::move(edit.value()));
    };
    // Returns a copy, so `home` and `rival` do not depend on the document's city list while edits
    // change the world.
    const auto city_of = [&](std::uint8_t owner) -> std::optional<tavro::sim::City> {
        for (const tavro::sim::City& city : doc.world->cities) {
            if (city.owner == owner && city.kontor_x) return city;
        }
        return std::nullopt;
    };
    const std::optional<tavro::sim::City> home = city_of(0);
    const std::optional<tavro::sim::City> rival = city_of(1);
    ASSERT_TRUE(home && rival);

    // Open water east of the person's island.
    const tavro::sim::WorldIsland& island = doc.world->islands[home->island];
    // The first world column past the island: at x 40 with width 60 it is 100, and the search
    // covers columns 102 to 111 along the island's rows. Unlike a Spot, these are world
    // coordinates.
    const std::int64_t east = std::int64_t{island.x} + island.map.width;
    std::optional<std::pair<std::int64_t, std::int64_t>> water;
    for (std::int64_t y = island.y; y < std::int64_t{island.y} + island.map.height && !water; ++y) {
        for (std::int64_t x = east + 2; x < east + 12 && !water; ++x) {
            if (ed::ship_fits(*doc.world, buildings, x, y) == ed::UnitRefusal::none) water = {x, y};
        }
    }
    ASSERT_TRUE(water.has_value());
    perform(ed::place_ship(*doc.world, buildings, figures, 0, 21, water->first, water->second, 2));
    // The new ship is last in the list. Its index is what the program's --select option gets,
    // while its id is what the edits and the final lookup use.
    const std::size_t index = doc.world->ships.size() - 1;
    const std::uint32_t ship = doc.world->ships.back().id;
    perform(ed::set_ship_cargo(*doc.world, ship, 0, 19, 320));
    // Stop 0 is the home city and stop 1 the rival's, each set by an edit of its own; both are in
    // place before the route is started.
    for (const auto& [stop, city] : {std::pair{std::uint8_t{0}, *home}, std::pair{std::uint8_t{1}, *rival}}) {
        tavro::sim::RouteEdit edit;
        edit.op = tavro::sim::RouteEdit::kSetStop;
        edit.stop = stop;
        edit.target = tavro::sim::city_target(city.island, city.number);
        perform(ed::edit_route(*doc.world, buildings, figures, ship, edit));
    }
    tavro::sim::RouteEdit start;
    start.op = tavro::sim::RouteEdit::kStartRoute;
    perform(ed::edit_route(*doc.world, buildings, figures, ship, start));

    const auto saved = doc.save(buildings);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const fs::path scenario = temp.path / "routed.tavro";
    ASSERT_TRUE(hc::write_file_atomic(scenario, saved.value()).ok());
    const fs::path after = temp.path / "after.tavro";
    // The fastest speed, the ship selected so that the picture shows it.
    ASSERT_NO_FATAL_FAILURE(
        tavro_test::expect_game_plays(sample.root, scenario, temp.path, "600", temp.path / "routed.png",
                                      {"--select", "ship:" + std::to_string(index), "--save", after.string(),
                                       "--input", "key 61@2;key 61@3;key 61@4;key 61@5"}));

    const auto played = hc::read_file(after);
    ASSERT_TRUE(played.ok()) << played.error().message;
    const auto read = tavro::sim::read_game(played.value(), buildings, nullptr, &figures);
    ASSERT_TRUE(read.ok()) << read.error().message;
    // Found by id, since the position in the list belongs to the world before it was played.
    const tavro::sim::Ship* sailed = read.value().ship(ship);
    ASSERT_NE(sailed, nullptr);
    EXPECT_TRUE(sailed->route_active);
    // A change in one coordinate is enough: from (102, 40), both (103, 40) and (102, 41) count as
    // sailed.
    EXPECT_TRUE(sailed->x != water->first || sailed->y != water->second) << "the routed ship set sail";
}

}  // namespace
