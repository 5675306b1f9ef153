/*
 * Checks how island templates on disk become a list of TemplateInfo entries. Two tests write small
 * scenario files into a temporary folder through Templates, run island_templates on its directory
 * and compare the result with what they wrote. The files have to be in place before the call,
 * since the scan reads what the folder holds at that moment. Other tests call the path naming and
 * the mountain count directly, and the last one pins the totals of the shared sample installation.
 */
#include "sim/generation/island_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/game_directory.h"
#include "assets/island_shape_ids.h"
#include "halvkit/core/files.h"
#include "tests/sim/sample_world.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_templates.h"
#include "tools/halvwrite/scenario_records.h"

namespace tavro::sim::template_list_test {
namespace {

namespace ta = tavro::assets;
namespace hw = halvwrite;
namespace shape = tavro::assets::id::island_shape;

const ta::BuildingTable& buildings() {
    return sample::Installation::get().buildings;
}

// An installation that holds only the templates written into it.
struct Templates {
    tavro_test::TempFolder folder{"island_templates"};
    ta::GameDirectory directory;

    Templates() { directory.root = folder.path; }

    // The ASSERT ends put alone, not the test that called it, so a test runs on after a failed
    // write.
    void put(const std::string& relative, const hw::Bytes& bytes) const {
        const auto written = halvkit::core::write_file(folder.path / relative, bytes);
        ASSERT_TRUE(written.ok()) << written.error().message;
    }
    void put_template(std::uint8_t climate, std::uint8_t size_class, std::uint16_t number,
                      std::uint16_t width, std::uint16_t height) const {
        // Bit 0 of the climate picks the folder, so even climates share one and odd climates the
        // other. Creating a folder that already exists is no error, so repeated calls work.
        std::filesystem::create_directories(folder.path / templates::kClimateDir[climate & 1]);
        put(templates::template_path(climate, size_class, number, false),
            hw::template_file(hw::template_island(climate, size_class, number, width, height)));
    }
    void put_native(std::uint8_t climate, std::uint8_t size_class, std::uint16_t number, std::uint16_t width,
                    std::uint16_t height) const {
        // A native variant differs from its plain template by folder: class and number give the
        // same file name in both.
        std::filesystem::create_directories(folder.path / templates::kNativeDir[climate & 1]);
        put(templates::template_path(climate, size_class, number, true),
            hw::native_template_file(hw::native_template_island(climate, size_class, number, width, height),
                                     false));
    }
};

// The arguments are passed on by position and must keep the order TemplateInfo expects.
TemplateInfo info(std::uint8_t climate, std::uint8_t size_class, std::uint16_t number, std::uint16_t width,
                  std::uint16_t height, std::uint8_t native, std::uint8_t volcano, std::uint8_t large,
                  std::uint8_t small, std::uint8_t package = 0) {
    return TemplateInfo{climate, size_class, number, width, height, native, volcano, large, small, package};
}

TEST(TemplatePath, NamesTheFileByFolderClassAndNumber) {
    // Climate 2 lands in Nord and 3 in SuedNat because the low bit decides. Numbers are padded to
    // two digits, so 7 gives lit07, while 123 keeps all three.
    const struct {
        std::uint8_t climate;
        std::uint8_t size_class;
        std::uint16_t number;
        bool native;
        const char* path;
    } cases[] = {
        {0, 0, 7, false, "Nord/lit07.scp"},      {1, 3, 12, true, "SuedNat/big12.scp"},
        {0, 7, 3, false, "Nord/lar03.scp"},      {2, 1, 0, false, "Nord/mit00.scp"},
        {3, 2, 123, true, "SuedNat/med123.scp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(templates::template_path(c.climate, c.size_class, c.number, c.native), c.path);
    }
}

TEST(TemplatePath, IslandHeadersNameTheirTemplateThroughIt) {
    ta::IslandHeader header;
    header.template_number = 12;
    header.size_class = 3;
    header.climate = 3;
    EXPECT_EQ(header.template_path(), "Sued/big12.scp");
}

// The order, the native check by size and the numbers past the tables.
TEST(IslandTemplates, ListsTheInstallationsTemplatesInOrderThenThePackageIslands) {
    const Templates t;
    t.put_template(1, 3, 0, 52, 24);  // south before north is never the order
    t.put_template(0, 0, 1, 20, 20);
    t.put_native(0, 0, 1, 20, 21);  // another size
    t.put_template(0, 0, 0, 20, 20);
    // This variant has the 20 x 20 size of its plain template and sets the native flag; the 20 x
    // 21 one above does not.
    t.put_native(0, 0, 0, 20, 20);
    t.put_template(0, 2, 5, 42, 24);
    t.put_template(0, 0, templates::kTemplateCount[0][0], 20, 20);  // never looked for
    t.put_template(1, 0, 2, 20, 20);
    t.put("Sued/lit03.scp", hw::Bytes{1, 2, 3});  // damaged: left out

    // The package reuses the lit00 file but states size class 1, and its expected entries carry
    // that class.
    PackageIsland package;
    package.id = "reefs:atoll";
    package.file = t.folder.path / "Nord" / "lit00.scp";
    package.climate = 0;
    package.size_class = 1;
    package.width = 20;
    package.height = 20;
    PackageIsland missing = package;
    missing.file = t.folder.path / "none.scp";
    // A package whose file is missing gets no entry but still uses up a number: the first is 48,
    // the missing one would be 49 and the repeated one is 50.
    const std::vector<PackageIsland> packages = {package, missing, package};

    // Sorted by climate, then size class, then number, whatever order the files were written in,
    // with the packages at the end.
    const std::vector<TemplateInfo> expected = {
        info(0, 0, 0, 20, 20, 1, 0, 1, 0),     info(0, 0, 1, 20, 20, 0, 0, 1, 1),
        info(0, 2, 5, 42, 24, 0, 0, 2, 1),     info(1, 0, 2, 20, 20, 0, 0, 2, 1),
        info(1, 3, 0, 52, 24, 0, 1, 1, 0),     info(0, 1, 48, 20, 20, 0, 0, 1, 0, 1),
        info(0, 1, 50, 20, 20, 0, 0, 1, 0, 1),
    };
    EXPECT_EQ(island_templates(t.directory, buildings(), packages), expected);
    // The package part alone is the list's tail, numbered the same.
    EXPECT_EQ(package_island_templates(buildings(), packages),
              std::vector<TemplateInfo>(expected.end() - 2, expected.end()));
}

TEST(IslandTemplates, WithoutNativeFoldersEveryNativeFlagIsClear) {
    const Templates t;
    t.put_template(0, 1, 0, 32, 24);
    t.put_template(1, 1, 0, 32, 24);
    const auto list = island_templates(t.directory, buildings(), {});
    ASSERT_EQ(list.size(), 2u);
    for (const TemplateInfo& i : list) EXPECT_EQ(i.native, 0);
    // The same directory is listed again after this write, so an answer kept from the first call
    // would fail here.
    t.put_native(0, 1, 0, 32, 24);
    EXPECT_EQ(island_templates(t.directory, buildings(), {}).front().native, 1);
}

TEST(IslandTemplates, CountsEachVolcanoAndOreMountainOnce) {
    ta::Island island = hw::template_island(0, 3, 1, 52, 24);  // two mountains: large, small
    auto& tiles = island.layers.front();
    const auto add = [&](std::uint32_t id, std::uint16_t x, std::uint16_t y) {
        // A tile stores its building id less 20000, as a 16-bit value.
        tiles.push_back(
            ta::IslandTile{static_cast<std::uint16_t>(id - 20000), x, y, halvwrite::tile_bits(7, 7)});
    };
    add(shape::kVolcano, 30, 2);
    add(shape::kVolcano, 40, 2);
    add(shape::kBigMountain[0], 20, 14);
    add(shape::kBigMountain[0], 26, 14);
    TemplateInfo counted;
    count_template_features(counted, island, buildings());
    // Two volcano tiles still give 1, so this acts as a flag, while the two added big mountains
    // raise the large count from 1 to 3.
    EXPECT_EQ(counted.volcano, 1);
    EXPECT_EQ(counted.large_mountains, 3);
    EXPECT_EQ(counted.small_mountains, 1);
}

TEST(IslandTemplates, TheSampleInstallationHasEveryTemplateAndTwentyFourNativeVariants) {
    const auto& sample = sample::Installation::get();
    const auto list = island_templates(sample.directory, sample.buildings, {});
    // The sum comes from kTemplateCount and is then pinned to 418, so a changed table shows up as
    // well as a template the scan leaves out.
    std::size_t expected = 0;
    for (const auto& climate : templates::kTemplateCount) {
        for (const std::uint16_t count : climate) expected += count;
    }
    EXPECT_EQ(expected, 418u);
    EXPECT_EQ(list.size(), expected);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const TemplateInfo& i) { return i.native != 0; }),
              24);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const TemplateInfo& i) { return i.volcano != 0; }),
              2);
    for (const TemplateInfo& i : list) {
        EXPECT_EQ(size_class_of(i.width, i.height), i.size_class);
        EXPECT_GE(i.large_mountains + i.small_mountains, 1);
    }
}

}  // namespace
}  // namespace tavro::sim::template_list_test
