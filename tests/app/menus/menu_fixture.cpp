/*
 * Builds in code the files the menu tests read, so no binary fixtures are needed. The byte
 * builders compose scenarios or savegames in memory, and write_bytes puts them on disk, creating
 * folders on the way. The MenuData constructor runs these steps in turn to fill a temporary data
 * folder: progress, scores, own scenarios, then the slot table with its savegames. A failed step
 * is recorded as a test failure, but the steps after it still run.
 */
#include "tests/app/menus/menu_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "app/startup/save_slots.h"
#include "assets/building_table.h"
#include "assets/campaign_progress.h"
#include "halvkit/core/files.h"
#include "sim/save/savegame.h"
#include "sim/world/world.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/scenario_records.h"

namespace tavro_test::menu {

namespace hc = halvkit::core;
namespace ta = tavro::assets;
namespace ts = tavro::sim;

namespace {

// Has to return void: ASSERT_TRUE leaves by a plain return, which would not compile in a
// constructor or a function with a result. That return ends this helper alone, so the caller goes
// on.
void write_bytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(hc::write_file_atomic(file, bytes).ok()) << file;
}

std::vector<std::uint8_t> own_savegame(const std::string& player, std::uint64_t time_ms,
                                       std::optional<ts::ScenarioInfo> scenario) {
    ts::World world(40, 30);
    world.players.emplace_back().name = player;
    world.time_ms = time_ms;
    world.scenario_info = std::move(scenario);
    // A null scenario leaves an ordinary savegame; a filled one makes the same bytes serve as an
    // own scenario. If writing fails, the result is an empty vector, and the caller then writes an
    // empty file.
    auto bytes = ts::write_game(world, ta::BuildingTable{}, nullptr, ts::SaveOptions{false, false});
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? std::move(bytes).value() : std::vector<std::uint8_t>{};
}

}  // namespace

std::vector<std::uint8_t> scenario_bytes(const std::string& name, const ta::ScenarioHeader& header,
                                         bool with_header) {
    halvwrite::ChunkFileWriter out;
    if (!name.empty()) out.add("NAME", halvwrite::name_payload(name));
    if (with_header) halvwrite::add_scenario_header(out, header);
    return out.bytes;
}

void write_scenario(const fs::path& file, const std::string& name, const ta::ScenarioHeader& header,
                    bool with_header) {
    write_bytes(file, scenario_bytes(name, header, with_header));
}

ta::ScenarioHeader header_of(std::uint32_t mission, std::uint32_t campaign, std::uint32_t ranking) {
    ta::ScenarioHeader header;
    header.mission_number = mission;
    header.campaign = campaign;
    header.ranking = ranking;
    return header;
}

ts::Rules own_rules() {
    ts::Rules rules;
    rules.refund = 1;
    rules.refund_percent = 75;
    return rules;
}

void write_own_scenario(const fs::path& file, const std::string& name, const std::string& briefing,
                        std::uint8_t stars, bool rules) {
    ts::ScenarioInfo info;
    info.names = {{"en", name}};
    info.briefings = {{"en", briefing}};
    info.difficulty = stars;
    // Without the flag, info.rules keeps its default value.
    if (rules) info.rules = own_rules();
    write_bytes(file, own_savegame("Ann", 0, std::move(info)));
}

std::vector<halvwrite::HighScoreLine> user_high_scores() {
    return {{0, "Anna Kern", 120000, 2, 0}, {1, "Bruno Falk", 80000, 2, 0}};
}

// root is computed from temp.path, so temp must stay declared before root in the struct: members
// are initialised in declaration order.
MenuData::MenuData(const std::string& name) : temp(name), root(temp.path / "Tavrolan") {
    write_progress(2);
    const std::string scores_text = halvwrite::high_score_text(user_high_scores());
    write_bytes(scores() / kScoresCopy, std::vector<std::uint8_t>(scores_text.begin(), scores_text.end()));

    write_own_scenario(own_folder() / kOwnSavegame, kOwnSavegameName, kOwnBriefing, 3, true);
    write_scenario(own_folder() / kOwnScenario, "Isle", header_of(255));
    write_scenario(own_folder() / kOwnTaken, "Sample", header_of(255));

    // Each index set here needs a savegame written below under the same index; slot 3 gets neither
    // and so stays free.
    tavro::app::SaveSlots slots;
    slots.set(0, tavro::app::kLastGameName, 1);
    slots.set(1, "Harbour", 1);
    slots.set(2, "Bay", 1);
    const std::string table = tavro::app::write_slots(slots);
    write_bytes(saves() / "slots.cfg", std::vector<std::uint8_t>(table.begin(), table.end()));
    // Play times are in milliseconds: 60000 is one minute, 600000 ten, and kBayPlayTime is 125 *
    // 60 * 1000 = 7500000.
    write_bytes(tavro::app::slot_file(saves(), 0), own_savegame("Ann", 60000, std::nullopt));
    write_bytes(tavro::app::slot_file(saves(), 1), own_savegame("Ann", 600000, std::nullopt));
    write_bytes(tavro::app::slot_file(saves(), 2), own_savegame("Ann", kBayPlayTime, std::nullopt));
}

// Can be const because it changes only the file on disk; a test may call it after construction to
// set another count.
void MenuData::write_progress(std::uint32_t numbered) const {
    ta::CampaignProgress progress;
    progress.numbered = numbered;
    const std::string text = ta::write_progress(progress);
    write_bytes(progress_file(), std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace tavro_test::menu
