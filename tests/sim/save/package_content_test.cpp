// What packages and rule switches give a game, through a whole own
// savegame: the sections' place in the stream, their application over the
// World a stream completes, and the package figures a game to be run needs.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/save/frame.h"
#include "sim/save/reading_driver.h"
#include "sim/save/savegame.h"
#include "sim/save/section_stream.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

namespace hc = halvkit::core;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

Bytes stream_of(const World& world, const assets::BuildingTable& table) {
    return save::encode_sections(world, table, nullptr, save::TileMode::FullMap, {}, save::Origin::Savegame);
}

// The tags, versions and flags of the stream from PLAY to PSTA.
std::vector<std::string> between_players_and_their_state(const Bytes& stream) {
    hc::ByteReader in(stream);
    std::vector<std::string> found;
    bool inside = false;
    while (const auto frame = save::read_frame(in)) {
        const std::string tag = save::tag_name(frame->tag);
        if (tag == "PSTA") break;
        if (inside) {
            found.push_back(tag + " " + std::to_string(frame->version) + " " + std::to_string(frame->flags));
        }
        inside = inside || tag == "PLAY";
    }
    return found;
}

TEST(PackageContent, TheSectionsStandBetweenThePlayersAndTheirState) {
    const fixture::PackagesWorld game;
    EXPECT_EQ(
        between_players_and_their_state(stream_of(game.world, game.table)),
        (Names{"FACT 2 1", "BALA 9 1", "BLDV 1 1", "FIGV 1 1", "CLIM 3 1", "GOOD 1 1", "GPIC 1 0", "CLAS 1 1",
               "CPUB 2 1", "LEVL 1 1", "LMSG 1 0", "UNLK 1 1", "OWNB 1 1", "OWNF 1 1", "PACK 1 0"}));

    // A game of no package: neither section, and no package list without
    // a game screen that made one; an island's climate number without the
    // climates it names is not saved.
    fixture::PlayersWorld plain;
    plain.world.islands[1].climate_index = 2;
    EXPECT_EQ(between_players_and_their_state(stream_of(plain.world, plain.table)), (Names{"FACT 2 1"}));
    World screened = plain.world;
    screened.packages.emplace();
    EXPECT_EQ(between_players_and_their_state(stream_of(screened, plain.table)),
              (Names{"FACT 2 1", "PACK 1 0"}));
    const auto read =
        read_game(write_game(screened, plain.table, nullptr, {}).value(), plain.table, nullptr, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    ASSERT_TRUE(read.value().packages.has_value());
    EXPECT_TRUE(read.value().packages->empty());

    // Without pictures, public-building lists and messages, GOOD, CLAS and
    // LEVL stand alone; the balance of a first version's change is short.
    World bare = game.world;
    bare.goods.own_goods[0].picture.clear();
    for (assets::ResidentClass& c : bare.resident_classes) c.public_buildings.reset();
    for (assets::InfraLevel& level : bare.levels) level.message.reset();
    bare.balance.general = kDefaultBalance;
    bare.balance.general[1] = 11;
    bare.balance.climates.resize(1);
    for (WorldIsland& island : bare.islands) island.climate_index = 0;
    EXPECT_EQ(between_players_and_their_state(stream_of(bare, game.table)),
              (Names{"FACT 2 1", "BALA 1 1", "BLDV 1 1", "FIGV 1 1", "CLIM 1 1", "GOOD 1 1", "CLAS 1 1",
                     "LEVL 1 1", "UNLK 1 1", "OWNB 1 1", "OWNF 1 1", "PACK 1 0"}));
}

TEST(PackageContent, AGameOfPackagesComesBackWhole) {
    const fixture::PackagesWorld game;
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        const auto file = write_game(game.world, game.table, nullptr, SaveOptions{compress, false});
        ASSERT_TRUE(file.ok());
        const auto read = read_game(file.value(), game.table, nullptr, nullptr);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(fixture::saved_world_differences(read.value(), game.world), Names{});
        EXPECT_EQ(read.value().islands[2].climate_index, 3);
        EXPECT_EQ(read.value().players[0].unlocked[7], 0x40000000u);
    }
}

// The packages a game names are found before any table is at hand (a game
// is read with the tables its packages make): the list whole, packed or not,
// none for a game without PACK, and a damaged file or section an error.
TEST(PackageContent, TheGamesPackagesAreFoundWithoutItsTables) {
    const fixture::PackagesWorld game;
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        const auto file = write_game(game.world, game.table, nullptr, SaveOptions{compress, false});
        ASSERT_TRUE(file.ok());
        const auto named = game_packages(file.value());
        ASSERT_TRUE(named.ok()) << named.error().message;
        EXPECT_EQ(named.value(), game.world.packages);

        Bytes cut = file.value();
        cut.resize(cut.size() - 1);
        EXPECT_FALSE(game_packages(cut).ok());
        Bytes flipped = file.value();
        flipped.back() ^= 0x40;
        EXPECT_FALSE(game_packages(flipped).ok());
    }
    const fixture::PlayersWorld plain;
    const auto none = game_packages(write_game(plain.world, plain.table, nullptr, {}).value());
    ASSERT_TRUE(none.ok()) << none.error().message;
    EXPECT_FALSE(none.value().has_value());

    // A list that claims more packages than it holds.
    Bytes stream = stream_of(game.world, game.table);
    hc::ByteReader in(stream);
    while (const auto frame = save::read_frame(in)) {
        if (save::tag_name(frame->tag) != "PACK") continue;
        stream[static_cast<std::size_t>(frame->payload.data() - stream.data())] = 9;
    }
    const auto damaged = game_packages(pack_game(stream, {}).value());
    ASSERT_FALSE(damaged.ok());
    EXPECT_EQ(damaged.error().message, "TAVRO: damaged section PACK");
}

// Applied over a World that has package content of its own: what a section
// carries replaces it, a missing BALA gives Halvoria's numbers, and the small
// sections do nothing without their partners.
TEST(PackageContent, TheSectionsOverTheWorldTheyComplete) {
    const fixture::PackagesWorld game;
    const Bytes stream = stream_of(game.world, game.table);
    const auto applied = [&](const Bytes& s, World base) {
        const auto result = save::apply_sections(base, game.table, s, nullptr);
        EXPECT_TRUE(result.ok()) << result.error().message;
        return base;
    };
    World base = game.world;
    base.balance = Balance{};
    for (WorldIsland& island : base.islands) island.climate_index = 0;
    base.goods = {};
    base.resident_classes.clear();
    base.levels.clear();
    base.own_buildings.clear();
    base.own_figures.clear();
    base.packages.reset();
    base.players[0].unlocked = {};
    const World whole = applied(stream, base);
    EXPECT_EQ(fixture::saved_world_differences(whole, game.world), Names{});
    EXPECT_EQ(whole.islands[0].climate_index, 1);
    EXPECT_EQ(whole.islands[1].climate_index, 0);
    EXPECT_EQ(whole.islands[2].climate_index, 3);

    const World numbers = applied(fixture::without_sections(stream, {"BALA"}), game.world);
    EXPECT_EQ(numbers.balance.general, kDefaultBalance);
    EXPECT_EQ(numbers.balance.building_values, game.world.balance.building_values);
    EXPECT_EQ(numbers.balance.figure_values, game.world.balance.figure_values);
    EXPECT_EQ(numbers.balance.climates, game.world.balance.climates);
    const World no_values = applied(fixture::without_sections(stream, {"BLDV", "FIGV", "CLIM"}), game.world);
    EXPECT_EQ(no_values.balance.general, game.world.balance.general);
    EXPECT_TRUE(no_values.balance.building_values.empty());
    EXPECT_TRUE(no_values.balance.figure_values.empty());
    EXPECT_TRUE(no_values.balance.climates.empty());
    EXPECT_EQ(no_values.islands[2].climate_index, 3);  // an island keeps a number CLIM does not give

    World other = game.world;
    other.goods.own_goods[1].picture = "pkg:kept";
    other.resident_classes[0].public_buildings = std::vector<std::uint64_t>{0x40};
    other.levels[0].message = "pkg:kept";
    const World alone = applied(fixture::without_sections(stream, {"GOOD", "CLAS", "LEVL"}), other);
    EXPECT_EQ(alone.goods, other.goods);
    EXPECT_EQ(alone.resident_classes, other.resident_classes);
    EXPECT_EQ(alone.levels, other.levels);
    const World partners = applied(fixture::without_sections(stream, {"GPIC", "CPUB", "LMSG"}), other);
    EXPECT_TRUE(partners.goods.own_goods[0].picture.empty());
    EXPECT_FALSE(partners.resident_classes[0].public_buildings.has_value());
    EXPECT_FALSE(partners.levels[1].message.has_value());

    // A stream without UNLK, OWNB, OWNF and PACK leaves the World's.
    const World kept = applied(fixture::without_sections(stream, {"UNLK", "OWNB", "OWNF", "PACK"}), base);
    EXPECT_EQ(kept.players[0].unlocked, (std::array<std::uint32_t, 8>{game.world.players[0].unlocked[0]}));
    EXPECT_TRUE(kept.own_buildings.empty());
    EXPECT_FALSE(kept.packages.has_value());
}

// A game to be run needs the figures of its packages; without a figure
// table nothing is run from it and it loads.
TEST(PackageContent, AGameWhosePackageFigureIsMissingIsRefused) {
    const fixture::PackagesWorld game;
    const assets::FigureTable figures = sample::installed_figures();
    std::uint32_t defined = 0;
    while (defined < figures.types.size() && assets::defined_figure(figures, defined) == nullptr) ++defined;
    std::uint32_t undefined = defined;
    while (undefined < figures.types.size() && assets::defined_figure(figures, undefined) != nullptr)
        ++undefined;
    ASSERT_LT(defined, figures.types.size());
    ASSERT_LT(figures.types.size(), 1024u);
    const auto loaded = [&](std::vector<assets::OwnFigure> own, const assets::FigureTable* table) {
        World world = game.world;
        world.own_figures = std::move(own);
        return read_game(write_game(world, game.table, nullptr, {}).value(), game.table, nullptr, table);
    };
    const auto there = loaded({{"pkg:walker", defined}}, &figures);
    ASSERT_TRUE(there.ok()) << there.error().message;
    EXPECT_EQ(there.value().own_figures[0].number, defined);

    const auto beyond = static_cast<std::uint32_t>(figures.types.size());
    const auto missing = loaded({{"pkg:walker", defined}, {"pkg:ghost", beyond}}, &figures);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, hc::ErrorKind::not_found);
    EXPECT_EQ(missing.error().message, "savegame: the figure pkg:ghost (number " + std::to_string(beyond) +
                                           ") is not there; its package is missing");
    if (undefined < figures.types.size()) {
        const auto gap = loaded({{"pkg:gap", undefined}}, &figures);
        ASSERT_FALSE(gap.ok());
        EXPECT_EQ(gap.error().kind, hc::ErrorKind::not_found);
    }
    EXPECT_TRUE(loaded({{"pkg:ghost", 1023}}, nullptr).ok());
}

}  // namespace
}  // namespace tavro::sim
