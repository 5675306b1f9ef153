/*
 * Checks how a document comes from a file, carries its world and history, and goes back to a file.
 * Reading picks the savegame reader or the chunk reader and passes on its errors; opening also
 * drops the records of fallen towers before the history begins. After that, edits go through
 * perform, and changed() compares the history with the last save. Saving a scenario adds a missing
 * description as a step that can be undone; saving a game adds none and marks the world as edited.
 */
#include "editor/document.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/chunk_file.h"
#include "editor/fallen_towers.h"
#include "editor/fertility.h"
#include "editor/placeholders.h"
#include "editor/tile_edit.h"
#include "sim/construction/builder.h"
#include "sim/save/savegame.h"
#include "sim/world/load_world.h"
#include "sim/world/scenario_checks.h"
#include "sim/world/world.h"
#include "tests/editor/document_files.h"
#include "tests/editor/editor_fixture.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor {
namespace {

using fixture::EditWorld;
using halvkit::core::ErrorKind;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kWatchTower = 20013;  // 2 x 2, production kind 16

// The island-edit world with a watch tower on island 4 and its table.
struct TowerWorld : EditWorld {
    // The type has to be in the table before build can find it, so the builder's table is copied
    // back first. The tower covers cells 3 and 4 in both directions, with its origin at (3, 3).
    TowerWorld() {
        sim::fixture::TableBuilder builder(table);
        builder.add(sim::fixture::building_type(kWatchTower, 2, 2, sim::fixture::kKindBuilding,
                                                sim::production_kind::kWatchTower));
        table = builder.table;
        build(4, kWatchTower, 3, 3);
    }
};

sim::Tower tower(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint16_t tag) {
    sim::Tower record;
    record.island = island;
    record.x = x;
    record.y = y;
    record.spare_tag = tag;
    return record;
}

std::vector<std::uint16_t> tags(const sim::World& world) {
    std::vector<std::uint16_t> out;
    for (const sim::Tower& record : world.towers) out.push_back(record.spare_tag);
    return out;
}

const sim::sample::Installation& installation() {
    return sim::sample::Installation::get();
}

Bytes own_file(const sim::World& world, const assets::BuildingTable& table) {
    auto bytes = sim::write_game(world, table, nullptr, sim::SaveOptions{});
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? std::move(bytes).value() : Bytes{};
}

void expect_error(const halvkit::core::Error& error, ErrorKind kind, const std::string& text) {
    EXPECT_EQ(error.kind, kind);
    EXPECT_EQ(error.message, text);
}

// There are seven records: the fixture's two, tagged 0xFFFF on island 2 and 7 on island 3, and the
// five added here. Both records of the standing tower stay; duplicates are not merged.
TEST(ForgetFallenTowers, KeepsOnlyWatchTowersStandingOnTheirOrigin) {
    TowerWorld w;
    // The fixture's records: a tower piece of another kind on island 2, a
    // fallen tower on island 3.
    w.world.towers.push_back(tower(4, 3, 3, 100));  // stands
    w.world.towers.push_back(tower(4, 4, 4, 101));  // on the tower, not its origin
    w.world.towers.push_back(tower(4, 8, 8, 102));  // bare ground
    w.world.towers.push_back(tower(6, 3, 3, 103));  // no such island
    w.world.towers.push_back(tower(4, 3, 3, 104));  // a second record of the standing tower
    sim::World whole = w.world;
    EXPECT_EQ(forget_fallen_towers(whole, w.table), 5u);
    EXPECT_EQ(tags(whole), (std::vector<std::uint16_t>{100, 104}));
    EXPECT_EQ(forget_fallen_towers(whole, w.table), 0u);

    sim::World one = w.world;
    // With an island given, its own records are checked, and with them those that name an island
    // the world does not have: 101 and 102 go for island 4, and 103 too, while 7 on island 3 stays
    // although its tower has fallen.
    EXPECT_EQ(forget_fallen_towers(one, w.table, 4), 3u) << "island 4's fallen ones and the island beyond";
    EXPECT_EQ(tags(one), (std::vector<std::uint16_t>{0xFFFF, 7, 100, 104}));
    sim::World other = w.world;
    EXPECT_EQ(forget_fallen_towers(other, w.table, 3), 2u);
    EXPECT_EQ(tags(other), (std::vector<std::uint16_t>{0xFFFF, 100, 101, 102, 104}));
    sim::World beyond = w.world;
    EXPECT_EQ(forget_fallen_towers(beyond, w.table, 6), 1u);
    EXPECT_EQ(tags(beyond), (std::vector<std::uint16_t>{0xFFFF, 7, 100, 101, 102, 104}));
}

// The first read gets no directory, as own files need none. The bad files are read with one, so
// that falling back to the chunk reader would be possible and would show as another error.
TEST(DocumentRead, OwnFilesGoToTheSavegameReaderOnly) {
    const auto& install = installation();
    EditWorld w;
    const Bytes file = own_file(w.world, w.table);
    auto read = Document::read(file, w.table, nullptr, nullptr, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value().islands.size(), w.world.islands.size());

    Bytes damaged = file;
    damaged.back() ^= 0xFF;
    // An own file's header takes 32 bytes, so 40 bytes keep it whole: the file is still known as
    // an own one and fails in the savegame reader.
    Bytes cut(file.begin(), file.begin() + 40);
    for (const Bytes* bad : {&damaged, &cut}) {
        // The expected error is taken from the savegame reader itself, so its wording can change
        // without touching this test.
        const auto expected = sim::read_game(*bad, w.table, nullptr, nullptr);
        ASSERT_FALSE(expected.ok());
        const auto refused = Document::read(*bad, w.table, &install.directory, nullptr, nullptr);
        ASSERT_FALSE(refused.ok());
        expect_error(refused.error(), expected.error().kind, expected.error().message);
    }
}

// The directory is asked for before the content is judged: five bytes of garbage get the same
// answer as a good scenario. A file with the own magic but only 31 bytes goes the same way, as it
// lacks a full header.
TEST(DocumentRead, ChunkFilesNeedTheInstallation) {
    const auto& install = installation();
    const Bytes scenario = document_files::sample_scenario();
    const Bytes garbage = {1, 2, 3, 4, 5};
    const Bytes short_own = document_files::short_own_file();
    ASSERT_EQ(short_own.size(), 31u);
    for (const Bytes* bytes : {&scenario, &garbage, &short_own}) {
        const auto refused = Document::read(*bytes, install.buildings, nullptr, nullptr, nullptr);
        ASSERT_FALSE(refused.ok());
        expect_error(refused.error(), ErrorKind::unsupported,
                     "editor: a file of the original needs the game's directory");
    }
    for (const Bytes* bytes : {&garbage, &short_own}) {
        const auto expected = assets::ChunkFile::from_bytes(*bytes);
        ASSERT_FALSE(expected.ok());
        const auto refused = Document::read(*bytes, install.buildings, &install.directory, nullptr, nullptr);
        ASSERT_FALSE(refused.ok());
        expect_error(refused.error(), expected.error().kind, expected.error().message);
    }

    std::vector<std::string> warnings;
    const auto read = Document::read(scenario, install.buildings, &install.directory, &warnings, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    sim::WorldStart keep;
    // A document keeps the plan of the islands, so the load it is compared with has to be told to
    // do the same.
    keep.keep_plan = true;
    const auto loaded = sim::sample::load(sim::sample::file_of(scenario), keep);
    ASSERT_TRUE(loaded.ok());
    // Each read holds its own copy of the file.
    sim::World read_world = read.value();
    sim::World loaded_world = loaded.value();
    ASSERT_TRUE(read_world.source && loaded_world.source);
    EXPECT_EQ(read_world.source->bytes, loaded_world.source->bytes);
    // The bytes were just found equal, so both worlds may share one copy; that keeps the
    // comparison below free of a difference in the pointer alone.
    read_world.source = loaded_world.source;
    EXPECT_EQ(sim::fixture::world_differences(read_world, loaded_world), std::vector<std::string>{});
    EXPECT_EQ(warnings, loaded.warnings);
}

// The plan holds five entries: the sample's three islands, which are there already, and the two
// added ones, which are still open.
TEST(DocumentRead, APlanOfIslandsStaysAPlanWithItsOpenPlaceholders) {
    const auto& install = installation();
    const auto read = Document::read(document_files::planned_scenario(), install.buildings,
                                     &install.directory, nullptr, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const sim::World& world = read.value();
    ASSERT_TRUE(world.planned_islands.has_value());
    std::vector<std::uint64_t> open;
    for (std::uint64_t i = 0; i < world.planned_islands->plan.islands.size(); ++i) {
        if (placeholder_open(world, i)) open.push_back(i);
    }
    EXPECT_EQ(open.size(), 2u);
    for (const std::uint64_t index : open) {
        const auto& entry = world.planned_islands->plan.islands[index];
        const PlaceholderSize size = placeholder_size(entry);
        // The entry's own index goes along, so that the placeholder does not count as standing in
        // its own way.
        EXPECT_TRUE(free_for_placeholder(world, entry.x, entry.y, size.width, size.height, index));
    }
}

// The world written has three tower records, of which only the standing one is left after opening.
// Dropping the others is no edit: there is nothing to undo and the document counts as unchanged.
TEST(DocumentOpen, DropsFallenTowersBeforeTheDocumentExists) {
    TowerWorld w;
    w.world.towers.push_back(tower(4, 3, 3, 100));
    const Bytes file = own_file(w.world, w.table);
    auto opened = Document::open(file, w.table, nullptr, nullptr, nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Document doc = std::move(opened).value();
    EXPECT_EQ(tags(*doc.world), (std::vector<std::uint16_t>{100}));
    EXPECT_FALSE(doc.changed());
    EXPECT_TRUE(doc.history.undo_list().empty());
    EXPECT_EQ(doc.history.limit(), Document::kBudget);
    EXPECT_EQ(doc.saved_serial, 0u);
    EXPECT_EQ(doc.world, doc.owned.get());

    Bytes cut(file.begin(), file.begin() + 40);
    const auto refused = Document::open(cut, w.table, nullptr, nullptr, nullptr);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, sim::read_game(cut, w.table, nullptr, nullptr).error().message);
}

TEST(Document, OwnsOrBorrowsAndKeepsItsWorldAcrossAMove) {
    EditWorld w;
    Document owner(w.world, 100);
    // Kept to compare addresses: the world lives behind owned, so moving the document hands over
    // the pointer and leaves the world where it is.
    sim::World* const owned = owner.world;
    owner.perform(fixture::test_operation("a", 10));
    Document moved = std::move(owner);
    EXPECT_EQ(moved.world, owned);
    EXPECT_EQ(moved.world, moved.owned.get());
    EXPECT_TRUE(moved.changed());
    EXPECT_EQ(fixture::marker_names(*moved.world).back(), "a");

    // edit() makes no copy: owned is null and world points at the caller's, which therefore must
    // outlive the document. The operation shows up in w.world itself.
    Document borrowed = Document::edit(w.world, 100);
    EXPECT_EQ(borrowed.owned, nullptr);
    EXPECT_EQ(borrowed.world, &w.world);
    borrowed.perform(fixture::test_operation("b", 10));
    EXPECT_EQ(fixture::marker_names(w.world).back(), "b");
    EXPECT_TRUE(borrowed.history.undo(w.world));
    EXPECT_FALSE(borrowed.changed());
}

TEST(CheckScenario, ProblemsInOrderAndTheSizeLimits) {
    EditWorld w;
    Document doc(w.world, Document::kBudget);
    // 1,048,576 is exactly 1 MiB and 4,194,304 exactly 4 MiB. Both pass; the one element added to
    // each further down is what breaks the limit.
    doc.world->scenario_script.assign(1'048'576, 'x');
    doc.world->editor_state.assign(4'194'304, 1);
    EXPECT_TRUE(doc.check_scenario().empty()) << "exact sizes pass";

    doc.world->markers.push_back(sim::ScenarioMarker{"Bad", 0, 1, 1, 1, 1});
    doc.world->scenario_script.push_back('x');
    doc.world->editor_state.push_back(1);
    std::vector<std::string> expected = sim::check_markers(doc.world->markers, 160, 40);
    ASSERT_FALSE(expected.empty());
    expected.push_back("the script is larger than 1 MiB");
    expected.push_back("the editor's state is larger than 4 MiB");
    EXPECT_EQ(doc.check_scenario(), expected) << "no description: markers, script, state";

    sim::ScenarioInfo info;
    info.names.push_back(sim::ScenarioText{"?", "Name"});
    doc.world->scenario_info = info;
    std::vector<std::string> with_info = sim::check_scenario_info(info);
    ASSERT_FALSE(with_info.empty());
    with_info.insert(with_info.end(), expected.begin(), expected.end());
    EXPECT_EQ(doc.check_scenario(), with_info);
}

// Two operations and an undo leave one step to redo. The description that save adds is a step like
// any other: it ends the redo list and leaves "a" and "scenario" to undo.
TEST(DocumentSave, AddsAnUndoableDescriptionAndCountsAsSaved) {
    EditWorld w;
    Document doc(w.world, Document::kBudget);
    doc.perform(fixture::test_operation("a", 10));
    doc.perform(fixture::test_operation("b", 10));
    ASSERT_TRUE(doc.history.undo(*doc.world));
    ASSERT_EQ(doc.history.redo_list().size(), 1u);
    const sim::World before = *doc.world;

    auto saved = doc.save(w.table);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    EXPECT_TRUE(doc.history.redo_list().empty());
    EXPECT_EQ(doc.history.next_undo(), "scenario");
    EXPECT_EQ(doc.history.undo_list().size(), 2u);
    // The saved state includes the description, so undoing that step below makes the document
    // count as changed again.
    EXPECT_FALSE(doc.changed());
    EXPECT_EQ(doc.world->scenario_info, std::optional<sim::ScenarioInfo>(sim::ScenarioInfo{}));
    const auto back = Document::read(saved.value(), w.table, nullptr, nullptr, nullptr);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back.value().scenario_info, std::optional<sim::ScenarioInfo>(sim::ScenarioInfo{}));

    ASSERT_TRUE(doc.history.undo(*doc.world));
    EXPECT_TRUE(doc.changed());
    EXPECT_TRUE(sim::fixture::world_differences(*doc.world, before).empty());

    // With a description, saving records nothing.
    ASSERT_TRUE(doc.history.redo(*doc.world));
    // Performing an operation would use up a serial; the same next serial after the save shows
    // that no second description was added.
    const std::uint64_t steps = doc.history.next_serial();
    ASSERT_TRUE(doc.save(w.table).ok());
    EXPECT_EQ(doc.history.next_serial(), steps);
}

TEST(DocumentSave, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        void (*spoil)(sim::World&);
        ErrorKind kind;
        // Only the start of the message is compared, as the rest can come from the checks
        // themselves. "scenario: " stands for the document's own check, "game: " for the one made
        // when the world is written.
        std::string prefix;
    };
    const Case cases[] = {
        {"a bad marker",
         [](sim::World& world) {
             world.markers.push_back(sim::ScenarioMarker{"Bad", 0, 1, 1, 1, 1});
         },
         ErrorKind::damaged, "scenario: "},
        {"a script too large", [](sim::World& world) { world.scenario_script.assign(1'048'577, ' '); },
         ErrorKind::damaged, "scenario: the script is larger than 1 MiB"},
        {"a city on no island",
         [](sim::World& world) { world.cities.push_back(sim::fixture::make_city(99, 0)); },
         ErrorKind::damaged, "game: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditWorld w;
        Document doc(w.world, Document::kBudget);
        c.spoil(*doc.world);
        const sim::World before = *doc.world;
        const auto refused = doc.save(w.table);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().kind, c.kind);
        EXPECT_EQ(refused.error().message.substr(0, c.prefix.size()), c.prefix);
        EXPECT_TRUE(doc.history.undo_list().empty());
        EXPECT_TRUE(sim::fixture::world_differences(*doc.world, before).empty());
        // This fault lies in the world and not in the scenario's parts, so save_game has to refuse
        // it as well, and before it sets the mark.
        if (c.prefix == "game: ") {
            EXPECT_FALSE(doc.save_game(w.table).ok());
            EXPECT_FALSE(doc.world->edited) << "a world that fails its check is not marked";
        }
    }
}

// The world passes its checks here and fails only while it is encoded, after save has added the
// description. Save then undoes that step, which is why "scenario" is found on the redo list and
// "b" is again the next to undo.
TEST(DocumentSave, AFailedEncodingTakesTheDescriptionBack) {
    Document doc(sim::World(1, 1), Document::kBudget);
    const assets::BuildingTable table = sim::fixture::edit_table();
    doc.perform(fixture::test_operation("a", 10));
    ASSERT_TRUE(doc.save_game(table).ok());
    // A fresh document starts at 0, so only another value can show that the failed saves leave the
    // serial alone instead of resetting it.
    const std::uint64_t saved = doc.saved_serial;
    ASSERT_NE(saved, 0u);
    doc.perform(fixture::test_operation("b", 10));
    // Past what a world of one cell can save.
    doc.world->simulation_state.assign(sim::save::raw_size_cap(1, 1) + 1, 0);
    // The first save_game has set the mark; cleared, it can show that the failed one sets it
    // again.
    doc.world->edited = false;
    ASSERT_FALSE(doc.save_game(table).ok());
    EXPECT_TRUE(doc.world->edited) << "marked even though the encoding failed";
    EXPECT_EQ(doc.saved_serial, saved);

    const auto refused = doc.save(table);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::limit);
    EXPECT_FALSE(doc.world->scenario_info.has_value());
    EXPECT_EQ(doc.history.next_undo(), "b");
    EXPECT_EQ(doc.history.next_redo(), "scenario");
    EXPECT_EQ(doc.saved_serial, saved);
    EXPECT_TRUE(doc.changed());
}

// The mark is set on the document's world directly and not through the history, so there is no
// step that undoes it. It is written to the file, and the world read back carries it.
TEST(DocumentSaveGame, MarksTheGameAsEditedAndCountsAsSaved) {
    EditWorld w;
    Document doc(w.world, Document::kBudget);
    ASSERT_FALSE(doc.world->edited);
    auto unchanged = doc.save_game(w.table);
    ASSERT_TRUE(unchanged.ok()) << unchanged.error().message;
    EXPECT_TRUE(doc.world->edited) << "even with nothing changed";
    EXPECT_TRUE(doc.history.undo_list().empty()) << "the mark is no edit";

    doc.perform(fixture::test_operation("a", 10));
    EXPECT_TRUE(doc.changed());
    auto saved = doc.save_game(w.table);
    ASSERT_TRUE(saved.ok());
    EXPECT_FALSE(doc.changed());
    EXPECT_FALSE(doc.world->scenario_info.has_value()) << "a savegame gets no description";
    const auto back = Document::read(saved.value(), w.table, nullptr, nullptr, nullptr);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_TRUE(back.value().edited);
}

// Sends six kinds of edit through one save and one read, then compares the whole world and, one by
// one, the fields that were edited.
TEST(DocumentSave, AnEditedMapReadsBackAsItWasSaved) {
    EditWorld w;
    // The map as a savegame holds it: the fixture sets some of an island's
    // fields in one of their two copies only.
    auto opened = Document::open(own_file(w.world, w.table), w.table, nullptr, nullptr, nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Document doc = std::move(opened).value();
    std::vector<sim::ScenarioMarker> markers = doc.world->markers;
    markers.push_back(sim::ScenarioMarker{"landing", 1, 20, 20, 10, 5});
    doc.perform(std::make_unique<MarkersEdit>(doc.world->markers, markers));
    auto removed = remove_placeholder(*doc.world, 1);
    ASSERT_TRUE(removed.ok()) << removed.error().message;
    doc.perform(std::move(removed).value());
    TileEditBuilder tiles(*doc.world);
    sim::MapCell grass = doc.world->islands[5].map.cell(2, 2);
    grass.stage = 1;
    ASSERT_TRUE(tiles.set(5, Layer::buildings, 2, 2, grass));
    doc.perform(tiles.finish());
    auto crops = set_fertility(*doc.world, 4, 0x15);
    ASSERT_TRUE(crops.ok()) << crops.error().message;
    doc.perform(std::move(crops).value());
    auto random = set_random_fertility(*doc.world, 1, true);
    ASSERT_TRUE(random.ok()) << random.error().message;
    doc.perform(std::move(random).value());
    // A WorldEdit carries a whole world, so the copy has to be taken after the other edits; an
    // earlier one would put back what they changed.
    sim::World scripted = *doc.world;
    scripted.scenario_script = "local turns = 0";
    scripted.editor_state = {1, 2, 3};
    doc.perform(std::make_unique<WorldEdit>(std::move(scripted), "script"));

    auto saved = doc.save(w.table);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    auto back = Document::read(saved.value(), w.table, nullptr, nullptr, nullptr);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(sim::fixture::world_differences(back.value(), *doc.world), std::vector<std::string>{});
    EXPECT_EQ(back.value().scenario_info, std::optional<sim::ScenarioInfo>(sim::ScenarioInfo{}));
    EXPECT_EQ(back.value().markers, markers);
    ASSERT_TRUE(back.value().planned_islands.has_value());
    EXPECT_EQ(back.value().planned_islands->plan.islands.size(), 1u);
    EXPECT_EQ(back.value().scenario_script, "local turns = 0");
    EXPECT_EQ(back.value().islands[5].map.cell(2, 2).stage, 1);
    EXPECT_EQ(back.value().islands[4].fertility, 0x15u);
    EXPECT_TRUE(back.value().islands[1].random_fertility);
    // The six operations performed above and the description that save added.
    EXPECT_EQ(doc.history.undo_list().size(), 7u);
}

}  // namespace
}  // namespace tavro::editor
