#include "sim/save/wild_sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/sim/save/save_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes volcano_payload(const World& world, std::uint16_t version) {
    return fixture::payload_of([&](Writer& w) { write_volcanoes(w, world, version); });
}

fixture::ReadBack<VolcanoState> read_volcano(const Bytes& payload, std::uint16_t version) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_volcanoes(in, version); });
}

TEST(WildSections, AnimalsDisastersAndVolcanoesComeBack) {
    const fixture::ForcesWorld forces;
    const World& world = forces.world;
    const auto animals =
        fixture::read_payload(fixture::payload_of([&](Writer& w) { write_animals(w, world); }), read_animals);
    ASSERT_TRUE(animals.whole);
    EXPECT_EQ(animals.value, world.animals);
    const auto disasters = fixture::read_payload(
        fixture::payload_of([&](Writer& w) { write_disasters(w, world); }), read_disasters);
    ASSERT_TRUE(disasters.whole);
    EXPECT_EQ(disasters.value, world.disasters);
    ASSERT_EQ(volcanoes_version(world), 1);
    const auto volcanoes = read_volcano(volcano_payload(world, 1), 1);
    ASSERT_TRUE(volcanoes.whole);
    EXPECT_EQ(volcanoes.value, world.volcanoes);
    // The crater passed over once is bit 1 of the mark before the last crater.
    EXPECT_EQ(volcano_payload(world, 1)[8], 3);
}

// An animal's figure is its kind in the low byte and its extra in the high.
TEST(WildSections, AnEmptyListIsItsCountAndACountTooLargeFails) {
    const World none(8, 8);
    EXPECT_EQ(fixture::payload_of([&](Writer& w) { write_animals(w, none); }), Bytes(4, 0));
    const auto animal = fixture::read_payload(Bytes{1, 0, 0, 0, 2, 0, 3, 0, 4, 0, 7, 1}, read_animals);
    ASSERT_TRUE(animal.whole);
    EXPECT_EQ(animal.value, (std::vector<Animal>{{2, 3, 4, 7, 1}}));
    const auto disasters = fixture::read_payload(
        Bytes{2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        read_disasters);
    EXPECT_FALSE(disasters.whole);
    EXPECT_TRUE(disasters.value.empty());
}

TEST(WildSections, CratersWidenTheVolcanoWhenTheyNeedIt) {
    World world(8, 8);
    VolcanoState& v = world.volcanoes;
    // A last crater not set writes zeros and reads back unset, whatever the
    // World holds there, and does not widen the section.
    v.last_island = 4;
    v.last_x = 300;
    v.last_y = 7;
    EXPECT_EQ(volcanoes_version(world), 1);
    const Bytes unset = volcano_payload(world, 1);
    EXPECT_EQ(Bytes(unset.begin() + 8, unset.begin() + 13), Bytes(5, 0));
    const auto read = read_volcano(unset, 1);
    ASSERT_TRUE(read.whole);
    EXPECT_FALSE(read.value.last_recorded);
    EXPECT_EQ(read.value.last_x, 0);
    // Set, the crater at x 300 needs version 2, and so does an eruption at 256.
    v.last_recorded = true;
    EXPECT_EQ(volcanoes_version(world), 2);
    const auto wide = read_volcano(volcano_payload(world, 2), 2);
    ASSERT_TRUE(wide.whole);
    EXPECT_EQ(wide.value, v);
    v.last_x = 3;
    v.eruptions = {Eruption{1, 256, 2, 9, 3, 4}};
    EXPECT_EQ(volcanoes_version(world), 2);
    const Bytes eruption = volcano_payload(world, 2);
    EXPECT_EQ(eruption.size(), 8 + 1 + 2 + 2 + 2 + 4 + 17 + 4);
    EXPECT_EQ(read_volcano(eruption, 2).value, v);
    // Lava lumps hold no crater tile.
    v.eruptions.clear();
    v.lumps.resize(1);
    v.lumps[0].x = std::int64_t{1000} << 16;
    EXPECT_EQ(volcanoes_version(world), 1);
}

TEST(WildSections, VolcanoBytesAsTheyStand) {
    World world(8, 8);
    // Appended, not resized: g++ -O3 reports a false overflow on the resize.
    for (int i = 0; i < 3; ++i) world.volcanoes.eruptions.emplace_back();
    world.volcanoes.lumps.emplace_back();
    Bytes payload = volcano_payload(world, 1);
    // The lava's direction, then its flag.
    const std::size_t lump = payload.size() - 86;
    payload[lump + 82] = 200;
    payload[lump + 84] = 7;
    const auto read = read_volcano(payload, 1);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.lumps[0].direction, 200);
    EXPECT_TRUE(read.value.lumps[0].landing);
    // A mark of any byte but 0 sets the last crater.
    payload[8] = 0x80;
    const auto marked = read_volcano(payload, 1);
    EXPECT_TRUE(marked.value.last_recorded);
    EXPECT_FALSE(marked.value.skip_last);
    // Three eruptions of version 1 in 44 bytes after their count.
    Bytes cut(8 + 1 + 2 + 1 + 1, 0);
    cut.insert(cut.end(), {3, 0, 0, 0});
    cut.resize(cut.size() + 44);
    EXPECT_FALSE(read_volcano(cut, 1).whole);
    cut.resize(cut.size() + 1 + 4);
    EXPECT_TRUE(read_volcano(cut, 1).whole);
}

}  // namespace
}  // namespace tavro::sim::save
