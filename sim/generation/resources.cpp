/*
 * Spreads ore, gold, crops and treasures over the islands by the counts in plan.goods, then fills
 * gaps that the spreading left. The steps work on the same slots, so the entries, crops and
 * deposits one step uses up narrow the choice of the next. Choices among equal candidates draw
 * from the shared `random`, so a changed order or number of draws gives another world for the same
 * seed. `unplaced` counts planned deposits and treasures that found no place, and `adjustments`
 * counts changes made on top of the plan.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/generation/generator.h"
#include "sim/world/climate.h"

namespace tavro::sim {

namespace {

constexpr std::uint8_t kTreasureGood = 21;
// These bounds divide plan.goods: entries 0 to 3 are ores, 4 to 15 crops and 16 to 19 treasures.
constexpr std::size_t kOreEntries = 4;
constexpr std::size_t kFirstCrop = 4;
constexpr std::size_t kCropEnd = 16;
constexpr std::size_t kTreasureEnd = 20;
constexpr std::uint32_t kNoCap = 255;

// One tier of deposit candidates.
struct Tier {
    std::uint8_t good = 0;    // counted for the per-island limit; 0 counts every deposit
    std::uint8_t source = 0;  // 0 large mountains, 1 small ones, 2 both
    std::int32_t minimum = 0;
    std::uint8_t min_class = 0;
    std::uint8_t max_class = 4;
    // An island with this many extra crops or more is refused.
    std::uint32_t crop_cap = kNoCap;
    // Deposits of `good` at which the island drops out; passes() may scale it by the island's
    // capacity.
    std::uint32_t limit = 1;
};

// What one ore entry places: the tiers and the deposit each one writes.
struct OreKind {
    std::vector<Tier> tiers;
    // The defaults from here on are those of small iron ore, whose branch in ore_kind sets only
    // the tiers.
    std::uint8_t good = kIronOreGood;
    int mountain_class = 2;
    std::uint8_t small = 1;
    std::uint16_t stock = kSmallOreStock;
    bool gold = false;
};

// Gives nothing for a good other than gold and iron ore, and for iron ore with a parameter above
// 1. The tiers run from strict to loose, since deposit_candidates stops at the first one that an
// island passes.
std::optional<OreKind> ore_kind(const Generator& generator, std::uint8_t good, std::uint32_t parameter) {
    const std::uint32_t cap = generator.crop_limit;
    OreKind kind;
    if (good == kGoldGood) {
        // Capped before the cast: 300 would otherwise wrap to 44.
        const auto low = static_cast<std::uint8_t>(std::min<std::uint32_t>(generator.plan.value_104, 255));
        const auto high = static_cast<std::uint8_t>(std::min<std::uint32_t>(generator.plan.value_108, 255));
        // The first four tiers keep to the plan's size classes and give up the crop cap and then
        // mountains; the last two open the classes up to 4.
        kind.tiers = {{3, 2, 3, low, high, cap, 1},    {3, 2, 2, low, high, cap, 1},
                      {3, 2, 2, low, high, kNoCap, 1}, {3, 2, 1, low, high, kNoCap, 1},
                      {3, 2, 3, low, 4, kNoCap, 1},    {3, 2, 2, low, 4, kNoCap, 1}};
        // Only without a wanted number of gold islands may gold pile up on an island through a
        // doubled limit.
        if (generator.gold_islands == 0) {
            kind.tiers.push_back({3, 2, 2, low, 4, kNoCap, 2});
            kind.tiers.push_back({3, 2, 1, low, 4, kNoCap, 2});
        }
        kind.good = kGoldGood;
        kind.stock = kGoldStock;
        kind.gold = true;
        return kind;
    }
    if (good == kIronOreGood && parameter == 0) {
        // Good 0 makes the limit count every deposit of the island, so large ore avoids islands
        // that already hold others.
        kind.tiers = {{0, 0, 3, 1, 4, cap, 1},
                      {0, 0, 2, 1, 4, cap, 1},
                      {0, 0, 2, 1, 4, kNoCap, 1},
                      {0, 0, 1, 1, 4, kNoCap, 1}};
        kind.mountain_class = 0;
        kind.small = 0;
        kind.stock = kLargeOreStock;
        return kind;
    }
    // Small ore starts with classes 2 to 4 and lets class 1 in from the fourth tier on; class 0
    // gets none.
    if (good == kIronOreGood && parameter == 1) {
        kind.tiers = {{2, 2, 3, 2, 4, cap, 1},    {2, 2, 2, 2, 4, cap, 1},    {2, 2, 2, 2, 4, kNoCap, 1},
                      {2, 2, 1, 1, 4, kNoCap, 1}, {2, 2, 3, 1, 4, kNoCap, 2}, {2, 2, 2, 1, 4, kNoCap, 2}};
        return kind;
    }
    return std::nullopt;
}

bool passes(const Generator& generator, const Slot& slot, const Tier& tier, bool gold) {
    if (slot.entry.size_class < tier.min_class || slot.entry.size_class > tier.max_class) return false;
    if (!slot.free_entry() || slot.extra_crops >= tier.crop_cap) return false;
    bool mountains = false;
    switch (tier.source) {
        case 0:
            mountains = slot.large_mountains >= tier.minimum;
            break;
        case 1:
            mountains = slot.small_mountains >= tier.minimum;
            break;
        default:
            mountains = slot.large_mountains + slot.small_mountains >= tier.minimum ||
                        (!slot.deposits.empty() && slot.deposits[0][0] >= tier.minimum);
    }
    if (!mountains) return false;
    std::uint32_t limit = tier.limit;
    // Larger islands may hold more: a capacity of 4 gives (4 + 1) / 2 = 2, so a tier limit of 1
    // becomes 2. With a wanted number of gold islands, gold keeps the plain limit and spreads over
    // more islands.
    if (tier.limit != 255 && !(gold && generator.gold_islands != 0)) {
        limit = tier.limit * std::max(1u, (slot.deposit_capacity + 1u) / 2u);
    }
    return slot.deposits_of(tier.good) < limit;
}

// The candidates of the first tier that has any.
std::vector<Slot*> deposit_candidates(const Generator& generator, const OreKind& kind) {
    for (const Tier& tier : kind.tiers) {
        std::vector<Slot*> found;
        for (Slot* slot : generator.order) {
            if (passes(generator, *slot, tier, kind.gold)) found.push_back(slot);
        }
        if (!found.empty()) return found;
    }
    return {};
}

// A candidate by free entries when one holds more than two, else uniformly.
Slot* pick_by_room(PlanRandom& random, const std::vector<Slot*>& candidates) {
    // The candidates must not be empty: below(0) gives 0, which would index past the end. Callers
    // test for that first.
    const bool roomy = std::any_of(candidates.begin(), candidates.end(),
                                   [](const Slot* slot) { return slot->deposit_capacity > 2; });
    if (!roomy) return candidates[random.below(static_cast<std::uint32_t>(candidates.size()))];
    const auto free_of = [](const Slot* slot) {
        // Compared before subtracting, so that a count above the capacity gives 0 and not a huge
        // unsigned number.
        return slot->deposit_capacity > slot->deposit_count
                   ? std::uint32_t(slot->deposit_capacity - slot->deposit_count)
                   : 0u;
    };
    std::uint32_t total = 0;
    for (const Slot* slot : candidates) total += free_of(slot);
    // Without any free entry a number is still drawn; it is 0, the walk finds no island, and the
    // last candidate is taken.
    if (total == 0) total = 1;
    std::uint32_t r = random.below(total);
    // Each island owns as many numbers as it has free entries. With 3, 1 and 2 free, r = 3 passes
    // the first island, becomes 0 and falls to the second.
    for (Slot* slot : candidates) {
        if (free_of(slot) > r) return slot;
        r -= free_of(slot);
    }
    return candidates.back();
}

}  // namespace

// A plan entry names a building, and the good is that building's ware. 0 stands for no good:
// building 0, no table or an unknown id.
std::uint8_t Generator::good_of(std::uint32_t building) const {
    if (building == 0 || buildings == nullptr) return 0;
    const assets::BuildingType* type = buildings->by_id(building);
    return type == nullptr ? 0 : type->ware;
}

void Generator::give_resources(bool resources) {
    // home_ore and start_gold take what they place off the plan's counts, and place_deposits then
    // places the rest. Run after it, they would add their deposits on top of the planned number.
    home_ore();
    start_gold();
    hand_out_crops();
    place_deposits();
    place_treasures();
    near_starts();
    make_gold_islands();
    guaranteed_resources(resources);
}

void Generator::home_ore() {
    for (const StartArea& area : start_areas) {
        Slot* home = nullptr;
        for (Slot* slot : order) {
            if (slot->entry.number == area.home) home = slot;
        }
        if (home == nullptr) continue;
        std::uint8_t small = 0;
        // Mountains of class 0 are tried first and get large ore; only without one does the home
        // fall back to class 2 and small ore.
        std::vector<Mountain> found = mountains(*home, 0, true);
        if (found.empty()) {
            found = mountains(*home, 2, true);
            small = 1;
        }
        if (found.empty()) {
            warn("home island " + std::to_string(home->entry.number) + " has no ore mountain");
            continue;
        }
        const Mountain place = found[random->below(static_cast<std::uint32_t>(found.size()))];
        home->write_deposit(kIronOreGood, place.x, place.y, small,
                            small == 0 ? kLargeOreStock : kSmallOreStock);
        // Takes the deposit off the first iron entry of the same size that still has a count.
        // Without such an entry the home keeps its ore on top of the plan. The test for 0 keeps
        // the count from wrapping.
        for (std::size_t k = 0; k < kOreEntries; ++k) {
            assets::PlanGood& entry = plan.goods[k];
            if (good_of(entry.good) == kIronOreGood && entry.amount == small && entry.extra != 0) {
                --entry.extra;
                break;
            }
        }
    }
}

void Generator::start_gold() {
    // Without a wanted number of gold islands, near_starts gives the start gold instead and leaves
    // the plan's count alone.
    if (gold_islands == 0) return;
    assets::PlanGood* gold = nullptr;
    for (std::size_t k = 0; k < kOreEntries; ++k) {
        if (good_of(plan.goods[k].good) == kGoldGood) gold = &plan.goods[k];
    }
    for (const StartArea& area : start_areas) {
        // Once the planned gold is used up, the remaining starts get none here.
        if (gold == nullptr || gold->extra == 0) break;
        if (give_start_gold(area, in_reach(area))) --gold->extra;
    }
}

void Generator::hand_out_crops() {
    struct Crop {
        std::uint8_t good = 0;
        std::uint32_t count = 0;
    };
    // A copy of the counts: plan.goods keeps the planned crops, which guaranteed_resources reads
    // later.
    std::vector<Crop> crops;
    for (std::size_t k = kFirstCrop; k < kCropEnd; ++k)
        crops.push_back({good_of(plan.goods[k].good), plan.goods[k].extra});
    const auto pick = [&](std::uint8_t good, const std::vector<Slot*>& candidates) {
        candidates[random->below(static_cast<std::uint32_t>(candidates.size()))]->give_crop(good);
    };
    const auto one_pass = [&](std::uint8_t min_class, std::uint8_t max_class) {
        for (Crop& crop : crops) {
            if (crop.count == 0 || crop.good == 0) continue;
            const std::vector<Slot*> candidates = crop_candidates(crop.good, min_class, max_class, 1);
            if (candidates.empty()) continue;
            --crop.count;
            pick(crop.good, candidates);
        }
    };
    // Each crop gets at most one island of classes 3 and 4 and then one of classes 1 and 2 before
    // the rounds below, so that no crop takes the room before the others had a turn.
    one_pass(3, 4);
    one_pass(1, 2);

    struct Row {
        std::uint8_t min_class;
        std::uint8_t max_class;
        std::uint32_t limit;
    };
    // Tried in order for each crop: first ever smaller islands are let in at the usual limit, then
    // the limit becomes 3 on the larger ones.
    const std::array<Row, 5> rows = {
        {{2, 4, crop_limit}, {1, 4, crop_limit}, {0, 4, crop_limit}, {3, 4, 3}, {2, 4, 3}}};
    // Each round gives a crop at most one island, which shares the room among the crops. The loop
    // ends after a round that gave nothing; counts left over by then are dropped and not added to
    // `unplaced`.
    for (bool gave = true; gave;) {
        gave = false;
        for (Crop& crop : crops) {
            if (crop.count == 0 || crop.good == 0) continue;
            for (const Row& row : rows) {
                const std::vector<Slot*> candidates =
                    crop_candidates(crop.good, row.min_class, row.max_class, row.limit);
                if (candidates.empty()) continue;
                --crop.count;
                pick(crop.good, candidates);
                gave = true;
                break;
            }
        }
    }

    // Islands of class 0 get these crops on top of the plan: one island at most for each good,
    // whatever the counts say.
    for (std::uint8_t good = 46; good <= 58; ++good) {
        const std::vector<Slot*> candidates = crop_candidates(good, 0, 0, 2);
        if (!candidates.empty()) pick(good, candidates);
    }
}

void Generator::place_deposits() {
    for (std::size_t k = 0; k < kOreEntries; ++k) {
        const assets::PlanGood& entry = plan.goods[k];
        const std::optional<OreKind> kind = ore_kind(*this, good_of(entry.good), entry.amount);
        // An entry that ore_kind does not know is skipped without counting as unplaced.
        if (!kind) continue;
        for (std::uint32_t n = 0; n < entry.extra; ++n) {
            // Searched anew for each deposit, because the one just written changes the free
            // entries and the limits.
            const std::vector<Slot*> candidates = deposit_candidates(*this, *kind);
            if (candidates.empty()) {
                ++unplaced;
                continue;
            }
            Slot& slot = *pick_by_room(*random, candidates);
            const std::vector<Mountain> found = mountains(slot, kind->mountain_class, true);
            // An island can pass its tier and still offer no mountain here; the deposit is then
            // lost, though the pick has already taken its draw.
            if (found.empty()) {
                ++unplaced;
                continue;
            }
            const Mountain place = found[random->below(static_cast<std::uint32_t>(found.size()))];
            if (!slot.write_deposit(kind->good, place.x, place.y, kind->small, kind->stock)) ++unplaced;
        }
    }
}

void Generator::place_treasures() {
    const auto is_home = [&](const Slot& slot) {
        return std::any_of(start_areas.begin(), start_areas.end(),
                           [&](const StartArea& area) { return area.home == slot.entry.number; });
    };
    const auto candidates = [&](std::uint8_t min_class, std::uint8_t max_class, bool homes) {
        std::vector<Slot*> found;
        for (Slot* slot : order) {
            if (slot->entry.size_class < min_class || slot->entry.size_class > max_class) continue;
            if (!slot->free_entry() || slot->has_treasure || (!homes && is_home(*slot))) continue;
            found.push_back(slot);
        }
        return found;
    };
    for (std::size_t k = kCropEnd; k < kTreasureEnd; ++k) {
        const assets::PlanGood& entry = plan.goods[k];
        if (good_of(entry.good) != kTreasureGood) continue;
        for (std::uint32_t n = 0; n < entry.extra; ++n) {
            // Classes 1 and 2 come first, homes included. Classes 3 and 4 follow only when there
            // are starts, and then without the home islands.
            bool placed = place_treasures(candidates(1, 2, true));
            if (!placed && !start_areas.empty()) placed = place_treasures(candidates(3, 4, false));
            if (!placed) ++unplaced;
        }
    }
}

void Generator::near_starts() {
    for (const StartArea& area : start_areas) {
        const std::vector<Slot*> near = in_reach(area);
        const auto is_near = [&](const Slot* slot) {
            return std::find(near.begin(), near.end(), slot) != near.end();
        };
        for (std::uint8_t good = 46; good <= 51; ++good) {
            if (std::any_of(near.begin(), near.end(), [&](const Slot* slot) { return slot->grows(good); }))
                continue;
            Slot* chosen = nullptr;
            // The limit rises only while no island in reach qualifies, so an island is loaded
            // beyond the usual limit only when needed.
            for (const std::uint32_t limit : {crop_limit, 3u, 255u}) {
                for (Slot* slot : crop_candidates(good, 0, 4, limit)) {
                    if (!is_near(slot)) continue;
                    // The fewest extra crops win, and among equals the larger size class; no
                    // number is drawn.
                    if (chosen == nullptr || slot->extra_crops < chosen->extra_crops ||
                        (slot->extra_crops == chosen->extra_crops &&
                         slot->entry.size_class > chosen->entry.size_class)) {
                        chosen = slot;
                    }
                }
                if (chosen != nullptr) break;
            }
            if (chosen != nullptr) {
                chosen->give_crop(good);
                ++adjustments;
                continue;
            }
            if (good == 48 || good == 50) {
                // Sugar and wine exclude each other: a second island of the
                // other one changes over.
                const std::uint8_t other = good == 48 ? 50 : 48;
                Slot* last = nullptr;
                std::size_t growing = 0;
                for (Slot* slot : near) {
                    if (!slot->grows(other)) continue;
                    ++growing;
                    last = slot;
                }
                // At least two are needed so that the other crop stays in reach after the change.
                if (growing >= 2) {
                    // Good g is bit g - 45: for good 48 this clears bit 5 of good 50 and sets bit
                    // 3.
                    last->crops &= ~(1u << (other - 45));
                    last->crops |= 1u << (good - 45);
                    ++adjustments;
                    continue;
                }
            }
            for (Slot* slot : near) {
                // A climate other than 0 is a position counted from 1, so 3 reads climates[2]; one
                // past the list allows no crop. 0 means the plan entry's own climate decides.
                const std::uint32_t allowed =
                    slot->climate != 0
                        ? (slot->climate - 1u < climates.size() ? climates[slot->climate - 1u].crops : 0u)
                        : original_climate_crops(slot->entry.climate);
                if ((allowed >> (good - 45) & 1) == 0 || slot->grows(good)) continue;
                if (chosen == nullptr || slot->extra_crops < chosen->extra_crops) chosen = slot;
            }
            if (chosen != nullptr) {
                chosen->give_crop(good);
                ++adjustments;
                continue;
            }
            warn("no island near start (" + std::to_string(area.x) + ", " + std::to_string(area.y) +
                 ") can grow crop " + std::to_string(good));
        }
        // The counterpart of start_gold for a plan without a wanted number of gold islands; here
        // the gold counts as an adjustment.
        if (gold_islands == 0 && give_start_gold(area, near)) ++adjustments;
    }
}

void Generator::make_gold_islands() {
    if (gold_islands == 0) return;
    for (;;) {
        const auto carrying = static_cast<std::size_t>(std::count_if(
            order.begin(), order.end(), [](const Slot* slot) { return slot->deposits_of(kGoldGood) != 0; }));
        if (carrying >= gold_islands) return;
        std::vector<MountainPlace> places;
        // Islands of class 0 are offered only when the larger ones have no free mountain left.
        for (const bool large : {true, false}) {
            for (Slot* slot : order) {
                if ((slot->entry.size_class != 0) != large) continue;
                if (!slot->free_entry() || slot->deposits_of(kGoldGood) != 0) continue;
                // One entry for each mountain, so an island with three is drawn three times as
                // often as one with a single mountain.
                for (const Mountain& mountain : mountains(*slot, 2, true)) places.push_back({slot, mountain});
            }
            if (!places.empty()) break;
        }
        if (places.empty()) {
            warn("only " + std::to_string(carrying) + " of " + std::to_string(gold_islands) +
                 " gold islands: no free mountain left");
            return;
        }
        const MountainPlace& place = places[random->below(static_cast<std::uint32_t>(places.size()))];
        place.slot->write_deposit(kGoldGood, place.mountain.x, place.mountain.y, 1, kGoldStock);
        ++adjustments;
    }
}

void Generator::guaranteed_resources(bool resources) {
    if (!resources) return;
    for (std::size_t k = kFirstCrop; k < kCropEnd; ++k) {
        const std::uint8_t good = good_of(plan.goods[k].good);
        // Only crops 46 to 51 that the plan asks for are guaranteed, and only when no island grows
        // them yet.
        if (good < 46 || good > 51 || plan.goods[k].extra == 0) continue;
        if (std::any_of(order.begin(), order.end(), [&](const Slot* slot) { return slot->grows(good); }))
            continue;
        const std::vector<Slot*> candidates = crop_candidates(good, 0, 4, 255);
        if (candidates.empty()) continue;
        candidates[random->below(static_cast<std::uint32_t>(candidates.size()))]->give_crop(good);
        ++adjustments;
    }
    for (const auto& ore : {std::pair{kIronOreGood, kSmallOreStock}, std::pair{kGoldGood, kGoldStock}}) {
        const std::uint8_t good = ore.first;
        const std::uint16_t stock = ore.second;
        bool wanted = false;
        for (std::size_t k = 0; k < kOreEntries; ++k) {
            // Reads the counts as home_ore and start_gold left them, so an entry they brought down
            // to 0 no longer asks for its ore.
            if (plan.goods[k].extra != 0 && good_of(plan.goods[k].good) == good) wanted = true;
        }
        if (!wanted) continue;
        if (std::any_of(order.begin(), order.end(),
                        [&](const Slot* slot) { return slot->deposits_of(good) != 0; }))
            continue;
        std::vector<MountainPlace> places;
        for (Slot* slot : order) {
            if (!slot->free_entry() || (good == kGoldGood && slot->entry.size_class == 0)) continue;
            for (const Mountain& mountain : mountains(*slot, 2, true)) places.push_back({slot, mountain});
        }
        // Last resort for gold: an island whose two deposits are both iron ore offers the place of
        // its second one. The size test comes before the reads of entries 0 and 1.
        if (places.empty() && good == kGoldGood) {
            for (Slot* slot : order) {
                if (slot->deposit_count == 2 && slot->deposits.size() >= 2 &&
                    slot->deposits[0][0] == kIronOreGood && slot->deposits[1][0] == kIronOreGood) {
                    places.push_back({slot, Mountain{slot->deposit_x(1), slot->deposit_y(1)}});
                }
            }
        }
        if (places.empty()) continue;
        const MountainPlace& place = places[random->below(static_cast<std::uint32_t>(places.size()))];
        place.slot->write_deposit(good, place.mountain.x, place.mountain.y, 1, stock);
        ++adjustments;
    }
}

}  // namespace tavro::sim
