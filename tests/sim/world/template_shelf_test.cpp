#include "sim/world/template_shelf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "halvkit/core/files.h"
#include "tests/sim/sample_world.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sample_templates.h"
#include "tools/halvwrite/scenario_records.h"

namespace tavro::sim::template_shelf_test {
namespace {

namespace ta = tavro::assets;
namespace hw = halvwrite;

const ta::BuildingTable& buildings() {
    return sample::Installation::get().buildings;
}

ta::Island medium(std::uint16_t number) {
    return hw::template_island(0, 2, number, 44, 24);
}

void put(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(halvkit::core::write_file(path, bytes).ok());
}

TEST(TemplateShelf, KeepsAFileWhileItsBytesStayTheSame) {
    const tavro_test::TempFolder temp("template-shelf");
    const std::filesystem::path path = temp.path / "med01.scp";
    put(path, hw::template_file(medium(1)));
    TemplateShelf shelf(buildings());
    const auto first = shelf.read(path);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->islands().size(), 1u);
    EXPECT_EQ(shelf.read(path), first);

    // Changed on disk, even to the same length, the file is read anew.
    const ta::Island other = medium(2);
    put(path, hw::template_file(other));
    const auto second = shelf.read(path);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    std::vector<std::string> warnings;
    std::vector<std::string> expected_warnings;
    EXPECT_EQ(second->own_map(&warnings),
              IslandMap::from_island(other, buildings(), &expected_warnings, nullptr));
    EXPECT_EQ(warnings, expected_warnings);

    // A file that is gone or no chunk file gives none; one without islands
    // an entry without them.
    EXPECT_EQ(shelf.read(temp.path / "missing.scp"), nullptr);
    put(path, {1, 2, 3});
    EXPECT_EQ(shelf.read(path), nullptr);
    hw::ChunkFileWriter empty;
    empty.add("NAME", hw::name_payload("none"));
    put(path, empty.bytes);
    const auto bare = shelf.read(path);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->islands().empty());
}

// A clock far ahead of the file system's: every file has settled when read.
std::int64_t an_hour_on() {
    return halvkit::core::file_clock_ns() + 3600 * std::int64_t{1000000000};
}

// A settled file is looked at instead of read, and still read anew whenever
// it was written since, even to the same length with its modification time
// set back.
TEST(TemplateShelf, ASettledFileIsReadAnewOnceWritten) {
    const tavro_test::TempFolder temp("template-shelf-settled");
    const std::filesystem::path path = temp.path / "med01.scp";
    TemplateShelf shelf(buildings(), an_hour_on);
    put(path, hw::template_file(medium(1)));
    const auto first = shelf.read(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(shelf.read(path), first);

    ta::Island moved = medium(1);
    moved.layers.front().front().x += 1;
    const std::vector<std::uint8_t> other = hw::template_file(moved);
    ASSERT_EQ(other.size(), first->file()->bytes.size());
    ASSERT_NE(other, first->file()->bytes);
    const auto modified = std::filesystem::last_write_time(path);
    put(path, other);
    std::filesystem::last_write_time(path, modified);
    const auto second = shelf.read(path);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->file()->bytes, other);
    EXPECT_EQ(shelf.read(path), second);

    // No chunk file stays none while it stays; gone, it is none; written back,
    // it is read again.
    put(path, {1, 2, 3});
    EXPECT_EQ(shelf.read(path), nullptr);
    EXPECT_EQ(shelf.read(path), nullptr);
    std::filesystem::remove(path);
    EXPECT_EQ(shelf.read(path), nullptr);
    put(path, other);
    const auto back = shelf.read(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->file()->bytes, other);
    ASSERT_EQ(back->islands().size(), 1u);
}

// Every map the shelf gives is the one from_island makes with that template,
// with the same warnings in the same order.
TEST(TemplateShelf, MapsAreThoseOfFromIsland) {
    ta::Island pattern = medium(1);
    ta::IslandTile unknown;
    unknown.id = 9999;  // no building
    unknown.x = 3;
    unknown.y = 4;
    pattern.layers.front().push_back(unknown);
    ta::Island off_grid = pattern;
    off_grid.layers.front().front().x = 60;  // the piece leaves the grid
    ta::Island wider = hw::template_island(0, 3, 0, 58, 24);

    const tavro_test::TempFolder temp("template-shelf-maps");
    const std::filesystem::path path = temp.path / "med01.scp";
    put(path, hw::template_file(pattern));
    TemplateShelf shelf(buildings());
    const auto shelved = shelf.read(path);
    ASSERT_NE(shelved, nullptr);
    ASSERT_FALSE(shelved->islands().empty());
    const ta::Island& read = shelved->islands().front();

    struct Case {
        std::string name;
        ta::Island island;
    };
    const std::vector<Case> cases = {
        {"its native variant", hw::native_template_island(0, 2, 1, 44, 24)},
        {"one with tiles off the grid", off_grid},
        {"one of another size", wider},
        {"one without tiles", ta::Island{read.header, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings{"before"};
        std::vector<std::string> expected{"before"};
        const IslandMap made = shelved->map_under(c.island, &warnings);
        EXPECT_EQ(made, IslandMap::from_island(c.island, buildings(), &expected, &read));
        EXPECT_EQ(warnings, expected);
        EXPECT_GT(warnings.size(), 1u);
    }

    std::vector<std::string> warnings;
    std::vector<std::string> expected;
    const IslandMap own = IslandMap::from_island(read, buildings(), &expected, nullptr);
    EXPECT_EQ(shelved->own_map(&warnings), own);
    EXPECT_EQ(warnings, expected);
    // The shared map is the same, warnings and all, and the same each time.
    for (int round = 0; round < 2; ++round) {
        std::vector<std::string> shared_warnings;
        const auto shared = shelved->shared_own_map(&shared_warnings);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(*shared, own);
        EXPECT_EQ(shared_warnings, expected);
        EXPECT_EQ(shelved->shared_own_map(nullptr), shared);
    }
}

// A native variant laid over its template is made once and given again for
// as long as the template is the same; a template read anew is laid anew.
TEST(TemplateShelf, NativeVariantLaidOverItsTemplate) {
    ta::Island native = hw::native_template_island(0, 2, 1, 44, 24);
    ta::IslandTile unknown;
    unknown.id = 9999;  // no building: a warning each time
    native.layers.front().push_back(unknown);
    const tavro_test::TempFolder temp("template-shelf-native");
    const std::filesystem::path pattern_path = temp.path / "med01.scp";
    const std::filesystem::path native_path = temp.path / "nat01.scp";
    put(pattern_path, hw::template_file(medium(1)));
    put(native_path, hw::template_file(native));
    TemplateShelf shelf(buildings());
    const auto native_read = shelf.read(native_path);
    ASSERT_NE(native_read, nullptr);
    ASSERT_FALSE(native_read->islands().empty());

    struct Case {
        std::string name;
        ta::Island pattern;
    };
    const std::vector<Case> cases = {
        {"its template", medium(1)},
        {"the same template again", medium(1)},
        {"the template changed", medium(2)},
        {"a template of another size", hw::template_island(0, 3, 0, 58, 24)},
    };
    std::vector<std::uint64_t> revisions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(pattern_path, hw::template_file(c.pattern));
        const auto pattern = shelf.read(pattern_path);
        ASSERT_NE(pattern, nullptr);
        ASSERT_FALSE(pattern->islands().empty());
        for (int round = 0; round < 2; ++round) {
            std::vector<std::string> warnings{"before"};
            std::vector<std::string> expected{"before"};
            const IslandMap laid = native_read->laid_over(pattern, &warnings);
            EXPECT_EQ(laid, IslandMap::from_island(native_read->islands().front(), buildings(), &expected,
                                                   &pattern->islands().front()));
            EXPECT_EQ(warnings, expected);
            EXPECT_GT(warnings.size(), 1u);
            for (const std::uint64_t revision : laid.revisions) {
                EXPECT_EQ(std::find(revisions.begin(), revisions.end(), revision), revisions.end());
            }
            revisions.insert(revisions.end(), laid.revisions.begin(), laid.revisions.end());
            // Shared, the same map without a copy.
            std::vector<std::string> shared_warnings{"before"};
            const auto shared = native_read->shared_laid_over(pattern, &shared_warnings);
            ASSERT_NE(shared, nullptr);
            EXPECT_EQ(*shared, laid);
            EXPECT_EQ(shared_warnings, expected);
            EXPECT_EQ(native_read->shared_laid_over(pattern, nullptr), shared);
        }
    }
}

// Caches of the blocks tell maps apart by their revisions: no two maps the
// shelf gives share one.
TEST(TemplateShelf, EachMapGivenTakesNewRevisions) {
    const tavro_test::TempFolder temp("template-shelf-revisions");
    const std::filesystem::path path = temp.path / "med01.scp";
    put(path, hw::template_file(medium(1)));
    TemplateShelf shelf(buildings());
    const auto shelved = shelf.read(path);
    ASSERT_NE(shelved, nullptr);
    const IslandMap a = shelved->own_map(nullptr);
    const IslandMap b = shelved->own_map(nullptr);
    const IslandMap c = shelved->map_under(hw::native_template_island(0, 2, 1, 44, 24), nullptr);
    ASSERT_EQ(a.revisions.size(), b.revisions.size());
    ASSERT_EQ(a.revisions.size(), c.revisions.size());
    for (std::size_t i = 0; i < a.revisions.size(); ++i) {
        EXPECT_NE(a.revisions[i], b.revisions[i]);
        EXPECT_NE(b.revisions[i], c.revisions[i]);
    }
}

}  // namespace
}  // namespace tavro::sim::template_shelf_test
