/*
 * Runs whole island generation and compares the resulting files, island lists, draw counts and
 * warnings with what the plan asks for. A Scenario is written into a chunk file that carries its
 * own plan, while an OwnWorld hands its plan over beside a blank file; both routes end in
 * generate_islands. Two tests drive the Generator stage by stage instead, to look at or change the
 * slots in between. The tests share the sample installation and a thread limit for shapes that
 * stays set after a call, so a test that changes it puts it back to 0.
 */
#include "sim/generation/island_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/game_directory.h"
#include "assets/island_templates.h"
#include "assets/scenario_chunks.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/files.h"
#include "sim/generation/generator.h"
#include "sim/generation/island_templates.h"
#include "sim/generation/package_islands.h"
#include "sim/world/load_world.h"
#include "sim/world/template_shelf.h"
#include "sim/world/validate.h"
#include "tests/sim/sample_world.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/planned_game.h"
#include "tools/halvwrite/sample_templates.h"
#include "tools/halvwrite/scenario_records.h"

namespace tavro::sim::island_generator_test {
namespace {

namespace ta = tavro::assets;
namespace hw = halvwrite;
namespace hc = halvkit::core;

// As a template number this asks the generator to draw one. OwnWorld::add writes it too, because
// its islands get their shape from own_islands and not from a template.
constexpr std::uint16_t kChoose = 0xFFFF;

const sample::Installation& installed() {
    return sample::Installation::get();
}

ta::ScenarioPlan::Island planned(std::uint8_t number, std::uint8_t climate, std::uint8_t size_class,
                                 std::uint16_t template_number, std::uint32_t x, std::uint32_t y,
                                 std::uint8_t flags = 0) {
    // The aggregate is filled by position, and its order differs from the parameters: climate,
    // size class and flags come before the number. Swapping two of the byte-sized values would
    // still compile.
    return ta::ScenarioPlan::Island{climate, size_class, flags, number, template_number, x, y};
}

// A stored island: a template's island renumbered and placed.
ta::Island stored_island(std::uint8_t number, std::uint16_t x, std::uint16_t y) {
    ta::Island island = hw::template_island(0, 0, 1, 20, 20);
    island.header.number = number;
    island.header.x = x;
    island.header.y = y;
    return island;
}

// The input of one scenario-form run. The optional table decides two things: whether file_of
// writes a RANDTAB chunk, and whether generate lets the run replay it.
struct Scenario {
    std::vector<ta::Island> stored;
    ta::ScenarioPlan plan;
    std::optional<ta::RandomTable> table;
    bool with_plan = true;
};

ta::ChunkFile file_of(const Scenario& s) {
    hw::ChunkFileWriter out;
    // Stored islands are written in the order given, not by number, so the tests can see that the
    // generator sorts them.
    for (const ta::Island& island : s.stored) hw::add_island(out, island);
    out.add("NAME", hw::name_payload("planned"));
    if (s.with_plan) out.add("SZENE", hw::scenario_plan_payload(s.plan));
    if (s.table) out.add("RANDTAB", hw::random_table_payload(*s.table));
    hw::add_scenario_header(out, ta::ScenarioHeader{});
    auto file = ta::ChunkFile::from_bytes(out.bytes);
    EXPECT_TRUE(file.ok());
    return std::move(file).value();
}

hc::Result<GeneratedWorld> generate(const Scenario& s, std::vector<std::string>* warnings = nullptr,
                                    WorldStart start = {}) {
    // This overrides whatever the caller set in start: without a table in the scenario the draws
    // come from the seed, with one they come from the table.
    start.ignore_random_table = !s.table;
    return generate_islands(file_of(s), installed().directory, installed().buildings, start, warnings);
}

std::vector<int> header_numbers(const ta::ChunkFile& file) {
    std::vector<int> numbers;
    for (const ta::Chunk& chunk : file.chunks) {
        // The first payload byte of an INSEL5 chunk is the island number. An empty chunk counts as
        // 0, so that no byte is read from it.
        if (chunk.name == "INSEL5") numbers.push_back(chunk.size == 0 ? 0 : file.payload(chunk)[0]);
    }
    return numbers;
}

std::vector<std::string> names(const ta::ChunkFile& file) {
    std::vector<std::string> list;
    for (const ta::Chunk& chunk : file.chunks) list.push_back(chunk.name);
    return list;
}

// An own world of the given islands, every one an own shape.
struct OwnWorld {
    WorldPlan plan;

    // Adds an island to both lists under the same number: its place, climate and flags go into the
    // plan, its size, volcano and village into own_islands. The two entries have to stay paired,
    // so add them here and not one by one.
    void add(std::uint8_t number, std::uint16_t width, std::uint16_t height, std::uint32_t x, std::uint32_t y,
             std::uint8_t climate = 0, std::uint8_t volcano = 0, std::uint8_t village = 0,
             std::uint8_t flags = 4) {
        plan.plan.islands.push_back(planned(number, climate, 4, kChoose, x, y, flags));
        // The size class follows from the area and replaces the 4 passed above. For example 300 x
        // 60 = 18000 gives class 4, 60 x 50 = 3000 gives class 2, and anything under 2000 tiles
        // gives class 1.
        plan.plan.islands.back().size_class = width * height >= 10000  ? 4
                                              : width * height >= 4000 ? 3
                                              : width * height >= 2000 ? 2
                                                                       : 1;
        plan.own_islands.push_back(WorldPlan::OwnIsland{number, width, height, volcano, village});
    }
};

// The draws of the last crop pass on a plan without entries or starts: one
// for each good some island was given.
std::uint32_t spare_crop_draws(const GeneratedWorld& world) {
    std::uint32_t given = 0;
    // The masks are joined first, so a good given to three islands counts once. The bits of 0x1181
    // are the crops a slot starts with; they are taken out because no draw was spent on them.
    for (const GeneratedIsland& island : world.islands) given |= island.crops & ~0x1181u;
    return static_cast<std::uint32_t>(__builtin_popcount(given));
}

ta::ChunkFile blank_file() {
    hw::ChunkFileWriter out;
    out.add("NAME", hw::name_payload("own"));
    return std::move(ta::ChunkFile::from_bytes(out.bytes)).value();
}

hc::Result<GeneratedWorld> generate_own(const OwnWorld& world, std::vector<std::string>* warnings = nullptr,
                                        WorldStart start = {}) {
    // The blank file has no SZENE chunk; the plan comes in as its own argument. That is the other
    // form of generate_islands, which takes a WorldPlan.
    return generate_islands(blank_file(), world.plan, installed().directory, installed().buildings, start,
                            warnings);
}

TEST(GenerateIslands, EveryIslandStoredMakesNothingAndKeepsTheRest) {
    Scenario s;
    s.stored = {stored_island(7, 100, 100), stored_island(3, 10, 10)};
    // Planned islands are matched with stored ones by number alone: island 7 is planned with
    // another climate and another y than it is stored with. Both entries also ask for a template,
    // which would cost draws if they were generated, so zero draws proves they were skipped.
    s.plan.islands = {planned(3, 0, 0, kChoose, 10, 10), planned(7, 2, 0, kChoose, 100, 150)};
    s.table = ta::RandomTable{};
    const auto made = generate(s);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_TRUE(made.value().islands.empty());
    EXPECT_EQ(made.value().draws, 0u);
    EXPECT_EQ(header_numbers(made.value().file), (std::vector<int>{3, 7}));
    const std::vector<std::string> list = names(made.value().file);
    EXPECT_EQ(std::count(list.begin(), list.end(), "SZENE"), 0);
    EXPECT_EQ(std::count(list.begin(), list.end(), "RANDTAB"), 0);
    EXPECT_TRUE(std::none_of(list.begin(), list.end(),
                             [](const std::string& name) { return name.rfind("SZENE_", 0) == 0; }));
    // The stored islands first, then the file's other chunks in their order.
    const auto name_at = std::find(list.begin(), list.end(), "NAME");
    ASSERT_NE(name_at, list.end());
    EXPECT_TRUE(std::none_of(name_at, list.end(), [](const std::string& n) { return n == "INSEL5"; }));
}

TEST(GenerateIslands, GeneratedIslandsMergeWithStoredOnesByNumber) {
    Scenario s;
    s.stored = {stored_island(7, 100, 100), stored_island(3, 10, 10)};
    // The plan lists 9, 3, 5, 7 and the file stores 7 before 3. Only 5 and 9 have to be made; the
    // file comes out ordered over both sources, and the list of made islands is ordered by number
    // as well.
    s.plan.islands = {planned(9, 0, 0, 4, 200, 10), planned(3, 0, 0, kChoose, 10, 10),
                      planned(5, 1, 1, 2, 60, 250), planned(7, 0, 0, kChoose, 100, 100)};
    std::vector<std::string> warnings;
    const auto made = generate(s, &warnings);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_EQ(header_numbers(made.value().file), (std::vector<int>{3, 5, 7, 9}));
    ASSERT_EQ(made.value().islands.size(), 2u);
    EXPECT_EQ(made.value().islands[0].number, 5);
    EXPECT_EQ(made.value().islands[0].base_climate, 1);
    EXPECT_EQ(made.value().islands[0].template_number, 2);
    EXPECT_EQ(made.value().islands[1].number, 9);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST(GenerateIslands, ClimateTwoIsDecidedByTheIslandsMiddleRow) {
    const struct {
        std::uint32_t y;
        int climate;  // -1: drawn
    } cases[] = {{101, 0}, {102, -1}, {217, -1}, {218, 1}};
    // Each pair of neighbouring y values straddles a limit: up to 101 the climate is 0, from 218
    // on it is 1, and between them a coin is drawn. The limits apply to the middle row, so these y
    // values hold for the height of this one template and shift with another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        Scenario s;
        s.plan.islands = {planned(1, 2, 0, 3, 10, c.y)};
        const auto made = generate(s);
        ASSERT_TRUE(made.ok()) << made.error().message;
        ASSERT_EQ(made.value().islands.size(), 1u);
        // The template number is fixed, so the coin is the only draw besides those for the crops.
        // Checking the count shows that the outer two cases really decide without a coin and do
        // not merely happen to land on the right climate.
        EXPECT_EQ(made.value().draws, (c.climate < 0 ? 1u : 0u) + spare_crop_draws(made.value()));
        EXPECT_EQ(spare_crop_draws(made.value()), 2u);
        if (c.climate >= 0) {
            EXPECT_EQ(made.value().islands[0].base_climate, c.climate);
        }
    }
}

TEST(GenerateIslands, ChoosesUnusedTemplatesUntilNoneIsLeft) {
    // North has five templates of class 4: four fixed, the fifth takes the last.
    Scenario s;
    // Template numbers 0 to 3 are taken by fixed entries, which use no draw. The fifth island can
    // then only get number 4, whatever its one draw returns.
    for (std::uint8_t i = 0; i < 4; ++i) s.plan.islands.push_back(planned(i + 1, 0, 4, i, 110u * i, 0));
    s.plan.islands.push_back(planned(5, 0, 4, kChoose, 0, 100));
    std::vector<std::string> warnings;
    auto made = generate(s, &warnings);
    ASSERT_TRUE(made.ok()) << made.error().message;
    ASSERT_EQ(made.value().islands.size(), 5u);
    EXPECT_EQ(made.value().islands[4].template_number, 4);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(made.value().draws, 1u);

    // Now all five templates are in use. The sixth island is still made: it gets one of the used
    // numbers, below 5, with a warning, and its choice costs one draw like the other.
    s.plan.islands.push_back(planned(6, 0, 4, kChoose, 200, 100));
    warnings.clear();
    made = generate(s, &warnings);
    ASSERT_TRUE(made.ok()) << made.error().message;
    ASSERT_EQ(made.value().islands.size(), 6u);
    EXPECT_EQ(warnings, (std::vector<std::string>{"no unused island template left for island 6"}));
    EXPECT_LT(made.value().islands[5].template_number, 5);
    EXPECT_EQ(made.value().draws, 2u);
}

TEST(GenerateIslands, AMissingTemplateLeavesTheIslandOut) {
    tavro_test::TempFolder folder("generator_missing");
    // The folder holds template 1 and nothing else, so island 2, which asks for number 2, finds no
    // file. The run still succeeds: the island is missing from both the list and the file, and a
    // warning names the path. This needs its own directory, so the helper generate with its sample
    // installation cannot be used.
    std::filesystem::create_directories(folder.path / "Nord");
    const auto put = hc::write_file(folder.path / templates::template_path(0, 0, 1, false),
                                    hw::template_file(hw::template_island(0, 0, 1, 20, 20)));
    ASSERT_TRUE(put.ok());
    ta::GameDirectory directory;
    directory.root = folder.path;
    Scenario s;
    s.plan.islands = {planned(1, 0, 0, 1, 10, 10), planned(2, 0, 0, 2, 60, 10)};
    std::vector<std::string> warnings;
    WorldStart start;
    start.ignore_random_table = true;
    const auto made = generate_islands(file_of(s), directory, installed().buildings, start, &warnings);
    ASSERT_TRUE(made.ok()) << made.error().message;
    ASSERT_EQ(made.value().islands.size(), 1u);
    EXPECT_EQ(made.value().islands[0].number, 1);
    EXPECT_EQ(header_numbers(made.value().file), (std::vector<int>{1}));
    EXPECT_EQ(warnings, (std::vector<std::string>{"island template not found: Nord/lit02.scp"}));
}

TEST(GenerateIslands, ALargeOwnIslandWritesItsFullSize) {
    OwnWorld world;
    world.add(1, 300, 200, 10, 10);
    world.add(2, 100, 100, 400, 10);
    const auto made = generate_own(world);
    ASSERT_TRUE(made.ok()) << made.error().message;
    const ta::ChunkFile& file = made.value().file;
    std::vector<std::string> first;  // the chunks of island 1
    std::vector<std::string> second;
    // Points at the list of the island whose header came last, since the chunks of an island
    // follow its INSEL5. Chunks before the first header would be ignored. Those after the last
    // island, such as NAME, end up in its list too, which does not disturb the checks by name.
    std::vector<std::string>* into = nullptr;
    for (const ta::Chunk& chunk : file.chunks) {
        if (chunk.name == "INSEL5") {
            const auto payload = file.payload(chunk);
            into = payload[0] == 1 ? &first : &second;
            if (payload[0] == 1) {
                // One byte cannot hold 300, so the header keeps 300 - 256 = 44 and the full size
                // goes into TAVROISL.
                EXPECT_EQ(payload[1], 44);  // the low byte of 300
                EXPECT_EQ(payload[2], 200);
                EXPECT_EQ(payload[101], 1);
                EXPECT_EQ(payload[96], 0xFF);
                EXPECT_EQ(payload[97], 0xFF);
            }
        }
        if (chunk.name == "TAVROISL" && into == &first) {
            const auto payload = file.payload(chunk);
            ASSERT_GE(payload.size(), 5u);
            // Width and height are 16-bit values with the low byte first: 44 | 1 << 8 = 300. The
            // shift binds tighter than the or, so no brackets are needed.
            EXPECT_EQ(payload[0] | payload[1] << 8, 300);
            EXPECT_EQ(payload[2] | payload[3] << 8, 200);
        }
        if (into != nullptr) into->push_back(chunk.name);
    }
    EXPECT_NE(std::find(first.begin(), first.end(), "TAVROISL"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "TAVROHAUS"), first.end());
    EXPECT_EQ(std::find(first.begin(), first.end(), "INSELHAUS"), first.end());
    // 100 x 100 is not large: its tiles go into INSELHAUS.
    EXPECT_EQ(std::find(second.begin(), second.end(), "TAVROISL"), second.end());
    EXPECT_NE(std::find(second.begin(), second.end(), "INSELHAUS"), second.end());
    ASSERT_EQ(made.value().islands.size(), 2u);
    EXPECT_EQ(made.value().islands[0].width, 300);
    EXPECT_EQ(made.value().islands[0].template_number, -1);
}

TEST(GenerateIslands, ThreeDepositsWidenTheHeaderButNotTheTiles) {
    OwnWorld world;
    world.add(1, 100, 100, 10, 10);
    PlanRandom random = PlanRandom::from_seed(0);
    // The stages are called by hand so that the test can place exact deposits after the islands
    // are made and before they are written. The generator only points to the random source, the
    // directory and the buildings, so these must live as long as it does.
    Generator generator;
    generator.plan = world.plan.plan;
    generator.directory = &installed().directory;
    generator.buildings = &installed().buildings;
    generator.random = &random;
    generator.own_islands = world.plan.own_islands;
    generator.seed_streams();
    // make_islands takes the slots planned here and leaves the finished ones in generator.slots;
    // from then on that list is the one to change.
    std::vector<Slot> planned_slots = generator.make_slots();
    ASSERT_TRUE(generator.make_islands(planned_slots).ok());
    ASSERT_EQ(generator.slots.size(), 1u);
    Slot& slot = generator.slots[0];
    ASSERT_EQ(slot.deposit_capacity, 5);
    // The reference into generator.slots is used up before sort_slots, which may move the slots
    // and would leave it naming another one.
    ASSERT_TRUE(slot.write_deposit(2, 10, 12, 0, 7680));
    ASSERT_TRUE(slot.write_deposit(3, 20, 22, 1, 1600));
    ASSERT_TRUE(slot.write_deposit(2, 30, 32, 1, 2560));
    generator.sort_slots();
    std::vector<GeneratedIsland> made;
    const std::vector<Group> groups = generator.write_island_chunks(made);
    ASSERT_EQ(groups.size(), 1u);
    std::vector<std::string> list;
    for (const Group::Chunk& chunk : groups[0].chunks) list.push_back(chunk.name);
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0], "INSEL5");
    EXPECT_EQ(list[1], "TAVROISL");
    EXPECT_EQ(list[2], "INSELHAUS");
    EXPECT_EQ(list[3], "HIRSCH2");
    const std::vector<std::uint8_t>& header = groups[0].chunks[0].bytes;
    // Deposit entries are eight bytes long and start at byte 28, so the second kind is at 28 + 8 =
    // 36. The kinds are 2 and 3, in the order the deposits were written.
    EXPECT_EQ(header[26], 2);  // the header holds two of them
    EXPECT_EQ(header[28], 2);
    EXPECT_EQ(header[36], 3);
    // Sizes, three places, then the third deposit's whole entry.
    const std::vector<std::uint8_t> extra = {100, 0, 100, 0, 3, 10, 0,  12, 0, 20, 0, 22, 0,
                                             30,  0, 32,  0, 2, 30, 32, 0,  1, 0,  0, 10};
    EXPECT_EQ(groups[0].chunks[1].bytes, extra);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(made[0].deposits.size(), 3u);
    EXPECT_EQ(made[0].deposits[1].kind, 3);
    EXPECT_EQ(made[0].deposits[1].value, 1600);
    EXPECT_EQ(made[0].deposits[2].x, 30);
}

TEST(GenerateIslands, APackageIslandTakesItsClimateAndItsTiles) {
    tavro_test::TempFolder folder("generator_package");
    const auto rock = folder.path / "rock.scp";
    ASSERT_TRUE(hc::write_file(rock, hw::template_file(hw::template_island(0, 0, 0, 20, 20))).ok());
    WorldStart start;
    start.ignore_random_table = true;
    PackageIsland found;
    found.id = "moor:rock";
    found.package = "moor";
    found.file = rock;
    found.package_climate = "moor:heath";
    // A copy that differs in id and file, and whose file is never written. The run goes on without
    // it and warns with its id.
    PackageIsland gone = found;
    gone.id = "moor:gone";
    gone.file = folder.path / "gone.scp";
    start.package_islands = {found, gone};
    Climate heath;
    heath.id = "moor:heath";
    OwnWorld world;
    // package_template_number turns a place in the list into a template number, so
    // start.package_islands has to be complete before these calls and must keep its order
    // afterwards.
    world.plan.plan.islands = {planned(1, 0, 0, package_template_number(start.package_islands, 0), 10, 10),
                               planned(2, 0, 0, package_template_number(start.package_islands, 1), 60, 10)};
    start.climates = {heath};
    std::vector<std::string> warnings;
    const auto made = generate_own(world, &warnings, start);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_EQ(warnings, (std::vector<std::string>{"island of a package not found or invalid: moor:gone"}));
    ASSERT_EQ(made.value().islands.size(), 1u);
    EXPECT_EQ(made.value().islands[0].template_number, -1);
    // The plan asks for climate 0, but the package names moor:heath. The result 1 is the first
    // entry of start.climates; 0 would mean no package climate.
    EXPECT_EQ(made.value().islands[0].climate, 1);
    const ta::ChunkFile& file = made.value().file;
    const ta::Chunk* tiles = file.find("INSELHAUS");
    ASSERT_NE(tiles, nullptr);
    // Each record has 8 bytes. Of the 400 cells the large mountain covers 16 but needs a single
    // record, which leaves 400 - 16 + 1 = 385 records or 3080 bytes.
    EXPECT_EQ(tiles->size, 8u * (20 * 20 - 16 + 1));  // its ground and one large mountain
    EXPECT_EQ(file.payload(*file.find("INSEL5"))[101], 1);
}

TEST(GenerateIslands, TheScenarioFormNeedsAReadablePlan) {
    Scenario none;
    none.with_plan = false;
    auto made = generate(none);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(made.error().message, "the scenario has no world plan (SZENE)");

    hw::ChunkFileWriter out;
    // Ten bytes are too few for a plan. The loader is asked first, so that the test can require
    // its error to come through generate_islands unchanged, kind and message.
    out.add("SZENE", std::vector<std::uint8_t>(10, 0));
    const auto short_plan = ta::ChunkFile::from_bytes(out.bytes);
    ASSERT_TRUE(short_plan.ok());
    const auto read = ta::load_scenario_plan(short_plan.value());
    ASSERT_FALSE(read.ok());
    made = generate_islands(short_plan.value(), installed().directory, installed().buildings, WorldStart{},
                            nullptr);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().kind, read.error().kind);
    EXPECT_EQ(made.error().message, read.error().message);
}

TEST(GenerateIslands, TheRandomTableIsReplayedUnlessIgnored) {
    Scenario s;
    for (std::uint8_t i = 0; i < 6; ++i)
        s.plan.islands.push_back(planned(i + 1, 2, 0, kChoose, 40u * i, 150));
    s.table = ta::RandomTable{};
    // Multiplication and remainder are worked from left to right, so entry 4 is 28 % 23 = 5. The
    // entries differ from each other, which lets a replay give the islands different results.
    for (std::size_t i = 0; i < s.table->size(); ++i) (*s.table)[i] = static_cast<std::uint16_t>(i * 7 % 23);
    const ta::ChunkFile file = file_of(s);
    // Both kinds of run use the same file, table included; only the flag decides whether the table
    // is read. With it ignored, a neighbouring seed has to change the bytes.
    const auto run = [&](bool ignore, std::uint64_t seed) {
        WorldStart start;
        start.ignore_random_table = ignore;
        start.seed = seed;
        auto made = generate_islands(file, installed().directory, installed().buildings, start, nullptr);
        EXPECT_TRUE(made.ok());
        return std::move(made).value();
    };
    const GeneratedWorld replayed = run(false, 5);
    const GeneratedWorld streamed = run(true, 5);
    // Six coins and six template choices, then the crops.
    EXPECT_EQ(replayed.draws, 12u + spare_crop_draws(replayed));
    EXPECT_EQ(streamed.draws, 12u + spare_crop_draws(streamed));
    EXPECT_EQ(run(false, 5).file.bytes, replayed.file.bytes);
    EXPECT_EQ(run(true, 5).file.bytes, streamed.file.bytes);
    // The table, not the seed, decides a replay: the seed only picks the first entry.
    EXPECT_EQ(run(false, 5 + 512).file.bytes, replayed.file.bytes);
    EXPECT_NE(run(true, 6).file.bytes, streamed.file.bytes);
}

TEST(GenerateIslands, CratersAreCappedByTheStartAreas) {
    // Class 3 template number 0 of the sample carries a volcano.
    const auto craters = [](std::size_t starts) {
        OwnWorld world;
        for (std::uint8_t i = 0; i < 30; ++i) {
            // A fixed template number may be used by several islands, so all thirty carry a
            // volcano. That is more than either limit, and the totals below therefore show the
            // limit and not the supply. The grid has six islands to a row, 80 tiles apart, with
            // rows 70 tiles apart.
            world.plan.plan.islands.push_back(planned(i, 0, 3, 0, 80u * (i % 6), 70u * (i / 6)));
        }
        for (std::size_t i = 0; i < starts; ++i) world.plan.start_areas.push_back(StartArea{10, 10, 255, 50});
        const auto made = generate_own(world);
        EXPECT_TRUE(made.ok());
        std::size_t count = 0;
        const ta::ChunkFile& file = made.value().file;
        for (const ta::Chunk& chunk : file.chunks) {
            // Byte 23 of the header is the island's share of craters; the sum over all headers is
            // what the number of start areas caps, at 20 for two areas and 25 for fifteen.
            if (chunk.name == "INSEL5") count += file.payload(chunk)[23];
        }
        return count;
    };
    EXPECT_EQ(craters(2), 20u);
    EXPECT_EQ(craters(15), 25u);
}

TEST(GenerateIslands, ACancelBeforeTheRunEndsIt) {
    OwnWorld world;
    world.add(1, 60, 60, 10, 10);
    WorldStart start;
    // The flag is set before the call, so the run has to end with the cancelled error instead of
    // an empty world.
    start.cancel = std::make_shared<std::atomic<bool>>(true);
    const auto made = generate_own(world, nullptr, start);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().kind, hc::ErrorKind::cancelled);
    EXPECT_EQ(made.error().message, "the islands are no longer wanted");

    // No shape is made at all.
    PlanRandom random = PlanRandom::from_seed(0);
    Generator generator;
    generator.plan = world.plan.plan;
    generator.directory = &installed().directory;
    generator.buildings = &installed().buildings;
    generator.random = &random;
    generator.own_islands = world.plan.own_islands;
    generator.cancel = start.cancel;
    generator.seed_streams();
    std::vector<Slot> slots = generator.make_slots();
    // Called directly, because a cancelled run returns no slots to look at. The planned slot stays
    // in the list, but without a shape and without layers.
    generator.make_own_shapes(slots);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_FALSE(slots[0].shape_made);
    EXPECT_TRUE(slots[0].island.layers.empty());

    // An absent flag and a clear one never cancel.
    start.cancel = std::make_shared<std::atomic<bool>>(false);
    EXPECT_TRUE(generate_own(world, nullptr, start).ok());
    EXPECT_TRUE(generate_own(world).ok());
}

TEST(GenerateIslands, ACancelDuringTheRunGivesNoPartialResult) {
    OwnWorld world;
    for (std::uint8_t i = 0; i < 12; ++i) world.add(i, 120, 100, 130u * (i % 4), 110u * (i / 4));
    for (const int wait_ms : {0, 5, 40}) {
        SCOPED_TRACE(wait_ms);
        WorldStart start;
        start.cancel = std::make_shared<std::atomic<bool>>(false);
        // The thread holds start by reference and must be joined before start goes out of scope.
        // No ASSERT may stand between here and the join: it would return from the test, and
        // destroying a thread that is still joinable ends the program.
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
            start.cancel->store(true);
        });
        set_shape_thread_limit(3);
        const auto made = generate_own(world, nullptr, start);
        set_shape_thread_limit(0);
        canceller.join();
        // Where the cancel falls depends on the machine, so both outcomes are accepted. What is
        // ruled out is a success with fewer than the twelve planned islands, or an error of
        // another kind.
        if (made.ok()) {
            EXPECT_EQ(made.value().islands.size(), 12u);
        } else {
            EXPECT_EQ(made.error().kind, hc::ErrorKind::cancelled);
        }
    }
}

// Forty own islands of 16 to 300 tiles, with villages, volcanoes and lakes,
// in two package climates.
OwnWorld forty_islands() {
    OwnWorld world;
    for (std::uint8_t i = 0; i < 40; ++i) {
        // Gives 16 to 300 tiles: i = 8 makes 296 % 285 = 11 and so 27, i = 7 makes 259 and so 275.
        // The other side stays between 16 and 215. Both are below the grid step of 310, so the
        // islands cannot overlap.
        const auto side = static_cast<std::uint16_t>(16 + (i * 37) % 285);
        const auto other = static_cast<std::uint16_t>(16 + (i * 53) % 200);
        const std::uint8_t flags = i % 9 == 0 ? 6 : 4;
        world.add(i, side, other, 310u * (i % 8), 310u * (i / 8), i % 2, i % 5 == 0 ? 1 : 0,
                  i % 4 == 1 ? 1 : 0, flags);
    }
    world.plan.seed = 77;
    world.plan.island_shapes = 2;
    world.plan.landscape.lakes = 200;
    return world;
}

// The like values 0 and 1 are the two climates that forty_islands gives out in turn, so each of
// these package climates has islands it can apply to.
std::vector<Climate> two_climates() {
    Climate heath;
    heath.id = "moor:heath";
    heath.like = 0;
    heath.share = 40;
    Climate dunes;
    dunes.id = "moor:dunes";
    dunes.like = 1;
    dunes.share = 60;
    return {heath, dunes};
}

TEST(GenerateIslands, TheSamePlanGivesTheSameFileOnAnyNumberOfThreads) {
    const OwnWorld world = forty_islands();
    WorldStart start;
    start.seed = 3;
    start.climates = two_climates();
    std::optional<GeneratedWorld> first;
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(threads);
            set_shape_thread_limit(threads);
            auto made = generate_own(world, nullptr, start);
            ASSERT_TRUE(made.ok()) << made.error().message;
            // The first run on one thread becomes the reference. All other runs, the second round
            // on one thread included, must match it byte for byte, so this catches both results
            // that depend on the thread count and results that vary between equal runs.
            if (!first) {
                first = std::move(made).value();
                continue;
            }
            EXPECT_EQ(made.value().file.bytes, first->file.bytes);
            EXPECT_EQ(made.value().islands, first->islands);
        }
    }
    set_shape_thread_limit(0);
    ASSERT_EQ(first->islands.size(), 40u);
    EXPECT_TRUE(std::any_of(first->islands.begin(), first->islands.end(),
                            [](const GeneratedIsland& island) { return island.climate != 0; }));
    // forty_islands gives a village to each i with i % 4 == 1, that is 1, 5, 9 and so on to 37,
    // which makes ten.
    EXPECT_EQ(std::count_if(first->islands.begin(), first->islands.end(),
                            [](const GeneratedIsland& island) { return island.native; }),
              10);
    // Any change to a draw shows here.
    EXPECT_EQ(hc::xxh64(first->file.bytes, 0), 2262150151844670139u);

    OwnWorld other = world;
    // Only the seed inside the plan changes; start keeps its seed of 3. The plan's own seed must
    // therefore have a part in the result.
    other.plan.seed = 78;
    const auto reseeded = generate_own(other, nullptr, start);
    ASSERT_TRUE(reseeded.ok());
    EXPECT_NE(reseeded.value().file.bytes, first->file.bytes);
}

TEST(GenerateIslands, GeneratedFilesLoadAsPlanned) {
    // Mixes two own shapes with two template islands, since the loaded world has to tell them
    // apart: own shapes come back without a template number.
    OwnWorld world;
    world.add(1, 300, 60, 10, 10);
    world.add(2, 60, 50, 10, 100, 1, 0, 1);
    world.plan.plan.islands.push_back(planned(3, 0, 2, 1, 100, 100));
    world.plan.plan.islands.push_back(planned(4, 1, 1, 0, 200, 100));
    world.plan.plan.value_64 = 1;
    world.plan.plan.value_68 = 1;
    std::vector<std::string> warnings;
    const auto made = generate_own(world, &warnings);
    ASSERT_TRUE(made.ok()) << made.error().message;
    const sample::Loaded loaded = sample::load(made.value().file);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_TRUE(validate(loaded.value()).ok());
    const World& w = loaded.value();
    ASSERT_EQ(w.islands.size(), 4u);
    for (const GeneratedIsland& island : made.value().islands) {
        // Turned into an int because a byte-sized number would be printed as a character.
        SCOPED_TRACE(int{island.number});
        const auto at = std::find_if(w.islands.begin(), w.islands.end(),
                                     [&](const WorldIsland& i) { return i.number == island.number; });
        ASSERT_NE(at, w.islands.end());
        const auto plan_at = std::find_if(world.plan.plan.islands.begin(), world.plan.plan.islands.end(),
                                          [&](const auto& p) { return p.number == island.number; });
        EXPECT_EQ(at->x, plan_at->x);
        EXPECT_EQ(at->y, plan_at->y);
        EXPECT_EQ(at->width, island.width);
        EXPECT_EQ(at->height, island.height);
        EXPECT_EQ(at->climate, island.base_climate);
        // The cast makes an own island's 16-bit pattern 0xFFFF compare equal to the -1 that the
        // generator reports.
        EXPECT_EQ(static_cast<std::int16_t>(at->template_number), island.template_number);
        EXPECT_EQ(at->no_template, island.template_number < 0);
        // The size class is compared for template islands only; the largest own island has its
        // class checked after the loop.
        if (island.template_number >= 0) {
            EXPECT_EQ(at->size_class, island.size_class);
        }
    }
    // The 300-tile island is of the largest class.
    EXPECT_EQ(w.islands[0].size_class, 4);
    // The template island in the north has its village, town and Kontor.
    const auto village = std::find_if(made.value().islands.begin(), made.value().islands.end(),
                                      [](const GeneratedIsland& i) { return i.native && i.number == 3; });
    ASSERT_NE(village, made.value().islands.end());
    EXPECT_TRUE(std::any_of(w.cities.begin(), w.cities.end(), [](const City& c) { return c.island == 3; }));
    const ta::ChunkFile& file = made.value().file;
    EXPECT_TRUE(std::any_of(file.chunks.begin(), file.chunks.end(), [&](const ta::Chunk& chunk) {
        // The size test comes first, so the first byte is read only from a chunk that is long
        // enough. That byte has to be the number of the village's island, 3.
        return chunk.name == "KONTOR2" && chunk.size >= 1004 && file.payload(chunk)[0] == 3;
    }));
}

TEST(GenerateIslands, ThePlannedSampleScenarioOpensWithItsIslands) {
    const std::filesystem::path path = installed().root / hw::kPlannedScenarioPath;
    auto file = ta::ChunkFile::load(path);
    ASSERT_TRUE(file.ok()) << file.error().message;
    const auto open = [&](bool ignore) {
        WorldStart start;
        start.ignore_random_table = ignore;
        start.seed = 9;
        std::vector<std::string> warnings;
        // load_world gets the raw scenario together with the start settings, and the islands come
        // out of that one call. The roll helper below calls the generator itself, to compare
        // bytes.
        auto world = load_world(file.value(), installed().buildings, installed().directory, &warnings, start);
        EXPECT_TRUE(world.ok()) << (world.ok() ? "" : world.error().message);
        return std::move(world).value();
    };
    const World original = open(false);
    EXPECT_EQ(original.islands.size(), 11u);
    // The table is replayed whatever the seed; a seed stream is another world.
    const auto roll = [&](bool ignore, std::uint64_t seed) {
        WorldStart start;
        start.ignore_random_table = ignore;
        start.seed = seed;
        return generate_islands(file.value(), installed().directory, installed().buildings, start, nullptr);
    };
    const auto replay = roll(false, 9);
    const auto replay_again = roll(false, 9 + 512);
    const auto seeded = roll(true, 9);
    // All three results are checked before a value is taken from one of them.
    ASSERT_TRUE(replay.ok() && replay_again.ok() && seeded.ok());
    EXPECT_EQ(replay.value().file.bytes, replay_again.value().file.bytes);
    EXPECT_NE(replay.value().file.bytes, seeded.value().file.bytes);
    EXPECT_EQ(open(true).islands.size(), 11u);
}

// A shelf shared between starts only spares reading the templates again:
// every file, world and warning is the one each start makes on its own.
TEST(GenerateIslands, AShelfOfTemplatesChangesNoWorld) {
    OwnWorld mixed;
    mixed.add(1, 300, 60, 10, 10);
    mixed.add(2, 60, 50, 10, 100, 1, 0, 1);
    mixed.plan.plan.islands.push_back(planned(3, 0, 2, 1, 100, 100));
    mixed.plan.plan.islands.push_back(planned(4, 1, 1, 0, 200, 100));
    mixed.plan.plan.islands.push_back(planned(5, 1, 2, 1, 300, 100));
    mixed.plan.plan.value_64 = 1;
    mixed.plan.plan.value_68 = 1;
    auto sample_scenario = ta::ChunkFile::load(installed().root / hw::kPlannedScenarioPath);
    ASSERT_TRUE(sample_scenario.ok());
    // Wraps the two forms of generate_islands behind one signature, so that the loop can run an
    // own world and a scenario file through the same checks.
    struct Case {
        std::string name;
        std::function<hc::Result<GeneratedWorld>(const WorldStart&, std::vector<std::string>*)> generate;
    };
    const std::vector<Case> cases = {
        {"templates, own shapes and native villages",
         [&](const WorldStart& start, std::vector<std::string>* warnings) {
             return generate_own(mixed, warnings, start);
         }},
        {"the planned sample scenario",
         [&](const WorldStart& start, std::vector<std::string>* warnings) {
             return generate_islands(sample_scenario.value(), installed().directory, installed().buildings,
                                     start, warnings);
         }},
    };
    // One shelf serves both cases and all rounds. The first round may find it empty, the second
    // finds what the first left, and the second case starts with the templates of the first, so
    // leftovers from another world are tested too.
    const auto shelf = std::make_shared<TemplateShelf>(installed().buildings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldStart alone;
        alone.seed = 9;
        WorldStart shelved = alone;
        shelved.templates = shelf;
        std::vector<std::string> warned;
        const auto made = c.generate(alone, &warned);
        // The run without a shelf is the reference for the file, the islands and the warnings. The
        // warnings matter because a template taken from the shelf must still give the messages
        // that reading it afresh would.
        ASSERT_TRUE(made.ok()) << made.error().message;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            std::vector<std::string> warnings;
            const auto again = c.generate(shelved, &warnings);
            ASSERT_TRUE(again.ok()) << again.error().message;
            EXPECT_EQ(again.value().file.bytes, made.value().file.bytes);
            EXPECT_EQ(again.value().islands, made.value().islands);
            EXPECT_EQ(warnings, warned);
        }
        // Loads the same generated file once without the shelf and once with it, so that a
        // difference can only come from how the templates were fetched.
        const auto open = [&](const WorldStart& start, std::vector<std::string>* warnings) {
            auto world =
                load_world(made.value().file, installed().buildings, installed().directory, warnings, start);
            EXPECT_TRUE(world.ok()) << (world.ok() ? "" : world.error().message);
            return std::move(world).value();
        };
        std::vector<std::string> load_warned;
        const World world = open(alone, &load_warned);
        std::vector<std::string> load_warnings;
        const World again = open(shelved, &load_warnings);
        EXPECT_EQ(load_warnings, load_warned);
        ASSERT_EQ(again.islands.size(), world.islands.size());
        // At least four islands must be there, or the loop below could pass with little or nothing
        // compared.
        EXPECT_GE(world.islands.size(), 4u);
        for (std::size_t i = 0; i < world.islands.size(); ++i) {
            EXPECT_EQ(again.islands[i].map, world.islands[i].map) << i;
        }
    }
}

// The seeds of the generator's fuzz target: a byte for how many planned
// islands are kept (255 the first eight, 2 the first three), a u32 length, the scenario
// file and a native template; the loader's target also starts from the
// scenario.
TEST(GeneratorFuzzSeeds, AreAsMade) {
    const hw::Bytes scenario = hw::planned_scenario();
    const auto seed = [&](std::uint8_t kept, const hw::Bytes& file, const hw::Bytes& native) {
        // Made at its full size at once: g++ -O3 reports a false overflow
        // when a five-byte vector grows by an insert.
        hw::Bytes bytes(5 + file.size() + native.size(), 0);
        bytes[0] = kept;
        // The length is written with its low byte first: a file of 0x1234 bytes gives 0x34, 0x12,
        // 0, 0. It marks where the scenario ends and the native template begins, at 5 +
        // file.size().
        for (std::size_t i = 0; i < 4; ++i) bytes[1 + i] = static_cast<std::uint8_t>(file.size() >> (8 * i));
        std::copy(file.begin(), file.end(), bytes.begin() + 5);
        std::copy(native.begin(), native.end(), bytes.begin() + 5 + static_cast<std::ptrdiff_t>(file.size()));
        return bytes;
    };
    const auto [width, height] = hw::kSampleTemplateSizes[2];
    const ta::Island village = hw::native_template_island(0, 2, 1, width, height);
    const hw::Bytes native = hw::native_template_file(village, false);
    const hw::Bytes old_city = hw::native_template_file(village, true);
    // Two counts of kept islands are combined with three templates: the plain village, its old
    // city form and none at all. Without a template the bytes simply end after the scenario.
    const std::vector<std::pair<std::string, hw::Bytes>> seeds = {
        {"planned", seed(255, scenario, native)},
        {"planned_old_city", seed(255, scenario, old_city)},
        {"planned_no_village", seed(255, scenario, {})},
        {"planned_three_islands", seed(2, scenario, native)},
        {"planned_old_city_three_islands", seed(2, scenario, old_city)},
        {"planned_no_village_three_islands", seed(2, scenario, {})},
    };
    for (const auto& [name, bytes] : seeds) {
        // The seeds are built anew on each run and compared with what kept_fuzz_seed returns, so a
        // change to the sample scenario or the native template shows up here.
        EXPECT_EQ(tavro_test::kept_fuzz_seed("fuzz_generate_islands", name, bytes), bytes) << name;
    }
    EXPECT_EQ(tavro_test::kept_fuzz_seed("fuzz_load_world", "planned", scenario), scenario);
}

}  // namespace
}  // namespace tavro::sim::island_generator_test
