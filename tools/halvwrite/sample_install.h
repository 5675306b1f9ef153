#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/gadget_layout.h"

#include "halvkit/core/result.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/game_dat_writer.h"
#include "tools/halvwrite/output.h"
#include "tools/halvwrite/text_cod_writer.h"

namespace halvwrite {

// Where the sample installation keeps its games, relative to its root.
inline constexpr const char* kSampleScenarioPath = "Szenes/Sample.szs";
inline constexpr const char* kSampleSavegamePath = "Savegame/game00.gam";
inline constexpr const char* kSkirmishScenarioPath = "Szenes/Skirmish.szs";

// The object table of the sample game: every kind its islands and records
// name, drawn with the sample sprites.
std::string sample_haeuser_text();
Bytes sample_haeuser_cod();

// The sample installation's figure table: the carriers, the cart, the farm
// worker, the grazing sheep and the fisher with their speeds, loads and work
// times, all drawn with the carrier's sprites; a swordsman, a musketeer, a
// cannon and a tower's marksman ready to fight, with soldier and tower upkeep
// and one formation.
std::string sample_figuren_text();
// The sample's walkers, their shadow and the distillery's smoke, as figure
// records of figuren.cod.
void add_sample_walkers(CodBuilder& b);
// The four ships and their wrecks, drawn from the ships' sheet; their
// cannons leave the broadside's smoke.
void add_sample_ships(CodBuilder& b);
// The four land units in their four colours (figures 1 to 16, drawn from
// "soldat.bsh") with the line formation, the watch towers' marksman
// (MUSKETTURM) and its muzzle flash, the marks hits leave and the wreck of a
// sunk ship.
void add_sample_forces(CodBuilder& b);
// The pirates' ship PIRAT (figure 31, 6 cannons at most, with the
// broadside's smoke) with its wreck, and
// the natives' warrior SPEER1 (figure 33).
void add_sample_pirates_and_warriors(CodBuilder& b);
// The townsfolk (figures 93 to 100) on the carriers' sheet, the whale, the
// dolphin and the kraken, the juggler (GAUKLER1) with his five tricks, and
// the smoke of a ship's broadside (KANONSHOT1) on the ships' sheet.
void add_sample_life(CodBuilder& b);
Bytes sample_figuren_cod();

// "Text.cod": every section the interface reads, the goods and the sample's
// buildings named where the panels look for them: line n of WARE names good
// n, the warehouse is the first button of HAFEN, the grain field the fifth of
// FARM, the house the dwelling of WOHNHAUS.
std::vector<TextSection> sample_text_sections();
std::string sample_text_text();
Bytes sample_text_cod();

// "Game.dat": named slots, each with the sample savegame in its file.
std::vector<GameDatSlot> sample_slots();
std::string sample_game_dat();

// A layout of the sample's "GADDATA" folder with what it was written from.
struct SampleLayout {
    std::string name;  // as the program asks for it
    std::string path;  // as it lies in the installation, in another case
    std::vector<std::pair<std::int64_t, tavro::assets::Gadget>> gadgets;  // record number, gadget written
    std::vector<std::pair<std::string, std::int32_t>> constants;          // its own and its includes'
    std::string text;
};

// The side panels of a selected building: PROD, PLANTAGE, BERGWERK, STADT,
// KONTOR, LAGER and HANDEL; also part of sample_gadget_layouts.
std::vector<SampleLayout> sample_panel_layouts();
// The ship panel's: SHIP, TRANSFER, TRADE, ROUTE, PIRAT, PIRATORD, MUSIK and
// TRADER; also part of sample_gadget_layouts.
std::vector<SampleLayout> sample_ship_panel_layouts();
// The ship and city lists' and the unit panels': SHIPLIST, STADTLST, SKSHIP,
// SKSOLDAT, MKSHIP and MKSOLDAT; also part of sample_gadget_layouts.
std::vector<SampleLayout> sample_unit_panel_layouts();
// A side panel's layout of the sample (a building's, the ship panel's, a list's
// or a unit panel's), read back; none when the sample has none of that name.
std::optional<tavro::assets::GadgetLayout> sample_side_layout(std::string_view name);
// The lists' and unit panels' lines of LEISTE and FIGKIND.
void add_unit_panel_texts(std::vector<TextSection>& sections);
// The end screen's ENDE: its three buttons, the player's banner and name, the
// numbers of the score sheet and four strip cells, drawn from START; also
// part of sample_gadget_layouts.
SampleLayout sample_end_screen_layout();
// The treaty window's: VERTRAG and TRIBUT; part of sample_panel_layouts.
SampleLayout sample_treaty_layout();
SampleLayout sample_tribute_layout();
// The treaty window's lines of GAME and LEISTE.
void add_treaty_texts(TextSection& game, TextSection& bar);

// SAMPLE.GAD (a gadget of every kind and a slider), BAU.GAD (the build
// menu's category buttons, drawn from BAUHAUS) and TEXTS.GAD (texts in three
// colours and a bar), which include the shared constants, which include the
// colours from a subfolder; then the interface's own CTRL.GAD (the control
// panel), LEIST.GAD (the bottom bar) and the main menu's four layouts, with
// constants of their own.
std::vector<SampleLayout> sample_gadget_layouts();
// The included files: path in the installation, text.
std::vector<std::pair<std::string, std::string>> sample_gadget_includes();

// The build page: BAU.GAD with every gadget the page uses, a workshop of
// two inputs, one of one input and a plantation in the build menu's
// categories, and their names and the page's help lines in Text.cod.
SampleLayout sample_build_layout();
void add_sample_build_page_buildings(CodBuilder& b, std::int64_t& record, std::uint32_t& spare);
void add_sample_build_page_texts(std::vector<TextSection>& sections);

// What the tutorial's settling chapter asks to build under its build menu
// button, with its name there: a forester, a fisher's hut, a dirt road and a
// sheep farm on one tile each, a settler's house (a WOHNUNG of the first
// class) on 2 x 2 and a marketplace (a MARKT of every ware) on 4 x 3. Full
// building ids.
inline constexpr std::int64_t kSettleForester = 22001;
inline constexpr std::int64_t kSettleFisher = 21075;
inline constexpr std::int64_t kSettleRoad = 20411;
inline constexpr std::int64_t kSettleHouse = 20605;
inline constexpr std::int64_t kSettleSheepFarm = 21515;
inline constexpr std::int64_t kSettleMarket = 20809;
void add_sample_settling_buildings(CodBuilder& b, std::int64_t& record);
// The other buildings of a computer's town, off the build menu: the paved
// road, which alone of them costs bricks, the plaza, a woodcutter (2 x 2,
// wood from trees within 4 tiles) and a fisher on the beach (food from fish).
inline constexpr std::int64_t kTownPavedRoad = 20401;
inline constexpr std::int64_t kTownSquare = 20421;
inline constexpr std::int64_t kTownWoodcutter = 20615;
inline constexpr std::int64_t kTownFisher = 20616;
void add_sample_town_buildings(CodBuilder& b, std::int64_t& record);
void add_sample_settling_texts(std::vector<TextSection>& sections);

// The object tables and the game of an installation, written with the
// sample's texts, slots and layouts.
struct InstallationGame {
    Bytes haeuser;
    Bytes figuren;
    Bytes scenario;  // the sample scenario's path
    Bytes savegame;  // in the file of every slot
};
halvkit::core::Result<halvkit::core::Ok> write_game_files(const std::filesystem::path& root,
                                                          const InstallationGame& game);

// The complete sample installation below `root`: key files, Text.cod,
// Game.dat, the gadget layouts, the fonts, the map and interface sprites, the
// scenario and the savegames of the sample game, and the skirmish scenario.
halvkit::core::Result<halvkit::core::Ok> write_sample_installation(const std::filesystem::path& root);

}  // namespace halvwrite
