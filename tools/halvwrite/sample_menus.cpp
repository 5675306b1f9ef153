/*
 * Builds the main menu's pages as gadget lists with their COD text, fills in the text lines they
 * go with, and makes the scenario files of the later tutorial chapters and the numbered scenarios.
 * Each layout function adds its gadgets to a MenuBuilder in drawing order and hands it to
 * finish_menu, which renders the text and keeps the same gadgets in the returned SampleLayout. The
 * text function edits sections the caller already holds, so GAME, TUTORKIND and ENDLESSKIND must
 * be there first. Only write_sample_menu_games touches the disk, and it shares its chapter names
 * with the text lines.
 */
#include "tools/halvwrite/sample_menus.h"

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "tools/halvwrite/gad_writer.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_interface.h"
#include "tools/halvwrite/seat_games.h"

namespace halvwrite {

namespace {

using tavro::assets::Gadget;
namespace si = sample_interface;
namespace sm = sample_menu;

constexpr std::uint8_t kPicture = 2;    // GAD_GFX
constexpr std::uint8_t kLeftText = 5;   // GAD_TEXTL
constexpr std::uint8_t kRightText = 7;  // GAD_TEXTR
constexpr std::uint8_t kFill = 8;       // GAD_FILL
constexpr std::uint8_t kBar = 9;        // GAD_BALKEN
constexpr std::uint8_t kFlowText = 10;  // GAD_TEXTFL
constexpr std::array<std::int32_t, 2> kTextColour{255, 200};
// A text stands on its line: the box takes the clicks, the text is drawn
// this far below the box's top.
constexpr std::int16_t kMenuTextDrop = 22;

// Gathers a page's gadgets in the order they are added, each paired with its place in the list
// counted from 0. A background therefore has to be added before whatever stands on it.
struct MenuBuilder {
    std::vector<std::pair<std::int64_t, Gadget>> gadgets;

    // The number is the list's size before the append, so the first gadget gets 0. The reference
    // returned points into the vector and is good only until the next add, which may move the
    // elements; finish setting one gadget before adding another.
    Gadget& add(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y, std::int32_t w,
                std::int32_t h) {
        Gadget g;
        g.id = id;
        g.kind = kind;
        g.position = {x, y};
        g.size = {w, h};
        gadgets.emplace_back(static_cast<std::int64_t>(gadgets.size()), g);
        return gadgets.back().second;
    }
    Gadget& picture(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    std::uint32_t sprite, std::int32_t press_step = 0) {
        Gadget& g = add(id, kPicture, x, y, w, h);
        g.block = sm::kStartBlock;
        g.graphic = static_cast<std::int32_t>(sprite);
        g.press_step = press_step;
        return g;
    }
    // Covers the whole 1024 × 768 page and takes no clicks, which are left to the gadgets above
    // it.
    void background(std::int32_t id, std::uint32_t which) {
        picture(id, 0, 0, 1024, 768, si::kMenuBackgrounds.first + which).no_select = true;
    }
    // The default drop of 22 suits the 30 high rows. A box of another height can replace the
    // offset through the returned reference, as the name field does with 28 in its height of 40.
    Gadget& text(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y, std::int32_t w,
                 std::int32_t h = sm::kRowH) {
        Gadget& g = add(id, kind, x, y, w, h);
        g.colour = kTextColour;
        g.position_offset = {0, kMenuTextDrop};
        return g;
    }
    // Callers place a mark 5 below its row's top, which centres its 20 pixels in the row's 30.
    void mark(std::int32_t id, std::int32_t x, std::int32_t y) {
        picture(id, x, y, 20, 20, si::kMenuMarks.first).no_select = true;
    }
};

// The text is rendered while the lists are still full, and only the return statement moves them
// into the layout. The constants come before the gadgets in the text.
SampleLayout finish_menu(std::string name, std::string path, std::string_view comment, MenuBuilder built,
                         std::vector<std::pair<std::string, std::int32_t>> constants) {
    CodBuilder b;
    b.comment(comment);
    for (const auto& [constant, value] : constants) gad_constant(b, constant, value);
    for (const auto& [number, g] : built.gadgets) gad_gadget(b, number, g);
    return SampleLayout{std::move(name), std::move(path), std::move(built.gadgets), std::move(constants),
                        b.text};
}

SampleLayout base_layout() {
    MenuBuilder p;
    p.background(30001, 0);
    for (std::int32_t k = 0; k < 5; ++k) {
        // Each button owns two neighbouring sprites, hence the factor 2 with a press step of 1.
        // For k = 3 that gives gadget 30005 at y = 160 + 80 * 3 = 400, with sprite 6 of the run
        // and its partner 7.
        p.picture(30002 + k, sm::kButtonX, sm::kButtonY + sm::kButtonStep * k, sm::kButtonW, sm::kButtonH,
                  si::kMenuMainButtons.first + 2 * static_cast<std::uint32_t>(k), 1);
    }
    return finish_menu("BASE.GAD", "GADDATA/Base.gad", "the main menu's main page", std::move(p), {});
}

// The list's rows with a ranking mark left of each; the two choosers of
// the list, the last game and back on the left, the arrows on the right.
SampleLayout host_layout() {
    MenuBuilder p;
    p.background(31001, 1);
    for (std::int32_t k = 0; k < 4; ++k) {
        // The first three buttons stand at 110, 170 and 230; the fourth is set apart at 660, below
        // the last list row, which ends at 608.
        const std::int32_t y = k == 3 ? 660 : 110 + 60 * k;
        p.picture(31002 + k, 64, y, 160, 40, si::kMenuPageButton, 1);
    }
    // The arrows are level with the first and the last row: 110 + 36 * 13 = 578. The 13 is the row
    // count less one and has to follow the loop below.
    p.picture(31011, 900, sm::kRowY, 24, 24, si::kMenuArrow, 1);
    p.picture(31012, 900, sm::kRowY + sm::kRowStep * 13, 24, 24, si::kMenuArrow, 1);
    // The three runs of ids start 20 apart, so fourteen rows fit without meeting: the last row has
    // 31034, 31054 and 31074.
    for (std::int32_t r = 0; r < 14; ++r) {
        const std::int32_t y = sm::kRowY + sm::kRowStep * r;
        p.text(31021 + r, kLeftText, sm::kRowX, y, sm::kRowW);
        p.mark(31041 + r, sm::kRowX - 32, y + 5);
        p.add(31061 + r, kFill, sm::kRowX + sm::kRowW + 4, y, 12, sm::kRowH).colour = {128, 128};
    }
    return finish_menu("HOST.GAD", "GADDATA/Host.gad", "the main menu's games page", std::move(p), {});
}

// The text over the upper half with its arrows and slider, the choices
// below it on the left, the high scores on the right, start and back at the
// bottom.
SampleLayout mission_layout() {
    MenuBuilder p;
    p.background(32000, 2);
    p.picture(32001, 760, 680, 160, 40, si::kMenuPageButton, 1);
    p.picture(32002, 104, 680, 160, 40, si::kMenuPageButton, 1);
    p.text(32003, kLeftText, 64, 24, 600);
    p.add(32004, kFill, 540, 420, 380, 4).colour = {128, 128};
    p.text(32005, kLeftText, 560, 390, 300);
    // Level with the first and last high score rows, at 440 and 440 + 36 * 3 = 548, so these two
    // move with the rows further down.
    p.picture(32006, 940, 440, 24, 24, si::kMenuArrow, 1);
    p.picture(32007, 940, 548, 24, 24, si::kMenuArrow, 1);
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t y = 420 + 48 * i;
        p.picture(32011 + i, 64, y, 32, 32, si::kMenuChoice, 1);
        p.text(32021 + i, kLeftText, 104, y, 300, 32);
    }
    // Added without the text helper because the flowing text has its own drop of 20. Colour and
    // offset are set before the next add, while the reference still holds.
    Gadget& text = p.add(32031, kFlowText, 64, 80, 860, 300);
    text.colour = kTextColour;
    text.position_offset = {0, 20};
    p.add(32041, kFill, 64, 384, 860, 4).colour = {128, 128};
    // Each row shares one y among four gadgets whose id runs lie 10 apart: the text at 600, the
    // right text ending at 890, the narrow text at 556 and the mark at 904.
    for (std::int32_t j = 0; j < 4; ++j) {
        const std::int32_t y = 440 + 36 * j;
        p.text(32051 + j, kLeftText, 600, y, 180);
        p.text(32061 + j, kRightText, 790, y, 100);
        p.text(32071 + j, kLeftText, 556, y, 40);
        p.mark(32081 + j, 904, y + 5);
    }
    // The arrows and the slider fill the height of the text box, 80 to 380. The second arrow ends
    // at 356 + 24 = 380, and the slider from 110 to 350 leaves 6 pixels to either arrow.
    p.picture(32091, 940, 80, 24, 24, si::kMenuArrow, 1);
    p.picture(32092, 940, 356, 24, 24, si::kMenuArrow, 1);
    Gadget& slider = p.add(32094, kBar, 944, 110, 16, 240);
    slider.colour = {128, 255};
    slider.slider = true;
    slider.slider_vertical = true;
    slider.slider_size = {16, 240};
    return finish_menu("MISSION.GAD", "GADDATA/Mission.gad", "the main menu's mission page", std::move(p),
                       {});
}

// The name field in the middle (the menu adds its own banners beside it),
// the title above, Halvoria's four shields and flags below.
SampleLayout colour_layout() {
    MenuBuilder p;
    p.background(35001, 3);
    Gadget& name = p.text(35002, kLeftText, sm::kNameX, sm::kNameY, sm::kNameW, sm::kNameH);
    name.position_offset = {8, 28};
    p.text(35003, kLeftText, 312, 60, 400, 40);
    for (std::int32_t k = 0; k < 4; ++k) {
        // Columns are 160 apart. The 24 wide shield starts 8 in, which centres it over the 40 wide
        // flag below.
        const std::int32_t x = 232 + 160 * k;
        p.picture(35011 + k, x + 8, 440, 24, 24, si::kMenuShields.first + static_cast<std::uint32_t>(k))
            .no_select = true;
        // Unlike the buttons' pairs, the four flags lie side by side in the sprites, so the press
        // step is the distance between whole runs and not 1.
        p.picture(35021 + k, x, 480, 40, 52, si::kMenuFlags.first + static_cast<std::uint32_t>(k),
                  si::kMenuFlagStep);
    }
    return finish_menu("FARBWAHL.GAD", "GADDATA/Farbwahl.gad", "the main menu's colour page", std::move(p),
                       {{"BLK_START", sm::kStartBlock}, {"GFXFARB", sm::kGfxFarb}});
}

// Used both as game names and, with the prefix cut off, as the lines of TUTORKIND. Each entry must
// begin with "Tutorial: ", since the cut goes by length and does not look at the text.
constexpr std::array<const char*, kTutorialChapters> kChapterNames = {
    "Tutorial: discover and found", "Tutorial: settling", "Tutorial: trade", "Tutorial: sea battle",
    "Tutorial: land battle"};

// A later chapter: the bare tutorial world under its own name.
Bytes tutorial_chapter_scenario(std::uint8_t chapter) {
    SampleGame game = tutorial_game();
    game.name = kChapterNames[chapter];
    return game_bytes(game, true);
}

Bytes numbered_scenario(std::size_t which) {
    SampleGame game = sample_scenario_game();
    game.name = kNumberedScenarioNames[which];
    // The numbers follow on from the sample's own mission 2: index 0 becomes mission 3 and index 1
    // mission 4.
    game.header.mission_number = kSampleMission + 1 + static_cast<std::uint32_t>(which);
    return game_bytes(game, true);
}

}  // namespace

std::vector<SampleLayout> sample_menu_layouts() {
    std::vector<SampleLayout> layouts;
    layouts.push_back(base_layout());
    layouts.push_back(host_layout());
    layouts.push_back(mission_layout());
    layouts.push_back(colour_layout());
    return layouts;
}

void add_sample_menu_texts(std::vector<TextSection>& sections) {
    TextSection& game = *find_section(sections, "GAME");
    for (std::size_t i = game.lines.size(); i <= 88; ++i) game.lines.push_back("GAME " + std::to_string(i));
    game.lines[81] = "Your name and colour";
    for (std::size_t k = 0; k < kSampleMenuHeadings.size(); ++k) game.lines[85 + k] = kSampleMenuHeadings[k];
    TextSection& chapters = *find_section(sections, "TUTORKIND");
    chapters.lines.assign(kChapterNames.begin(), kChapterNames.end());
    // Drops the first ten characters, so "Tutorial: trade" becomes "trade".
    for (std::string& line : chapters.lines) line = line.substr(std::string_view("Tutorial: ").size());
    find_section(sections, "ENDLESSKIND")->lines = {"Easy endless game", "Medium endless game",
                                                    "Hard endless game", "Very hard endless game"};
}

std::string tutorial_chapter_path(std::uint8_t chapter) {
    // The chapter is promoted to int for to_string, so 2 gives the digit in "Szenes/Tutorial2.szs"
    // and not a control character.
    return "Szenes/Tutorial" + std::to_string(chapter) + ".szs";
}

halvkit::core::Result<halvkit::core::Ok> write_sample_menu_games(const std::filesystem::path& root) {
    // Starts at 2 because chapters 0 and 1 are the bare tutorial and the settling chapter, which
    // are not written here.
    for (std::uint8_t chapter = 2; chapter < kTutorialChapters; ++chapter) {
        HALVKIT_TRY(std::ignore, write_tree_file(root, tutorial_chapter_path(chapter),
                                                 tutorial_chapter_scenario(chapter)));
    }
    // One index picks both the path and, in numbered_scenario, the name, so the two arrays must
    // keep the same length and order.
    for (std::size_t which = 0; which < kNumberedScenarioPaths.size(); ++which) {
        HALVKIT_TRY(std::ignore,
                    write_tree_file(root, kNumberedScenarioPaths[which], numbered_scenario(which)));
    }
    return halvkit::core::Ok{};
}

}  // namespace halvwrite
