/*
 * Turns placing and removing buildings into operations that can be applied and reverted, and
 * paints the world as a picture. A placing is planned first and costs no copy of the world if it
 * is refused. It is then carried out either in a copy, which a WorldEdit takes over, or in the
 * live world, where PlacingEdit keeps the changed cells and the former records. Both ways share
 * carry_out, which finds the newly founded cities by comparing the city numbers before and after.
 * A removal works on a copy: demolition for a building of a city, a reset to the ground layer for
 * one without.
 */
#include "editor/buildings.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "assets/building_table.h"
#include "editor/fallen_towers.h"
#include "editor/scenario_checks.h"
#include "editor/special_pieces.h"
#include "editor/tile_edit.h"
#include "sim/construction/build_check.h"
#include "sim/construction/builder.h"
#include "sim/construction/demolition.h"
#include "sim/fleet/trade_settings.h"
#include "sim/generation/world_preview.h"
#include "sim/world/building_at.h"
#include "sim/world/faction.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;

namespace {

// These four are compared with BuildingType::kind. The two ruins and the pier matter when an
// island is tidied after a headquarters goes, and the pier may also be removed where there is no
// city.
constexpr std::int32_t kTidiedRuin = 12;
constexpr std::int32_t kTidiedBeachRuin = 29;
constexpr std::int32_t kKindPier = 30;
constexpr std::int32_t kKindHq = 35;
// City numbers 0 to 30 are looked at when founded cities are searched for.
constexpr std::uint8_t kCityNumbers = 31;

// The first match wins, and null means the island has no city of that number. The pointer leads
// into world.cities, so do not keep it across a change to that list.
const sim::City* city_of(const sim::World& world, std::uint16_t island, std::uint8_t number) {
    for (const sim::City& city : world.cities) {
        if (city.island == island && city.number == number) return &city;
    }
    return nullptr;
}

sim::City* city_of(sim::World& world, std::uint16_t island, std::uint8_t number) {
    for (sim::City& city : world.cities) {
        if (city.island == island && city.number == number) return &city;
    }
    return nullptr;
}

// The city numbers in use on the island.
std::array<bool, kCityNumbers> city_numbers(const sim::World& world, std::uint16_t island) {
    std::array<bool, kCityNumbers> used{};
    for (std::uint8_t number = 0; number < kCityNumbers; ++number) {
        used[number] = city_of(world, island, number) != nullptr;
    }
    return used;
}

// The cities of the island that the world holds and did not before.
std::vector<std::uint8_t> founded_cities(const sim::World& world, const std::array<bool, kCityNumbers>& had,
                                         std::uint16_t island) {
    std::vector<std::uint8_t> numbers;
    for (std::uint8_t number = 0; number < kCityNumbers; ++number) {
        // With 0 and 2 in use before and 0, 1 and 2 now, the answer is just 1.
        if (!had[number] && city_of(world, island, number) != nullptr) numbers.push_back(number);
    }
    return numbers;
}

void offer_native_goods(sim::World& world, std::uint16_t island, const std::vector<std::uint8_t>& founded) {
    for (std::uint8_t number : founded) {
        // The pointer is dereferenced unchecked, here and in the two functions below, so `founded`
        // must come from founded_cities on the same world and island, with no city removed since.
        sim::City& city = *city_of(world, island, number);
        if (world.behaviour_of_player(city.owner) != sim::FactionBehaviour::natives) continue;
        sim::native_village_offer(world, world.islands[island], city);
    }
}

void name_founded(sim::World& world, std::uint16_t island, const std::vector<std::uint8_t>& founded,
                  std::string_view base, std::uint32_t cursor) {
    for (std::uint8_t number : founded) {
        // Each name is stored before the next is chosen, so two cities founded by one order with
        // the base "Port" become "Port" and "Port 2". The name the city bears until then counts as
        // taken too.
        std::string name = numbered_name(world, base);
        city_of(world, island, number)->name = std::move(name);
        world.city_name_cursor = cursor;  // the list keeps its names for the game
    }
}

// The owner of a city the map gives it knows the city's island from the
// start: the game would otherwise hide the player's own town from them, as
// it hides the islands a player has not yet sailed to.
void explore_founded(sim::World& world, std::uint16_t island, const std::vector<std::uint8_t>& founded) {
    for (std::uint8_t number : founded) {
        const sim::City& city = *city_of(world, island, number);
        // An owner without an entry in world.players is passed over.
        if (city.owner < world.players.size()) world.islands[island].set_explored(city.owner);
    }
}

// Carries out the checked order in `world` as the editor does: new cities
// offer the natives' goods, take numbered names from `base_name` and are
// known to their owners.
sim::BuildPlan carry_out(sim::World& world, const assets::BuildingTable& buildings,
                         const sim::BuildOrder& order, const std::vector<std::string>& city_names,
                         std::string_view base_name) {
    // The numbers in use and the name cursor must be read before execute_build, which founds the
    // cities and may move the cursor. Read afterwards, no city would count as new.
    const std::array<bool, kCityNumbers> had = city_numbers(world, order.island);
    const std::uint32_t cursor = world.city_name_cursor;
    sim::BuildPlan plan = sim::execute_build(world, buildings, order, city_names, nullptr);
    const std::vector<std::uint8_t> founded = founded_cities(world, had, order.island);
    offer_native_goods(world, order.island, founded);
    // With an empty base the cities keep the names execute_build gave them, and the cursor stays
    // where it left it.
    if (!base_name.empty()) name_founded(world, order.island, founded, base_name, cursor);
    explore_founded(world, order.island, founded);
    return plan;
}

// The grid and the island maps of a world held apart while the rest of it is
// copied, and put back when it goes.
class MapsAside {
public:
    // Swaps with empty maps and an empty grid, so no cell is copied. While this object lives the
    // world has no cells, and its number of islands must not change, since the maps go back by
    // index.
    explicit MapsAside(sim::World& world) : world_(world), maps_(world.islands.size()) {
        for (std::size_t i = 0; i < maps_.size(); ++i) std::swap(maps_[i], world.islands[i].map);
        std::swap(grid_, world.cells);
    }
    MapsAside(const MapsAside&) = delete;
    MapsAside& operator=(const MapsAside&) = delete;
    // Being a destructor, this puts the maps back even if copying the records throws.
    ~MapsAside() {
        std::swap(grid_, world_.cells);
        for (std::size_t i = 0; i < maps_.size(); ++i) std::swap(maps_[i], world_.islands[i].map);
    }

private:
    sim::World& world_;
    std::vector<sim::IslandMap> maps_;
    std::vector<sim::World::Cell> grid_;
};

// Everything of the world but its grid and island maps.
sim::World records_of(sim::World& world) {
    // The returned copy is made while the maps are still aside, because a local is destroyed only
    // after the return value has been built. The caller gets a world without cells, and `world`
    // has its own back.
    const MapsAside aside(world);
    return world;
}

// Exchanges everything of the two worlds but the live one's grid and island
// maps, which stay where they are; the stored world holds neither. Moves
// only, which neither allocate nor fail.
void exchange_records(sim::World& live, sim::World& stored) {
    const std::size_t islands = std::min(live.islands.size(), stored.islands.size());
    // The maps and grid change sides twice. Here the live ones go into `stored`, and the swap of
    // the whole worlds below carries them back to `live` along with the stored records. Leaving
    // out this first exchange would move the cells away with the old records.
    for (std::size_t i = 0; i < islands; ++i) std::swap(live.islands[i].map, stored.islands[i].map);
    std::swap(live.cells, stored.cells);
    std::swap(live, stored);
}

// A placing carried out in the live world: the cells of its island that it
// changed and the world's records from before, so that a drag of many
// buildings keeps no copy of the world's grid and maps for each of them.
class PlacingEdit final : public Operation {
public:
    // Made before the placing, on the world as it is then.
    PlacingEdit(sim::World& world, std::uint16_t island)
        : records_(records_of(world)),
          island_(island),
          cells_(world.islands[island].map.cells),
          ground_(world.islands[island].map.ground) {}

    // After the placing: keeps the cells that changed. The edit is then
    // applied.
    void placed(const sim::World& world) {
        // To be called once. It empties the copies it compares with, so a second call would find
        // no difference and replace the tile changes with none.
        const sim::IslandMap& map = world.islands[island_].map;
        std::vector<TileEdit::Change> changes;
        changed_cells(map, Layer::buildings, cells_, map.cells, changes);
        changed_cells(map, Layer::ground, ground_, map.ground, changes);
        cells_ = {};
        ground_ = {};
        tiles_.emplace(std::move(changes));
    }

    // Meant for after a revert, since the placing itself has already changed the world once. The
    // exchange of records is its own inverse, so apply and revert both use it, and revert takes
    // the two steps in the opposite order.
    void apply(sim::World& world) override {
        if (tiles_) tiles_->apply(world);
        exchange_records(world, records_);
    }
    void revert(sim::World& world) override {
        exchange_records(world, records_);
        if (tiles_) tiles_->revert(world);
    }
    std::uint64_t memory() const override {
        // An estimate: the tile changes and four of the record lists, by element size. What the
        // elements own themselves, such as a city's name, is not counted.
        return sizeof(*this) + (tiles_ ? tiles_->memory() : 0) +
               sizeof(sim::WorldIsland) * records_.islands.size() +
               sizeof(sim::House) * records_.houses.size() + sizeof(sim::City) * records_.cities.size() +
               sizeof(sim::Production) * records_.productions.size();
    }
    std::string_view kind() const override { return "building_place"; }

private:
    // Runs of cells whose bytes are equal are equal and skipped whole; a
    // placing changes few of an island's cells.
    void changed_cells(const sim::IslandMap& map, Layer layer, const std::vector<sim::MapCell>& before,
                       const std::vector<sim::MapCell>& after, std::vector<TileEdit::Change>& changes) const {
        constexpr std::size_t kRun = 64;
        const std::size_t count = std::min(before.size(), after.size());
        for (std::size_t start = 0; start < count; start += kRun) {
            // The last run may be shorter: 150 cells make runs of 64, 64 and 22.
            const std::size_t end = std::min(start + kRun, count);
            if (std::memcmp(&before[start], &after[start], (end - start) * sizeof(sim::MapCell)) == 0)
                continue;
            // Differing bytes only mean that the run needs a closer look; the cells' own
            // comparison decides which of them count as changed.
            for (std::size_t at = start; at < end; ++at) {
                if (before[at] == after[at]) continue;
                // Cells lie row by row, so on a map 120 wide cell 250 is at x 10, y 2.
                changes.push_back(TileEdit::Change{island_, layer, static_cast<std::uint16_t>(at % map.width),
                                                   static_cast<std::uint16_t>(at / map.width), before[at],
                                                   after[at]});
            }
        }
    }

    // The records of the state the live world is not in: those from before the placing while the
    // edit is applied, those from after it once it is reverted. Its grid and island maps are
    // empty.
    sim::World records_;
    std::uint16_t island_ = 0;
    // Both layers of the whole island as they were before the placing, needed only until `placed`
    // has compared them.
    std::vector<sim::MapCell> cells_;
    std::vector<sim::MapCell> ground_;
    // Unset until `placed` has run; a revert before that would restore the records but leave the
    // changed cells.
    std::optional<TileEdit> tiles_;
};

// Also false for a number that no city of the island bears any more, so a cell may still carry a
// number and count as land of no city.
bool has_city(const sim::World& world, std::uint16_t island, std::uint8_t number) {
    return number != sim::kNoCity && city_of(world, island, number) != nullptr;
}

const assets::BuildingType* type_in(const assets::BuildingTable& buildings, const sim::MapCell& cell) {
    return cell.graphic == sim::MapCell::kEmpty ? nullptr : sim::type_of_graphic(buildings, cell.graphic);
}

// The building layer shows the ground layer's piece again.
void reset_to_ground(sim::IslandMap& map, std::uint32_t x, std::uint32_t y) {
    const sim::MapCell ground = map.ground_cell(x, y);
    sim::MapCell& cell = map.cell(x, y);
    // Only the look is copied. The cell's other fields, such as its city and owner, stay as they
    // are.
    cell.graphic = ground.graphic;
    cell.rotation = ground.rotation;
    cell.stage = ground.stage;
    map.touch(x, y);
}

// After a headquarters goes: new ruins and every pier on land of no city.
void tidy_after_hq(const sim::World& world, sim::World& copy, const assets::BuildingTable& buildings,
                   std::uint16_t island) {
    sim::IslandMap& map = copy.islands[island].map;
    const sim::IslandMap& before = world.islands[island].map;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const sim::MapCell& cell = map.cell(x, y);
            // Asked of the copy, where the demolition has already happened, so land of a city that
            // went with its headquarters counts as free while that of a remaining city is left
            // alone.
            if (has_city(copy, island, cell.city)) continue;
            const assets::BuildingType* type = type_in(buildings, cell);
            if (type == nullptr) continue;
            const bool ruin = type->kind == kTidiedRuin || type->kind == kTidiedBeachRuin;
            // A ruin counts as new if the same cell held another type, or none, before the
            // demolition. Older ruins stay; piers go whether old or new.
            const bool new_ruin = ruin && type_in(buildings, before.cell(x, y)) != type;
            if (new_ruin || type->kind == kKindPier) reset_to_ground(map, x, y);
        }
    }
}

halvkit::core::Result<std::unique_ptr<Operation>> remove_with_city(const sim::World& world,
                                                                   const assets::BuildingTable& buildings,
                                                                   std::uint16_t island,
                                                                   const sim::BuildingAt& at) {
    const sim::IslandMap& map = world.islands[island].map;
    sim::DemolishOrder order;
    // The order is given in the name of whoever owns the building's origin cell, and covers that
    // one tile.
    order.player =
        map.cell(static_cast<std::uint32_t>(at.origin.x), static_cast<std::uint32_t>(at.origin.y)).owner;
    order.island = island;
    order.from = at.origin;
    order.to = at.origin;
    const Error cannot{ErrorKind::unsupported, "the building cannot be taken away"};
    // Planning on the untouched world first spares the copy when nothing can be demolished. The
    // count of the removed is still checked after the demolition itself.
    if (sim::plan_demolish(world, buildings, order).empty()) return cannot;
    sim::World copy = world;
    if (sim::execute_demolish(copy, buildings, order, nullptr, 0).removed == 0) return cannot;
    if (at.type->kind == kKindHq) tidy_after_hq(world, copy, buildings, island);
    forget_fallen_towers(copy, buildings, island);
    return std::unique_ptr<Operation>(std::make_unique<WorldEdit>(std::move(copy), "building_remove"));
}

template <typename Records>
void drop_at(Records& records, std::uint16_t island, sim::TilePos origin) {
    // Takes out every record with this origin; finding none is no error.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const auto& r) {
                                     return r.island == island && r.x == origin.x && r.y == origin.y;
                                 }),
                  records.end());
}

// Most records are found by the building's origin alone. Growth entries are instead dropped for
// the whole footprint: a building 3 wide and 2 high at (10, 20) loses those at x 10 to 12 and y 20
// to 21.
void drop_records(sim::World& copy, const assets::BuildingTable& buildings, std::uint16_t island,
                  const sim::BuildingAt& at) {
    const std::uint16_t ox = static_cast<std::uint16_t>(at.origin.x);
    const std::uint16_t oy = static_cast<std::uint16_t>(at.origin.y);
    copy.remove_house(island, ox, oy);
    copy.remove_production(island, ox, oy);
    drop_at(copy.cost_buildings, island, at.origin);
    drop_at(copy.building_damage, island, at.origin);
    drop_at(copy.towers, island, at.origin);
    forget_fallen_towers(copy, buildings, island);
    auto& entries = copy.growth.entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const sim::GrowthEntry& e) {
                                     return e.island == island && e.x >= at.origin.x &&
                                            e.x < at.origin.x + static_cast<std::int64_t>(at.width) &&
                                            e.y >= at.origin.y &&
                                            e.y < at.origin.y + static_cast<std::int64_t>(at.height);
                                 }),
                  entries.end());
}

halvkit::core::Result<std::unique_ptr<Operation>> remove_free(const sim::World& world,
                                                              const assets::BuildingTable& buildings,
                                                              std::uint16_t island,
                                                              const sim::BuildingAt& at) {
    sim::World copy = world;
    sim::IslandMap& map = copy.islands[island].map;
    bool changed = false;
    for (std::int64_t y = at.origin.y; y < at.origin.y + static_cast<std::int64_t>(at.height); ++y) {
        for (std::int64_t x = at.origin.x; x < at.origin.x + static_cast<std::int64_t>(at.width); ++x) {
            // The part of a footprint beyond the island's edge is skipped. The coordinates stay
            // signed up to here, so that a negative one is caught before the casts below.
            if (x < 0 || y < 0 || x >= map.width || y >= map.height) continue;
            const std::uint32_t cx = static_cast<std::uint32_t>(x);
            const std::uint32_t cy = static_cast<std::uint32_t>(y);
            const sim::MapCell& cell = map.cell(cx, cy);
            const sim::MapCell& ground = map.ground_cell(cx, cy);
            // A cell that already shows its ground piece does not count as a change. If this holds
            // for the whole footprint, the removal is refused and the copy thrown away.
            if (cell.graphic == ground.graphic && cell.rotation == ground.rotation) continue;
            reset_to_ground(map, cx, cy);
            changed = true;
        }
    }
    if (!changed) return Error{ErrorKind::unsupported, "the building cannot be taken away"};
    drop_records(copy, buildings, island, at);
    return std::unique_ptr<Operation>(std::make_unique<WorldEdit>(std::move(copy), "building_remove"));
}

// Clips the square to the picture: a left edge of -2 with side 5 paints columns 0 to 2. The pixels
// must already be there at full size, four bytes each, as they are written by index.
void fill_square(halvkit::core::PngImage& image, std::int64_t left, std::int64_t top, std::int64_t side,
                 const std::array<std::uint8_t, 4>& rgba) {
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(left + side, image.width);
    const std::int64_t y1 = std::min<std::int64_t>(top + side, image.height);
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            const std::size_t at =
                (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
            std::copy(rgba.begin(), rgba.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
}

// Holds the wish to 1 to 8, then lowers it until the longer side fits. If the limit were 2000, a
// side of 300 asked at 8 would pass 2400 and 2100 and settle at 6 with 1800. The scale never falls
// below 1, so a world longer than the limit is drawn at one pixel a tile.
std::uint32_t image_scale(std::uint32_t asked, std::uint32_t width, std::uint32_t height) {
    std::uint32_t scale = std::clamp<std::uint32_t>(asked, 1, 8);
    // 64 bits wide, so that the product with the scale cannot wrap.
    const std::uint64_t side = std::max(width, height);
    while (scale > 1 && side * scale > kMapImageMaxSide) --scale;
    return scale;
}

// Each band of tile rows is drawn once into a row buffer and appended for
// every pixel row of the band, so the picture's memory is written only once:
// a large picture spends most of its time touching fresh pages.
void draw_tiles(halvkit::core::PngImage& image, const sim::WorldPreview& preview, std::uint32_t scale) {
    const std::size_t row_bytes = std::size_t{image.width} * 4;
    std::vector<std::uint8_t> row(row_bytes);
    image.pixels.clear();
    // Reserving the full size at once keeps the appended rows from moving the buffer.
    image.pixels.reserve(row_bytes * image.height);
    for (std::uint32_t ty = 0; ty < preview.height; ++ty) {
        std::uint8_t* pixel = row.data();
        for (std::uint32_t tx = 0; tx < preview.width; ++tx) {
            const auto kind = static_cast<std::size_t>(preview.tiles[std::size_t{ty} * preview.width + tx]);
            // A tile kind beyond the palette takes the last colour.
            const MapColour colour = kColours[std::min<std::size_t>(kind, kColours.size() - 1)];
            const std::array<std::uint8_t, 4> rgba = {colour.red, colour.green, colour.blue, 255};
            // At scale 3 the tile in column 2 fills bytes 24 to 35 of the row. This fits only
            // because map_image makes the picture exactly preview.width times the scale wide.
            for (std::uint32_t dx = 0; dx < scale; ++dx, pixel += 4)
                std::copy(rgba.begin(), rgba.end(), pixel);
        }
        for (std::uint32_t dy = 0; dy < scale; ++dy)
            image.pixels.insert(image.pixels.end(), row.begin(), row.end());
    }
}

void draw_start(halvkit::core::PngImage& image, const StartArea& area, std::uint32_t scale) {
    // The mark reaches two and a half tiles to each side of the tile's middle. At scale 4, h is 10
    // and tile 7 has its middle at pixel 30, so the dark square covers 20 to 40 and the white one
    // 21 to 39, leaving a border of one pixel.
    const std::int64_t h = (5 * std::int64_t{scale}) / 2;
    const std::int64_t cx = std::int64_t{area.x} * scale + scale / 2;
    const std::int64_t cy = std::int64_t{area.y} * scale + scale / 2;
    fill_square(image, cx - h, cy - h, 2 * h + 1, {20, 20, 20, 255});
    fill_square(image, cx - h + 1, cy - h + 1, 2 * h - 1, {255, 255, 255, 255});
}

}  // namespace

// Leaves `world` itself alone. When nothing is accepted the edit stays null, and the plan carries
// the refusals.
PlacedBuildings place_buildings(const sim::World& world, const assets::BuildingTable& buildings,
                                sim::BuildOrder order, const std::vector<std::string>& city_names,
                                std::string_view base_name) {
    order.from_editor = true;
    PlacedBuildings placed;
    placed.plan = sim::plan_build(world, buildings, order);
    if (placed.plan.accepted == 0) return placed;
    if (refuse_second_city(world, order, placed.plan)) return placed;
    sim::World copy = world;
    placed.plan = carry_out(copy, buildings, order, city_names, base_name);
    // Carrying out gives a plan of its own, which replaces the first, so its count is checked
    // again.
    if (placed.plan.accepted > 0)
        placed.edit = std::make_unique<WorldEdit>(std::move(copy), "building_place");
    return placed;
}

// On success `world` already holds the placing, and the edit is handed back as applied: the next
// thing to do with it is a revert, not an apply.
PlacedBuildings place_buildings_in(sim::World& world, const assets::BuildingTable& buildings,
                                   sim::BuildOrder order, const std::vector<std::string>& city_names,
                                   std::string_view base_name) {
    order.from_editor = true;
    PlacedBuildings placed;
    placed.plan = sim::plan_build(world, buildings, order);
    if (placed.plan.accepted == 0) return placed;
    if (refuse_second_city(world, order, placed.plan)) return placed;
    // Must be made before carry_out, as it copies the island's cells and the records as they are
    // now.
    auto edit = std::make_unique<PlacingEdit>(world, order.island);
    try {
        placed.plan = carry_out(world, buildings, order, city_names, base_name);
    } catch (...) {
        // The order may be half done. Comparing the cells first tells the revert which of them to
        // put back; the records return with it, and the caller sees the exception with the world
        // as it was.
        edit->placed(world);
        edit->revert(world);
        throw;
    }
    edit->placed(world);
    if (placed.plan.accepted == 0) {
        // Carrying out may have changed the world even though it accepted nothing, so the former
        // state is put back and no edit returned.
        edit->revert(world);
        return placed;
    }
    placed.edit = std::move(edit);
    return placed;
}

bool refuse_second_city(const sim::World& world, const sim::BuildOrder& order, sim::BuildPlan& plan) {
    // Only a plan that names no city, marked by 255, is held against the rule; building within an
    // existing city passes.
    if (plan.accepted == 0 || plan.city != 255) return false;
    const bool has_one = std::any_of(world.cities.begin(), world.cities.end(), [&](const sim::City& city) {
        return city.island == order.island && city.owner == order.player;
    });
    if (!has_one) return false;
    for (sim::PlannedBuild& item : plan.items) {
        // Items refused for another reason keep that reason.
        if (item.refusal == sim::BuildRefusal::ok) item.refusal = sim::BuildRefusal::no_further_city;
    }
    plan.accepted = 0;
    return true;
}

// Takes the base itself if it is free, otherwise the lowest free number from 2: with "Port" and
// "Port 3" taken, the answer is "Port 2".
std::string numbered_name(const sim::World& world, std::string_view base) {
    std::set<std::string_view> taken;
    for (const sim::City& city : world.cities) taken.insert(city.name);
    std::string name(base);
    for (std::uint64_t number = 2; taken.count(name) != 0; ++number) {
        name = std::string(base) + " " + std::to_string(number);
    }
    return name;
}

halvkit::core::Result<std::unique_ptr<Operation>> remove_building(const sim::World& world,
                                                                  const assets::BuildingTable& buildings,
                                                                  std::uint16_t island, sim::TilePos tile) {
    if (island >= world.islands.size()) return Error{ErrorKind::not_found, "no such island"};
    const Error nothing{ErrorKind::not_found, "no building there"};
    const std::optional<sim::BuildingAt> at = sim::building_at(world, buildings, island, tile);
    if (!at) return nothing;
    // The city must still exist, not just be numbered in the cell. A building with a leftover
    // number is treated as one without a city.
    if (has_city(world, island, at->city)) return remove_with_city(world, buildings, island, *at);
    // Without a city only piers, special pieces and territory buildings can be removed; anything
    // else is answered as if nothing stood there.
    const bool free = at->type->kind == kKindPier || is_special(buildings, *at->type) ||
                      sim::territory_building(buildings, *at->type);
    if (!free) return nothing;
    return remove_free(world, buildings, island, *at);
}

halvkit::core::PngImage map_image(const sim::World& world, const assets::BuildingTable& buildings,
                                  std::uint32_t scale) {
    const sim::WorldPreview preview = sim::preview_of(world, buildings);
    // The scale may come back smaller than asked, so the picture's size is worked out from the new
    // value.
    scale = image_scale(scale, preview.width, preview.height);
    halvkit::core::PngImage image;
    image.width = preview.width * scale;
    image.height = preview.height * scale;
    draw_tiles(image, preview, scale);
    // The marks come after the tiles, because draw_tiles builds the pixel buffer they are painted
    // into.
    for (const StartArea& area : start_areas(world, buildings)) draw_start(image, area, scale);
    return image;
}

}  // namespace tavro::editor
