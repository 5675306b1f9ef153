#pragma once

// The sample's main menu: its four layouts on the START sheet, the lines of
// GAME, TUTORKIND and ENDLESSKIND they show, the tutorial's chapters and the
// numbered scenarios its games page lists.

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "halvkit/core/result.h"
#include "tools/halvwrite/output.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/text_cod_writer.h"

namespace halvwrite {

// Where the menu's own gadgets stand: the main page's five buttons (games,
// multiplayer, two videos, quit), the games page's list, the mission page's
// start and the colour page's name field (its own swatches follow from it).
namespace sample_menu {
inline constexpr std::int32_t kButtonX = 412;
inline constexpr std::int32_t kButtonY = 160;
inline constexpr std::int32_t kButtonStep = 80;
inline constexpr std::int32_t kButtonW = 200;
inline constexpr std::int32_t kButtonH = 48;
inline constexpr std::int32_t kRowX = 300;
inline constexpr std::int32_t kRowY = 110;
inline constexpr std::int32_t kRowStep = 36;
inline constexpr std::int32_t kRowW = 560;
inline constexpr std::int32_t kRowH = 30;
inline constexpr std::int32_t kNameX = 412;
inline constexpr std::int32_t kNameY = 300;
inline constexpr std::int32_t kNameW = 200;
inline constexpr std::int32_t kNameH = 40;
// FARBWAHL's constants: the sheet of the own swatches and their art's base
// (the swatches' art lies 25 sprites on).
inline constexpr std::int32_t kStartBlock = 1;
inline constexpr std::int32_t kGfxFarb = 29;
}  // namespace sample_menu

// BASE.GAD (30002 to 30006 over a background), HOST.GAD (31002 to 31005,
// the arrows 31011 and 31012, fourteen rows 31021 to 31034 with their marks
// 31041 to 31054 and the hidden 31061 to 31074), MISSION.GAD (start, back,
// 32003 to 32007, five choices with labels, the text 32031 with its arrows
// and slider, 32041 and four high score rows) and FARBWAHL.GAD (the name
// 35002, the title 35003, four shields and flags, BLK_START and GFXFARB).
std::vector<SampleLayout> sample_menu_layouts();

// GAME line 81 (the colour page's title) and 85 to 88 (the games page's
// headings), at least 89 lines; TUTORKIND's five chapters and ENDLESSKIND's
// four levels.
void add_sample_menu_texts(std::vector<TextSection>& sections);
inline constexpr std::array<const char*, 4> kSampleMenuHeadings = {
    "----Missions----", "----Campaigns----", "----Scenarios----", "----Multiplayer----"};

// The tutorial's chapters 0 to 4 ("Szenes/Tutorial<n>.szs", mission 0); the
// bare tutorial is chapter 0 and the settling chapter chapter 1.
inline constexpr std::uint8_t kTutorialChapters = 5;
std::string tutorial_chapter_path(std::uint8_t chapter);
// The numbered scenarios after the sample's (mission 2): missions 3 and 4,
// named otherwise than their files.
inline constexpr std::array<const char*, 2> kNumberedScenarioPaths = {"Szenes/Lagoon.szs", "Szenes/Reef.szs"};
inline constexpr std::array<const char*, 2> kNumberedScenarioNames = {"The lagoon", "The reef"};
inline constexpr std::uint32_t kSampleMission = 2;

// The chapters 2 to 4 and the numbered scenarios below the installation's root.
halvkit::core::Result<halvkit::core::Ok> write_sample_menu_games(const std::filesystem::path& root);

}  // namespace halvwrite
