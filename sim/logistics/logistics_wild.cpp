// Deer and their hunters, and the deer spots of the islands.
#include <algorithm>
#include <cstdlib>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/logistics/logistics.h"
#include "sim/logistics/logistics_common.h"
#include "sim/towns/growth.h"
#include "sim/world/world.h"

namespace tavro::sim {

using namespace logistics_common;

namespace {

// Moves deer between grass and ripe trees near their home spot, sends hunters after them, and
// keeps each island's list of spots. plan_deer fills two grids, searches them and walks the marks
// back into a path; deer_done then plans the next meal, or lets the deer fall when none is found.
// call_hunter launches a hunter from the nearest lodge with a path, check_shot stops the deer, and
// hunter_arrive collects it. advance_islands spawns deer at rested spots and runs the census that
// adds new ones. The grids are indexed by the finder's current area, so the finder must not be
// restarted between filling and reading them.
constexpr std::uint16_t kDeer = 89;
constexpr std::uint16_t kAntelope = 91;
constexpr std::uint8_t kGrassWare = 52;
constexpr std::uint8_t kTreeWare = 53;
constexpr std::uint8_t kDeerRadius = 6;
// Search costs: a straight step is 64 and a diagonal one 64 + 27 = 91, about 1.42 times as much.
constexpr std::int32_t kStraightCost = 64;
constexpr std::int32_t kDiagonalExtra = 27;
// Four straight steps, 4 * 64; targets met at a lower cost are only remembered.
constexpr std::int32_t kFarEnough = 256;
constexpr std::uint8_t kGrassBeforeTree = 2;
constexpr std::uint32_t kFallingMs = 5000;
constexpr std::uint32_t kShotMs = 10000;
constexpr std::int64_t kSpotRest = 60000;
// Path steps left at which a hunter may shoot.
constexpr std::size_t kShotReach = 3;
constexpr std::int64_t kLeastLodgeRadius = 8;
constexpr std::uint16_t kGame = 32;
constexpr std::uint8_t kCensusTurns = 3;
constexpr std::uint64_t kMostSpots = 8;
constexpr std::int32_t kLodgeKind = 5;
constexpr std::int32_t kGrowingCrop = 10;
// The step grid's marks besides the directions 1 to 8.
constexpr std::uint8_t kUnreached = 0;
// These marks must stay outside 1 to 8, since deer_path treats those values as steps to undo.
constexpr std::uint8_t kDeerStart = 11;
constexpr std::uint8_t kImpassable = 12;

// Gives null for an unknown island or a tile off the map, so callers can ask about neighbours
// without checking the edges.
const assets::BuildingType* type_on(const World& world, const assets::BuildingTable& buildings,
                                    std::uint16_t island, TilePos tile) {
    if (island >= world.islands.size() || !on_map(world.islands[island].map, tile)) return nullptr;
    const IslandMap& map = world.islands[island].map;
    return type_of_cell(buildings,
                        map.cell(static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y)));
}

bool ripe_tree(const assets::BuildingType* type) {
    return type != nullptr && type->production_kind == production_kind::kRipe && type->ware == kTreeWare;
}

// Unlike ripe_tree this goes by the crop's ware and does not ask for ripeness.
bool any_tree(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
              TilePos tile) {
    const assets::BuildingType* type = type_on(world, buildings, island, tile);
    return type != nullptr && crop_ware(buildings, *type) == kTreeWare;
}

std::uint32_t deer_work_time(const assets::FigureType* figure) {
    return figure != nullptr && figure->work_time != 0 ? figure->work_time : 1;
}

}  // namespace

// One spot for about eight candidates, at most eight: 3 candidates give 1, 11 give 2, and 59 or
// more give 8.
std::uint64_t deer_allowed(std::uint64_t candidates) {
    return std::min<std::uint64_t>((candidates + 5) / 8, kMostSpots);
}

// Tests every second tile in both directions and keeps those where at least four of the tile and
// its four neighbours are trees. The order of the list matters, because the census picks from it
// by a random index.
std::vector<TilePos> deer_census_spots(const World& world, const assets::BuildingTable& buildings,
                                       std::uint16_t island) {
    std::vector<TilePos> spots;
    if (island >= world.islands.size()) return spots;
    const IslandMap& map = world.islands[island].map;
    // The outermost tiles are left out, so a map needs a width and height of at least 3 to have a
    // candidate.
    if (map.width < 3 || map.height < 3) return spots;
    for (std::int64_t y = 1; y < std::int64_t{map.height} - 1; y += 2) {
        // Columns run from the right edge inwards: a width of 10 gives x = 8, 6, 4, 2.
        for (std::int64_t x = std::int64_t{map.width} - 2; x >= 1; x -= 2) {
            const auto tx = static_cast<std::int32_t>(x);
            const auto ty = static_cast<std::int32_t>(y);
            int trees = 0;
            for (const TilePos t : {TilePos{tx, ty}, TilePos{tx - 1, ty}, TilePos{tx + 1, ty},
                                    TilePos{tx, ty - 1}, TilePos{tx, ty + 1}}) {
                trees += any_tree(world, buildings, island, t) ? 1 : 0;
            }
            if (trees >= 4) spots.push_back({tx, ty});
        }
    }
    return spots;
}

// --- deer ----------------------------------------------------------------------------------

bool Logistics::spawn_deer(std::uint16_t island, TilePos spot) {
    if (island >= world.islands.size() || deer_at(island, spot)) return false;
    const std::uint16_t number = (world.islands[island].header().climate & 1) != 0 ? kAntelope : kDeer;
    if (figure_of(number) == nullptr) return false;
    Walker deer;
    deer.kind = WalkerKind::deer;
    deer.island = island;
    deer.figure = number;
    deer.home = spot;
    deer.pos = spot;
    deer.ware = kGrassWare;
    // A deer that finds no grass is still launched, already fallen, and its spot is struck from
    // the list.
    if (!plan_deer(deer)) fall(deer);
    ++deer_spawned;
    return !launch(std::move(deer)).none();
}

void Logistics::spawn_deer_at_spots() {
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        // Works on a copy, because spawn_deer can reach remove_spot, which moves entries within
        // the island's own list. Rest times are not looked at here.
        const std::array<WorldIsland::DeerSpot, 8> slots = world.islands[i].slots;
        for (const WorldIsland::DeerSpot& slot : slots) {
            if (slot.present != 0) spawn_deer(static_cast<std::uint16_t>(i), {slot.x, slot.y});
        }
    }
}

// Chooses the next tile to eat from and reserves it, so that two deer do not head for the same
// one. The area is centred on the home spot, not on the deer, so it does not drift away over many
// meals.
bool Logistics::plan_deer(Walker& deer) {
    // The old reservation goes first, whatever the outcome, so a failed plan leaves no tile
    // blocked by this deer.
    if (deer.work_tile) {
        reserved_tiles.erase(tile_key(deer.island, *deer.work_tile));
        deer.work_tile.reset();
    }
    if (deer.island >= world.islands.size()) return false;
    const IslandMap& map = world.islands[deer.island].map;
    finder.begin(map, buildings, Catchment{deer.home, kDeerRadius, 0, 0}, WalkClass::ground, 0, false);
    const std::int64_t w = finder.width();
    const std::int64_t h = finder.height();
    // The deer's own tile must lie in the area, as the grids are indexed by it without a further
    // check.
    if (w == 0 || h == 0 || !finder.inside(deer.pos)) return false;
    fill_deer_grids(deer);
    const std::optional<TilePos> target = deer_target(deer, w, h);
    if (!target) return false;
    if (!deer_path(*target, w)) return false;
    adopt_path(deer);
    deer.step = 0;
    deer.work_tile = *target;
    // Reserved only now that a path is known; the returns above leave nothing to undo.
    reserved_tiles.insert(tile_key(deer.island, *target));
    deer.phase = 0;
    // Counts meals planned on grass only; deer_done reads it to decide when a tree is due.
    if (deer.ware == kGrassWare) ++deer.grazings;
    return true;
}

// Builds two grids over the finder's area: `deer_steps` says where the deer may go, `deer_targets`
// where it may eat. Every tile starts as impassable and is opened only if it passes the tests.
void Logistics::fill_deer_grids(const Walker& deer) {
    const IslandMap& map = world.islands[deer.island].map;
    const std::size_t w = finder.width();
    const std::size_t n = w * finder.height();
    deer_steps.assign(n, kImpassable);
    deer_targets.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const TilePos tile = finder.tile_of(static_cast<std::uint32_t>(i));
        const assets::BuildingType* type = type_on(world, buildings, deer.island, tile);
        if (type == nullptr || !on_map(map, tile)) continue;
        // Ripe trees are let through even where the finder has them closed, or a deer could never
        // reach one to eat.
        if (!ripe_tree(type) && finder.cell(tile) != PathFinder::Cell::open) continue;
        deer_steps[i] = kUnreached;
        if (type->production_kind == production_kind::kRipe && type->ware == deer.ware &&
            !reserved_tiles.contains(tile_key(deer.island, tile))) {
            deer_targets[i] = 1;
        }
    }
    const std::size_t start = static_cast<std::size_t>(deer.pos.y - finder.origin().y) * w +
                              static_cast<std::size_t>(deer.pos.x - finder.origin().x);
    // The start mark ends the walk back in deer_path. Clearing the target there keeps a deer from
    // choosing the tile it stands on, which would give an empty path.
    deer_steps[start] = kDeerStart;
    deer_targets[start] = 0;
}

// The rounds of the deer's search: the first target met beyond three steps,
// else the last one met before.
std::optional<TilePos> Logistics::deer_target(const Walker& deer, std::int64_t w, std::int64_t h) {
    deer_queue_.clear();
    // An entry's `v` is the cost still to be paid before it is expanded; it may go once `v` is at
    // most 64.
    deer_queue_.push_back({deer.pos.x - finder.origin().x, deer.pos.y - finder.origin().y, kStraightCost});
    std::int32_t cost = 0;
    std::optional<TilePos> remembered;
    const auto at = [&](std::int64_t x, std::int64_t y) -> std::size_t {
        return static_cast<std::size_t>(y * w + x);
    };
    for (;;) {
        deer_next_.clear();
        // Read from the back. The order decides which entry marks a tile first, and so which of
        // several equal targets is taken.
        for (std::size_t k = deer_queue_.size(); k-- > 0;) {
            const DeerEntry e = deer_queue_[k];
            // A round pays off 64. A first diagonal step has 64 + 27 = 91, so it is held over with
            // 27 and expanded a round later than a straight step; what remains carries on into its
            // next steps.
            if (e.v > kStraightCost) {
                deer_next_.push_back({e.x, e.y, e.v - kStraightCost});
                continue;
            }
            if (deer_targets[at(e.x, e.y)] != 0) {
                // Each near target replaces the one before, so the deer prefers the later and
                // usually farther one.
                remembered = TilePos{e.x, e.y};
                if (cost >= kFarEnough) return TilePos{e.x + finder.origin().x, e.y + finder.origin().y};
            }
            // Clamping at the edge gives the entry's own row or column. That tile is already
            // marked, so it is skipped below without a bounds test.
            const std::int32_t left = std::max(e.x - 1, 0);
            const std::int32_t up = std::max(e.y - 1, 0);
            const auto right = static_cast<std::int32_t>(std::min<std::int64_t>(e.x + 1, w - 1));
            const auto down = static_cast<std::int32_t>(std::min<std::int64_t>(e.y + 1, h - 1));
            const struct {
                std::int32_t x, y;
                std::uint8_t mark;
            } diagonals[] = {{left, up, 8}, {right, up, 2}, {left, down, 6}, {right, down, 4}};
            // Diagonals come before the straight steps, which would mark the side tiles and so bar
            // them. Both side tiles must still be unreached, so a deer does not cut past a blocked
            // corner.
            for (const auto& d : diagonals) {
                if (deer_steps[at(d.x, d.y)] == kUnreached && deer_steps[at(d.x, e.y)] == kUnreached &&
                    deer_steps[at(e.x, d.y)] == kUnreached) {
                    deer_steps[at(d.x, d.y)] = d.mark;
                    deer_next_.push_back({d.x, d.y, e.v + kDiagonalExtra});
                }
            }
            const struct {
                std::int32_t x, y;
                std::uint8_t mark;
            } straights[] = {{e.x, up, 1}, {e.x, down, 5}, {left, e.y, 7}, {right, e.y, 3}};
            for (const auto& s : straights) {
                // Tiles are marked when queued, not when expanded, so none is queued twice by
                // different neighbours.
                if (deer_steps[at(s.x, s.y)] == kUnreached) {
                    deer_steps[at(s.x, s.y)] = s.mark;
                    deer_next_.push_back({s.x, s.y, e.v});
                }
            }
        }
        // With a near target in hand the search ends after the round at cost 256. With none it
        // goes on until the area is used up.
        if (deer_next_.empty() || (remembered && cost >= kFarEnough)) break;
        cost += kStraightCost;
        deer_queue_.swap(deer_next_);
    }
    if (!remembered) return std::nullopt;
    return TilePos{remembered->x + finder.origin().x, remembered->y + finder.origin().y};
}

// Walks back from the target against the step marks into `path_`.
bool Logistics::deer_path(TilePos target, std::int64_t w) {
    path_.clear();
    std::int64_t x = target.x - finder.origin().x;
    std::int64_t y = target.y - finder.origin().y;
    const std::size_t most = deer_steps.size();
    // The count bounds the walk: a path cannot have more steps than the grid has tiles, so even a
    // loop in the marks would end.
    for (std::size_t guard = 0; guard <= most; ++guard) {
        const std::uint8_t mark = deer_steps[static_cast<std::size_t>(y * w + x)];
        if (mark == kDeerStart) {
            std::reverse(path_.begin(), path_.end());
            return true;
        }
        if (mark < 1 || mark > 8) break;
        // The target is stored and the start tile is not, so after the reversal the first entry is
        // the deer's first step.
        path_.push_back({static_cast<std::int32_t>(x + finder.origin().x),
                         static_cast<std::int32_t>(y + finder.origin().y)});
        // Indexed by mark, these undo the step that made it. Mark 2 was set going right and up, so
        // it goes back by -1 in x and +1 in y.
        static constexpr std::int8_t kBackX[9] = {0, 0, -1, -1, -1, 0, 1, 1, 1};
        static constexpr std::int8_t kBackY[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
        x += kBackX[mark];
        y += kBackY[mark];
    }
    path_.clear();
    return false;
}

// Lays down a deer that has found nothing to eat. Clearing the path and step leaves it squarely on
// its tile, and removing the spot keeps new deer from being sent where the food ran out.
void Logistics::fall(Walker& deer) {
    deer.path.clear();
    deer.step = 0;
    deer.step_length = 0;
    deer.progress = 0;
    deer.fallen = true;
    deer.wait_ms = kFallingMs;
    deer.phase = 2;
    remove_spot(deer.island, deer.home);
}

void Logistics::deer_done(Handle handle, Walker& deer) {
    harvest_tile(world, buildings, deer.island, static_cast<std::uint16_t>(deer.pos.x),
                 static_cast<std::uint16_t>(deer.pos.y), kGrassWare);
    // A deer that starved has already lost its spot in `fall`, so the rest set here matters for a
    // shot deer, whose spot is still listed.
    if (deer.fallen) {
        touch_spot(deer.island, deer.home);
        finish(handle, deer);
        return;
    }
    // Gives two meals of grass and then one of a tree: `grazings` goes 1, 2, is set to 0 for the
    // tree, and starts again. The ware must be set before plan_deer, which looks for that ware
    // only.
    if (deer.grazings < kGrassBeforeTree) {
        deer.ware = kGrassWare;
    } else {
        deer.grazings = 0;
        deer.ware = kTreeWare;
    }
    if (!plan_deer(deer)) fall(deer);
}

// --- hunters -------------------------------------------------------------------------------

// The search of a hunter from `from` to the deer's tile over its lodge's
// catchment; the path is left in `path_`.
bool Logistics::hunter_search(const BuildingAt& lodge, const assets::FigureType& figure, std::uint16_t island,
                              TilePos from, TilePos deer) {
    finder.begin(world.islands[island].map, buildings,
                 catchment_of(*lodge.type, lodge.rotation, lodge.origin), WalkClass::ground,
                 figure.speed_type, true);
    // The hunter sets out from the lodge's centre, so the lodge's own tiles must be passable.
    finder.open_footprint(lodge.origin, lodge.width, lodge.height);
    // A deer outside the lodge's catchment cannot be hunted from there, however near it is.
    if (!finder.inside(deer)) return false;
    finder.set(deer, PathFinder::Cell::goal, PathFinder::kNeutralFactor);
    if (!finder.search(from, [&](TilePos tile) { return tile == deer; })) return false;
    return finder.path_to(deer, path_);
}

// Sends at most one hunter per call. The deer must stand on a city's land, and only lodges of that
// city are considered.
void Logistics::call_hunter(Handle deer_handle) {
    const Walker* deer = walkers.find(deer_handle);
    // The partner is looked up rather than compared, so the handle of a hunter that has gone does
    // not keep a new one away.
    if (deer == nullptr || deer->fallen || walkers.find(deer->partner) != nullptr) return;
    if (deer->island >= world.islands.size()) return;
    const IslandMap& map = world.islands[deer->island].map;
    if (!on_map(map, deer->pos)) return;
    const std::uint8_t city =
        map.cell(static_cast<std::uint32_t>(deer->pos.x), static_cast<std::uint32_t>(deer->pos.y)).city;
    if (city == kNoCity) return;
    lodges_.clear();
    for (std::uint32_t i = 0; i < world.productions.size(); ++i) {
        const Production& p = world.productions[i];
        if (p.in_use == 0 || p.island != deer->island || p.on != 1) continue;
        // A lodge that already has a walker's job counted against it is passed over.
        if (i < job_counts.size() && job_counts[i] != 0) continue;
        const std::optional<BuildingAt> b = building_of(i);
        if (!b || b->type->production_kind != kLodgeKind || b->city != city) continue;
        const std::int64_t r = std::max<std::int64_t>(b->type->radius, kLeastLodgeRadius);
        const std::int64_t dx = std::llabs(std::int64_t{deer->pos.x} - p.x);
        const std::int64_t dy = std::llabs(std::int64_t{deer->pos.y} - p.y);
        // Within the square of side r this leaves out just the corners: with r = 8, offsets of 8
        // and 7 give 113, below 128, but 8 and 8 give 128 and fail.
        if (dx <= r && dy <= r && dx * dx + dy * dy < 2 * r * r) {
            lodges_.push_back({i, static_cast<std::int32_t>(dx * dx + dy * dy)});
        }
    }
    // Nearest first, and of equal distances the lower production index; a
    // plain sort on both keys needs no buffer, as a stable one would.
    std::sort(lodges_.begin(), lodges_.end(), [](const LodgeCandidate& a, const LodgeCandidate& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.production < b.production;
    });
    for (const LodgeCandidate& c : lodges_) {
        // Listed lodges had a building in the loop above and nothing has changed since, so the
        // result can be used without a test.
        const std::optional<BuildingAt> lodge = building_of(c.production);
        const assets::FigureType* figure = figure_of(lodge->type->figure);
        if (figure == nullptr || figure->speed == 0) continue;
        const TilePos home = centre_tile(*lodge);
        // A nearer lodge with no path gives way to the next one in the list.
        if (!hunter_search(*lodge, *figure, deer->island, home, deer->pos)) continue;
        Walker hunter;
        hunter.kind = WalkerKind::hunter;
        hunter.island = deer->island;
        hunter.figure = lodge->type->figure;
        hunter.city = lodge->city;
        hunter.production = c.production;
        hunter.home = home;
        hunter.pos = home;
        hunter.ware = lodge->type->raw;
        hunter.partner = deer_handle;
        hunter.phase = 1;
        adopt_path(hunter);
        const Handle sent = launch(std::move(hunter));
        // The deer is looked up afresh, as the launch has put a new walker into the same pool and
        // the earlier pointer may no longer hold.
        if (Walker* still = walkers.find(deer_handle); still != nullptr && !sent.none())
            still->partner = sent;
        return;
    }
}

// Lets a hunter on its way out shoot once three or fewer path steps are left: with 10 steps it may
// shoot from step 7 on. The `min` keeps the subtraction from wrapping below zero.
void Logistics::check_shot(Walker& hunter) {
    if (hunter.returning ||
        hunter.path.size() - std::min<std::size_t>(hunter.step, hunter.path.size()) > kShotReach) {
        return;
    }
    Walker* deer = walkers.find(hunter.partner);
    // Only a standing deer can be shot; one without a wait is on the move.
    if (deer == nullptr || deer->fallen || deer->wait_ms == 0) return;
    hunter.wait_ms = deer_work_time(figure_of(hunter.figure));
    hunter.phase = 2;
    hunter.direction = direction_between(hunter.pos, deer->pos);
    deer->fallen = true;
    deer->shot = true;
    // Replaces whatever wait the deer had, giving the hunter time to finish its work and walk up.
    // A deer not collected by then is cleared away by deer_done.
    deer->wait_ms = kShotMs;
    deer->phase = 2;
}

// Handles the end of the hunter's path. It takes the deer if it was shot or is within one tile,
// diagonals included; otherwise it gets one more search from where it stands. With the deer gone
// it goes home without game.
void Logistics::hunter_arrive(Handle handle, Walker& hunter) {
    if (Walker* deer = walkers.find(hunter.partner)) {
        const bool near = std::llabs(std::int64_t{deer->pos.x} - hunter.pos.x) <= 1 &&
                          std::llabs(std::int64_t{deer->pos.y} - hunter.pos.y) <= 1;
        if (deer->shot || near) {
            harvest_tile(world, buildings, hunter.island, static_cast<std::uint16_t>(hunter.pos.x),
                         static_cast<std::uint16_t>(hunter.pos.y), kGrassWare);
            harvest_tile(world, buildings, deer->island, static_cast<std::uint16_t>(deer->pos.x),
                         static_cast<std::uint16_t>(deer->pos.y), kGrassWare);
            touch_spot(deer->island, deer->home);
            // Must come last of the steps on the deer, since the lines above still read its tile
            // and home.
            finish(hunter.partner, *deer);
            hunter.load = kGame;
            ++deer_shot;
        } else if (!hunter.retried) {
            // Set before the search, so a second miss, or a failed search, sends the hunter home
            // instead of chasing on.
            hunter.retried = true;
            const std::optional<BuildingAt> lodge = building_of(hunter.production);
            const assets::FigureType* figure = figure_of(hunter.figure);
            if (lodge && figure != nullptr &&
                hunter_search(*lodge, *figure, hunter.island, hunter.pos, deer->pos)) {
                adopt_path(hunter);
                hunter.step = 0;
                return;
            }
        }
    }
    hunter.phase = 0;
    if (!plan_home(hunter)) finish(handle, hunter);
}

// --- spots ---------------------------------------------------------------------------------

bool Logistics::deer_at(std::uint16_t island, TilePos spot) const {
    return std::any_of(walkers.slots.begin(), walkers.slots.end(), [&](const Pool::Slot& slot) {
        return slot.walker && slot.walker->kind == WalkerKind::deer && slot.walker->island == island &&
               slot.walker->home == spot;
    });
}

// Starts the spot's rest of 60000 ms, during which advance_islands sends no new deer. Does nothing
// if the spot is no longer listed. The time is capped first so that the addition cannot overflow.
void Logistics::touch_spot(std::uint16_t island, TilePos spot) {
    if (island >= world.islands.size()) return;
    for (WorldIsland::DeerSpot& slot : world.islands[island].slots) {
        if (slot.present != 0 && slot.x == spot.x && slot.y == spot.y) {
            slot.time_ms =
                static_cast<std::int64_t>(std::min<std::uint64_t>(world.time_ms, INT64_MAX - kSpotRest)) +
                kSpotRest;
            return;
        }
    }
}

void Logistics::remove_spot(std::uint16_t island, TilePos spot) {
    if (island >= world.islands.size()) return;
    auto& slots = world.islands[island].slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].present == 0 || slots[i].x != spot.x || slots[i].y != spot.y) continue;
        slots[i] = WorldIsland::DeerSpot{};
        // The last used entry fills the gap: with slots 0, 1 and 2 in use, removing 0 moves 2 into
        // its place. This brings entries towards the front, where the census looks.
        for (std::size_t j = slots.size(); j-- > i + 1;) {
            if (slots[j].present != 0) {
                slots[i] = slots[j];
                slots[j] = WorldIsland::DeerSpot{};
                break;
            }
        }
        return;
    }
}

// Takes a deer away without striking out its spot, which may raise another after its rest.
void Logistics::remove_deer(Handle handle, Walker& deer) {
    harvest_tile(world, buildings, deer.island, static_cast<std::uint16_t>(deer.pos.x),
                 static_cast<std::uint16_t>(deer.pos.y), kGrassWare);
    touch_spot(deer.island, deer.home);
    finish(handle, deer);
}

// Draws as many times as the island may have spots and lists what is new. A draw that hits a known
// spot or finds no free slot is not repeated, so fewer may be added.
void Logistics::census(std::uint16_t island) {
    const std::vector<TilePos> spots = deer_census_spots(world, buildings, island);
    const std::uint64_t n = spots.size();
    if (n < 3) return;
    const std::uint64_t k = deer_allowed(n);
    for (std::uint64_t draw = 0; draw < k; ++draw) {
        const TilePos c = spots[world.random[2].below(static_cast<std::uint32_t>(n))];
        auto& slots = world.islands[island].slots;
        // Only the first k slots are used. k is at most 8, the size of the list, so the range
        // stays inside it.
        const bool known =
            std::any_of(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(k),
                        [&](const auto& s) { return s.present != 0 && s.x == c.x && s.y == c.y; });
        if (known) continue;
        std::optional<std::size_t> free;
        for (std::size_t i = 0; i < k; ++i) {
            // There is no break, so the highest free slot below k is taken.
            if (slots[i].present == 0) free = i;
        }
        if (!free) continue;
        slots[*free] = {
            1, static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y),
            static_cast<std::int64_t>(std::min<std::uint64_t>(world.time_ms, INT64_MAX - kSpotRest)) +
                kSpotRest};
        // A spot whose tile is still growing is listed without a deer; advance_islands can send
        // one after the rest, once the tree is ripe.
        const assets::BuildingType* type = type_on(world, buildings, island, c);
        if (type != nullptr && type->production_kind != kGrowingCrop) spawn_deer(island, c);
    }
}

// Does one turn for each chosen island. A null list means all islands, and an island beyond the
// end of the list is skipped.
void Logistics::advance_islands(const std::vector<bool>* islands) {
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        if (islands != nullptr && (i >= islands->size() || !(*islands)[i])) continue;
        const auto island = static_cast<std::uint16_t>(i);
        for (std::size_t s = 0; s < 8; ++s) {
            // A copy, since spawn_deer may remove this very spot and move another into its slot.
            // The one moved in then waits for the next turn.
            const WorldIsland::DeerSpot slot = world.islands[i].slots[s];
            if (slot.present == 0 ||
                static_cast<std::int64_t>(std::min<std::uint64_t>(world.time_ms, INT64_MAX)) < slot.time_ms) {
                continue;
            }
            const TilePos tile{slot.x, slot.y};
            int trees = 0;
            for (const TilePos t : {TilePos{tile.x - 1, tile.y}, TilePos{tile.x + 1, tile.y},
                                    TilePos{tile.x, tile.y - 1}, TilePos{tile.x, tile.y + 1}}) {
                trees += any_tree(world, buildings, island, t) ? 1 : 0;
            }
            // The spot itself must be a ripe tree with trees on at least two of its four sides,
            // ripe or not. A spot that fails is dropped even if its deer still lives; where one
            // does live, spawn_deer changes nothing.
            if (ripe_tree(type_on(world, buildings, island, tile)) && trees >= 2) {
                spawn_deer(island, tile);
            } else {
                world.islands[i].slots[s].present = 0;
            }
        }
        WorldIsland& counted = world.islands[i];
        std::uint8_t& turns = counted.census_step;
        // Counts 1, 2, 3, and on the fourth turn goes back to 0 and runs the census. The island's
        // header is kept in step with the counter.
        turns = static_cast<std::uint8_t>(turns + 1);
        if (turns > kCensusTurns) {
            turns = 0;
            census(island);
        }
        counted.header().state_a = turns;
    }
}

}  // namespace tavro::sim
