// The seed corpus of the island file's fuzz target: a climate byte, then an
// own island file, Halvoria island files, a whole own map, and files cut
// short. TAVRO_WRITE_FUZZ_SEEDS=1 rewrites them.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/island_edits.h"
#include "editor/island_file.h"
#include "editor/new_island.h"
#include "sim/world/world.h"
#include "tests/editor/document_files.h"
#include "tests/editor/island_fixture.h"
#include "tests/sim/sample_world.h"
#include "tests/support/fuzz_seeds.h"

namespace tavro::editor {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes seed(std::uint8_t climate, const Bytes& file) {
    // Made at its full size first: g++ -O3 misreads an insert into a one-byte
    // vector as an overflow.
    Bytes bytes(file.size() + 1);
    bytes[0] = climate;
    std::copy(file.begin(), file.end(), bytes.begin() + 1);
    return bytes;
}

Bytes half(const Bytes& bytes) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
}

TEST(IslandFileFuzzSeeds, TheSeedsAreAsMade) {
    const auto& sample = sim::sample::Installation::get();
    NewIsland request;
    request.kind = 0;
    request.size_class = 0;
    request.seed = 1;
    auto island = make_island(request, 5, sample.buildings, &sample.directory, nullptr);
    ASSERT_TRUE(island.ok()) << island.error().message;
    sim::World world(island.value().map.width, island.value().map.height);
    auto placed = add_island(world, std::move(island.value()), 0, 0, sample.buildings);
    ASSERT_TRUE(placed.ok()) << placed.error().message;
    placed.value()->apply(world);
    const auto own = save_island(world, 0, sample.buildings);
    ASSERT_TRUE(own.ok()) << own.error().message;
    const auto map = document_files::saved_sample(true);
    ASSERT_TRUE(map.ok()) << map.error().message;
    const Bytes halvoria = fixture::island_file(fixture::full_island(2));
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"own_island", seed(0, own.value())},
        {"own_island_cut", seed(0, half(own.value()))},
        {"own_map", seed(1, map.value())},
        {"halvoria_island", seed(3, halvoria)},
        {"halvoria_island_cut", seed(0, half(halvoria))},
        {"halvoria_bare", seed(0, fixture::bare_island_file())},
    };
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tavro_test::kept_fuzz_seed("fuzz_island_file", name, bytes), bytes);
    }
}

}  // namespace
}  // namespace tavro::editor
