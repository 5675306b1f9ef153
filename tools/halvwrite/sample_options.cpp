/*
 * Lays out the options pages: the start page, the save slots, the speech and video switches, and
 * the gadgets of the music page, along with the texts that belong to them. Small helpers add one
 * kind of control each to a PanelBuilder, and the page functions place them in rows. Three pages
 * are finished into a SampleLayout here, while add_music_page only adds to a builder its caller
 * owns and finishes. add_options_texts sets lines in an existing GAME section and appends two new
 * sections.
 */
#include "tools/halvwrite/sample_options.h"

#include <cstdint>
#include <string>
#include <utility>

namespace halvwrite {

namespace {

using tavro::assets::Gadget;

constexpr std::uint8_t kBoxKind = 8;  // GAD_FILL

// Counts from the first of the bar's icons, so the pages name icons by their place in that run.
std::int32_t icon(std::int32_t k) {
    return static_cast<std::int32_t>(sample_interface::kBarIcons.first) + k;
}

// Sets the text colour before any gadget is added. The music page works on its caller's builder
// and leaves that one's colour as it is.
struct OptionsBuilder : PanelBuilder {
    OptionsBuilder() { text_colour = {255, 200}; }
};

// Texts stand on their line: a text level with a button lies 18 lower.
constexpr std::int32_t kTextDrop = 18;

void title(PanelBuilder& p, std::int32_t id, std::int32_t y = 16) {
    p.text(id, 12, y, 232);
}
// A switch drawn pressed while on.
void toggle(PanelBuilder& p, std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t graphic) {
    p.button(id, x, y, graphic).flip_flag = true;
}
// The group number is kept in the gadget's base. Choices that belong together are given the same
// one, as 47021 and 47022 are on the start page.
void choice(PanelBuilder& p, std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t graphic,
            std::int32_t group) {
    Gadget& g = p.button(id, x, y, graphic);
    g.row_flag = true;
    g.base = group;
}
// A small box, lit while on.
void small_toggle(PanelBuilder& p, std::int32_t id, std::int32_t x, std::int32_t y) {
    Gadget& g = p.add(id, kBoxKind, x, y, 10, 10);
    g.colour = {173, 238};
    g.flip_flag = true;
}
void volume(PanelBuilder& p, std::int32_t id, std::int32_t x, std::int32_t y) {
    Gadget& g = p.add(id, PanelBuilder::kBarKind, x, y, 120, 10);
    g.colour = {128, 255};
    g.slider = true;
    g.slider_horizontal = true;
    // Only the length along the bar is given; the slider is horizontal and the other direction
    // stays 0.
    g.slider_size = {120, 0};
}

SampleLayout start_layout() {
    OptionsBuilder p;
    title(p, 47002);
    p.button(47011, 16, 28, icon(0));
    p.button(47012, 48, 28, icon(4));
    p.button(47013, 80, 28, icon(6));
    p.button(47014, 112, 28, icon(8));
    toggle(p, 47015, 16, 64, icon(10));
    p.button(47016, 200, 64, icon(12));
    choice(p, 47021, 16, 100, icon(2), 1);
    choice(p, 47022, 16, 130, icon(2), 1);
    p.button(47023, 16, 160, icon(8));
    // These three texts share the rows of the buttons at 100, 130 and 160, each lowered by the
    // drop: 118, 148 and 178.
    p.text(47031, 48, 100 + kTextDrop, 180);
    p.text(47032, 48, 130 + kTextDrop, 180);
    p.text(47033, 48, 160 + kTextDrop, 180);
    return finish("OPTION.GAD", "GADDATA/Option.gad", "the options' start page", std::move(p), {});
}

// Twelve rows of a clickable box, the slot's name and its players' picture;
// the box comes first so that the name is drawn over it, and the name takes
// no clicks so that the box gets them.
SampleLayout disk_layout() {
    OptionsBuilder p;
    title(p, 48002);
    const auto players = static_cast<std::int32_t>(sample_interface::kVariants.first);
    for (std::int32_t i = 0; i < 12; ++i) {
        // A 20 high box every 22 pixels leaves a gap of 2. The last row starts at 26 + 22 * 11 =
        // 268 and ends at 288, just above the buttons at 296.
        const std::int32_t y = 26 + 22 * i;
        Gadget& box = p.add(48061 + i, kBoxKind, 8, y, 192, 20);
        box.colour = {173, 238};
        Gadget& name = p.add(48021 + i, PanelBuilder::kTextKind, 14, y + kTextDrop, 186, 12);
        name.no_select = true;
        // Two pixels higher than the box, which centres the 24 high picture on its 20. Each row
        // starts out with the same first picture.
        p.add(48041 + i, 2, 204, y - 2, 24, 24, players);
    }
    p.button(48011, 16, 296, icon(4));
    p.button(48012, 48, 296, icon(6));
    p.button(48013, 80, 296, icon(8));
    p.button(48014, 200, 296, icon(12));
    return finish("DISK.GAD", "GADDATA/Disk.gad", "the save slots", std::move(p), {});
}

SampleLayout speech_layout() {
    OptionsBuilder p;
    p.add(66001, 1, 8, 28, 240, 8);
    p.add(66002, 1, 8, 4, 240, 8);
    title(p, 66003, 20);
    toggle(p, 66004, 220, 24, icon(10));
    // A tall picture behind the switches, cut in three by the program.
    p.add(66005, 2, 0, 40, 256, 129, static_cast<std::int32_t>(sample_interface::kSideBackground));
    p.add(66006, 1, 8, 170, 240, 8);
    title(p, 66007, 190);
    toggle(p, 66008, 220, 176, icon(10));
    // Seven switches, one for each line of SPEECHKIND, from 52 to 148. The last box ends at 158,
    // still on the picture, which reaches down to 169.
    for (std::int32_t k = 0; k < 7; ++k) {
        small_toggle(p, 66021 + k, 16, 52 + 16 * k);
        p.text(66031 + k, 34, 52 + 16 * k + 14, 200);
    }
    // Three switches to match the lines of VIDEOKIND; a line added there needs a row here.
    for (std::int32_t k = 0; k < 3; ++k) {
        small_toggle(p, 66041 + k, 16, 206 + 16 * k);
        p.text(66051 + k, 34, 206 + 16 * k + 14, 200);
    }
    return finish("HALV.GAD", "GADDATA/Halv.gad", "the speech and video switches", std::move(p), {});
}

}  // namespace

std::vector<SampleLayout> sample_options_layouts() {
    std::vector<SampleLayout> layouts;
    layouts.push_back(start_layout());
    layouts.push_back(disk_layout());
    layouts.push_back(speech_layout());
    return layouts;
}

// The gadgets go behind those the caller's builder already holds, and finishing the page is left
// to the caller.
void add_music_page(PanelBuilder& page) {
    PanelBuilder& p = page;
    title(p, 49002);
    for (std::int32_t r = 0; r < 6; ++r) {
        const std::int32_t y = 22 + 16 * r;
        small_toggle(p, 49031 + r, 12, y);
        p.text(49041 + r, 28, y + 13, 120);
        // The playing track's mark, which also plays a track clicked.
        Gadget& play = p.add(49051 + r, kBoxKind, 150, y, 10, 10);
        play.colour = {238, 238};
    }
    // Two volume blocks of the same shape, the second 56 lower: a text, then the bar from 40 to
    // 160 between two buttons, set 7 below their top.
    p.text(49025, 12, 134);
    p.button(49013, 12, 138, icon(15));
    volume(p, 49015, 40, 145);
    p.button(49014, 164, 138, icon(16));
    p.text(49027, 12, 190);
    p.button(49016, 12, 194, icon(15));
    volume(p, 49018, 40, 201);
    p.button(49017, 164, 194, icon(16));
    choice(p, 49021, 12, 228, icon(0), 1);
    choice(p, 49022, 40, 228, icon(2), 1);
    p.button(49023, 80, 228, icon(8));
    toggle(p, 49024, 120, 228, icon(10));
    toggle(p, 49026, 160, 228, icon(10));
}

void add_options_texts(std::vector<TextSection>& sections) {
    TextSection& game = *find_section(sections, "GAME");
    const std::pair<std::size_t, const char*> titles[] = {
        {25, "Options"}, {26, "Save and load"}, {27, "Music"},          {28, "Spoken messages"},
        {29, "Videos"},  {30, "Music volume"},  {31, "Effects volume"},
    };
    for (const auto& [line, title] : titles) {
        // A title beyond the end of GAME is skipped and the section is not lengthened. With 28
        // lines only 25 to 27 are set; all seven need at least 32, which add_sample_menu_texts
        // provides when it has run before.
        if (line < game.lines.size()) game.lines[line] = title;
    }
    // Appending may move the sections in memory, so the reference to GAME must not be used from
    // here on.
    sections.push_back(
        TextSection{"SPEECHKIND", {"Warnings", "Trade", "Building", "Fleet", "Cities", "Battles", "Advice"}});
    sections.push_back(TextSection{"VIDEOKIND", {"Intro and missions", "Disasters", "Victory and defeat"}});
}

}  // namespace halvwrite
