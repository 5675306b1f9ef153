// The sample installation's ambient life: the townsfolk, the creatures at
// sea and the juggler have their figures and sprites, the markets call the
// juggler, the ships leave smoke, and the skirmish's town sends its walkers
// the same way on every run.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "assets/figure_table.h"
#include "assets/sprite_sheet.h"
#include "render/ambient.h"
#include "render/combat_effects.h"
#include "sim/fleet/fleet.h"
#include "sim/simulation.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_graphics.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;

constexpr std::uint16_t kJuggler = 70;
constexpr std::uint16_t kCannonSmoke = 112;  // KANONSHOT1

ta::FigureTable sample_figure_table() {
    auto figures = ta::FigureTable::load(ts::sample::Installation::get().directory);
    EXPECT_TRUE(figures.ok());
    return figures.ok() ? std::move(figures).value() : ta::FigureTable{};
}

std::size_t sheet_size(const std::string& name) {
    const auto path = ts::sample::Installation::get().directory.resolve(name);
    EXPECT_TRUE(path.has_value()) << name;
    if (!path) return 0;
    auto sheet = ta::SpriteSheet::load(*path);
    EXPECT_TRUE(sheet.ok()) << name;
    return sheet.ok() ? sheet.value().sprites.size() : 0;
}

// Every figure of the life: defined, moving where it must, and every frame
// of every animation in every direction and view a sprite of its sheet at
// every zoom.
TEST(SampleLife, FiguresAndTheirSprites) {
    const ta::FigureTable figures = sample_figure_table();
    namespace fs = halvwrite::sample_figure_sprites;
    namespace ls = halvwrite::sample_life_sprites;
    struct Figure {
        std::uint16_t number;
        const char* sheet;
        halvwrite::SpriteRange sprites;
        std::size_t anims;
        bool lives;  // a creature: a speed and a life
    };
    std::vector<Figure> cases;
    for (std::uint16_t n = 93; n <= 100; ++n) {
        cases.push_back({n, "TRAEGER.BSH", {fs::kTownsfolk.first + 32u * (n - 93u), 32}, 1, false});
    }
    cases.push_back({101, "FISCHE.BSH", ls::kWhale, 1, true});
    cases.push_back({102, "FISCHE.BSH", ls::kDolphin, 4, true});
    cases.push_back({103, "FISCHE.BSH", ls::kKraken, 1, true});
    cases.push_back({kJuggler, "GAUKLER.BSH", ls::kJuggler, 5, false});
    cases.push_back({kCannonSmoke, "SHIP.BSH", fs::kCannonSmoke, 1, false});
    for (const char* folder : {"GFX/", "MGFX/", "SGFX/"}) {
        for (const Figure& f : cases) {
            SCOPED_TRACE(testing::Message() << folder << " figure " << f.number);
            ASSERT_LT(f.number, figures.types.size());
            const ta::FigureType& type = figures.types[f.number];
            ASSERT_TRUE(type.present);
            ASSERT_EQ(type.anims.size(), f.anims);
            const std::size_t size = sheet_size(std::string(folder) + f.sheet);
            ASSERT_LE(f.sprites.first + f.sprites.count, size);
            if (f.number >= 93 && f.number <= 100) {
                EXPECT_GT(type.speed, 0u);
            }
            if (f.lives) {
                EXPECT_GT(type.speed, 0u);
                EXPECT_GT(type.work_time, 0u);
            }
            for (std::size_t anim = 0; anim < type.anims.size(); ++anim) {
                if (!type.anims[anim].present) continue;
                for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
                    for (std::uint8_t direction = 0; direction < 8; ++direction) {
                        EXPECT_GE(ta::figure_sprite(type, anim, 0, direction, rotation), f.sprites.first);
                        EXPECT_LT(
                            ta::figure_sprite(type, anim, type.anims[anim].count - 1, direction, rotation),
                            f.sprites.first + f.sprites.count);
                    }
                }
            }
        }
    }
    // The dolphins use their swimming, leaping and diving animations.
    for (const std::size_t anim : {0u, 2u, 3u}) EXPECT_TRUE(figures.types[102].anims[anim].present);
    // A whale lives 40 s and swims 20 tiles in that time.
    EXPECT_EQ(figures.types[101].work_time * 500 / figures.types[101].speed, 40000u);
    // The juggler stands on the market's floor; the smoke lasts a second.
    EXPECT_GT(figures.types[kJuggler].flag_offset[2], 0.0);
    EXPECT_EQ(figures.types[kCannonSmoke].block, 2);
    EXPECT_EQ(figures.types[kCannonSmoke].work_time, 1000u);

    // Every ship of the sample fires with that smoke; the market calls the juggler.
    for (const std::uint16_t ship : {21, 23, 25, 27, 29, 31}) {
        SCOPED_TRACE(ship);
        EXPECT_EQ(figures.types.at(ship).shot_figure, kCannonSmoke);
    }
    const ta::BuildingTable& buildings = ts::sample::Installation::get().buildings;
    const ta::BuildingType* market = buildings.by_id(20000u + halvwrite::kSampleMarket);
    ASSERT_NE(market, nullptr);
    EXPECT_EQ(market->smoke_figures[1], kJuggler);
}

// A broadside of the sample's first ship leaves the smoke figure at its side
// for as long as the smoke's work time.
TEST(SampleLife, ABroadsideLeavesSmokeAtTheShipsSide) {
    const ta::FigureTable figures = sample_figure_table();
    const ts::sample::Loaded loaded = ts::sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ts::World world = loaded.value();
    ASSERT_FALSE(world.ships.empty());
    const ts::Ship& ship = world.ships.front();
    ts::ShipEvent fired;
    fired.kind = ts::ShipEvent::Kind::cannons_fired;
    fired.ship = ship.id;
    fired.detail = static_cast<std::uint8_t>((ship.direction + 2) & 7);
    tr::CombatEffects effects;
    effects.ships(world, figures, std::vector<ts::ShipEvent>{fired});
    effects.frame(world, figures, 1.0);
    ASSERT_EQ(effects.ship_smoke.count(ship.id), 1u);
    EXPECT_EQ(effects.ship_smoke.at(ship.id).figure, kCannonSmoke);
    EXPECT_TRUE(effects.ship_smoke.at(ship.id).side);
    world.time_ms += 1000;
    effects.frame(world, figures, 1.0);
    EXPECT_EQ(effects.ship_smoke.count(ship.id), 0u);
}

// One run of the skirmish: every walker its town sends, as (house key, target
// tile, figure, start, end), and the production kinds of the targets.
struct SkirmishLife {
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint16_t, std::uint64_t, std::uint64_t>> walkers;
    std::map<std::int32_t, std::size_t> targets;  // production kind → walkers sent there
    std::size_t jugglers = 0;
};

SkirmishLife run_skirmish(const ta::FigureTable& figures, int ticks) {
    const ts::sample::Installation& installation = ts::sample::Installation::get();
    const ts::sample::Loaded loaded = ts::sample::load(halvwrite::skirmish_game());
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    SkirmishLife life;
    if (!loaded.ok()) return life;
    ts::World world = loaded.value();
    ts::Simulation simulation(world, installation.buildings, figures, ts::Rules{});
    tr::Ambient ambient;
    ambient.tick(world, installation.buildings, figures);
    simulation.set_tick_observer(
        [&](const ts::World& now) { ambient.tick(now, installation.buildings, figures); });
    for (int tick = 0; tick < ticks; ++tick) {
        simulation.tick();
        for (const tr::Ambient::Walker& w : ambient.walkers) {
            const std::uint64_t target = std::uint64_t{w.path.back().x} << 16 | w.path.back().y;
            if (!life.walkers.insert({w.house, target, w.figure, w.start, w.end}).second) continue;
            const ts::SubTile sub = world.islands[w.island].map.sub_tile(installation.buildings,
                                                                         w.path.back().x, w.path.back().y);
            ++life.targets[sub.type != nullptr ? sub.type->production_kind : -1];
        }
    }
    life.jugglers = ambient.jugglers.size();
    return life;
}

// 12,000 ticks of the skirmish: its town of 40, 40 and 70 residents sends
// townsfolk to the market, the chapel and the clinic, the same ones at the
// same times on every run, and a juggler works at each of its two markets.
TEST(SampleLife, TheSkirmishTownSendsTheSameWalkersOnEveryRun) {
    const ta::FigureTable figures = sample_figure_table();
    const SkirmishLife first = run_skirmish(figures, 12000);
    const SkirmishLife second = run_skirmish(figures, 12000);
    EXPECT_EQ(first.walkers, second.walkers);
    RecordProperty("walkers", static_cast<int>(first.walkers.size()));
    for (const auto& [kind, sent] : first.targets)
        RecordProperty("to_kind_" + std::to_string(kind), static_cast<int>(sent));
    EXPECT_GE(first.walkers.size(), 8u);
    for (const auto& [house, target, figure, start, end] : first.walkers) {
        EXPECT_GE(figure, 93);
        EXPECT_LE(figure, 100);
        EXPECT_GT(end, start);
        EXPECT_EQ(house >> 32, 0u) << "the town's island";
    }
    EXPECT_GT(first.targets.count(7), 0u) << "the market";
    EXPECT_GT(first.targets.count(18), 0u) << "the chapel";
    EXPECT_GT(first.targets.count(22), 0u) << "the clinic";
    EXPECT_EQ(first.jugglers, 2u);
}

}  // namespace
