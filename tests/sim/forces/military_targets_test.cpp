/*
 * Exercises the fighting side of Military: which targets are valid and may be attacked, when
 * soldiers and towers fire, and what hits do to soldiers, buildings and islands. A shot does not
 * hurt at once: attack and tower_think put a pending hit into the world's list, and resolve_hits
 * later applies those that are due. Damage to a building goes through damage_building, which can
 * end in destruction, a change of owner or a curse. Towers have to be brought in line with their
 * buildings by update_towers before they can fire, and the steps report themselves as military
 * events.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/construction/construction.h"
#include "sim/forces/military.h"
#include "tests/sim/build_site.h"
#include "tests/sim/military_fixture.h"

namespace tavro::sim {
namespace {

using fixture::Battlefield;

// Validity, cells and owner are separate answers. A healing soldier or a tile off the map is no
// valid target and still has cells, and a city without a Kontor position has an owner but no
// cells.
TEST(MilitaryTargets, ValidityCellsAndOwnerPerKind) {
    Battlefield field;
    // The island begins at tile (2, 2) of the world and a tile is two land cells wide, so the hall
    // at island tile (4, 4) starts at cell 2 * (2 + 4) = 12. Its two by two tiles reach to cell
    // 15.
    field.building(fixture::kFieldHall, 0, 4, 4, 1);
    City* city = field.world.city(0, 0);
    const std::uint32_t ship = field.ship(1, fixture::kWarship, 30, 30, 3);
    const std::uint32_t soldier = field.soldier(1, fixture::kSwordsman, 11, 13);
    const std::uint32_t healing = field.soldier(1, fixture::kSwordsman, 12, 13);
    field.get(healing).activity = Military::kHealing;
    struct Case {
        const char* name;
        Target target;
        bool valid;
        std::optional<CellRect> cells;
        std::uint8_t owner;
    };
    // The building case names tile (5, 4), not the hall's corner, and must still yield the cells
    // of the whole hall. Tile 63 covers cells 126 and 127, the last in the world.
    const Case cases[] = {
        {"tile", Target{Target::kPoint, 0, 0, 63, 5, 0, 0}, true, CellRect{126, 10, 127, 11}, 255},
        {"tile off the map", Target{Target::kPoint, 0, 0, 64, 5, 0, 0}, false, CellRect{128, 10, 129, 11},
         255},
        {"city without Kontor", Target{Target::kCity, 0, 0, 0, 0, 0, 0}, false, std::nullopt, 1},
        {"ship", Target{Target::kShip, 0, 0, 0, 0, ship, 0}, true, CellRect{60, 60, 61, 61}, 1},
        {"missing ship", Target{Target::kShip, 0, 0, 0, 0, 99, 0}, false, std::nullopt, 255},
        {"building", Battlefield::building_target(0, 5, 4), true, CellRect{12, 12, 15, 15}, 1},
        {"off the island", Battlefield::building_target(0, 25, 5), false, std::nullopt, 255},
        {"soldier", Battlefield::soldier_target(soldier), true, CellRect{11, 13, 11, 13}, 1},
        {"healing soldier", Battlefield::soldier_target(healing), false, CellRect{12, 13, 12, 13}, 1},
        {"land cell", Battlefield::cell_target(127, 5), true, CellRect{127, 5, 127, 5}, 255},
        {"land cell off the map", Battlefield::cell_target(128, 5), false, CellRect{128, 5, 128, 5}, 255},
        {"nothing", Target{}, false, std::nullopt, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(field.military.target_valid(c.target), c.valid);
        EXPECT_EQ(field.military.target_cells(c.target), c.cells);
        EXPECT_EQ(field.military.owner_of(c.target), c.owner);
    }
    // A city with its Kontor position is the Kontor.
    city->kontor_x = 4;
    city->kontor_y = 4;
    const Target whole{Target::kCity, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(field.military.target_valid(whole));
    EXPECT_EQ(field.military.target_cells(whole), (CellRect{12, 12, 15, 15}));
}

TEST(MilitaryTargets, WhatASoldierMayAttack) {
    Battlefield field;
    field.building(fixture::kFieldHall, 0, 4, 4, 1);
    field.building(fixture::kFieldShed, 0, 8, 4, 1);
    field.building(fixture::kPathRuin, 0, 9, 4, 1);
    field.building(fixture::kPathForest, 0, 10, 4, 1);
    // The attacker's own hall, refused even in war.
    field.building(fixture::kFieldHall, 0, 12, 4, 0);
    const std::uint32_t me = field.soldier(0, fixture::kSwordsman, 10, 20);
    const std::uint32_t friend_ = field.soldier(0, fixture::kSwordsman, 11, 20);
    const std::uint32_t enemy = field.soldier(1, fixture::kSwordsman, 12, 20);
    const Soldier& s = field.get(me);
    // At peace only the other player's forest may be felled.
    EXPECT_FALSE(field.military.attackable(s, Battlefield::building_target(0, 4, 4)));
    // The forest belongs to player 1 as the hall does, so its kind makes the difference and not
    // its owner.
    EXPECT_TRUE(field.military.attackable(s, Battlefield::building_target(0, 10, 4)));
    EXPECT_FALSE(field.military.attackable(s, Battlefield::soldier_target(enemy)));
    field.war(0, 1);
    EXPECT_TRUE(field.military.attackable(s, Battlefield::building_target(0, 4, 4)));
    EXPECT_TRUE(field.military.attackable(s, Battlefield::soldier_target(enemy)));
    EXPECT_FALSE(field.military.attackable(s, Battlefield::soldier_target(friend_)));
    EXPECT_FALSE(field.military.attackable(s, Battlefield::building_target(0, 8, 4)));   // kind 11
    EXPECT_FALSE(field.military.attackable(s, Battlefield::building_target(0, 9, 4)));   // kind 12
    EXPECT_FALSE(field.military.attackable(s, Battlefield::building_target(0, 12, 4)));  // its own
    // Bare ground is a valid goal for walking but nothing to attack.
    EXPECT_FALSE(field.military.attackable(s, Battlefield::cell_target(3, 3)));
    // This hall was attackable a few lines above. The flag is set in the field's own table, and it
    // rules the type out even in war.
    fixture::type_of(field.table, fixture::kFieldHall).destroy_flag = true;
    EXPECT_FALSE(field.military.attackable(s, Battlefield::building_target(0, 4, 4)));
}

// A refused attack must leave the soldier exactly as it was, while an attack during reloading is
// accepted and makes the soldier stand.
TEST(MilitaryFire, OutOfRangeOrBehindAWallChangesNothingReloadingStands) {
    Battlefield field({{"gggggggggggggggggggg", "gggggggggggggggggggg", "ggggggAggggggggggggg",
                        "gggggggggggggggggggg", "gggggggggggggggggggg"}});
    field.war(0, 1);
    // The musketeer stands on island tile (3, 2), in the row of the A at column 6. The soldier
    // behind it is on column 7, eight cells away with the A between them; the open one is six
    // cells east and four north, clear of it.
    const std::uint32_t me = field.soldier(0, fixture::kMusketeer, 2 * (2 + 3), 2 * (2 + 2));
    const std::uint32_t behind = field.soldier(1, fixture::kSwordsman, 2 * (2 + 3) + 8, 2 * (2 + 2));
    const std::uint32_t far = field.soldier(1, fixture::kSwordsman, 2 * (2 + 3) + 9, 2 * (2 + 0));
    const std::uint32_t open = field.soldier(1, fixture::kSwordsman, 2 * (2 + 3) + 6, 2 * (2 + 0));
    Soldier& s = field.get(me);
    s.activity = Military::kRunning;
    // Copied while running, so that even a change of activity by a refused attack would show.
    const Soldier before = s;
    const assets::FigureType& musket = field.figures.types[fixture::kMusketeer];
    EXPECT_FALSE(field.military.fire_direction(s, musket, Battlefield::soldier_target(behind)).first);
    EXPECT_FALSE(field.military.attack(s, musket, Battlefield::soldier_target(behind)));
    EXPECT_FALSE(field.military.attack(s, musket, Battlefield::soldier_target(far)));
    EXPECT_EQ(s, before);
    EXPECT_TRUE(field.world.hits.empty());
    // In range: one shot, then a second's stand while the weapon reloads.
    field.world.time_ms = 1000;
    // At 1000 ms the weapon is ready. The shot adds one hit and sets the next one to 3000 ms, two
    // seconds later.
    ASSERT_TRUE(field.military.attack(s, musket, Battlefield::soldier_target(open)));
    EXPECT_EQ(field.world.hits.size(), 1u);
    EXPECT_EQ(s.next_shot_ms, 1000 + 2000);
    EXPECT_EQ(s.pose, 2);
    // Reset so that the pose of 1 below can come from the second call alone.
    s.pose = 0;
    // The clock still shows 1000, before the 3000 set by the first shot. The call answers true,
    // since the target can be fought, but adds no hit and no fired event; the soldier waits a
    // second instead.
    ASSERT_TRUE(field.military.attack(s, musket, Battlefield::soldier_target(open)));
    EXPECT_EQ(field.world.hits.size(), 1u);
    EXPECT_EQ(s.pose, 1);
    EXPECT_EQ(s.activity, Military::kWaiting);
    EXPECT_EQ(s.duration_us, 1000000u);
    ASSERT_EQ(field.military.events.size(), 1u);
    EXPECT_EQ(field.military.events[0].kind, MilitaryEvent::Kind::fired);
}

// The list follows the rows of the island, not the order of building: the towers were placed in
// rows 3, 7 and 5 and come out as 3, 5 and 7.
TEST(MilitaryTowers, FollowTheirBuildingsAndCitiesInScanOrder) {
    Battlefield field;
    field.building(fixture::kFieldTower, 0, 9, 3, 1);
    field.building(fixture::kFieldTower, 0, 2, 7, 1);
    field.building(fixture::kFieldTower, 0, 5, 5, 1, 1);  // city 1, made for player 1
    // An entry without a building behind it, which the update has to drop. Three towers remain of
    // the four candidates.
    field.world.towers.push_back(Tower{0, 15, 15, 1, fixture::kTowerFigure, 0, 0, 0, 0xFFFF});  // no building
    field.world.time_ms = 777;
    field.military.update_towers(0);
    ASSERT_EQ(field.world.towers.size(), 3u);
    EXPECT_EQ(field.world.towers[0].x, 9);
    EXPECT_EQ(field.world.towers[0].y, 3);
    EXPECT_EQ(field.world.towers[1].y, 5);
    EXPECT_EQ(field.world.towers[2].y, 7);
    EXPECT_EQ(field.world.towers[0].figure, fixture::kTowerFigure);
    // A new tower takes the current time as its next shot, so it may fire at once.
    EXPECT_EQ(field.world.towers[0].next_shot_ms, 777);
    // The city's owner changes: its towers follow.
    field.world.city(0, 1)->owner = 0;
    field.military.update_towers(0);
    // Index 1 is the tower of city 1, in row 5. The tower at index 0 stands in city 0 and keeps
    // player 1.
    EXPECT_EQ(field.world.towers[1].owner, 0);
    EXPECT_EQ(field.world.towers[0].owner, 1);
    field.military.update_towers(7);  // no such island: nothing happens
    EXPECT_EQ(field.world.towers.size(), 3u);
}

TEST(MilitaryTowers, FireOnceASecondOneTargetPerDecision) {
    Battlefield field;
    field.war(0, 1);
    field.building(fixture::kFieldTower, 0, 5, 5, 0);
    field.military.update_towers(0);
    // The land cell where the tower's tile begins: island tile 5 plus the island's offset of 2,
    // times two, is 14. It serves for x and y because the tower stands on (5, 5).
    const std::int32_t tx = 2 * (2 + 5);
    // Two enemies are within a few cells on either side, so a tower that fired at both would be
    // found out by six shots instead of three.
    field.soldier(1, fixture::kSwordsman, tx + 5, tx);
    field.soldier(1, fixture::kSwordsman, tx - 4, tx);
    for (Soldier& s : field.world.soldiers) {
        s.hold = 1;
        s.health = 0xFFFFFF;  // they survive the tower's shots
    }
    field.figures.types[fixture::kSwordsman].combat_health = 0xFFFFFF;
    // 60 ticks of 50 ms.
    field.run(60);  // three seconds
    std::size_t tower_shots = 0;
    for (const MilitaryEvent& e : field.military.events) {
        // The soldiers may fire events of their own during these ticks, so the actor has to be a
        // building to count.
        tower_shots += e.kind == MilitaryEvent::Kind::fired && e.actor.kind == Target::kBuilding ? 1 : 0;
    }
    EXPECT_EQ(tower_shots, 3u);
}

TEST(MilitaryTowers, APirateTowerSparesUnarmedCargoShips) {
    Battlefield field({fixture::open_ground(6, 6)});
    field.add_player(PlayerKind::nobody, 2);
    field.war(2, 0);
    field.building(fixture::kFieldTower, 0, 5, 2, 2);
    field.military.update_towers(0);
    ASSERT_EQ(field.world.towers.size(), 1u);
    const std::uint32_t ship = field.ship(0, fixture::kCargoShip, 9, 4, 0, 0);
    // Makes one decision of the tower independent of the last: old hits are removed and the reload
    // time is set back. Combat is updated before the tower thinks, as the ship was changed by hand
    // in between. The result is the number of shots from this decision.
    const auto shots = [&field] {
        field.world.hits.clear();
        field.world.towers[0].next_shot_ms = 0;
        field.combat.update();
        field.military.tower_think(field.world.towers[0]);
        return field.world.hits.size();
    };
    // An empty hold and no guns: the ship is spared although the players are at war.
    EXPECT_EQ(shots(), 0u);
    // Ordinary goods do not make the ship a target either.
    field.world.ship(ship)->cargo = {CargoSlot{7, 32, 0, 0}};  // group 1
    EXPECT_EQ(shots(), 0u);
    field.world.ship(ship)->cargo.push_back(CargoSlot{30, 32, 0, 0});  // soldiers aboard: group 2
    EXPECT_EQ(shots(), 1u);
    field.world.ship(ship)->cargo.clear();
    field.world.ship(ship)->free_trader = 1;
    // The hold is as empty as in the first check, where the ship was spared. Being a free trader
    // is the one difference, and it draws the shot.
    EXPECT_EQ(shots(), 1u);
}

// Both hits are due in the same call. The first leaves the soldier dying, so the second must not
// land, report an impact or add to the damage between the players.
TEST(MilitaryHits, ASecondHitOnADyingSoldierIsLostAndTheImpactPoint) {
    Battlefield field;
    const std::uint32_t victim = field.soldier(1, fixture::kSwordsman, 20, 20);
    const Target shooter = Battlefield::soldier_target(field.soldier(0, fixture::kMusketeer, 20, 26));
    PendingHit h;
    h.shooter = shooter;
    h.shooter_player = 0;
    h.damage = 400;
    h.victim = Battlefield::soldier_target(victim);
    // Positions count 2048 units to a land cell, and adding 1024 gives the middle of the cell.
    h.from_x = 20 * 2048 + 1024;
    h.from_y = 26 * 2048 + 1024;
    field.world.hits = {h, h};
    field.military.resolve_hits(nullptr);
    EXPECT_TRUE(field.world.hits.empty());
    EXPECT_EQ(field.get(victim).activity, Military::kDying);
    std::size_t landed = 0;
    for (const MilitaryEvent& e : field.military.events) {
        if (e.kind == MilitaryEvent::Kind::shot_landed) {
            ++landed;
            EXPECT_EQ(e.figure, fixture::kHitMark);
            EXPECT_EQ(e.x, 20 * 2048 + 1024);  // a third of the way from the nearest cell to the centre
            // The middle of cell 20 is 41984, which is exactly 82 * 512. The rounded value equals
            // it, the difference is 0, and the expected point is the middle itself.
            EXPECT_EQ(e.y, 20 * 2048 + 1024 + ((20 * 2048 + 1024) / 512 * 512 - (20 * 2048 + 1024)) / 3);
        }
    }
    EXPECT_EQ(landed, 1u);
    // 400 and not 800: the lost hit is not booked. The relation is read from the victim's side,
    // player 1 toward player 0.
    EXPECT_EQ(field.world.diplomacy.relation(1, 0).damage, 400u);
    // A hit not yet due waits.
    h.due_ms = 100;
    field.world.hits = {h};
    field.military.resolve_hits(nullptr);
    EXPECT_EQ(field.world.hits.size(), 1u);
}

// The hall falls when its damage reaches 320. The bool passed after the damage decides whether a
// hit counts in full: without it 128 counts as 51, with it as 128, so the sum is 179, and another
// 141 makes exactly 320.
TEST(MilitaryHits, BuildingDamageSturdyKindsAttackTimeAndDestruction) {
    Battlefield field;
    field.building(fixture::kFieldHall, 0, 4, 4, 1);
    field.world.time_ms = 4321;
    std::vector<ConstructionEvent> out;
    // The hit falls on tile (5, 5), while the damage is read at (4, 4): it is kept for the
    // building as a whole, whichever of its tiles is struck.
    field.military.damage_building(0, 5, 5, 128, false, 0, &out);
    EXPECT_EQ(field.military.building_damage(0, 4, 4), 51u);
    EXPECT_EQ(field.world.city(0, 0)->attacked_time, 4321);
    field.military.damage_building(0, 4, 4, 128, true, 0, &out);
    EXPECT_EQ(field.military.building_damage(0, 4, 4), 179u);
    // Damage alone causes no construction events; they come with the destruction below.
    EXPECT_TRUE(out.empty());
    field.military.damage_building(0, 4, 4, 141, true, 0, &out);
    // Zero because the entry is gone with the building, not because the hall is whole again.
    EXPECT_EQ(field.military.building_damage(0, 4, 4), 0u);
    EXPECT_TRUE(field.world.building_damage.empty());
    EXPECT_FALSE(out.empty());
    // Only the ground is left there, which is no fighter.
    EXPECT_FALSE(field.combat.fighter(Battlefield::building_target(0, 4, 4)).valid);
    ASSERT_FALSE(field.military.events.empty());
    EXPECT_EQ(field.military.events.back().kind, MilitaryEvent::Kind::building_destroyed);
    EXPECT_EQ(field.military.events.back().subject_player, 1);
    // Nothing there: nothing happens.
    field.military.damage_building(0, 4, 4, 1000, true, 0, &out);
    EXPECT_TRUE(field.world.building_damage.empty());
}

TEST(MilitaryHits, ANeutralBuildingThatCannotBeTakenIsDestroyed) {
    Battlefield field;
    field.add_player(PlayerKind::nobody, 4);  // neutral
    field.building(fixture::kFieldHall, 0, 4, 4, 2);
    std::vector<ConstructionEvent> out;
    // The attacker has no city around it: no capture.
    field.military.damage_building(0, 4, 4, 320, true, 0, &out);
    EXPECT_FALSE(field.combat.fighter(Battlefield::building_target(0, 4, 4)).valid);
    ASSERT_FALSE(field.military.events.empty());
    EXPECT_EQ(field.military.events.back().kind, MilitaryEvent::Kind::building_destroyed);
}

// A neutral house wholly inside the shooter's territory is taken, not
// destroyed: event 14, and the house stands as the shooter's.
TEST(MilitaryHits, ANeutralBuildingInsideTheShootersTerritoryIsTaken) {
    using S = fixture::Settlements;
    // This case needs cities with territory around them, so it uses the Settlements world and
    // builds its own Combat and Military on it. Combat comes first because Military is constructed
    // with it.
    S site;
    const assets::FigureTable figures = fixture::battle_figures();
    const Rules rules;
    Combat combat{site.world, site.table, figures};
    Military military{site.world, site.table, figures, rules, combat};
    // Noted before the hit, so that the check afterwards can tell a house that changed hands from
    // one that was replaced.
    const std::uint32_t house = site.type_at(S::kCoveredHouse.x, S::kCoveredHouse.y)->id;
    std::vector<ConstructionEvent> out;
    // The damage is far beyond what a building endures, so the house still stands only because it
    // was taken.
    military.damage_building(0, static_cast<std::uint16_t>(S::kCoveredHouse.x),
                             static_cast<std::uint16_t>(S::kCoveredHouse.y), 0xFFFFFF, true, S::kPerson,
                             &out);
    ASSERT_FALSE(military.events.empty());
    EXPECT_EQ(military.events.back().kind, MilitaryEvent::Kind::building_taken);
    EXPECT_EQ(military.events.back().actor_player, S::kPerson);
    EXPECT_EQ(military.events.back().subject_player, S::kNeutral);
    EXPECT_EQ(site.type_at(S::kCoveredHouse.x, S::kCoveredHouse.y)->id, house);
    // Owner and city both change: the house joins the shooter's home city.
    EXPECT_EQ(site.cell(S::kCoveredHouse.x, S::kCoveredHouse.y).owner, S::kPerson);
    EXPECT_EQ(site.cell(S::kCoveredHouse.x, S::kCoveredHouse.y).city, S::kHome);
    // The house starts with its new owner undamaged, as no damage entry is left behind.
    EXPECT_TRUE(site.world.building_damage.empty());
    EXPECT_FALSE(out.empty());
}

TEST(MilitaryCurse, ThreeVillageHutsPreventItAndTheDrawDecidesTheIsland) {
    // The number is that of the huts still standing after the hit. Three keep the curse away, two
    // do not.
    for (const int huts : {3, 2}) {
        SCOPED_TRACE(huts);
        Battlefield field;
        field.add_player(PlayerKind::nobody, 3);  // natives
        assets::BuildingType hut = fixture::building_type(20299, 1, 1, 14, fixture::kProdNativeHut);
        // Equal to the damage dealt below, so a single hit destroys one hut.
        hut.max_energy = 32;
        fixture::TableBuilder builder(field.table);
        builder.add(hut);
        // The extended table has to be in place before the first hut is put down, since the field
        // looks up type 20299 in it.
        field.table = builder.table;
        // Places one hut more than the number under test, at x = 2, 4, 6 and for three also 8. The
        // one at x = 2 is destroyed.
        for (int k = 0; k <= huts; ++k) {
            field.building(20299, 0, 2 + 2 * k, 2, 2);
        }
        // The curse event names this player as its actor.
        field.world.diplomacy.last_attacker[2] = 0;
        field.world.random[7].seed(5, 5);
        // Copied after seeding and before the hit, so the copy yields the same first number that
        // the curse will draw. An earlier draw from this stream inside damage_building would put
        // the two out of step.
        halvkit::core::Random copy = field.world.random[7];
        std::vector<ConstructionEvent> out;
        field.military.damage_building(0, 2, 2, 32, true, 0, &out);
        bool cursed = false;
        for (const MilitaryEvent& e : field.military.events) {
            if (e.kind == MilitaryEvent::Kind::cursed) {
                cursed = true;
                EXPECT_EQ(e.actor_player, 0);
                EXPECT_EQ(e.subject_player, 2);
                // The lowest bit of the draw decides whether the island is cursed. The event
                // appears for 0 as well as for 1 and carries the result in its flag.
                const std::uint8_t bit = copy.next() & 1;
                EXPECT_EQ(e.flag, bit);
                EXPECT_EQ(field.world.islands[0].cursed, bit);
            }
        }
        EXPECT_EQ(cursed, huts < 3);
        // The city's byte is set whenever the curse is drawn, whatever the bit says, and stays 0
        // while three huts stand.
        EXPECT_EQ(field.world.city(0, 0)->defence_byte, huts < 3 ? 1 : 0);
    }
}

}  // namespace
}  // namespace tavro::sim
