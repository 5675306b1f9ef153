// How a computer player reads its city back from the map. The survey counts
// every building of the city into its plan's slots; the sweep walks the city
// a few buildings at a time and pulls down what no longer serves: ruins,
// cut-off roads, surplus producers, farms without fields and fields without
// a farm. A farm that lacks room may be moved instead.
#include "sim/ai/town/survey.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// Production kinds the survey and the sweep tell apart.
namespace prod {
// producer_kind tests the whole range from here to kFishery, so values between them without a name
// here count as producers too.
constexpr std::int32_t kWorkshop = 1;  // HANDWERK, the first of the producers
constexpr std::int32_t kPlantation = 2;
constexpr std::int32_t kPasture = 4;  // WEIDETIER
constexpr std::int32_t kFishery = 6;  // FISCHEREI, the last of them
constexpr std::int32_t kRawGrowing = 10;
constexpr std::int32_t kQuarry = 11;  // STEINBRUCH
constexpr std::int32_t kMilitary = 15;
constexpr std::int32_t kWatchTower = 16;
constexpr std::int32_t kPirateHouse = 31;
}  // namespace prod

constexpr std::int32_t kGateKind = 3;  // TOR
constexpr std::uint32_t kWallPiece = 22501;
constexpr std::uint32_t kGate = 20304;
constexpr std::int32_t kTowerKind = 6;
constexpr std::int32_t kShoreTowerKind = 7;
constexpr std::uint8_t kCotton = 49;
constexpr std::uint32_t kSureFertility = 128;
constexpr std::uint32_t kWeavingMill = 20531;
constexpr std::uint32_t kLargeShipyard = 22111;
constexpr std::uint32_t kMarketplace = 20809;
constexpr std::uint32_t kFirstKontorId = 22101;
// One budget for sheep farms and weaving huts together in a single survey.
constexpr std::size_t kMostWoolDemolitions = 20;
constexpr std::size_t kMostCastles = 3;
constexpr std::uint8_t kFirstFieldCrop = 45;
constexpr std::uint8_t kLastFieldCrop = 51;
// Slots 32 and 33 are totals: a food or drink producer counts here as well as in its own slot.
constexpr std::uint8_t kFoodSlot = 32;
constexpr std::uint8_t kDrinkSlot = 33;
constexpr std::uint8_t kCottonSlot = 11;
constexpr std::uint8_t kWeavingHutSlot = 12;
constexpr std::uint8_t kOreMineSlot = 22;
constexpr std::uint8_t kSheepSlot = 28;
constexpr std::uint8_t kWeavingMillSlot = 35;
constexpr std::uint8_t kGoldMineSlot = 48;
constexpr std::uint8_t kYardSlot = 25;
// move_farm_later and relocate_farm refuse slots above this one.
constexpr std::uint8_t kLastBuiltInSlot = 54;
// Visits count building origins of the city, roads and fields included, so a sweep usually covers
// only part of a crowded row and continues there next time.
constexpr std::uint32_t kMostVisits = 16;
constexpr std::uint32_t kMostDemolitions = 20;
constexpr std::size_t kMostWallItems = 4;  // wall pieces are asked for while at most this many items wait
constexpr std::size_t kMostReplacements = 6;
constexpr std::int32_t kFieldReach = 3;
constexpr std::uint8_t kMovingForbidden = 2;
constexpr std::uint8_t kMovingPaid = 1;

// The slot a building of the production kind counts under, 255 for none.
std::uint8_t public_slot(std::int32_t prod_kind) {
    switch (prod_kind) {
        case town_prod::kMarket:
            return 8;
        case town_prod::kHouse:
            // The stages read this slot as kHousesSlot, where its count helps decide when a town
            // leaves the settler stage.
            return 9;
        case town_prod::kTavern:
            return 14;
        case town_prod::kChapel:
            return 10;
        case town_prod::kChurch:
            return 37;
        case town_prod::kBathHouse:
            return 38;
        case town_prod::kTheatre:
            return 50;
        case town_prod::kClinic:
            return 34;
        case town_prod::kSchool:
            return 16;
        case town_prod::kUniversity:
            return 49;
        case town_prod::kGallows:
            return 51;
        case town_prod::kFireWell:
            return 53;
        case prod::kPirateHouse:
            return 47;
        default:
            return kNoSlot;
    }
}

// The tower slot of a tower's id, 255 for none.
std::uint8_t tower_slot(std::uint32_t id) {
    if (id == 21405 || id == 21406) return 39;
    if (id == 20305 || id == 20306) return 40;
    if (id == 22241 || id == 22242) return 41;
    return kNoSlot;
}

bool producer_kind(std::int32_t prod_kind) {
    return prod_kind >= prod::kWorkshop && prod_kind <= prod::kFishery;
}

// Accepts a null slot and answers false, so callers can pass the result of computer_slot directly.
bool lists(const ComputerSlot* slot, std::uint8_t ware) {
    return slot != nullptr && std::find(slot->counts.begin(), slot->counts.end(), ware) != slot->counts.end();
}

bool crop(std::uint8_t ware) {
    return ware >= kFirstFieldCrop && ware <= town_ware::kTrees;
}

}  // namespace

// A change claims a building either as its replacement or through its list of counted ids, and the
// first matching change wins. slot_of asks here first, so these entries overrule the match by
// product.
std::optional<std::uint8_t> counted_slot(std::uint32_t building,
                                         const std::vector<ComputerProducer>& changes) {
    for (const ComputerProducer& change : changes) {
        if ((change.building && *change.building == building) ||
            std::find(change.counts.begin(), change.counts.end(), building) != change.counts.end()) {
            return change.slot;
        }
    }
    return std::nullopt;
}

std::optional<std::uint8_t> producer_slot(std::span<const ComputerSlot> slots, std::uint8_t ware,
                                          std::uint8_t raw, std::uint32_t building) {
    if (ware == 0) return std::nullopt;
    for (const ComputerSlot& slot : slots) {
        // Zero in product_from or product_building means no restriction. This pass accepts only
        // slots that restrict at least one of them, so a special slot wins over a general one for
        // the same ware wherever it stands in the table. The second pass takes the general slots.
        if (slot.product == ware && (slot.product_from == 0 || slot.product_from == raw) &&
            (slot.product_from != 0 || slot.product_building != 0) &&
            (slot.product_building == 0 || slot.product_building == building)) {
            return slot.number;
        }
    }
    for (const ComputerSlot& slot : slots) {
        if (slot.product == ware && slot.product_from == 0 && slot.product_building == 0) return slot.number;
    }
    return std::nullopt;
}

std::optional<NeedDef> need_def(std::span<const ComputerSlot> slots, std::uint8_t s,
                                const std::vector<ComputerProducer>& changes) {
    // Only producer and tower slots can be described this way. The table supplies the defaults,
    // and a change then overwrites just the fields it sets, so it may name a new building and keep
    // the table's other values.
    const ComputerSlot* slot = computer_slot(slots, s);
    if (slot == nullptr ||
        (slot->kind != ComputerSlot::Kind::producer && slot->kind != ComputerSlot::Kind::tower)) {
        return std::nullopt;
    }
    NeedDef def;
    def.number = slot->number;
    def.task = slot->task;
    def.ware = slot->ware;
    def.raw = slot->raw;
    def.building = slot->building;
    def.fields = slot->fields;
    def.wait = slot->wait;
    def.attempts = slot->attempts;
    def.fertile = slot->fertile;
    def.mountain = slot->mountain;
    def.after = slot->after;
    if (const ComputerProducer* change = producer_change(changes, s)) {
        if (change->building) def.building = *change->building;
        if (change->attempts) def.attempts = *change->attempts;
        if (change->fertile) def.fertile = *change->fertile;
        if (change->after) def.after = *change->after;
        if (change->wait) def.wait = *change->wait;
    }
    return def;
}

namespace {

// The slot of a building by the game's producer changes and its product;
// the package needs' slots only where asked.
std::optional<std::uint8_t> slot_of(const Engine& e, const World& world, const Tile& t, bool packages) {
    const std::uint32_t id = t.type->id;
    if (std::optional<std::uint8_t> s = counted_slot(id, world.balance.computer_producers)) return s;
    if (std::optional<std::uint8_t> s = producer_slot(slots_in_force(world.balance), t.ware, t.input, id))
        return s;
    if (packages) return e.package_slot(t.ware);
    return std::nullopt;
}

void count(AiPlayer& p, CityPlan& plan, std::uint8_t slot) {
    // Stops at 65535 instead of wrapping to 0. The player's built_slots flag is only ever set
    // here, while the survey resets just the counts.
    std::uint16_t& built = plan.slots[slot].built;
    if (built < UINT16_MAX) ++built;
    p.built_slots[slot] = true;
}

}  // namespace

// The result tells whether the cell belongs in the list of cells for the next survey, not whether
// it was counted: a tower of unknown id counts nowhere and still returns true. Finds are only
// collected, because pulling buildings down here would change the map during the walk.
bool Engine::survey_tile(AiPlayer& p, const City& city, CityPlan& plan, std::uint32_t x, std::uint32_t y,
                         SurveyFinds& finds) {
    if (x > INT32_MAX || y > INT32_MAX) return false;
    const Tile t = tile(p.city_island, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    // Bare ground holds nothing the survey counts: it is no building.
    if (t.type == nullptr || !t.at_origin || t.city != p.city_number || t.prod_kind == town_prod::kRaw ||
        t.prod_kind == prod::kRawGrowing || t.kind == town_kind::kGround) {
        return false;
    }
    const std::span<const ComputerSlot> slots = slots_in_force(world.balance);
    const std::uint32_t id = t.type->id;
    // The packages' own public buildings come last in a list.
    const bool package_publics = !slots.empty() && slots.back().number >= kFirstOwnPublicSlot;
    // Roads, squares and the like count under no slot: they are not kept.
    if (t.prod_kind == 0 && t.kind != kTowerKind && t.kind != kShoreTowerKind && !package_publics)
        return false;
    // The packages' own slots are matched by building id and come first, so such a building counts
    // under its own slot and not under the built-in one for its production kind.
    if (package_publics) {
        for (const ComputerSlot& slot : slots) {
            if (slot.number >= kFirstOwnPublicSlot && slot.kind == ComputerSlot::Kind::public_building &&
                slot.building == id) {
                count(p, plan, slot.number);
                return true;
            }
        }
    }
    const auto ix = static_cast<std::int32_t>(x);
    const auto iy = static_cast<std::int32_t>(y);
    if (t.prod_kind == town_prod::kShipyard) {
        // Holds the size of the yard, 2 for the large one and 1 otherwise, not a number of yards.
        // With several yards the one visited last sets the size and the position.
        plan.slots[kYardSlot].built = id == kLargeShipyard ? 2 : 1;
        p.built_slots[kYardSlot] = true;
        p.has_yard = true;
        p.yard_island = p.city_island;
        p.yard_x = static_cast<std::uint16_t>(x);
        p.yard_y = static_cast<std::uint16_t>(y);
        return true;
    }
    if (t.prod_kind == prod::kMilitary) {
        // Only three castles are listed, but further ones still count in the slot below. A city
        // without a Kontor position takes the castle's own place as the reference point.
        if (p.castles.size() < kMostCastles) {
            CastleEntry castle;
            castle.x = static_cast<std::int16_t>(x);
            castle.y = static_cast<std::int16_t>(y);
            castle.ref_x = static_cast<std::int16_t>(city.kontor_x.value_or(static_cast<std::uint16_t>(x)));
            castle.ref_y = static_cast<std::int16_t>(city.kontor_y.value_or(static_cast<std::uint16_t>(y)));
            p.castles.push_back(castle);
            p.castle_island = p.city_island;
        }
        count(p, plan, 46);
        return true;
    }
    if (const std::uint8_t s = public_slot(t.prod_kind); s != kNoSlot) {
        count(p, plan, s);
        if (t.prod_kind == town_prod::kClinic)
            plan.doctor_tile = GuardPost{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
        return true;
    }
    if (t.prod_kind == prod::kWatchTower || t.kind == kTowerKind || t.kind == kShoreTowerKind) {
        if (const std::uint8_t s = tower_slot(id); s != kNoSlot) count(p, plan, s);
        return true;
    }
    // Buildings that make no ware are kept for the next survey without being counted.
    if ((!producer_kind(t.prod_kind) && t.prod_kind != prod::kQuarry) || t.ware < 2) return true;
    if (t.ware == buildings.food_ware || lists(computer_slot(slots, kFoodSlot), t.ware))
        count(p, plan, kFoodSlot);
    if (t.ware == town_ware::kAlcohol || lists(computer_slot(slots, kDrinkSlot), t.ware))
        count(p, plan, kDrinkSlot);
    const std::optional<std::uint8_t> own = slot_of(*this, world, t, true);
    if (!own) return true;
    count(p, plan, *own);
    if (*own == kWeavingHutSlot) finds.weaving_huts.push_back(Point{ix, iy});
    if (*own == kSheepSlot) finds.sheep_farms.push_back(Point{ix, iy});
    if (*own == kOreMineSlot || *own == kGoldMineSlot) {
        const Production* record =
            world.production(p.city_island, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
        // A mine is spent once its wait reaches the type's limit; a limit of 0 means that it does
        // not run out this way.
        if (record != nullptr && t.type->max_no_raw != 0 && std::int64_t{record->wait} >= t.type->max_no_raw)
            finds.exhausted_mines.push_back(Point{ix, iy});
    }
    return true;
}

void Engine::task_survey(AiPlayer& p) {
    // Taken off before the checks, so a task for a city that is gone does not stay in the queue.
    pop(p);
    const City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr) return;
    // survey_tile only adds, so the counts must start from 0 or they would grow with each survey.
    for (SlotState& slot : plan->slots) slot.built = 0;
    plan->doctor_tile.reset();
    // The castle list belongs to one island, so it is emptied only when this survey is about to
    // fill it for the same one.
    if (p.castle_island && *p.castle_island == p.city_island) {
        p.castles.clear();
        p.castle_island.reset();
    }
    const bool cotton_sure = fertility(p.city_island, kCotton) == kSureFertility;
    const assets::BuildingType* mill = buildings.by_id(kWeavingMill);
    const bool mill_unlocked = mill != nullptr && unlocked(p, *mill);

    SurveyFinds finds;
    CityScans& scans = city_scans(p.city_island, p.city_number);
    const auto revision = static_cast<std::int64_t>(island_revision(p.city_island));
    // The revision shows whether the island changed since the last scan. If not, only the kept
    // cells are read again; they still have to be read, because the counts were just cleared and a
    // mine's wait moves on without a new building.
    const bool rescanned = scans.survey_revision != revision;
    if (!rescanned) {
        for (const GuardPost& cell : scans.survey_cells) survey_tile(p, *city, *plan, cell.x, cell.y, finds);
    } else {
        // The island changed: every cell is looked at and the buildings kept.
        scans.survey_revision = revision;
        scans.survey_cells.clear();
        const std::span<const ComputerSlot> slots = slots_in_force(world.balance);
        const bool package_publics = !slots.empty() && slots.back().number >= kFirstOwnPublicSlot;
        // Whether a cell of each type can count under a slot: bare ground,
        // crops, trees and roads cannot, and most cells hold them.
        std::vector<std::uint8_t> counts(buildings.types.size(), 0);
        // Decided once per building type, so the loop over the map can skip most cells with a
        // table lookup. The test must match the early returns of survey_tile: a type ruled out
        // here is not seen at all.
        for (std::size_t i = 0; i < buildings.types.size(); ++i) {
            const assets::BuildingType& type = buildings.types[i];
            const bool never = type.kind == town_kind::kGround || type.production_kind == town_prod::kRaw ||
                               type.production_kind == prod::kRawGrowing ||
                               (type.production_kind == 0 && type.kind != kTowerKind &&
                                type.kind != kShoreTowerKind && !package_publics);
            counts[i] = never ? 0 : 1;
        }
        const std::vector<std::int32_t>& owner = buildings.sprite_owner;
        if (p.city_island < world.islands.size()) {
            const IslandMap& map = world.islands[p.city_island].map;
            for (std::uint32_t y = 0; y < map.height; ++y) {
                for (std::uint32_t x = 0; x < map.width; ++x) {
                    const MapCell& cell = map.cell(x, y);
                    // Graphics beyond the table have no owner type, and a negative owner is
                    // skipped below, so the lookups stay within their bounds.
                    if (cell.city != p.city_number || cell.graphic >= owner.size()) continue;
                    const std::int32_t type = owner[cell.graphic];
                    if (type < 0 || static_cast<std::size_t>(type) >= counts.size() ||
                        counts[static_cast<std::size_t>(type)] == 0) {
                        continue;
                    }
                    // Only a building's origin is looked at.
                    const std::optional<PieceOrigin> origin =
                        piece_origin(cell, buildings.types[static_cast<std::size_t>(type)], x, y);
                    // A cell whose origin cannot be told is passed on, and survey_tile checks
                    // at_origin itself.
                    if (origin && (origin->x != x || origin->y != y)) continue;
                    if (survey_tile(p, *city, *plan, x, y, finds))
                        scans.survey_cells.push_back(
                            GuardPost{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
                }
            }
        }
    }
    // Slot 0 carries the Kontor's level instead of a count. sweep_building reads it to choose the
    // Kontor to rebuild.
    plan->slots[0].built = static_cast<std::uint16_t>(kontor_level(*city));
    // Copied now, because the demolitions below can end the plan and these values are still needed
    // for the log and the wool rule.
    const std::uint16_t island = plan->island;
    const std::uint8_t number = plan->number;
    const std::uint16_t cotton_farms = plan->slots[kCottonSlot].built;
    const std::uint16_t mills = plan->slots[kWeavingMillSlot].built;
    // Told only after the island changed: an unchanged survey comes every
    // few seconds and would say the same.
    if (rescanned) {
        log(p, "city %u/%u: surveyed, kontor level %u, %u houses, %u markets", island, number,
            plan->slots[0].built, plan->slots[9].built, plan->slots[8].built);
    }

    for (const Point& mine : finds.exhausted_mines) {
        log(p, "city %u/%u: the vein of the mine at %d,%d ran out%s", island, number, mine.x, mine.y,
            ore_running_out(p) ? ", ore runs low" : "");
        demolish_tile(p, mine.x, mine.y);
    }
    if (cotton_sure && mill_unlocked) {
        // Cotton makes the wool chain obsolete, a few buildings at a time.
        std::size_t pulled = 0;
        // Both calls share the same counter, so sheep farms can use up the budget and leave the
        // weaving huts to a later survey.
        const auto pull = [&](const std::vector<Point>& list) {
            for (const Point& at : list) {
                if (pulled >= kMostWoolDemolitions) return;
                ++pulled;
                demolish_tile(p, at.x, at.y);
            }
        };
        // The old chain goes only once its successor stands: sheep farms need two cotton farms in
        // place, weaving huts at least one mill.
        if (cotton_farms >= 2) pull(finds.sheep_farms);
        if (mills > 0) pull(finds.weaving_huts);
    }
    if (p.surveyed_cities < p.city_count) ++p.surveyed_cities;
    // The plan is fetched again, as the demolitions may have removed it. The flag lets sweep
    // begin, which relies on these counts.
    if (CityPlan* after = current_plan(p)) after->flags |= CityPlan::kSurveyed;
}

// Continues where the last call stopped: sweep_round is the row and sweep_index the column, both
// kept in the plan. A call handles at most one row and ends early after 16 buildings or 20
// demolitions.
void Engine::sweep(AiPlayer& p) {
    const City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr || (plan->flags & CityPlan::kSurveyed) == 0) return;
    if (p.city_island >= world.islands.size()) return;
    const std::uint32_t width = world.islands[p.city_island].map.width;
    const std::uint32_t height = world.islands[p.city_island].map.height;
    if (plan->sweep_round >= height) plan->sweep_round = 0;
    SweepTally tally;
    // War with a human player allows walls at any level; otherwise they need civilisation level 2.
    tally.hostile = at_war_with_a_human(p);
    tally.walls = tally.hostile || civ_level(p) >= 2;
    const std::int32_t y = plan->sweep_round;
    std::uint32_t visited = 0;
    bool row_done = plan->sweep_index >= width;
    while (!row_done) {
        const std::int32_t x = plan->sweep_index;
        // Moved on before the building is handled, so a stop right after it does not visit the
        // same building again next time.
        ++plan->sweep_index;
        const Tile t = tile(p.city_island, x, y);
        if (t.type != nullptr && t.city == p.city_number && t.at_origin) {
            ++visited;
            sweep_building(p, *city, *plan, t, x, y, tally);
            // An order may have taken the city: the walk ends with it.
            city = current_city(p);
            plan = current_plan(p);
            // Wall pieces and replacements gathered so far are dropped, as there is no city left
            // to build them for.
            if (city == nullptr || plan == nullptr) return;
        }
        row_done = plan->sweep_index >= width;
        if (visited >= kMostVisits || tally.demolitions >= kMostDemolitions) break;
    }
    if (row_done) {
        plan->sweep_index = 0;
        // After the last row the sweep starts over: with 100 rows, (99 + 1) % 100 gives row 0. The
        // max keeps an empty map from dividing by zero.
        plan->sweep_round =
            static_cast<std::uint16_t>((std::uint32_t{plan->sweep_round} + 1) % std::max(height, 1u));
    }
    const auto of = [&tally](std::uint32_t id) {
        return std::count_if(tally.items.begin(), tally.items.end(),
                             [id](const BuildItem& item) { return item.building == id; });
    };
    if (const auto pieces = of(kWallPiece), gates = of(kGate); pieces + gates > 0) {
        log(p, "city %u/%u: walls in row %d, %ld pieces and %ld gates%s", unsigned{plan->island},
            unsigned{plan->number}, y, static_cast<long>(pieces), static_cast<long>(gates),
            tally.hostile ? " against a person" : "");
    }
    // Ordered together after the walk, so the new pieces do not change the row while it is being
    // read.
    build(p, std::move(tally.items), false);
}

void Engine::sweep_building(AiPlayer& p, const City& city, CityPlan& plan, const Tile& t, int x, int y,
                            SweepTally& tally) {
    // Counts the attempt whatever demolish_tile answers, so the limit per sweep holds in any case.
    const auto demolish = [&] {
        ++tally.demolitions;
        demolish_tile(p, x, y);
    };
    // Ruins of another owner stay, and no later check looks at them.
    if (t.kind == town_kind::kRuin) {
        if (t.owner == p.player) demolish();
        return;
    }
    if (tally.walls && tally.items.size() <= kMostWallItems) {
        if (const std::optional<BuildItem> piece = wall_item(p, city, t, x, y, tally.hostile)) {
            tally.items.push_back(*piece);
            // A road tile chosen for a wall piece is finished here; otherwise the check for
            // cut-off roads below could pull it down at the same time. Other buildings go on
            // through the checks.
            if (t.kind == town_kind::kRoad) return;
        }
    }
    if (t.kind == town_kind::kWall && inner_wall(p, x, y)) {
        demolish();
        return;
    }
    if (t.kind == town_kind::kRoad) {
        // A road piece that meets no road, gate, bridge or Kontor is cut off.
        const bool linked = std::any_of(kStep.begin(), kStep.end(), [&](const Step& step) {
            const Tile n = tile(p.city_island, x + step.dx, y + step.dy);
            return n.kind == town_kind::kRoad || n.kind == kGateKind || n.kind == town_kind::kBridge ||
                   n.prod_kind == town_prod::kKontor;
        });
        if (!linked) demolish();
        return;
    }
    // Buildings of this ware that are marked destroyed are ordered anew on the same spot with
    // their old rotation. Without the means nothing is ordered, and the return keeps the later
    // checks away from them.
    if (t.ware == town_ware::kAll && t.type->destroy_flag && tally.items.size() <= kMostReplacements) {
        std::uint32_t id = kMarketplace;
        if (t.kind != town_kind::kBuilding) {
            const std::uint32_t level = std::clamp<std::uint32_t>(plan.slots[0].built, 1, 4);
            // Kontor ids rise in steps of two, so level 3 gives 22101 + 2 * 2 = 22105. The clamp
            // keeps the level within the four known sizes even when slot 0 holds 0.
            id = kFirstKontorId + 2 * (level - 1);
        }
        const assets::BuildingType* type = buildings.by_id(id);
        if (type != nullptr && affordable(p, city, *type)) {
            const std::uint8_t rotation =
                world.islands[p.city_island]
                    .map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))
                    .rotation;
            tally.items.push_back(item_at(id, x, y, rotation));
        }
        return;
    }
    if (!classic()) {
        // demolish_surplus does not know the tally, so its demolitions are taken from the
        // difference in the engine's own counter.
        const std::uint64_t before = demolitions;
        const bool pulled = demolish_surplus(p, city, plan, t, x, y);
        tally.demolitions += static_cast<std::uint32_t>(demolitions - before);
        if (pulled) return;
    }
    const bool farm_kind = t.prod_kind == prod::kPlantation || t.prod_kind == prod::kPasture;
    // Only farms that draw on a crop are checked for fields, along with wood workshops fed by one.
    // Other farms are left alone by the return further down.
    if ((farm_kind && crop(t.input)) ||
        (t.prod_kind == prod::kWorkshop && t.ware == town_ware::kWood && crop(t.input))) {
        check_farm(p, city, plan, t, x, y, tally);
        return;
    }
    if (farm_kind) return;
    if (t.prod_kind == town_prod::kRaw && t.ware >= kFirstFieldCrop && t.ware <= kLastFieldCrop) {
        // A field that no farm near it works goes.
        bool worked = false;
        // Searches the 7 by 7 tiles around the field for a building of this city that takes this
        // crop as input. Raw tiles are left out, so one field cannot justify another. The first
        // match ends both loops.
        for (std::int32_t cy = y - kFieldReach; cy <= y + kFieldReach && !worked; ++cy) {
            for (std::int32_t cx = x - kFieldReach; cx <= x + kFieldReach && !worked; ++cx) {
                if (cx == x && cy == y) continue;
                const Tile n = tile(p.city_island, cx, cy);
                worked = n.type != nullptr && n.city == p.city_number && n.input == t.ware &&
                         n.prod_kind != town_prod::kRaw;
            }
        }
        if (!worked) demolish();
    }
}

void Engine::check_farm(AiPlayer& p, const City& city, CityPlan& plan, const Tile& t, int x, int y,
                        SweepTally& tally) {
    const assets::BuildingType& type = *t.type;
    std::int32_t w = static_cast<std::int32_t>(type.size_x);
    std::int32_t h = static_cast<std::int32_t>(type.size_y);
    // An odd rotation lays the building on its side, so width and depth change places before the
    // surroundings are measured.
    if (world.islands[p.city_island]
                .map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))
                .rotation %
            2 ==
        1)
        std::swap(w, h);
    const std::int32_t radius = type.radius;
    const std::int32_t x1 = x + w - 1;
    const std::int32_t y1 = y + h - 1;
    std::int32_t fields = 0;
    bool road = false;
    for (std::int32_t cy = y - radius; cy <= y1 + radius; ++cy) {
        for (std::int32_t cx = x - radius; cx <= x1 + radius; ++cx) {
            // Distance in rings around the footprint, 0 or less inside it. A farm covering x 10 to
            // 12 has a tile at x = 14 in ring 2. A road counts only in ring 1, corners included,
            // while fields count up to the radius.
            const std::int32_t d = std::max({x - cx, cx - x1, y - cy, cy - y1});
            if (d < 1) continue;
            const Tile n = tile(p.city_island, cx, cy);
            if (n.type == nullptr || n.city != p.city_number) continue;
            if (n.ware == t.input) ++fields;
            if (d == 1 && town_kind::road_or_bridge(n.kind)) road = true;
        }
    }
    // Grain farms pass with 7 fields, the others need 14.
    const std::int32_t enough = t.ware == town_ware::kGrain ? 7 : 14;
    const auto demolish = [&] {
        ++tally.demolitions;
        demolish_tile(p, x, y);
    };
    // A missing road decides before the fields are looked at: without one even a farm with full
    // fields goes.
    if (!road) {
        demolish();
        return;
    }
    if (fields >= enough) return;
    // Too few fields is answered in order of effort: plant the missing ones if there is room, then
    // mark the farm for moving in a rival game, and pull it down only when neither works.
    if (farm_room(p, type, x, y, x1, y1)) {
        fill_fields(p, x, y, x1, y1, radius, t.input, static_cast<std::uint8_t>(radius));
        return;
    }
    if (!classic() && move_farm_later(p, city, plan, t, x, y)) return;
    demolish();
}

// Pulls down a producer that stands idle when the city has more of its kind than it can use. It
// answers true only if the building really went, and sweep_building then skips the remaining
// checks for that tile.
bool Engine::demolish_surplus(AiPlayer& p, const City& city, CityPlan& plan, const Tile& t, int x, int y) {
    if (!producer_kind(t.prod_kind) || t.ware == 0 || t.ware == buildings.wood_ware) return false;
    const Production* record =
        world.production(p.city_island, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    if (record == nullptr) return false;
    const std::optional<std::uint8_t> s = slot_of(*this, world, t, true);
    if (!s) return false;
    // A producer that is switched on and has not waited up to its limit is left standing. With a
    // limit of 0 only one that is switched off can go on to the tests below.
    if (record->on != 0 && (t.type->max_no_raw == 0 || std::int64_t{record->wait} < t.type->max_no_raw))
        return false;
    const std::uint64_t n = plan.slots[*s].built;
    bool surplus = false;
    bool doubly = false;
    const ComputerSlot* slot = computer_slot(slots_in_force(world.balance), *s);
    // Applies to processors whose raw ware is out of stock. One spare is tolerated: if 2 can be
    // fed, 3 stay and a fourth is surplus, and from 7 on it counts as doubly so.
    if (slot != nullptr && slot->process_from != kNoSlot && !(t.input != 0 && stock_of(city, t.input) > 0)) {
        const std::uint64_t fed = processors_fed(city, plan, *slot);
        surplus = fed + 1 < n;
        doubly = 2 * fed + 2 < n;
    }
    if (!surplus) {
        // The other reason is a full store, and then at least three of the kind must stand. Stock
        // at the city's capacity makes the surplus doubly clear.
        if (n < 3 || !stock_full(city, t.ware)) return false;
        surplus = true;
        doubly = stock_of(city, t.ware) >= city.capacity;
    }
    // What the building cost, and what keeping it saves over pulling it down.
    const assets::BuildingType& type = *t.type;
    // Materials are turned into money at fixed rates, so the building has a single value to
    // compare.
    const std::int64_t value = std::max<std::int64_t>(type.cost_money, 0) +
                               90 * std::int64_t{type.cost_tools} + 40 * std::int64_t{type.cost_wood} +
                               50 * std::int64_t{type.cost_bricks} + 150 * std::int64_t{type.cost_cannons};
    const std::int64_t share = refund_percentage(sim.rules);
    const std::int64_t kept = 60 * std::int64_t{type.running_costs[1]} + share * value / 100;
    // With a value of 1000, a running cost of 5 and no refund, the saving is 300. Doubled it gives
    // 600 and the building stays; with a doubly clear surplus it is taken fourfold, 1200, and the
    // building goes.
    if (kept * (doubly ? 4 : 2) < value) return false;
    log(p, "city %u/%u: surplus building %u of slot %u (%u of them)", plan.island, plan.number, type.id,
        unsigned{*s}, static_cast<unsigned>(n));
    if (demolish_tile(p, x, y) == 0) return false;
    // Lowered at once, because the next building of this slot in the same sweep is judged by the
    // count. With the old number a whole group could be pulled down instead of just the surplus.
    if (CityPlan* after = current_plan(p); after != nullptr && after->slots[*s].built > 0)
        --after->slots[*s].built;
    return true;
}

// Marks one farm per city for moving. A true result tells check_farm to leave the farm standing; a
// false one leads to its demolition.
bool Engine::move_farm_later(AiPlayer& p, const City& city, CityPlan& plan, const Tile& t, int x, int y) {
    if (sim.rules.moving == kMovingForbidden) return false;
    if (sim.rules.moving == kMovingPaid && !affordable(p, city, *t.type)) return false;
    if (t.input == town_ware::kTrees) return false;
    // A farm already marked, or whose new site is being searched, is reported as taken care of.
    // Otherwise the next sweep would pull it down before it could move.
    if ((x == plan.move_x && y == plan.move_lack) || (x == p.search.move_x && y == p.search.move_lack))
        return true;
    // Another farm holds the city's only mark, so this one cannot wait for a move.
    if (plan.move_x >= 0) return false;
    std::optional<std::uint8_t> s = counted_slot(t.type->id, world.balance.computer_producers);
    if (!s) s = producer_slot(slots_in_force(world.balance), t.ware, t.input, t.type->id);
    if (!s || *s > kLastBuiltInSlot ||
        !need_def(slots_in_force(world.balance), *s, world.balance.computer_producers)) {
        return false;
    }
    // Despite its name, move_lack holds the y of the farm. run_stage tests only move_x to see
    // whether a move is pending.
    plan.move_x = x;
    plan.move_lack = y;
    log(p, "city %u/%u: farm %u at %d,%d lacks room, to be moved", plan.island, plan.number, t.type->id, x,
        y);
    return true;
}

bool Engine::relocate_farm(AiPlayer& p, const City& city, CityPlan& plan) {
    const std::int32_t a = plan.move_x;
    const std::int32_t b = plan.move_lack;
    // Cleared before the checks, so a farm that can no longer be moved does not block the mark;
    // the sweep can set it again.
    plan.move_x = -1;
    plan.move_lack = -1;
    const Tile t = tile(p.city_island, a, b);
    // The building may have gone since it was marked, so the tile is read afresh and the slot
    // worked out again from what stands there now.
    if (t.type == nullptr || !t.at_origin) return false;
    std::optional<std::uint8_t> s = counted_slot(t.type->id, world.balance.computer_producers);
    if (!s) s = producer_slot(slots_in_force(world.balance), t.ware, t.input, t.type->id);
    if (!s || *s > kLastBuiltInSlot) return false;
    const ComputerSlot* slot = computer_slot(slots_in_force(world.balance), *s);
    if (slot == nullptr ||
        (slot->kind != ComputerSlot::Kind::producer && slot->kind != ComputerSlot::Kind::tower)) {
        return false;
    }
    // The moving rule and the means are tested again, since the city's money and stock may have
    // changed between the mark and this step.
    if (sim.rules.moving == kMovingForbidden) return false;
    if (sim.rules.moving == kMovingPaid && !affordable(p, city, *t.type)) return false;
    // Kept for the log line, which comes after plan_building has run.
    const std::uint16_t island = plan.island;
    const std::uint8_t number = plan.number;
    if (!plan_building(p, slot->task, *t.type, *s, false, slot->mountain != 0)) return false;
    // Written only after plan_building succeeded, so the search carries the old place of the farm
    // and move_farm_later recognises it while the search runs.
    p.search.move_x = a;
    p.search.move_lack = b;
    log(p, "city %u/%u: searching a site to move farm %u from %d,%d", island, number, t.type->id, a, b);
    return true;
}

}  // namespace tavro::sim::ai
