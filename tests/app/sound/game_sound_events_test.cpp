/*
 * Checks how game events become sound effects, messages and battle music. For each test the
 * fixture builds a new sound, a small world and a figure table, and notes what reaches the
 * listener and which places are mapped to the view. A test passes events or figures to one
 * GameSound call, then compares effects, messages and places. The variant counter ties the calls
 * together: it survives forget(), and a choice among several alternatives moves it by one, so
 * expected effects are worked out from its value before the call. The battle state of the music
 * lasts too, so cases that must leave it quiet run before the first shot.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/sound/game_sound.h"
#include "assets/figure_table.h"
#include "sim/construction/construction.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/military.h"
#include "sim/world/world.h"
#include "tests/app/sound/sound_rig.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
using tavro::app::GameSound;
using tavro_test::sound::SoundInstallation;
using Place = std::optional<std::pair<double, double>>;

constexpr std::uint8_t kLocal = 0;
constexpr std::uint32_t kOwnShip = 5;
constexpr std::uint32_t kOtherShip = 6;
constexpr std::uint32_t kOwnSoldier = 7;
// No ship or soldier in the world has this id. It stands for a unit that an event still names but
// that can no longer be looked up for a place.
constexpr std::uint32_t kGone = 99;

// What the listener heard of one message.
struct Heard {
    std::uint32_t message = 0;
    Place place;
    std::optional<std::uint8_t> player;
    // All three fields count, so a message without a place differs from one with a wrong place.
    // Comparing whole lists with EXPECT_EQ needs this operator.
    friend bool operator==(const Heard&, const Heard&) = default;
};

// GoogleTest finds this function through the type of its argument, so it has to stay in the same
// namespace as Heard.
void PrintTo(const Heard& heard, std::ostream* out) {
    *out << "message " << heard.message;
    if (heard.place) *out << " at " << heard.place->first << ", " << heard.place->second;
    // Without the conversion to int the stream would print the player's byte as a character.
    if (heard.player) *out << " of player " << int{*heard.player};
}

// The variant the front end's counter gives for `count` alternatives, by the
// rule: the counter times 2654435761, its high 16 bits.
std::uint32_t variant_hash(std::uint32_t counter) {
    // Widened to 64 bits before the product, then cut back to 32. Counter 0 gives 0, so a new
    // sound starts with the first alternative; counter 1 gives 2654435761 / 65536 = 40503.
    return static_cast<std::uint32_t>((std::uint64_t{counter} * 2654435761u) % (1ull << 32)) / 65536;
}

// A sound over an installation with samples and music, a listener that
// notes every message and a view 50 tiles wide round the tile (100, 100);
// a world with an island, two ships and a soldier, and a figure table with
// sounds.
struct EventRig : ::testing::Test {
    // Declared before the sound so that it is destroyed after it, as the sound works on its
    // directory.
    SoundInstallation install{"sound_events"};
    std::unique_ptr<GameSound> sound;
    std::vector<Heard> heard;
    std::vector<std::pair<double, double>> mapped;
    ts::World world{200, 200};
    ta::FigureTable table;

    void SetUp() override {
        install.samples();
        install.music();
        install.text("Game.dat", "Random: 0\n");
        sound = make_sound(true);
        world.islands.emplace_back();
        // Event places on an island are relative to this corner: tile (3, 4) of the island is (23,
        // 34) in the world.
        world.islands[0].x = 20;
        world.islands[0].y = 30;
        world.add_ship(ship(kOwnShip, kLocal, 100.5, 100.25));
        world.add_ship(ship(kOtherShip, 1, 90.0, 110.0));
        ts::Soldier soldier;
        soldier.id = kOwnSoldier;
        soldier.owner = kLocal;
        soldier.figure = 3;
        soldier.x = 105 * 4096;
        soldier.y = 95 * 4096;
        world.add_soldier(soldier);
        table.types.resize(40);
        for (std::size_t i = 0; i < table.types.size(); ++i) table.types[i].present = true;
        // A first sample and a count name a run: shots of figure 21 use 1 to 4, hits of figure 3
        // use 6 to 10, hits of figure 30 use 15 and 16. Figure 21, which both ships have, gets no
        // hit sound; the case of a ship's hit depends on that.
        table.types[21].shot_sound = 1;  // the kanone samples, four of them
        table.types[21].shot_sound_count = 4;
        table.types[3].hit_sound = 6;
        table.types[3].hit_sound_count = 5;
        table.types[30].hit_sound = 15;
        table.types[30].hit_sound_count = 2;
    }
    // Tests also call this to replace the sound, which gives them a variant counter at 0 and music
    // that has heard no shot.
    std::unique_ptr<GameSound> make_sound(bool output) {
        auto made = std::make_unique<GameSound>(install.directory, output, output);
        made->set_view(
            [this](double x, double y) {
                // Noting the places here shows which ones the sound looked at, even where no
                // effect came of it.
                mapped.emplace_back(x, y);
                // Tiles 75 to 125 become -1 to 1 on both axes, the visible range. Tile 110 maps to
                // 10 / 25 = 0.4.
                return std::make_pair(static_cast<float>((x - 100.0) / 25.0),
                                      static_cast<float>((y - 100.0) / 25.0));
            },
            1000.0f, 1000.0f, {});
        made->set_listener([this](std::uint32_t message, std::uint16_t, Place place,
                                  std::optional<std::uint8_t> player, std::string_view) {
            heard.push_back({message, place, player});
        });
        return made;
    }
    static ts::Ship ship(std::uint32_t id, std::uint8_t owner, double x, double y) {
        ts::Ship s;
        s.id = id;
        s.owner = owner;
        s.figure = 21;
        // Fine positions count 4096 to a tile, so 100.5 becomes 411648. The fractions used here
        // are exact in both forms, which lets places be compared without a tolerance.
        s.fine_x = static_cast<std::int32_t>(x * 4096);
        s.fine_y = static_cast<std::int32_t>(y * 4096);
        return s;
    }
    // Everything the last call left: heard messages, effect requests, the
    // speech queue, the places mapped.
    void forget() {
        // The variant counter and the memory of figure animations are kept, so tests can follow
        // them over several calls.
        heard.clear();
        mapped.clear();
        sound->effects().flush();
        sound->stop_voices();
    }
    std::vector<std::uint16_t> effects() const {
        std::vector<std::uint16_t> out;
        for (const auto& request : sound->effects().requests()) {
            // A message about a place on screen asks for a chime, which is an effect request as
            // well. Leaving it out lets a test say that an event made no sound of its own.
            if (request.effect != tavro::audio::Voices::kChime) out.push_back(request.effect);
        }
        return out;
    }
};

Place at(double x, double y) {
    return std::make_pair(x, y);
}

TEST_F(EventRig, TheOrdersCounter) {
    sound->order(true, true, 100.0, 100.0);
    EXPECT_EQ(effects(), (std::vector<std::uint16_t>{79}));
    EXPECT_EQ(sound->variant_counter(), 1u);
    sound->order(true, false, 100.0, 100.0);
    EXPECT_EQ(variant_hash(1), 40503u);
    EXPECT_EQ(effects(), (std::vector<std::uint16_t>{79, 90}));
    sound->order(false, true, 100.0, 100.0);
    sound->order(false, false, 100.0, 100.0);
    // Counters 2 and 3 are used here. The hash of 2 is 15470, and 15470 % 6 = 2 gives effect 75;
    // the hash of 3 is 55974, and 55974 % 4 = 2 gives effect 85.
    EXPECT_EQ(effects(),
              (std::vector<std::uint16_t>{79, 90, static_cast<std::uint16_t>(73 + variant_hash(2) % 6),
                                          static_cast<std::uint16_t>(83 + variant_hash(3) % 4)}));
    EXPECT_EQ(mapped.size(), 4u);

    // A second sound with its own counter, so two orders bring it to 2 whatever the first one did.
    auto closed = make_sound(false);
    closed->order(true, true, 100.0, 100.0);
    closed->order(false, true, 100.0, 100.0);
    EXPECT_EQ(closed->variant_counter(), 2u) << "it moves without output";
    EXPECT_TRUE(closed->effects().requests().empty());
}

TEST_F(EventRig, EffectsAtPlacesAndTheirVariants) {
    sound->at(34, 110.0, 90.0);
    // Effect 0 means no sound, so no request may follow; the next check still finds just the first
    // one.
    sound->at(0, 110.0, 90.0);
    ASSERT_EQ(sound->effects().requests().size(), 1u);
    EXPECT_EQ(sound->effects().requests()[0], (tavro::audio::Effects::Request{34, 0.4f, -0.4f}));
    sound->at(1, 1, 100.0, 100.0);
    EXPECT_EQ(sound->variant_counter(), 0u) << "one alternative draws nothing";
    sound->at(1, 4, 100.0, 100.0);
    // The counter moves before it matters whether there is a sound. If it did not, later variants
    // would depend on which figures happen to have samples.
    sound->at(0, 4, 100.0, 100.0);
    EXPECT_EQ(sound->variant_counter(), 2u) << "a figure without a sound moves it too";
    EXPECT_EQ(effects(), (std::vector<std::uint16_t>{34, 1, 1}));
    sound->click();
    EXPECT_EQ(sound->effects().requests().back(), (tavro::audio::Effects::Request{34, 0.0f, 0.0f}));

    // Without a mapping nothing is placed.
    sound->set_view({}, 1000.0f, 1000.0f, {});
    sound->at(34, 100.0, 100.0);
    EXPECT_EQ(sound->effects().requests().size(), 4u);
}

// Only the first placed building of a frame that has a sound is heard, at
// the middle of its ground.
TEST_F(EventRig, TheFirstSoundingConstruction) {
    ta::BuildingType quiet;
    ta::BuildingType market;
    market.build_sound = 38;
    market.size_x = 3;
    market.size_y = 2;
    ta::BuildingType house;
    house.build_sound = 67;
    // Just the fourth event qualifies: the first is a removal, the second building has no sound,
    // the third names a missing island, and the fifth comes after one that was heard.
    std::vector<ts::ConstructionEvent> events(5);
    events[0].kind = ts::ConstructionEvent::Kind::removed;
    events[0].type = &market;
    events[1].type = &quiet;
    events[2].type = &market;
    events[2].island = 3;  // no such island
    events[3].type = &market;
    events[3].x = 3;
    events[3].y = 4;
    events[4].type = &house;
    sound->construction(world, events);
    EXPECT_EQ(effects(), (std::vector<std::uint16_t>{38}));
    // The island's corner plus the tile plus half the building's size: 20 + 3 + 1.5 = 24.5 and 30
    // + 4 + 1 = 35.
    EXPECT_EQ(mapped, (std::vector<std::pair<double, double>>{{24.5, 35.0}}));
}

TEST_F(EventRig, ShipEvents) {
    using Kind = ts::ShipEvent::Kind;
    const auto event = [](Kind kind, std::uint32_t ship, std::uint8_t player) {
        ts::ShipEvent e;
        e.kind = kind;
        e.ship = ship;
        e.player = player;
        return e;
    };
    const Place own = at(100.5, 100.25);
    const Place other = at(90.0, 110.0);
    // A value of 1 selects message 5 and passes on the other player. The plain attack below has
    // 255 as its other player, gives message 8 and names nobody.
    ts::ShipEvent attacked_by_pirates = event(Kind::attacked, kOwnShip, kLocal);
    attacked_by_pirates.value = 1;
    attacked_by_pirates.other = 2;
    ts::ShipEvent attacked = event(Kind::attacked, kOwnShip, kLocal);
    attacked.other = 255;
    ts::ShipEvent crops = event(Kind::crops_explored, kOwnShip, kLocal);
    // The tile is relative to the island at (20, 30), so the place heard is (27, 39), not the
    // ship's own position.
    crops.x = 7;
    crops.y = 9;
    ts::ShipEvent gold = crops;
    gold.kind = Kind::deposit_found;
    // The detail picks the message for a deposit: 3 gives 44 and 2 gives 43.
    gold.detail = 3;
    ts::ShipEvent ore = gold;
    ore.detail = 2;
    ts::ShipEvent far = crops;
    far.island = 4;
    // Own ships are placed by their position in the world. Where the ship or the island cannot be
    // found, the message still arrives, only without a place. Another player's ship is reported
    // for a launch or a sale, and then with that player's number.
    const struct {
        const char* what;
        ts::ShipEvent event;
        std::vector<Heard> heard;
    } cases[] = {
        {"a village found", event(Kind::village_found, kOwnShip, kLocal), {{47, own, {}}}},
        {"another's village", event(Kind::village_found, kOtherShip, 1), {}},
        {"a hideout found", event(Kind::hideout_found, kOwnShip, kLocal), {{48, own, {}}}},
        {"a failing route", event(Kind::route_failing, kOwnShip, kLocal), {{93, own, {}}}},
        {"launched", event(Kind::launched, kOwnShip, kLocal), {{6, own, {}}}},
        {"another's launched", event(Kind::launched, kOtherShip, 1), {{11, other, 1}}},
        {"repaired", event(Kind::repaired, kOwnShip, kLocal), {{7, own, {}}}},
        {"the fleet limit", event(Kind::fleet_limit, 0, kLocal), {{71, {}, {}}}},
        {"attacked by pirates", attacked_by_pirates, {{5, own, 2}}},
        {"attacked by nobody known", attacked, {{8, own, {}}}},
        {"sunk", event(Kind::sunk, kOwnShip, kLocal), {{9, own, {}}}},
        {"sunk and gone", event(Kind::sunk, kGone, kLocal), {{9, {}, {}}}},
        {"another's sunk", event(Kind::sunk, kOtherShip, 1), {}},
        {"crops explored", crops, {{42, at(27, 39), {}}}},
        {"gold found", gold, {{44, at(27, 39), {}}}},
        {"ore found", ore, {{43, at(27, 39), {}}}},
        {"crops on no island", far, {{42, {}, {}}}},
        {"another's ship for sale", event(Kind::offered_for_sale, kOtherShip, 1), {{10, other, 1}}},
        {"one's own for sale", event(Kind::offered_for_sale, kOwnShip, kLocal), {}},
        {"arrived", event(Kind::arrived, kOwnShip, kLocal), {}},
        {"cannons of a gone ship", event(Kind::cannons_fired, kGone, kLocal), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forget();
        sound->ships(world, table, {c.event}, kLocal, 1000);
        EXPECT_EQ(heard, c.heard);
        EXPECT_TRUE(effects().empty());
        // Checked after each case, including the cannons of a ship that is gone: without a ship
        // there is no shot for the music either.
        EXPECT_FALSE(sound->music()->battle());
    }
    // A ship's cannons: its Shotsample, and the music hears the shot.
    forget();
    // Fired last, since it turns on the battle state that the loop above expects to be off. With
    // the counter at 0 the first of the ship's four samples is chosen, effect 1.
    sound->ships(world, table, {event(Kind::cannons_fired, kOtherShip, 1)}, kLocal, 1000);
    EXPECT_EQ(effects(), (std::vector<std::uint16_t>{1}));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(sound->music()->battle());
    EXPECT_EQ(sound->music()->last_shot_ms(), 1000u);
}

TEST_F(EventRig, MilitaryEvents) {
    using Kind = ts::MilitaryEvent::Kind;
    const auto event = [](Kind kind, std::uint8_t first, std::uint8_t second) {
        ts::MilitaryEvent e;
        e.kind = kind;
        e.actor_player = first;
        e.subject_player = second;
        e.x = 100 * 4096;
        e.y = 102 * 4096;
        return e;
    };
    const ts::Target building{ts::Target::kBuilding, 0, 0, 3, 4, 0, 0};
    const ts::Target own_soldier{ts::Target::kSoldier, 0, 0, 0, 0, kOwnSoldier, 0};
    const ts::Target gone_soldier{ts::Target::kSoldier, 0, 0, 0, 0, kGone, 0};
    const ts::Target other_ship{ts::Target::kShip, 0, 0, 0, 0, kOtherShip, 0};
    const ts::Target gone_ship{ts::Target::kShip, 0, 0, 0, 0, kGone, 0};
    // Works on a copy of the event. A null pointer leaves that side's target as it was, which lets
    // the variants below be built from one another.
    const auto with = [](ts::MilitaryEvent e, const ts::Target* actor, const ts::Target* subject) {
        if (actor) e.actor = *actor;
        if (subject) e.subject = *subject;
        return e;
    };
    // Messages take their place from the target, not from the event's own position of (100, 102):
    // the building gives (23, 34), the healed soldier (105, 95), the landing ship (90, 110). A
    // target that is gone gives no place rather than the event's. Which side must be the local
    // player depends on the kind: the subject for a shelling or a landing, the actor for a curse.
    const struct {
        const char* what;
        ts::MilitaryEvent event;
        std::vector<Heard> heard;
    } cases[] = {
        {"one's building shelled",
         with(event(Kind::building_shelled, 1, kLocal), &other_ship, &building),
         {{15, at(23, 34), 1}}},
        {"another's building shelled",
         with(event(Kind::building_shelled, kLocal, 1), &other_ship, &building),
         {}},
        {"one's soldier healed",
         with(event(Kind::soldier_healed, kLocal, kLocal), nullptr, &own_soldier),
         {{13, at(105, 95), {}}}},
        {"a healed soldier of the second player",
         with(event(Kind::soldier_healed, 2, kLocal), nullptr, &gone_soldier),
         {{13, {}, {}}}},
        {"another's soldier healed", with(event(Kind::soldier_healed, 1, 1), nullptr, &own_soldier), {}},
        {"a unit trained",
         with(event(Kind::unit_trained, kLocal, kLocal), &building, nullptr),
         {{12, at(23, 34), {}}}},
        {"another's unit trained", with(event(Kind::unit_trained, 1, 1), &building, nullptr), {}},
        {"the army limit", event(Kind::unit_limit, kLocal, kLocal), {{69, {}, {}}}},
        {"soldiers landed",
         with(event(Kind::landed, 1, kLocal), &other_ship, nullptr),
         {{16, at(90, 110), 1}}},
        {"soldiers of a gone ship landed",
         with(event(Kind::landed, 1, kLocal), &gone_ship, nullptr),
         {{16, {}, 1}}},
        {"landed at another's", with(event(Kind::landed, kLocal, 1), &other_ship, nullptr), {}},
        {"cursed", event(Kind::cursed, kLocal, 3), {{4, {}, {}}}},
        {"another cursed", event(Kind::cursed, 1, 3), {}},
        {"a building destroyed", event(Kind::building_destroyed, 1, kLocal), {}},
        {"the peace broken", event(Kind::peace_broken, 1, kLocal), {}},
        {"boarded", event(Kind::boarded, kLocal, kLocal), {}},
        {"a building taken", event(Kind::building_taken, kLocal, 1), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forget();
        sound->combat(world, table, {c.event}, kLocal, 500);
        EXPECT_EQ(heard, c.heard);
        EXPECT_TRUE(effects().empty());
    }

    // Sounds: a shot by its figure's Shotsample, a hit by the Hitsample of the
    // one who shot or else of the hit's figure, a death.
    ts::MilitaryEvent fired = event(Kind::fired, kLocal, 1);
    fired.figure = 21;
    // The actor is figure 3 and the event names figure 30, each with a hit sound, so the result
    // shows which is asked first: 6 to 10 belongs to the soldier.
    ts::MilitaryEvent landed = with(event(Kind::shot_landed, kLocal, 1), &own_soldier, nullptr);
    landed.figure = 30;
    ts::MilitaryEvent landed_by_ship = with(landed, &other_ship, nullptr);
    // The actor cannot be looked up, so the hit falls back to the event's figure, 30. The silent
    // copy changes that to 31, which has no sound, and nothing is left to play.
    ts::MilitaryEvent landed_gone = with(landed, &gone_soldier, nullptr);
    ts::MilitaryEvent landed_silent = landed_gone;
    landed_silent.figure = 31;
    const struct {
        const char* what;
        ts::MilitaryEvent event;
        std::uint16_t first;
        std::uint8_t count;
    } sounds[] = {
        {"a shot", fired, 1, 4},
        {"a soldier's hit", landed, 6, 5},
        {"a ship's hit, without a Hitsample of its own", landed_by_ship, 15, 2},
        {"the hit of one gone", landed_gone, 15, 2},
        {"a hit without any sound", landed_silent, 0, 1},
        {"a soldier killed", event(Kind::soldier_killed, 1, kLocal), 11, 1},
    };
    for (const auto& c : sounds) {
        SCOPED_TRACE(c.what);
        forget();
        // Read before the call because the counter runs on from case to case. With a count of 1 no
        // variant is drawn and it must stay as it is.
        const std::uint32_t counter = sound->variant_counter();
        sound->combat(world, table, {c.event}, kLocal, 500);
        const std::uint16_t effect =
            c.count < 2 ? c.first : static_cast<std::uint16_t>(c.first + variant_hash(counter) % c.count);
        EXPECT_EQ(effects(),
                  c.first == 0 ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{effect});
        EXPECT_EQ(sound->variant_counter(), counter + (c.count < 2 ? 0 : 1));
        if (c.first != 0) {
            // Unlike the messages above, these sounds are placed at the event's own position.
            EXPECT_EQ(mapped.back(), std::make_pair(100.0, 102.0));
        }
        EXPECT_TRUE(heard.empty());
    }
}

// A shot tells the music even when its figure has no Shotsample or is no
// figure of the table; shots far from the middle count for nothing.
TEST_F(EventRig, ShotsReachTheMusic) {
    for (const std::uint16_t figure : {22, 1000}) {
        SCOPED_TRACE(figure);
        // A new sound for each figure, so that a battle heard in one round cannot make the next
        // one pass.
        sound = make_sound(true);
        ts::MilitaryEvent fired;
        fired.kind = ts::MilitaryEvent::Kind::fired;
        fired.figure = figure;
        fired.x = 100 * 4096;
        fired.y = 100 * 4096;
        sound->combat(world, table, {fired}, kLocal, 700);
        EXPECT_TRUE(effects().empty());
        EXPECT_TRUE(sound->music()->battle());
        EXPECT_EQ(sound->music()->last_shot_ms(), 700u);
    }
    sound = make_sound(true);
    ts::MilitaryEvent far;
    far.kind = ts::MilitaryEvent::Kind::fired;
    far.x = 200 * 4096;  // four views to the right
    far.y = 100 * 4096;
    sound->combat(world, table, {far}, kLocal, 700);
    EXPECT_FALSE(sound->music()->battle());
}

// At most one bird and one wave a call, each placed within the reach.
TEST_F(EventRig, BirdsAndWaves) {
    // Ten birds at one place give one effect, so a crowded view does not add up to many requests.
    std::vector<tavro::render::AmbientSound> birds(10, tavro::render::AmbientSound{0, 2, 100.0, 100.0});
    sound->scenery(birds);
    EXPECT_EQ(effects(), (std::vector<std::uint16_t>{29}));
    forget();
    // The request at 0.2 is this entry, as (105 - 100) / 25 shows. The one added after it makes no
    // further sound.
    birds.push_back({1, 0, 105.0, 100.0});
    birds.push_back({3, 0, 100.0, 100.0});
    sound->scenery(birds);
    EXPECT_EQ(effects(), (std::vector<std::uint16_t>{29, 33}));
    EXPECT_EQ(sound->effects().requests()[1], (tavro::audio::Effects::Request{33, 0.2f, 0.0f}));

    // Within half the view, stretched to the whole of it.
    forget();
    // The reach is cut to half the view, and places inside it are stretched by the same factor.
    sound->set_view(sound->view_map(), 1000.0f, 1000.0f, {0.5f, 0.5f});
    // The bird at 115 maps to 0.6, outside the reach of 0.5, and is passed over for the next one.
    // That one maps to 0.25 and is heard at 0.25 / 0.5 = 0.5. The wave maps to exactly 0.5, and
    // the edge no longer counts.
    sound->scenery({{0, 0, 115.0, 100.0}, {0, 5, 106.25, 100.0}, {1, 0, 100.0, 112.5}});
    ASSERT_EQ(sound->effects().requests().size(), 1u);
    EXPECT_EQ(sound->effects().requests()[0], (tavro::audio::Effects::Request{32, 0.5f, 0.0f}));
}

// The animations of visible figures: the first sight of a figure type's
// animation is silent, after that one sound each time its cycle changes, one
// figure of a kind a call; only at game speed 1.
TEST_F(EventRig, Figures) {
    ta::FigureType& sheep = table.types[10];
    sheep.anims.resize(2);
    sheep.anims[1].present = true;
    sheep.anims[1].count = 4;
    sheep.anims[1].speed = 100;  // a cycle of 400 ms
    sheep.anims[1].sound = 23;
    // An instance is heard half a tile further on than its stored x and y. Taking the half off
    // here makes the place heard the one passed in.
    const auto figure = [](double x, double y) {
        tavro::render::FigureInstance f;
        f.x = x - 0.5;
        f.y = y - 0.5;
        f.figure = 10;
        f.anim = 1;
        return f;
    };
    // The box is wider than the view, which ends at tile 125. A figure at 130 is therefore in the
    // box yet out of view, at 1.2, and one at 150 is outside both.
    const GameSound::Box box{{60.0, 60.0}, {140.0, 140.0}};
    std::vector<tavro::render::FigureInstance> on_screen = {figure(100, 100), figure(110, 95)};
    std::vector<tavro::render::FigureInstance> off_screen = {figure(130, 100)};  // in the box, not in view
    std::vector<tavro::render::FigureInstance> outside = {figure(150, 100)};
    const std::vector<tavro::render::EffectFigure> no_effects;
    const auto call = [&](std::vector<const std::vector<tavro::render::FigureInstance>*> lists,
                          std::uint64_t clock, std::uint32_t speed = 1) {
        // Clears the effects and places of the previous call but not the remembered cycles, on
        // which the calls below build.
        forget();
        sound->figures(lists, no_effects, table, clock, speed, box);
        return effects();
    };
    EXPECT_TRUE(call({&on_screen}, 0).empty()) << "first sight";
    EXPECT_EQ(sound->figure_memory().at({10, 1}), 0u);
    EXPECT_TRUE(call({&on_screen}, 399).empty()) << "the same cycle";
    EXPECT_EQ(call({&on_screen}, 400), (std::vector<std::uint16_t>{23})) << "two figures, one sound";
    EXPECT_EQ(mapped, (std::vector<std::pair<double, double>>{{100.0, 100.0}}))
        << "the second is passed over";
    EXPECT_TRUE(call({&on_screen}, 500).empty());
    // The clock gives cycle 800 / 400 = 2. The list starts with a figure out of view and a null
    // list, and neither may use up the kind's one sound.
    EXPECT_EQ(call({&off_screen, nullptr, &on_screen}, 800), (std::vector<std::uint16_t>{23}))
        << "a figure out of view leaves the kind to the next";
    EXPECT_EQ(mapped.back(), std::make_pair(100.0, 100.0));
    // Cycle 3 has begun, but a figure that is not in view neither sounds nor updates the memory.
    EXPECT_TRUE(call({&off_screen}, 1200).empty());
    EXPECT_TRUE(call({&outside}, 1600).empty());
    EXPECT_TRUE(call({&on_screen}, 2000, 0).empty());
    EXPECT_TRUE(call({&on_screen}, 2400, 2).empty());
    // Still the cycle of clock 800, though the clock has reached cycle 6. The next call at normal
    // speed finds 7 in place of 2 and sounds once, not once for each cycle missed.
    EXPECT_EQ(sound->figure_memory().at({10, 1}), 2u) << "only the calls at speed 1 count";
    EXPECT_EQ(call({&on_screen}, 2800), (std::vector<std::uint16_t>{23}));

    // An effect figure counts at its place; a first sight there too.
    ta::FigureType& smoke = table.types[11];
    smoke.anims.resize(1);
    smoke.anims[0].present = true;
    smoke.anims[0].sound = 19;
    smoke.anims[0].speed = 1;  // a cycle of 1 ms
    tavro::render::EffectFigure puff;
    puff.x = 100.0;
    puff.y = 104.0;
    puff.figure = 11;
    forget();
    sound->figures({}, {puff}, table, 10, 1, box);
    // The clock goes back from 10 to 0. A cycle that merely differs from the remembered one is
    // enough to sound, so a clock that starts again does not silence the figure.
    sound->figures({}, {puff}, table, 0, 1, box);
    EXPECT_EQ(effects(), (std::vector<std::uint16_t>{19}));

    // With C alternatives, V of them sound.
    sheep.anims[1].sound_count = 4;
    sheep.anims[1].sound_count2 = 1;
    std::size_t expected = 0;
    std::size_t sounded = 0;
    // Each round is a new cycle, following on from cycle 7 above, so each one draws once. The
    // counter has to move on silent draws too, or the same draw would repeat for ever.
    for (std::uint64_t cycle = 8; cycle < 48; ++cycle) {
        const std::uint32_t counter = sound->variant_counter();
        sounded += call({&on_screen}, cycle * 400).size();
        expected += variant_hash(counter) % 4 < 1 ? 1 : 0;
        EXPECT_EQ(sound->variant_counter(), counter + 1);
    }
    EXPECT_EQ(sounded, expected);
    EXPECT_GT(sounded, 0u);
    EXPECT_LT(sounded, 40u);
}

// Package tables may hold animations whose whole cycle passes 32 bits.
TEST_F(EventRig, LongAnimationCycles) {
    ta::FigureType& slow = table.types[12];
    slow.anims.resize(1);
    slow.anims[0].present = true;
    // In 32 bits 10^10 would wrap to 1410065408, and a clock of 9,999,999,999 would already be in
    // cycle 7 and sound. The last silent millisecond and the first of cycle 1 are both tried.
    slow.anims[0].count = 100000;
    slow.anims[0].speed = 100000;  // 10^10 ms a cycle
    slow.anims[0].sound = 23;
    tavro::render::FigureInstance f;
    f.x = 99.5;
    f.y = 99.5;
    f.figure = 12;
    const std::vector<tavro::render::FigureInstance> list = {f};
    const std::vector<const std::vector<tavro::render::FigureInstance>*> lists = {&list};
    const GameSound::Box box{{0.0, 0.0}, {200.0, 200.0}};
    sound->figures(lists, {}, table, 0, 1, box);
    sound->figures(lists, {}, table, 9'999'999'999, 1, box);
    EXPECT_TRUE(effects().empty());
    sound->figures(lists, {}, table, 10'000'000'000, 1, box);
    EXPECT_EQ(effects(), (std::vector<std::uint16_t>{23}));
}

// A message of the routes is dropped altogether while their speech is off;
// every other one reaches the listener, voiced or not, known or not.
TEST_F(EventRig, MessagesAndTheListener) {
    tavro::audio::AudioSettings settings = sound->settings();
    // Switching off this one group is enough to drop message 93 before the listener is called, and
    // it returns 0.
    settings.speech[8] = false;
    sound->set_settings(settings);
    EXPECT_EQ(sound->message(93, at(100, 100), {}, "route", true), 0u);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(sound->voices().waiting(), 0u);
    // The result is the message's flags: 32 is bit 5 alone. The last argument is false, so the
    // message reaches the listener but is not queued for speech.
    EXPECT_EQ(sound->message(9, at(100, 100), 2, "", false), 32u);
    // An unknown number has no flags and nothing to speak, but the listener still gets it.
    EXPECT_EQ(sound->message(500, {}, {}, "", true), 0u);
    EXPECT_EQ(heard, (std::vector<Heard>{{9, at(100, 100), 2}, {500, {}, {}}}));
    EXPECT_EQ(sound->voices().waiting(), 0u) << "neither is spoken";

    // On screen a message of bit 5 chimes; off screen it is spoken.
    sound->message(9, at(100, 100), {}, "", true);
    EXPECT_EQ(sound->voices().waiting(), 0u);
    EXPECT_EQ(sound->effects().requests().back().effect, tavro::audio::Voices::kChime);
    // Tile 180 maps to 80 / 25 = 3.2, well out of view, so the player has to be told by voice. A
    // message without a place is treated the same way, and the queue grows to two.
    sound->message(9, at(180, 100), {}, "", true);
    EXPECT_EQ(sound->voices().waiting(), 1u);
    sound->message(9, {}, {}, "", true);
    EXPECT_EQ(sound->voices().waiting(), 2u);
}

}  // namespace
