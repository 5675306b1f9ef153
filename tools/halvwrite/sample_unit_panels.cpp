// The ship list, the city list and the military tab's unit panels: our own
// positions and pictures, with every gadget id the program asks for.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/halvwrite/gad_writer.h"
#include "tools/halvwrite/panel_builder.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_interface.h"
#include "tools/halvwrite/text_cod_writer.h"

namespace halvwrite {
namespace unit_panels {

using tavro::assets::Gadget;

constexpr std::uint8_t kBoxKind = 8;

// Counts from the first bar icon and checks no range, so k has to stay within the pictures of
// kBarIcons; the panels below go up to 14.
std::int32_t icon(std::int32_t k) {
    return static_cast<std::int32_t>(sample_interface::kBarIcons.first) + k;
}

std::int32_t banner() {
    return static_cast<std::int32_t>(sample_interface::kMessageArts.first);
}

// Thirteen lines of frame, name and icon under a heading, two banners and
// the page buttons.
SampleLayout list_layout(std::int32_t base, std::string name, std::string path, std::string_view comment) {
    // Both lists share this layout and differ in their base, so an id's offset means the same in
    // each: 61011 and 63011 are the first row's frame.
    PanelBuilder p;
    p.text_colour = {255, 200};
    p.add(base + 1, 1, 0, 0, 256, 300);
    p.text(base + 2, 40, 4, 176);
    p.add(base + 3, 2, 4, 0, 24, 24, banner());
    p.add(base + 4, 2, 228, 0, 24, 24, banner());
    p.button(base + 5, 228, 274, icon(8));
    p.button(base + 6, 4, 274, icon(6));
    // Rows are 18 apart with frames 17 high. The last, i = 12, starts at 28 + 216 = 244 and ends
    // at 261, clear of the page buttons at 274. Its ids are base + 23, base + 43 and base + 63, so
    // a row more or less must still fit between the offsets 11, 31 and 51.
    for (std::int32_t i = 0; i < 13; ++i) {
        const std::int32_t y = 28 + 18 * i;
        // The colour is set before the next add, since a growing gadget list may move the gadget
        // that the reference points to.
        Gadget& frame = p.add(base + 11 + i, kBoxKind, 2, y, 252, 17);
        frame.colour = {173, 238};
        p.add(base + 51 + i, 2, 6, y + 1, 16, 16, icon(0));
        p.text(base + 31 + i, 28, y + 3, 200);
    }
    return finish(std::move(name), std::move(path), comment, std::move(p), {});
}

SampleLayout ship_unit_layout() {
    PanelBuilder p;
    p.text_colour = {255, 200};
    p.add(51001, 1, 0, 0, 256, 140);
    p.text(51002, 8, 4, 200);
    p.button(51011, 150, 18, icon(2));
    p.text(51012, 180, 24, 40);
    p.add(51013, 1, 6, 22, 128, 14);
    // The bar lies between two pieces of kind 1, added just before and just after it, and is 2
    // units lower than both. Its slider_size repeats the bar's height of 10, so the two have to
    // change together.
    Gadget& bar = p.add(51014, PanelBuilder::kBarKind, 8, 24, 120, 10);
    bar.colour = {128, 255};
    bar.slider = true;
    bar.slider_horizontal = true;
    bar.slider_size = {0, 10};
    p.add(51015, 1, 8, 22, 124, 14);
    // Eight slots in two rows of four, each a box with a ware icon and a bar inside. Slot 5 is at
    // x 8 + 60 * 1 = 68 and y 44 + 42 * 1 = 86, so its box ends at 126, above the buttons at 134.
    for (std::int32_t i = 0; i < 8; ++i) {
        const std::int32_t x = 8 + 60 * (i % 4);
        const std::int32_t y = 44 + 42 * (i / 4);
        Gadget& b = p.add(51091 + i, kBoxKind, x, y, 40, 40);
        b.colour = {173, 238};
        p.ware_icon(51051 + i, x + 4, y + 4);
        p.bar(51071 + i, x + 34, y + 4);
    }
    p.button(51021, 8, 134, icon(4));
    p.button(51022, 40, 134, icon(10)).flip_flag = true;
    p.button(51023, 72, 134, icon(12)).flip_flag = true;
    p.button(51024, 104, 134, icon(14));
    // Of the panels here this one alone places ware icons, and it alone passes constants to
    // finish; the others give an empty list.
    std::vector<std::pair<std::string, std::int32_t>> constants = ware_constants();
    return finish("SKSHIP.GAD", "GADDATA/SkShip.gad", "one selected ship", std::move(p),
                  std::move(constants));
}

SampleLayout soldier_unit_layout() {
    PanelBuilder p;
    p.text_colour = {255, 200};
    p.add(65001, 1, 0, 0, 256, 80);
    p.text(65002, 8, 4, 200);
    p.text(65024, 8, 22, 60);
    p.add(65025, 1, 80, 20, 100, 14);
    p.button(65021, 8, 44, icon(4));
    p.button(65022, 40, 44, icon(10)).flip_flag = true;
    p.button(65023, 72, 44, icon(14));
    return finish("SKSOLDAT.GAD", "GADDATA/SkSoldat.gad", "one selected land unit", std::move(p), {});
}

// Ships and land units share the frame, four buttons in a row and one below them, at the same
// offsets from their base. The ids in the two branches are written out in full and must stay in
// the range of the base chosen here.
SampleLayout group_layout(bool ships) {
    const std::int32_t base = ships ? 50000 : 52000;
    PanelBuilder p;
    p.text_colour = {255, 200};
    p.add(base + 1, 1, 0, 0, 256, 80);
    for (std::int32_t k = 0; k < 4; ++k) p.button(base + 11 + k, 8 + 32 * k, 4, icon(k));
    p.button(base + 21, 8, 36, icon(4));
    if (ships) {
        p.button(50022, 40, 36, icon(12)).flip_flag = true;
    } else {
        // Five more buttons in a third row, with icons 5 to 9; the last one, 52035, is at x 8 + 32
        // * 4 = 136.
        for (std::int32_t k = 0; k < 5; ++k) p.button(52031 + k, 8 + 32 * k, 68, icon(5 + k));
    }
    // Just one side of the conditional is evaluated, so p is moved from once.
    return ships ? finish("MKSHIP.GAD", "GADDATA/MkShip.gad", "a group of ships", std::move(p), {})
                 : finish("MKSOLDAT.GAD", "GADDATA/MkSoldat.gad", "a group of land units", std::move(p), {});
}

}  // namespace unit_panels

// The sections must already hold LEISTE and FIGKIND, because what find_section returns is
// dereferenced at once.
void add_unit_panel_texts(std::vector<TextSection>& sections) {
    TextSection& bar = *find_section(sections, "LEISTE");
    const std::pair<std::size_t, const char*> lines[] = {
        {112, "Patrol: click, then the far point on the map"},
        {113, "Stop patrolling"},
        {114, "Lower the white flag"},
        {115, "Raise the white flag"},
        {119, "Unmount a cannon"},
        {121, "Condition"},
        {126, "Drop the cargo"},
        {127, "Stop"},
        {129, "Line up"},
        {130, "Wedge"},
        {131, "Square"},
        {132, "Scatter"},
        {133, "Patrol: click, then the far point on the map"},
        {134, "Stop patrolling"},
        {135, "Stop"},
        {136, "Stop all"},
        {137, "Line up"},
        {138, "Wedge"},
        {139, "Square"},
        {140, "Scatter"},
        {141, "Keep the swordsmen"},
        {142, "Keep the riders"},
        {143, "Keep the musketeers"},
        {144, "Keep the cannons"},
        {145, "Keep the wounded"},
        {214, "Ships"},
        {215, "Cities"},
        {218, "On a trade route"},
        {219, "Under way"},
        {220, "Idle"},
        {221, "Click: go to the ship"},
        {222, "Owner"},
        {223, "Click: go to the city"},
        {239, "Disband"},
    };
    // A line past the section's end is skipped and the section does not grow: with 200 lines it
    // would get the texts 112 to 145 and none from 214 on.
    for (const auto& [line, text] : lines) {
        if (line < bar.lines.size()) bar.lines[line] = text;
    }
    TextSection& kinds = *find_section(sections, "FIGKIND");
    const char* names[] = {"Swordsman", "Rider", "Musketeer", "Cannon"};
    for (std::size_t k = 1; k <= 4 && k < kinds.lines.size(); ++k) kinds.lines[k] = names[k - 1];
}

std::vector<SampleLayout> sample_unit_panel_layouts() {
    std::vector<SampleLayout> layouts;
    layouts.push_back(
        unit_panels::list_layout(61000, "SHIPLIST.GAD", "GADDATA/ShipList.gad", "the ship list"));
    layouts.push_back(
        unit_panels::list_layout(63000, "STADTLST.GAD", "GADDATA/StadtLst.gad", "the city list"));
    layouts.push_back(unit_panels::ship_unit_layout());
    layouts.push_back(unit_panels::soldier_unit_layout());
    layouts.push_back(unit_panels::group_layout(true));
    layouts.push_back(unit_panels::group_layout(false));
    return layouts;
}

// Finds a layout by its exact name and parses its written text back into gadgets, so callers get
// what a reader of the file would see. Each writer builds its whole set before the names are
// compared, and the first match ends the search. The lookup passed to parse_gad answers nullopt
// for whatever name it is asked. An unknown name gives nullopt.
std::optional<tavro::assets::GadgetLayout> sample_side_layout(std::string_view name) {
    for (auto* written : {&sample_panel_layouts, &sample_ship_panel_layouts, &sample_unit_panel_layouts}) {
        for (const SampleLayout& l : (*written)()) {
            if (l.name == name)
                return tavro::assets::parse_gad(l.text, [](std::string_view) { return std::nullopt; });
        }
    }
    return std::nullopt;
}

}  // namespace halvwrite
