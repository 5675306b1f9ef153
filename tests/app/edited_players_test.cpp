// The sample scenario with its players, its pirates and a mission edited in
// the editor's document plays in the program, and its file holds the edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "editor/document.h"
#include "editor/mission_goals.h"
#include "editor/neutral_parties.h"
#include "editor/players.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "sim/save/savegame.h"
#include "sim/world/world.h"
#include "tests/app/sample_folders.h"
#include "tests/app/saved_game_run.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ed = tavro::editor;
using tavro::sim::Player;
using tavro::sim::PlayerKind;
using tavro_test::viewer::Sample;

// Each edit is worked out from the world as it stands and then handed to the document, which takes
// ownership and applies it. The next edit must therefore be built after this call, not before. A
// failed assertion leaves only this helper, not the test that called it.
void perform(ed::Document& doc, hc::Result<std::unique_ptr<ed::Operation>> edit) {
    ASSERT_TRUE(edit.ok()) << edit.error().message;
    doc.perform(std::move(edit.value()));
}

// Starts from the values the slot has now, so that the name is the only thing set_player is given
// to change.
void rename(ed::Document& doc, std::uint8_t slot, const std::string& name) {
    ed::PlayerValues values = ed::player_values(doc.world->players[slot]);
    values.name = name;
    perform(doc, ed::set_player(*doc.world, slot, values));
}

TEST(EditedPlayers, TheSampleScenarioWithEditedPlayersPlaysAndKeepsThem) {
    const tavro_test::TempFolder temp("edited_players");
    const Sample& sample = Sample::get();
    const auto buildings = tavro::assets::BuildingTable::load(sample.directory);
    ASSERT_TRUE(buildings.ok()) << buildings.error().message;
    const auto file = hc::read_file(sample.scenario());
    ASSERT_TRUE(file.ok()) << file.error().message;
    auto opened = ed::Document::open(file.value(), buildings.value(), &sample.directory, nullptr, nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    ed::Document doc = std::move(opened.value());
    const std::vector<std::uint8_t> humans_before = ed::player_slots(*doc.world);
    ASSERT_EQ(humans_before, (std::vector<std::uint8_t>{0, 1}));
    // front() on an empty list is undefined, hence the check first. The slot is remembered from
    // before the edits and compared with the saved world at the end.
    ASSERT_FALSE(ed::party_slots(*doc.world, ed::Neutral::pirates).empty());
    const std::uint8_t pirates = ed::party_slots(*doc.world, ed::Neutral::pirates).front();

    // A third computer beside the parties, the two players renamed, the
    // pirates at a lasting peace with the human, and a mission of 3 cities.
    perform(doc, ed::add_player(*doc.world));
    // The new player's slot is read back from the document and not assumed: the list grows from
    // {0, 1} to {0, 1, 7}, and its last entry is the newcomer.
    const std::vector<std::uint8_t> slots = ed::player_slots(*doc.world);
    ASSERT_EQ(slots.size(), 3u);
    const std::uint8_t third = slots.back();
    EXPECT_EQ(third, 7) << "Halvoria's pirates and natives keep slots 2 and 3";
    rename(doc, 0, "Greta");
    rename(doc, 1, "Konrad");
    rename(doc, third, "Dritter");
    perform(doc, ed::set_neutral_relations(*doc.world, 0, ed::Neutral::pirates, {true, false, 200, true}));
    tavro::sim::Mission cities;
    // Goal bit 5 alone is set, the value 32, together with the number of cities.
    cities.goals = 1u << 5;
    cities.cities = 3;
    cities.text = "Found 3 cities.";
    // The index one past the last mission makes set_mission append: with two missions it would be
    // 2, and the list would then hold three. It has to fit in the 8 bits the holder is given.
    const std::size_t mission = doc.world->missions.size();
    perform(doc, ed::set_mission(*doc.world, mission, cities));
    perform(doc, ed::set_mission_holder(*doc.world, 0, static_cast<std::uint8_t>(mission)));
    // The newest edit is the first to be undone.
    EXPECT_EQ(doc.history.next_undo(), "mission_holder");

    const auto saved = doc.save(buildings.value());
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const fs::path scenario = temp.path / "players.tavro";
    ASSERT_TRUE(hc::write_file_atomic(scenario, saved.value()).ok());

    // A fatal failure inside the called function would only return from that function; this
    // wrapper makes it end the test as well.
    ASSERT_NO_FATAL_FAILURE(
        tavro_test::expect_game_plays(sample.root, scenario, temp.path, "60", temp.path / "players.png"));

    // Reads the bytes that save returned, not the file the program was given, so the checks below
    // do not depend on what the run did to the folder.
    const auto read = tavro::sim::read_game(saved.value(), buildings.value(), nullptr, nullptr);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const tavro::sim::World& world = read.value();
    EXPECT_EQ(ed::player_slots(world), slots);
    // Guards the indexing below: slot 7 needs at least eight players.
    ASSERT_GT(world.players.size(), third);
    EXPECT_EQ(world.players[0].name, "Greta");
    EXPECT_EQ(world.players[0].kind, PlayerKind::human);
    EXPECT_EQ(world.players[1].name, "Konrad");
    EXPECT_EQ(world.players[third].name, "Dritter");
    EXPECT_EQ(world.players[third].kind, PlayerKind::computer);
    EXPECT_EQ(world.players[pirates].kind, PlayerKind::nobody) << "the pirates kept their slot";
    EXPECT_EQ(ed::neutral_relations(world, 0, ed::Neutral::pirates),
              (ed::NeutralRelations{true, false, 200, true}));
    // The one edit of the relations shows up in two places, as a treaty between the pirates and
    // player 0 and as a flag in that player's character. The flag is masked out, so other bits
    // there may have whatever value they like.
    EXPECT_EQ(world.diplomacy.relation(pirates, 0).peace, tavro::sim::treaty_in_force);
    EXPECT_EQ(world.players[0].character() & Player::kLastingPiratePeace, Player::kLastingPiratePeace);
    // One mission more than before, at the index chosen above; the size is asserted first because
    // the next lines index with it.
    ASSERT_EQ(world.missions.size(), mission + 1);
    EXPECT_EQ(world.missions[mission].goals, 1u << 5);
    EXPECT_EQ(world.missions[mission].cities, 3);
    EXPECT_EQ(world.missions[mission].text, "Found 3 cities.");
    EXPECT_EQ(world.players[0].mission, mission);
}

}  // namespace
