/*
 * Checks how a request for a new island turns into a template number or a shape request, and then
 * into a finished island. A request of kind 0 picks by its seed among the installation's templates
 * followed by those of the packages; the others here leave kind at its default and go to the shape
 * generator. Expected maps are not written out but read from the same file by grid_of, or built
 * from the same shape request. The last tests cover the values a new island starts with and the
 * errors when a template cannot be used.
 */
#include "editor/new_island.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/island_templates.h"
#include "sim/world/world.h"
#include "tests/editor/island_fixture.h"
#include "tests/sim/sample_world.h"
#include "tests/support/temp_folder.h"

namespace tavro::editor {
namespace {

using halvkit::core::ErrorKind;
using sim::sample::Installation;

// Kind 0 asks for a template. The span only refers to the caller's package list, so that list has
// to outlive the request.
NewIsland template_request(std::uint8_t climate, std::uint8_t size_class, std::uint64_t seed,
                           std::span<const sim::PackageIsland> package_islands = {}) {
    NewIsland request;
    request.kind = 0;
    request.climate = climate;
    request.size_class = size_class;
    request.seed = seed;
    request.package_islands = package_islands;
    return request;
}

// The grid of the file's first island, as it is read.
sim::IslandMap grid_of(const std::filesystem::path& path, const assets::BuildingTable& buildings) {
    // The map is built with the same building table that make_island gets. A mismatch in a test
    // therefore points to the choice of file or to a change made to the tiles afterwards.
    const auto file = assets::ChunkFile::load(path);
    EXPECT_TRUE(file.ok());
    const auto islands = assets::load_islands(file.value());
    EXPECT_TRUE(islands.ok() && !islands.value().empty());
    return sim::IslandMap::from_island(islands.value().front(), buildings, nullptr, nullptr);
}

TEST(NewIsland, TheSeedPicksHalvoriasTemplateThenThePackagesInListOrder) {
    const Installation& sample = Installation::get();
    const fixture::IslandPackage package;
    ASSERT_EQ(package.warnings, std::vector<std::string>{});
    ASSERT_EQ(package.islands.size(), 3u);
    // The table below counts on all three package islands being of the requested class 4 and
    // climate 0. If the fixture changed, its numbers would no longer hold.
    for (const sim::PackageIsland& island : package.islands) {
        ASSERT_EQ(island.size_class, 4);
        ASSERT_EQ(island.climate, 0);
    }
    struct Case {
        std::uint64_t seed;
        bool packages;
        std::uint16_t chosen;
    };
    // Class 4 in climate 0 has five installation templates, 0 to 4, and the package islands follow
    // as 5 to 7. Without packages seed 7 gives 7 modulo 5 = 2. With them it gives 7 modulo 8 = 7,
    // the third package island, and seed 13 gives 5, the first.
    const Case cases[] = {{7, false, 2}, {4, false, 4}, {7, true, 7},
                          {5, true, 5},  {13, true, 5}, {2, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const NewIsland request = template_request(
            0, 4, c.seed, c.packages ? std::span(package.islands) : std::span<sim::PackageIsland>());
        EXPECT_EQ(template_choice(request), c.chosen);
    }

    const auto halvoria =
        make_island(template_request(0, 4, 7), 12, sample.buildings, &sample.directory, nullptr);
    ASSERT_TRUE(halvoria.ok()) << halvoria.error().message;
    EXPECT_EQ(halvoria.value().template_number, 2);
    EXPECT_EQ(halvoria.value().size_class, 4);
    EXPECT_EQ(halvoria.value().number, 12);
    EXPECT_EQ(halvoria.value().map,
              grid_of(*sample.directory.resolve(assets::templates::template_path(0, 4, 2, false)),
                      sample.buildings));

    NewIsland from_package = template_request(0, 4, 5, package.islands);
    // The finished island's climate_index is taken from this field and not from the request's
    // climate, which is 0 here.
    from_package.package_climate = 3;
    const auto first = make_island(from_package, 12, sample.buildings, &sample.directory, nullptr);
    ASSERT_TRUE(first.ok()) << first.error().message;
    // A package island gets 0xFFFF here, not its place 5 in the joint numbering, which depends on
    // the packages in the list.
    EXPECT_EQ(first.value().template_number, 0xFFFF);
    EXPECT_EQ(first.value().size_class, 4);
    EXPECT_EQ(first.value().climate_index, 3);
    EXPECT_EQ(first.value().map, grid_of(package.islands[0].file, sample.buildings));
    from_package.seed = 7;
    const auto third = make_island(from_package, 12, sample.buildings, nullptr, nullptr);
    ASSERT_TRUE(third.ok()) << "a package template needs no installation: " << third.error().message;
    EXPECT_EQ(third.value().map, grid_of(package.islands[2].file, sample.buildings));
}

TEST(NewIsland, TheClimateTakesBitZeroAndTheClassIsAtMostFour) {
    const Installation& sample = Installation::get();
    // Climate 3 becomes 1 and class 9 becomes 4 before the templates are counted; otherwise the
    // modulo would be taken over the wrong set.
    const NewIsland request = template_request(3, 9, 7);
    EXPECT_EQ(template_choice(request), 1) << "7 modulo the 6 southern templates of class 4";
    const auto made = make_island(request, 2, sample.buildings, &sample.directory, nullptr);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_EQ(made.value().climate, 1);
    EXPECT_EQ(made.value().template_number, 1);
    EXPECT_EQ(made.value().size_class, 4);
    EXPECT_EQ(made.value().map,
              grid_of(*sample.directory.resolve(assets::templates::template_path(1, 4, 1, false)),
                      sample.buildings));

    NewIsland shape;
    shape.climate = 3;
    shape.size_class = 9;
    // The generator's path has to limit climate and class by the same rules as the template path
    // above.
    const sim::shapes::ShapeRequest built = shape_request(shape, 1);
    EXPECT_EQ(built.climate, 1);
    EXPECT_EQ(built.size_class, 4);
    EXPECT_EQ(built.width, 100);
    EXPECT_EQ(built.height, 90);
}

TEST(NewIsland, AShapeRequestCarriesTheClassSizeAndTheFixedValues) {
    NewIsland request;
    request.climate = 1;
    request.size_class = 2;
    // The upper and lower halves differ, so a seed cut to 32 bits on the way would be noticed.
    request.seed = 0x1234'5678'9ABC'DEF0;
    const sim::shapes::ShapeRequest built = shape_request(request, 0x1A2B);
    // The class fixes the size, here 50 by 52 = 2600. The mountain counts below follow from that
    // area by division without remainder.
    EXPECT_EQ(built.width, 50);
    EXPECT_EQ(built.height, 52);
    EXPECT_EQ(built.climate, 1);
    EXPECT_EQ(built.size_class, 2);
    EXPECT_EQ(built.number, 0x2B) << "the number's low byte";
    EXPECT_EQ(built.seed, request.seed);
    EXPECT_EQ(built.big_mountains, 0) << "2600 / 3500";
    EXPECT_EQ(built.small_mountains, 1) << "(2600 + 1000) / 2000";
    EXPECT_EQ(built.volcano, 0);
    EXPECT_EQ(built.lakes, 0);
    EXPECT_EQ(built.lake_mountains, 255);
    EXPECT_EQ(built.coast, sim::shapes::Roughness::natural);
    EXPECT_FALSE(built.branched);
    EXPECT_EQ(built.forest, 1);
    EXPECT_EQ(built.land_share, 0);
    EXPECT_TRUE(built.trees.empty());
    EXPECT_TRUE(built.ground.empty());

    request.size_class = 4;
    // Only the class differs from the request above. The area is now 100 by 90 = 9000, and 9000 /
    // 3500 is rounded down from about 2.57 to 2.
    const sim::shapes::ShapeRequest large = shape_request(request, 1);
    EXPECT_EQ(large.big_mountains, 2) << "9000 / 3500";
    EXPECT_EQ(large.small_mountains, 5) << "(9000 + 1000) / 2000";
}

TEST(NewIsland, AGeneratedIslandIsTheGeneratorsShapeMadeFresh) {
    const Installation& sample = Installation::get();
    NewIsland request;
    request.size_class = 1;
    request.seed = 99;
    request.package_climate = 2;
    const auto made = make_island(request, 300, sample.buildings, nullptr, nullptr);
    ASSERT_TRUE(made.ok()) << made.error().message;
    // Runs the generator a second time, so the test relies on equal requests giving equal shapes.
    // The shape request holds just the low byte of 300, which is 44, while the finished island
    // must keep the full 300.
    const assets::Island shape = sim::shapes::make_island(shape_request(request, 300));
    EXPECT_EQ(made.value().map, sim::IslandMap::from_island(shape, sample.buildings, nullptr, nullptr));
    EXPECT_EQ(made.value().number, 300);
    EXPECT_EQ(made.value().width, 40);
    EXPECT_EQ(made.value().height, 40);
    EXPECT_EQ(made.value().fertility, 4481u);
    EXPECT_TRUE(made.value().no_template);
    EXPECT_EQ(made.value().climate_index, 2);
}

TEST(NewIsland, ATemplateStartsFreshInBothCopiesOfItsValues) {
    const Installation& sample = Installation::get();
    const fixture::IslandPackage package;
    ASSERT_EQ(package.islands.size(), 3u);
    // Seed 6 modulo 8 gives 6, the second package island. No directory is passed, as a package
    // file is found by its own path.
    const auto made =
        make_island(template_request(0, 4, 6, package.islands), 40, sample.buildings, nullptr, nullptr);
    ASSERT_TRUE(made.ok()) << made.error().message;
    // Several values are kept twice, in header() and in the island's own fields. Both copies must
    // start at zero or empty, or a value from the template file could survive in one of them.
    const sim::WorldIsland& island = made.value();
    EXPECT_EQ(island.map, grid_of(package.islands[1].file, sample.buildings));
    EXPECT_EQ(island.number, 40);
    EXPECT_EQ(island.header().x, 0);
    EXPECT_EQ(island.header().y, 0);
    EXPECT_EQ(island.x, 0u);
    EXPECT_EQ(island.y, 0u);
    EXPECT_EQ(island.climate, 0);
    EXPECT_TRUE(island.deposits.empty());
    EXPECT_TRUE(island.header().craters.empty());
    EXPECT_EQ(island.fertility, 4481u) << "whatever the file holds";
    // True here as for a generated island, although the tiles were read from a package's file.
    EXPECT_TRUE(island.no_template);
    EXPECT_EQ(island.template_number, 0xFFFF);
    EXPECT_EQ(island.size_class, 4);
    EXPECT_EQ(island.header().player_bits, 0);
    EXPECT_EQ(island.header().drought, 0);
    EXPECT_EQ(island.header().explored, 0u);
    EXPECT_EQ(island.drought_time, 0u);
    EXPECT_EQ(island.header().drought_start, 0);
    EXPECT_EQ(island.header().flag2, 0);
    // Only bits 0 and 2 must be clear; the test says nothing about the other flags.
    EXPECT_EQ(island.flags & 0x05, 0);
    EXPECT_TRUE(island.raw.empty());
    EXPECT_TRUE(island.player_bits.empty());
    EXPECT_TRUE(island.explored.empty());
    EXPECT_EQ(island.drought, 0);
    EXPECT_EQ(island.drought_end_ms, 0u);
    EXPECT_EQ(island.drought_start, 0);
    EXPECT_EQ(island.flag2, 0);
    EXPECT_TRUE(island.craters.empty());
}

TEST(NewIsland, EveryRefusalTellsWhatIsMissing) {
    const Installation& sample = Installation::get();
    fixture::IslandPackage package;
    tavro_test::TempFolder empty("empty_installation");
    assets::GameDirectory nothing;
    // The folder exists but holds no templates. The lookup of the file fails here, whereas the
    // first case has no directory to look in.
    nothing.root = empty.path;

    const auto no_game = make_island(template_request(0, 4, 2), 1, sample.buildings, nullptr, nullptr);
    ASSERT_FALSE(no_game.ok());
    EXPECT_EQ(no_game.error().kind, ErrorKind::not_found);
    EXPECT_EQ(no_game.error().message, "the original's island templates are not there");

    // Seed 2 stays below the five installation templates, so the message must name the file of
    // template 2.
    const auto unresolved = make_island(template_request(0, 4, 2), 1, sample.buildings, &nothing, nullptr);
    ASSERT_FALSE(unresolved.ok());
    EXPECT_EQ(unresolved.error().kind, ErrorKind::not_found);
    EXPECT_EQ(unresolved.error().message, "island template not found: Nord/lar02.scp");

    package.put("plain.scp", {'I', 'N', 'S'});
    // The expected error comes from loading the same file directly, because make_island must pass
    // on the loader's kind and message unchanged.
    const auto expected = assets::ChunkFile::load(package.islands[0].file);
    ASSERT_FALSE(expected.ok());
    const auto unreadable =
        make_island(template_request(0, 4, 5, package.islands), 1, sample.buildings, nullptr, nullptr);
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().kind, expected.error().kind);
    EXPECT_EQ(unreadable.error().message, expected.error().message);

    package.put("plain.scp", fixture::bare_island_file());
    halvwrite::ChunkFileWriter none;
    none.add_wiff();
    package.put("other.scp", none.bytes);
    // Seed 5 leads to plain.scp and seed 7 to other.scp, the two files just replaced. Both end in
    // the same kind of refusal, so the id in the message is what tells which island was at fault.
    for (const std::uint64_t seed : {5, 7}) {
        SCOPED_TRACE(seed);
        const auto bare =
            make_island(template_request(0, 4, seed, package.islands), 1, sample.buildings, nullptr, nullptr);
        ASSERT_FALSE(bare.ok());
        EXPECT_EQ(bare.error().kind, ErrorKind::damaged);
        EXPECT_EQ(bare.error().message,
                  "island file without tiles: " + package.islands[seed == 5 ? 0 : 2].id);
    }
}

}  // namespace
}  // namespace tavro::editor
