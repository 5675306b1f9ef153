/*
 * Checks the fighting rules in layers: what fighter() reports for a target, the formulas behind
 * damage and scores, the index of hostile neighbours, the ranking of those neighbours and the hit
 * that a shot leaves behind. The index is built by update() and read through hostiles(), so a
 * change in the world shows there only after another update(), while fighter() reads the world
 * directly. Most index tests compare each list with a plain search over all entries, which takes
 * no shortcuts. Distances and fighter positions are in quarter cells: 4 to a cell, 8 to a tile,
 * 512 position units each.
 */
#include "sim/forces/combat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "halvkit/core/random.h"
#include "tests/sim/military_fixture.h"

namespace tavro::sim {
namespace {

using fixture::Battlefield;

TEST(CombatFighter, EveryKindOfTarget) {
    Battlefield field;
    field.building(fixture::kFieldHall, 0, 4, 4, 1);
    field.building(fixture::kFieldShed, 0, 8, 4, 1);
    field.building(fixture::kFieldTower, 0, 10, 4, 1);
    // The tower needs its own record beside the building: figure, damage and range come from a
    // Tower entry on the same tile.
    field.world.towers.push_back(Tower{0, 10, 4, 1, fixture::kTowerFigure, 0, 0, 0, 0xFFFF});
    const std::uint32_t cart = field.ship(0, Ship::kTradeCart, 5, 10);
    const std::uint32_t armed = field.ship(0, fixture::kWarship, 30, 30, 11, 0);
    const std::uint32_t unarmed = field.ship(0, fixture::kCargoShip, 31, 30, 0, 0);
    const std::uint32_t swordsman = field.soldier(1, fixture::kSwordsman, 10, 12);
    const std::uint32_t undefined = field.soldier(1, 5, 11, 12);
    const std::uint32_t dying = field.soldier(1, fixture::kSwordsman, 12, 12);
    field.get(dying).activity = Military::kDying;
    // Half of 320, so that health and max_health differ and the damage is scaled down.
    field.get(swordsman).health = 160;

    const WorldIsland& island = field.world.islands[0];
    const std::int32_t hx = static_cast<std::int32_t>(island.x) + 4;
    const std::int32_t hy = static_cast<std::int32_t>(island.y) + 4;
    struct Case {
        const char* name;
        Target target;
        std::uint8_t valid;
        std::uint32_t max_health;
        std::uint32_t damage;
        std::int32_t range;
        std::uint8_t full_damage;
        std::uint8_t naval;
    };
    // Eleven cannons give a factor of 4, hence 64 * 4 for the armed ship, while no cannons give
    // damage 0 but leave the ship valid with its range. The soldier's share is 160 * 85 / 320 =
    // 42, plus 43, in 128ths of 64, which comes to 42.
    const Case cases[] = {
        {"cart", Target{Target::kShip, 0, 0, 0, 0, cart, 0}, 1, 160, 0, 0, 0, 0},
        {"armed ship", Target{Target::kShip, 0, 0, 0, 0, armed, 0}, 1, 3200, 64 * 4, 40, 1, 1},
        {"unarmed ship", Target{Target::kShip, 0, 0, 0, 0, unarmed, 0}, 1, 1600, 0, 40, 1, 1},
        {"sturdy building", Battlefield::building_target(0, 5, 5), 1, 320, 0, 0, 0, 0},
        {"kind 11", Battlefield::building_target(0, 8, 4), 0, 1, 0, 0, 0, 0},
        {"tower", Battlefield::building_target(0, 10, 4), 1, 960, 128, 40, 1, 0},
        {"soldier at half health", Battlefield::soldier_target(swordsman), 1, 320, 64 * (42 + 43) / 128, 8, 0,
         0},
        {"undefined figure", Battlefield::soldier_target(undefined), 0, 1, 0, 0, 0, 0},
        {"dying", Battlefield::soldier_target(dying), 0, 1, 0, 0, 0, 0},
        {"land cell", Battlefield::cell_target(3, 3), 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fighter f = field.combat.fighter(c.target);
        EXPECT_EQ(f.valid, c.valid);
        // An invalid answer promises nothing about its other fields, so the numbers in those rows
        // are never compared.
        if (!c.valid) {
            continue;
        }
        EXPECT_EQ(f.max_health, c.max_health);
        EXPECT_EQ(f.damage, c.damage);
        EXPECT_EQ(f.range, c.range);
        EXPECT_EQ(f.full_damage, c.full_damage);
        EXPECT_EQ(f.naval, c.naval);
    }
    // A building asked for by any of its tiles answers with its origin, centre and cells.
    const Fighter hall = field.combat.fighter(Battlefield::building_target(0, 5, 5));
    // The hall covers 2 by 2 tiles, or 16 quarter cells each way, so its centre lies 8 past the
    // origin's edge and its cells run from 2 * hx to 2 * hx + 3. Asking by tile (5, 5) must give
    // the origin (4, 4), so that one building is one target.
    EXPECT_EQ(hall.target, Battlefield::building_target(0, 4, 4));
    EXPECT_EQ(hall.owner, 1);
    EXPECT_EQ(hall.x, hx * 8 + 8);
    EXPECT_EQ(hall.y, hy * 8 + 8);
    EXPECT_EQ(hall.rect, (CellRect{2 * hx, 2 * hy, 2 * hx + 3, 2 * hy + 3}));
    // Damage lowers its health.
    field.world.building_damage.push_back(BuildingDamage{0, 4, 4, 100});
    EXPECT_EQ(field.combat.fighter(Battlefield::building_target(0, 4, 4)).health, 220u);
    // The soldier's rate follows its work time.
    const Fighter s = field.combat.fighter(Battlefield::soldier_target(swordsman));
    EXPECT_EQ(s.health, 160u);
    EXPECT_EQ(s.damage_rate, s.damage);
    EXPECT_EQ(s.rect, (CellRect{10, 12, 10, 12}));
}

TEST(CombatFormulas, ScaledDamageAndCannons) {
    // Damage falls with health but never to nothing: 43 of 128 parts are fixed and the other 85
    // follow health. For 64 that gives 21 at no health, 42 at half and 64 at full, each rounded
    // down.
    EXPECT_EQ(Combat::scaled_damage(64, 0, 320), 64u * 43 / 128);
    EXPECT_EQ(Combat::scaled_damage(64, 320, 320), 64u);
    EXPECT_EQ(Combat::scaled_damage(64, 160, 320), 64u * 85 / 128);
    EXPECT_EQ(Combat::scaled_damage(0xFFFFFFFF, 320, 320), 0xFFFFFFFFu);  // saturates
    // Both ends of each step are listed: 1 to 2 cannons give 1, 3 to 10 give 2, 11 to 16 give 4,
    // and 17 or more give 6.
    const std::pair<std::uint8_t, std::uint32_t> cannons[] = {{0, 0},  {1, 1},  {2, 1},  {3, 2},  {10, 2},
                                                              {11, 4}, {16, 4}, {17, 6}, {255, 6}};
    for (const auto& [count, factor] : cannons) {
        // Converted to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(count));
        EXPECT_EQ(Combat::cannon_factor(count), factor);
    }
}

TEST(CombatFormulas, CurvesAtKnotsAndInsideSegments) {
    // A function pointer lets the four curves share one table, since all take a 64-bit value and
    // return a 32-bit score.
    struct Point {
        std::int32_t (*curve)(std::int64_t);
        std::int64_t v;
        std::int32_t expected;
    };
    // Between knots a curve is a straight line counted from the left knot, with the product
    // divided last and rounded down. kill_curve(12) is 30 - 156 / 25 = 24; counted back from the
    // right knot it would be 17 + 169 / 25 = 23, so the direction matters to the result.
    const Point points[] = {
        {Combat::kill_curve, 0, 30},
        {Combat::kill_curve, 25, 17},
        {Combat::kill_curve, 64, 9},
        {Combat::kill_curve, 96, 5},
        {Combat::kill_curve, 128, 0},
        {Combat::kill_curve, 12, 30 - 12 * 13 / 25},
        {Combat::kill_curve, 40, 17 - 15 * 8 / 39},
        {Combat::kill_curve, 80, 9 - 16 * 4 / 32},
        {Combat::kill_curve, 100, 5 - 4 * 5 / 32},
        {Combat::hurt_curve, 0, 0},
        {Combat::hurt_curve, 25, 8},
        {Combat::hurt_curve, 64, 20},
        {Combat::hurt_curve, 96, 50},
        {Combat::hurt_curve, 128, 60},
        {Combat::hurt_curve, 192, 40},
        {Combat::hurt_curve, 256, 20},
        {Combat::hurt_curve, 10, 10 * 8 / 25},
        {Combat::hurt_curve, 50, 8 + 25 * 12 / 39},
        {Combat::hurt_curve, 80, 20 + 16 * 30 / 32},
        {Combat::hurt_curve, 100, 50 + 4 * 10 / 32},
        {Combat::hurt_curve, 150, 60 - 22 * 20 / 64},
        {Combat::hurt_curve, 200, 40 - 8 * 20 / 64},
        {Combat::threat_curve, 0, 0},
        {Combat::threat_curve, 6, 12},
        {Combat::threat_curve, 12, 28},
        {Combat::threat_curve, 38, 45},
        {Combat::threat_curve, 64, 60},
        {Combat::threat_curve, 96, 50},
        {Combat::threat_curve, 128, 40},
        {Combat::threat_curve, 256, 30},
        {Combat::threat_curve, 3, 6},
        {Combat::threat_curve, 9, 12 + 3 * 16 / 6},
        {Combat::threat_curve, 20, 28 + 8 * 17 / 26},
        {Combat::threat_curve, 50, 45 + 12 * 15 / 26},
        {Combat::threat_curve, 70, 60 - 6 * 10 / 32},
        {Combat::threat_curve, 100, 50 - 4 * 10 / 32},
        {Combat::threat_curve, 200, 40 - 72 * 10 / 128},
        {Combat::near_curve, 0, 40},
        {Combat::near_curve, 24, 20},
        {Combat::near_curve, 48, 10},
        {Combat::near_curve, 96, 0},
        {Combat::near_curve, 12, 30},
        {Combat::near_curve, 30, 20 - 6 * 10 / 24},
        {Combat::near_curve, 60, 10 - 12 * 10 / 48},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << "v " << p.v);
        EXPECT_EQ(p.curve(p.v), p.expected);
    }
}

TEST(CombatFormulas, DestroyableByKindFlagAndDestroyFlag) {
    // Runs past the highest listed kind and starts at 0, so the kinds between and around the
    // groups are shown to be refused too.
    for (std::int32_t kind = 0; kind <= 40; ++kind) {
        assets::BuildingType type;
        type.kind = kind;
        const bool always =
            (kind >= 3 && kind <= 7) || kind == 14 || kind == 28 || (kind >= 34 && kind <= 37);
        const bool by_flag = kind == 1 || kind == 10 || kind == 18 || kind == 30;
        SCOPED_TRACE(kind);
        EXPECT_EQ(destroyable(type, false), always);
        EXPECT_EQ(destroyable(type, true), always || by_flag);
        // The type's destroy_flag overrides the kind, so it is tried with the second argument
        // true, where the most kinds would otherwise pass.
        type.destroy_flag = true;
        EXPECT_FALSE(destroyable(type, true));
    }
}

TEST(CombatIndex, PeaceLeavesEveryoneWithoutHostiles) {
    Battlefield field;
    const std::uint32_t a = field.soldier(0, fixture::kSwordsman, 10, 10);
    const std::uint32_t b = field.soldier(1, fixture::kSwordsman, 11, 10);
    field.combat.update();
    EXPECT_TRUE(field.combat.hostiles(Battlefield::soldier_target(a)).empty());
    // With no war anywhere the index holds no entries at all, yet fighter() still answers, because
    // it does not depend on the index.
    EXPECT_TRUE(field.combat.entries.empty());
    EXPECT_TRUE(field.combat.fighter(Battlefield::soldier_target(b)).valid);
    field.war(0, 1);
    field.combat.update();
    ASSERT_EQ(field.combat.hostiles(Battlefield::soldier_target(a)).size(), 1u);
    EXPECT_EQ(field.combat.hostiles(Battlefield::soldier_target(a))[0].target,
              Battlefield::soldier_target(b));
    // The soldiers stand on adjacent cells, which is 4 quarter cells.
    EXPECT_EQ(field.combat.hostiles(Battlefield::soldier_target(a))[0].distance, 4);
}

// The reference: every hostile entry within reach that may see the other,
// sorted by distance and entry, the first 32.
std::vector<std::pair<std::uint32_t, std::int32_t>> brute_force(const Combat& combat, std::uint32_t i) {
    const Combat::Entry& me = combat.entries[i];
    std::vector<std::pair<std::uint32_t, std::int32_t>> found;
    // A cart gets no list of its own. It may still appear in the lists of land units, since the
    // rule further down hides carts from ships only.
    if (me.is_cart) {
        return found;
    }
    for (std::uint32_t j = 0; j < combat.entries.size(); ++j) {
        const Combat::Entry& them = combat.entries[j];
        const std::int64_t dx = std::abs(std::int64_t{them.x} - me.x);
        const std::int64_t dy = std::abs(std::int64_t{them.y} - me.y);
        // The reach is a square of 96 quarter cells, or 24 cells, to each side, with 96 itself
        // included. The distance used for sorting is land_distance, which is a separate measure.
        if (!combat.world.diplomacy.hostile(me.owner, them.owner) || dx > 96 || dy > 96) {
            continue;
        }
        // Islands are compared only between a ship and a land unit, where the ship's island is the
        // one it is near. Two land units or two ships see each other by distance alone.
        if ((them.is_ship != me.is_ship && them.island != me.island) || (me.is_ship && them.is_cart)) {
            continue;
        }
        found.emplace_back(j, static_cast<std::int32_t>(land_distance(dx, dy)));
    }
    // The entry number settles equal distances, so the order is complete and does not depend on
    // how std::sort treats ties. The cut to 32 must follow the sort, or nearer entries could be
    // lost.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    if (found.size() > 32) {
        found.resize(32);
    }
    return found;
}

// Returns void because the ASSERT macros leave the function with a plain return. With no entries
// the loop checks nothing, so callers that rely on it need a crowd that is at war.
void expect_index_matches_reference(const Combat& combat) {
    for (std::uint32_t i = 0; i < combat.entries.size(); ++i) {
        const auto expected = brute_force(combat, i);
        const auto got = combat.hostiles(combat.entries[i].target);
        ASSERT_EQ(got.size(), expected.size()) << "entry " << i;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].target, combat.entries[expected[k].first].target) << "entry " << i << " #" << k;
            EXPECT_EQ(got[k].distance, expected[k].second);
        }
    }
}

TEST(CombatIndex, FortyHostilesLeaveTheThirtyTwoNearestTiesByEntry) {
    Battlefield field;
    field.war(0, 1);
    const std::uint32_t me = field.soldier(0, fixture::kSwordsman, 20, 20);
    // Forty enemies on a ring of equal distances and beyond.
    for (int k = 0; k < 40; ++k) {
        // Nine to a row, in columns 16 to 24 from row 24 down; the last, k = 39, stands on (19,
        // 28). All forty are within reach, so eight have to be dropped, and many equal distances
        // make the tie rule decide part of the order.
        field.soldier(1, fixture::kSwordsman, 20 + (k % 9) - 4, 24 + k / 9);
    }
    field.combat.update();
    EXPECT_EQ(field.combat.hostiles(Battlefield::soldier_target(me)).size(), 32u);
    expect_index_matches_reference(field.combat);
}

TEST(CombatIndex, EqualsTheBruteForceReferenceOverRandomCrowds) {
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        // Two islands and three players, of whom only 0 and 1 are put at war, so the crowd also
        // holds fighters that must stay out of the lists.
        Battlefield field({fixture::open_ground(30, 30), fixture::open_ground(10, 30)}, 128);
        field.add_player(PlayerKind::computer, 2);
        field.war(0, 1);
        halvkit::core::Random random;
        random.seed(seed, 7);
        for (int k = 0; k < 120; ++k) {
            const auto owner = static_cast<std::uint8_t>(random.below(3));
            field.soldier(owner, fixture::kSwordsman, 4 + static_cast<std::int32_t>(random.below(90)),
                          4 + static_cast<std::int32_t>(random.below(64)));
        }
        for (int k = 0; k < 10; ++k) {
            const auto owner = static_cast<std::uint8_t>(random.below(3));
            const bool cart = random.below(3) == 0;
            // Ships may be near no island, island 0 or island 1, which brings the island rule
            // between ships and soldiers into play. About a third are carts.
            field.ship(owner, cart ? Ship::kTradeCart : fixture::kWarship,
                       static_cast<std::uint16_t>(2 + random.below(50)),
                       static_cast<std::uint16_t>(2 + random.below(34)), 3,
                       static_cast<std::uint16_t>(random.below(3) == 0 ? kNoIsland : random.below(2)));
        }
        field.combat.update();
        expect_index_matches_reference(field.combat);
    }
}

TEST(CombatIndex, FarCoordinatesTakeTheFallbackSortInTheSameOrder) {
    Battlefield field;
    field.war(0, 1);
    // Positions far beyond 16 bits of buckets, off every island.
    const std::int32_t far = 0x7FFF0000;
    std::vector<std::uint32_t> ids;
    for (int k = 0; k < 6; ++k) {
        Soldier s;
        s.owner = static_cast<std::uint8_t>(k % 2);
        s.figure = fixture::kSwordsman;
        // Steps of one cell go down from the far corner, since going up would soon pass the
        // largest 32-bit position.
        s.x = far - k * 2048;
        s.y = far;
        field.world.add_soldier(s);
        ids.push_back(field.world.soldiers.back().id);
    }
    // A pair near the origin makes the crowd span the whole range, so near and far fighters have
    // to be ordered in one index.
    field.soldier(0, fixture::kSwordsman, 10, 10);
    field.soldier(1, fixture::kSwordsman, 11, 10);
    field.combat.update();
    expect_index_matches_reference(field.combat);
    // Owners alternate, so the first soldier faces the three odd ones, at 1, 3 and 5 cells, or 4,
    // 12 and 20 quarter cells.
    EXPECT_EQ(field.combat.hostiles(Battlefield::soldier_target(ids[0])).size(), 3u);
}

// Clusters of fighters placed by raw position; each layout stresses one edge
// of the cell lookup: negative cells, the ends of the 16-bit bucket range,
// a sparse box searched row by row, and positions on bucket borders.
TEST(CombatIndex, CellLookupEdgesMatchTheReference) {
    struct Layout {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> centres;  // in quarter cells
    };
    // The first quarter cell of bucket -0x8000 and the last of bucket 0x7FFF, the ends of a signed
    // 16-bit number when a bucket is kReach wide.
    const std::int32_t low = -0x8000 * Combat::kReach;
    const std::int32_t high = 0x7FFF * Combat::kReach + Combat::kReach - 1;
    // A crowd around -5 lies on both sides of zero, where rounding toward zero would put -5 into
    // bucket 0 instead of -1. In the last layout kReach is the first quarter cell of bucket 1 and
    // 2 * kReach - 1 the last.
    const Layout layouts[] = {
        {"negative cells", {{-5, -5}, {-200, -150}}},
        {"bucket range ends", {{low + 20, low + 20}, {high - 20, high - 20}, {low + 20, high - 20}}},
        {"sparse box", {{100, 100}, {100 + 3000 * Combat::kReach, 100}}},
        {"bucket borders", {{Combat::kReach, Combat::kReach}, {2 * Combat::kReach - 1, 0}}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Battlefield field;
        field.war(0, 1);
        halvkit::core::Random random;
        random.seed(46, 2);
        for (const auto& [cx, cy] : layout.centres) {
            for (int k = 0; k < 30; ++k) {
                Soldier s;
                s.owner = static_cast<std::uint8_t>(random.below(2));
                s.figure = fixture::kSwordsman;
                // Each fighter lies up to 120 from its centre. Near the ends that would leave the
                // bucket range, as low + 20 - 120 is below low, so the sum is made in 64 bits and
                // clamped before it is turned into position units.
                const std::int64_t qx = std::int64_t{cx} + static_cast<std::int32_t>(random.below(241)) - 120;
                const std::int64_t qy = std::int64_t{cy} + static_cast<std::int32_t>(random.below(241)) - 120;
                s.x = static_cast<std::int32_t>(std::clamp<std::int64_t>(qx, low, high) * 512);
                s.y = static_cast<std::int32_t>(std::clamp<std::int64_t>(qy, low, high) * 512);
                field.world.add_soldier(s);
            }
        }
        field.combat.update();
        expect_index_matches_reference(field.combat);
    }
}

// One index updated as its crowd moves: a box that grows, shrinks, moves off,
// gives way to the row search and comes back keeps no cell of an earlier one.
TEST(CombatIndex, EachUpdateOfOneIndexMatchesTheReferenceAsTheCrowdMoves) {
    const std::int32_t r = Combat::kReach;
    // The box goes from about 41 by 31 buckets to a single cluster inside it, then to a span of
    // 3000 buckets that starts at negative positions, back to the first box with a third cluster,
    // and last to one small cluster.
    const std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> steps = {
        {{100, 100}, {100 + 40 * r, 100 + 30 * r}},
        {{100 + 20 * r, 100 + 10 * r}},
        {{-5, -5}, {100 + 3000 * r, 100}},
        {{100, 100}, {100 + 40 * r, 100 + 30 * r}, {100 + 20 * r, 100 + 10 * r}},
        {{300, 200}},
    };
    Battlefield field;
    field.war(0, 1);
    halvkit::core::Random random;
    random.seed(47, 2);
    for (std::size_t step = 0; step < steps.size(); ++step) {
        SCOPED_TRACE(step);
        // The soldiers are replaced but field.combat is kept, so whatever the last update left in
        // its tables is still there for the next one.
        field.world.erase_soldiers([](const Soldier&) { return true; });
        for (const auto& [cx, cy] : steps[step]) {
            for (int k = 0; k < 30; ++k) {
                Soldier s;
                s.owner = static_cast<std::uint8_t>(random.below(2));
                s.figure = fixture::kSwordsman;
                s.x = (cx + static_cast<std::int32_t>(random.below(241)) - 120) * 512;
                s.y = (cy + static_cast<std::int32_t>(random.below(241)) - 120) * 512;
                field.world.add_soldier(s);
            }
        }
        field.combat.update();
        // Guards the comparison below, which would pass without checking anything if the index
        // were empty.
        ASSERT_FALSE(field.combat.entries.empty());
        expect_index_matches_reference(field.combat);
    }
}

// One index updated after each change, or none, beside one built afresh: an
// update that finds the fighters and wars as they were keeps its index, and
// any change of a fighter or a war gives what a new index would, also when
// the fighters and wars come back as they were after a peace emptied it.
TEST(CombatIndex, AnUnchangedCrowdKeepsItsIndexAndEveryChangeShows) {
    Battlefield field;
    field.add_player(PlayerKind::computer, 2);
    field.war(0, 1);
    std::vector<std::uint32_t> ids;
    for (int k = 0; k < 24; ++k) {
        // Six columns and four rows, three cells apart. The grid is at most 15 cells, or 60
        // quarter cells, wide, so all soldiers start within reach of each other and a change of
        // owner or position touches many lists.
        ids.push_back(field.soldier(static_cast<std::uint8_t>(k % 3), fixture::kSwordsman, 8 + (k % 6) * 3,
                                    8 + (k / 6) * 3));
    }
    const std::uint32_t warship = field.ship(1, fixture::kWarship, 10, 10, 11, 0);
    std::vector<Relation> wars;
    // The steps run in order, each on the state the last one left. Peace is set in both directions
    // because each pair of players has two relation records, and `wars` is filled by one step and
    // put back by the next.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"nothing", [] {}},
        {"a soldier moves", [&] { field.get(ids[4]).x += 2048; }},
        {"nothing again", [] {}},
        {"a peace, nobody moved",
         [&] {
             field.world.diplomacy.relation(0, 1).peace = treaty_in_force;
             field.world.diplomacy.relation(1, 0).peace = treaty_in_force;
         }},
        {"the war again, nobody moved", [&] { field.war(0, 1); }},
        {"a soldier changes sides", [&] { field.get(ids[7]).owner = 2; }},
        {"a soldier changes island", [&] { field.get(ids[9]).island = 1; }},
        {"a soldier dies", [&] { field.get(ids[0]).activity = Military::kDying; }},
        {"the ship comes near the island", [&] { field.world.ship(warship)->near_island = 1; }},
        {"peace everywhere",
         [&] {
             wars = field.world.diplomacy.relations;
             for (Relation& r : field.world.diplomacy.relations) {
                 r.peace = treaty_in_force;
             }
         }},
        {"the wars as before, nobody moved", [&] { field.world.diplomacy.relations = wars; }},
        {"nothing at the end", [] {}},
    };
    // Counts the neighbours over all steps, so that the test cannot pass by comparing empty lists
    // alone.
    std::size_t found = 0;
    for (const auto& [name, change] : steps) {
        SCOPED_TRACE(name);
        change();
        field.combat.update();
        // Built anew in each step from the same world and tables, so it has no earlier index to
        // keep and shows what the kept one should hold.
        Combat fresh(field.world, field.table, field.figures);
        fresh.update();
        ASSERT_EQ(field.combat.entries.size(), fresh.entries.size());
        found += fresh.neighbours.size();
        for (const Combat::Entry& e : fresh.entries) {
            const auto kept = field.combat.hostiles(e.target);
            const auto made = fresh.hostiles(e.target);
            ASSERT_EQ(kept.size(), made.size());
            for (std::size_t k = 0; k < kept.size(); ++k) {
                EXPECT_EQ(kept[k].target, made[k].target);
                EXPECT_EQ(kept[k].distance, made[k].distance);
            }
        }
        expect_index_matches_reference(field.combat);
    }
    EXPECT_GT(found, 0u);
}

TEST(CombatIndex, ShipsCartsAndIslands) {
    Battlefield field({fixture::open_ground(10, 10), fixture::open_ground(10, 10)});
    field.war(0, 1);
    const std::uint32_t warship = field.ship(0, fixture::kWarship, 8, 13, 3, 0);
    const std::uint32_t cart = field.ship(1, Ship::kTradeCart, 9, 10);
    const std::uint32_t near_soldier = field.soldier(1, fixture::kSwordsman, 16, 22);  // island 0
    const std::uint32_t other_island = field.soldier(1, fixture::kSwordsman, 30, 22);  // island 1
    field.combat.update();
    std::vector<Target> seen;
    for (const Neighbour& n : field.combat.hostiles(Target{Target::kShip, 0, 0, 0, 0, warship, 0})) {
        seen.push_back(n.target);
    }
    // The cart belongs to an enemy but a warship does not list carts, and the second soldier is on
    // an island the ship is not near. That leaves one target.
    EXPECT_EQ(seen, std::vector<Target>{Battlefield::soldier_target(near_soldier)});
    // Land units see the ship only while it is at their island.
    EXPECT_EQ(field.combat.hostiles(Battlefield::soldier_target(near_soldier)).size(), 1u);
    EXPECT_TRUE(field.combat.hostiles(Battlefield::soldier_target(other_island)).empty());
    EXPECT_TRUE(field.combat.hostiles(Target{Target::kShip, 0, 0, 0, 0, cart, 0}).empty());
    // A target that is not in the index gets the number of entries, one past the last valid
    // position, so callers must compare before they use it.
    EXPECT_EQ(field.combat.list_index(Target{Target::kShip, 0, 0, 0, 0, 999, 0}),
              field.combat.entries.size());
}

TEST(CombatRank, ScoresAndKeepsEqualScoresNearestFirst) {
    Battlefield field;
    field.war(0, 1);
    const std::uint32_t me = field.soldier(0, fixture::kMusketeer, 10, 10);
    // Beyond the swordsmen's own reach, so that they threaten nothing.
    const std::uint32_t a = field.soldier(1, fixture::kSwordsman, 13, 10);
    const std::uint32_t b = field.soldier(1, fixture::kSwordsman, 10, 13);
    const std::uint32_t weak = field.soldier(1, fixture::kSwordsman, 10, 5);
    field.get(weak).health = 10;  // one shot kills it
    field.combat.update();
    const Fighter f = field.combat.fighter(Battlefield::soldier_target(me));
    const auto ranked = field.combat.rank(f, field.combat.hostiles(f.target), f.range + 64);
    ASSERT_EQ(ranked.size(), 3u);
    // The weakened soldier is farthest away, at 5 cells, and still leads: its score differs from
    // the others in the kill part alone.
    EXPECT_EQ(ranked[0].target, Battlefield::soldier_target(weak));
    EXPECT_EQ(ranked[1].target, Battlefield::soldier_target(a));  // equal scores: nearest first, then entry
    EXPECT_EQ(ranked[2].target, Battlefield::soldier_target(b));
    EXPECT_EQ(ranked[1].score, ranked[2].score);
    // near 40 + kill + hurt + no threat + 35 for the longer range.
    const Fighter them = field.combat.fighter(Battlefield::soldier_target(a));
    // Health left after one shot, in 128ths of the maximum, worked out in signed 64 bits because a
    // shot may take more than there is. For the weakened soldier that would be negative; it counts
    // as 0 and earns the full 30 of kill_curve.
    const std::int64_t left = (std::int64_t{them.health} - f.damage) * 128 / them.max_health;
    const std::int64_t one = std::int64_t{f.damage} * 128 / them.max_health;
    EXPECT_EQ(ranked[1].score, 40 + Combat::kill_curve(left) + Combat::hurt_curve(one) + 35);
    EXPECT_EQ(ranked[0].score, 40 + 30 + Combat::hurt_curve(one) + 35);
    EXPECT_TRUE(ranked[0].in_reach);
    // Beyond max_distance nothing is ranked.
    EXPECT_TRUE(field.combat.rank(f, field.combat.hostiles(f.target), 3).empty());
}

TEST(CombatShoot, PutsAHitInFlight) {
    Battlefield field;
    field.world.time_ms = 5000;
    const std::uint32_t me = field.soldier(0, fixture::kCannon, 10, 10);
    const std::uint32_t them = field.soldier(1, fixture::kSwordsman, 12, 10);
    const Fighter a = field.combat.fighter(Battlefield::soldier_target(me));
    // Neither a war nor an update() is needed here: shoot() works on the two fighters it is given
    // and adds a record that falls due 200 ms after the world's time, at 5000 + 200 = 5200.
    field.combat.shoot(a, field.combat.fighter(Battlefield::soldier_target(them)), 200);
    ASSERT_EQ(field.world.hits.size(), 1u);
    const PendingHit& h = field.world.hits[0];
    EXPECT_EQ(h.due_ms, 5200);
    EXPECT_EQ(h.full_damage, 1);  // a cannon
    // The damage is fixed when the shot is made, from the shooter's state at that moment.
    EXPECT_EQ(h.damage, a.damage);
    EXPECT_EQ(h.victim, Battlefield::soldier_target(them));
    // Fighters hold quarter cells while hits hold position units, hence the factor of 512.
    EXPECT_EQ(h.from_x, a.x * 512);
}

}  // namespace
}  // namespace tavro::sim
