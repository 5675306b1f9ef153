// The side panel of a selected ship or trade cart: our own positions and
// pictures, with every gadget id the program asks for.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/halvwrite/gad_writer.h"
#include "tools/halvwrite/panel_builder.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_interface.h"
#include "tools/halvwrite/sample_options.h"

namespace halvwrite {
namespace ship_panels {

using tavro::assets::Gadget;

// Shared by the framed boxes of holds() and by the two kinds of slider that pass it to
// horizontal_bar() in place of kBarKind.
constexpr std::uint8_t kBoxKind = 8;
constexpr std::uint8_t kBarKind = PanelBuilder::kBarKind;

// Sprite number of the k-th picture in the bar icons' run. Nothing checks k, so the run has to
// reach at least 16, the highest index used below (the music page's arrow).
std::int32_t icon(std::int32_t k) {
    return static_cast<std::int32_t>(sample_interface::kBarIcons.first) + k;
}

// Adds this file's recurring groups of gadgets to the shared builder. The text colours are set in
// the constructor, so they stand before a page adds its first line of text.
struct Builder : PanelBuilder {
    Builder() { text_colour = {255, 200}; }

    // One of a group of which one stays selected.
    void choice(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t graphic, std::int32_t group) {
        Gadget& g = button(id, x, y, graphic);
        // The group number goes into base. Numbers have to differ between the groups of one page,
        // or selecting in one would disturb another: the transfer page uses 1 to 4, the trade page
        // 1 to 3.
        g.row_flag = true;
        g.base = group;
    }
    void toggle(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t graphic) {
        Gadget& g = button(id, x, y, graphic);
        g.flip_flag = true;
    }
    void horizontal_bar(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y, std::int32_t w,
                        std::int32_t h) {
        Gadget& g = add(id, kind, x, y, w, h);
        g.colour = {128, 255};
        g.slider = true;
        g.slider_horizontal = true;
        // The slider takes the bar's own height as its second size, so a bar 10 high gives {0,
        // 10}. The cast to 16 bits loses nothing at the heights of 8 and 10 used here.
        g.slider_size = {0, static_cast<std::int16_t>(h)};
    }
    // Eight holds in two rows: icon, bar and button.
    void holds(std::int32_t icons, std::int32_t bars, std::int32_t buttons, std::int32_t top,
               std::int32_t group) {
        // The three ids are the first of runs of eight, counted row by row. With top 44, hold 5
        // stands in column 1 of row 1, at x = 68 and y = 86; its box is 40 x 40, which leaves 20
        // between columns and 2 between rows.
        for (std::int32_t i = 0; i < 8; ++i) {
            const std::int32_t x = 8 + 60 * (i % 4);
            const std::int32_t y = top + 42 * (i / 4);
            // The button is a framed box under its icon and bar.
            Gadget& b = add(buttons + i, kBoxKind, x, y, 40, 40);
            b.colour = {173, 238};
            // Group 0 means no group: the boxes stay plain buttons, as on the ship's and the
            // cart's pages. Real groups therefore start at 1.
            if (group != 0) {
                b.row_flag = true;
                b.base = group;
            }
            // Icon and bar are added after the box they lie in and are offset from its corner, so
            // moving x and y moves all three together.
            ware_icon(icons + i, x + 4, y + 4);
            bar(bars + i, x + 34, y + 4);
        }
    }
};

SampleLayout ship_layout() {
    Builder p;
    // An area behind the upper part of the page. Its 140 rows take in both rows of holds, which
    // start at 44 and end at 86 + 40 = 126; the buttons start below it, at 150.
    p.add(38001, 1, 0, 0, 256, 140);
    p.text(38002, 8, 4, 200);
    // This area and 38010 both enclose the bar 38009, which spans x 8 to 128 and y 24 to 34. A
    // change to the bar's place or size has to be carried over to both.
    p.add(38008, 1, 6, 22, 128, 14);
    p.horizontal_bar(38009, kBarKind, 8, 24, 120, 10);
    p.add(38010, 1, 8, 22, 124, 14);
    p.button(38006, 150, 18, icon(2));
    p.text(38007, 180, 24, 40);
    p.holds(38051, 38071, 38091, 44, 0);
    p.button(38005, 8, 150, icon(4));
    p.button(38018, 40, 150, icon(6));
    p.button(38019, 72, 150, icon(8));
    p.button(38017, 104, 150, icon(10));
    p.toggle(38003, 136, 150, icon(12));
    p.button(38023, 200, 150, icon(14));
    p.add(38024, 2, 228, 150, 24, 24, 0);
    p.toggle(38020, 8, 180, icon(0));
    p.button(38021, 40, 180, icon(2));
    p.button(38022, 72, 180, icon(4));
    p.button(38025, 104, 180, icon(6));
    p.toggle(38004, 136, 180, icon(8));
    // Encloses the slider 38012 and the corners of the two buttons beside it, so these four are to
    // be moved as one.
    p.add(38011, 1, 6, 208, 244, 34);
    p.button(38013, 8, 212, icon(10));
    p.horizontal_bar(38012, kBoxKind, 36, 220, 120, 10);
    p.button(38014, 160, 212, icon(12));
    p.text(38015, 8, 248);
    p.text(38016, 130, 248, 100);
    p.add(38111, 1, 0, 270, 10, 10);
    auto constants = ware_constants();
    // The ship's own constants are added to the ones for the wares; the list is then moved into
    // finish() and is not used again.
    constants.emplace_back("GFXSHIP", 300);
    constants.emplace_back("GFXSHIPLIST", icon(0));
    return finish("SHIP.GAD", "GADDATA/Ship.gad", "a ship's page", std::move(p), std::move(constants));
}

SampleLayout cart_layout() {
    Builder p;
    p.text(59002, 8, 4, 200);
    // With top 24 the second row of holds ends at 66 + 40 = 106, clear of the buttons at 120.
    p.holds(59051, 59071, 59091, 24, 0);
    p.button(59003, 8, 120, icon(4));
    p.button(59004, 40, 120, icon(6));
    p.button(59005, 72, 120, icon(2));
    p.toggle(59006, 104, 120, icon(0));
    p.button(59007, 136, 120, icon(4));
    return finish("TRADER.GAD", "GADDATA/Trader.gad", "a trade cart's page", std::move(p), ware_constants());
}

SampleLayout transfer_layout() {
    Builder p;
    p.text(45122, 8, 0, 200);
    p.text(45124, 8, 14, 200);
    // Four choices 28 apart with every second icon: k = 3 gives id 45144 at x = 92 with icon 6.
    for (std::int32_t k = 0; k < 4; ++k) p.choice(45141 + k, 8 + 28 * k, 30, icon(2 * k), 1);
    p.button(45007, 140, 30, icon(10));
    p.button(45008, 170, 30, icon(12));
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::int32_t x = 8 + 60 * i;
        p.ware_icon(45011 + i, x, 60);
        p.bar(45131 + i, x + 34, 60);
        // Here the selectable area comes after its icon and bar and covers both, the reverse of
        // the order in holds(). All four areas share group 2.
        Gadget& row = p.add(45031 + i, 1, x, 60, 40, 40);
        row.row_flag = true;
        row.base = 2;
    }
    p.button(45001, 8, 108, icon(4));
    p.button(45002, 40, 108, icon(6));
    for (std::int32_t k = 0; k < 4; ++k) p.choice(45003 + k, 80 + 28 * k, 108, icon(8 + 2 * k), 3);
    // The arguments go by role, not by number: on this page the bars have the higher run (45091)
    // and the buttons the lower one (45071), while on the ship's page it is the other way round.
    p.holds(45051, 45091, 45071, 140, 4);
    return finish("TRANSFER.GAD", "GADDATA/Transfer.gad", "a ship's cargo transfer", std::move(p),
                  ware_constants());
}

SampleLayout trade_page_layout() {
    Builder p;
    const auto plate = static_cast<std::int32_t>(sample_interface::kMessageArts.first);
    p.add(33125, 2, 220, 0, 32, 32, plate);
    p.text(33122, 8, 0, 200);
    p.text(33124, 8, 14, 200);
    // The same grid as in holds(), but with kind 1 areas laid over icon and bar: entry 5 stands at
    // x = 68, y = 76.
    for (std::int32_t i = 0; i < 8; ++i) {
        const std::int32_t x = 8 + 60 * (i % 4);
        const std::int32_t y = 34 + 42 * (i / 4);
        p.ware_icon(33011 + i, x, y);
        p.bar(33131 + i, x + 34, y);
        Gadget& row = p.add(33031 + i, 1, x, y, 40, 40);
        row.row_flag = true;
        row.base = 1;
    }
    p.text(33111, 8, 122);
    p.text(33113, 130, 122, 40);
    p.text(33112, 170, 122, 60);
    p.button(33001, 8, 138, icon(4));
    p.button(33002, 40, 138, icon(6));
    for (std::int32_t k = 0; k < 4; ++k) p.choice(33003 + k, 80 + 28 * k, 138, icon(8 + 2 * k), 2);
    p.text(33114, 8, 166);
    p.text(33116, 130, 166, 40);
    p.text(33115, 170, 166, 60);
    // Bars at 33091 and buttons at 33071, in the transfer page's order. Group 3 follows the rows'
    // 1 and the choices' 2.
    p.holds(33051, 33091, 33071, 184, 3);
    auto constants = ware_constants();
    // The constant names the same sprite that gadget 33125 shows, so both come from plate.
    constants.emplace_back("GFXOVERHEAD", plate);
    return finish("TRADE.GAD", "GADDATA/Trade.gad", "a ship's trade at a foreign Kontor", std::move(p),
                  std::move(constants));
}

// One entry of a stop: ware icon, frame, amount bar, ware button, amount slider, mode.
void route_entry(Builder& p, std::int32_t first, std::int32_t x, std::int32_t y) {
    // The parts of an entry have ids 10 apart and the four stops add 0 to 3 to first, so up to ten
    // stops would fit before two parts shared an id. The highest offset is 50 + 3, which keeps the
    // entries from 58101 clear of those from 58201.
    p.ware_icon(first, x, y, 118);
    p.add(first + 10, 1, x, y, 118, 52);
    p.horizontal_bar(first + 20, kBarKind, x + 36, y + 2, 50, 8);
    p.add(first + 30, 1, x, y, 32, 32);
    p.horizontal_bar(first + 40, kBoxKind, x + 36, y + 14, 50, 10);
    p.button(first + 50, x + 36, y + 28, icon(14));
}

SampleLayout route_layout() {
    Builder p;
    const auto banner = static_cast<std::int32_t>(sample_interface::kMessageArts.first);
    // Stops are 90 apart and 86 high, which leaves a gap of 4. The two entries span x 8 to 126 and
    // 130 to 248, and end at y + 30 + 52 = y + 82, inside the stop's area.
    for (std::int32_t r = 0; r < 4; ++r) {
        const std::int32_t y = 20 + 90 * r;
        p.add(58001 + r, 1, 0, y, 256, 86);
        p.text(58011 + r, 36, y + 6, 150);
        p.add(58021 + r, 2, 196, y, 24, 24, banner);
        p.add(58031 + r, 2, 224, y, 24, 24, banner);
        p.button(58041 + r, 8, y, icon(10));
        route_entry(p, 58101 + r, 8, y + 30);
        route_entry(p, 58201 + r, 130, y + 30);
    }
    return finish("ROUTE.GAD", "GADDATA/Route.gad", "a ship's trade route", std::move(p),
                  {{"GFXSHIPLIST", icon(0)}});
}

SampleLayout music_layout() {
    Builder p;
    Gadget& next = p.add(49011, 2, 200, 100, 20, 20, icon(16));
    // Set before the next gadget is added, so the reference is not relied on after the builder has
    // grown.
    next.press_step = 1;
    Gadget& previous = p.add(49012, 2, 170, 100, 20, 20, icon(15));
    previous.press_step = 1;
    add_music_page(p);
    return finish("MUSIK.GAD", "GADDATA/Musik.gad", "the music options' arrows", std::move(p), {});
}

SampleLayout pirates_layout() {
    Builder p;
    p.text(54002, 8, 0, 200);
    p.button(54004, 8, 30, icon(4));
    p.button(54005, 40, 30, icon(6));
    return finish("PIRAT.GAD", "GADDATA/Pirat.gad", "the pirates' offers", std::move(p), {});
}

SampleLayout deal_layout() {
    Builder p;
    const auto banner = static_cast<std::int32_t>(sample_interface::kMessageArts.first);
    p.text(55011, 8, 0, 240);
    p.text(55012, 8, 16, 240);
    p.text(55013, 8, 32, 240);
    for (std::int32_t k = 0; k < 3; ++k) {
        p.add(55031 + k, 1, 40 + 60 * k, 60, 50, 40);
        // The picture is centred in its frame: (50 - 24) / 2 = 13 to the right of it and (40 - 24)
        // / 2 = 8 below its top.
        p.add(55021 + k, 2, 53 + 60 * k, 68, 24, 24, banner);
    }
    p.text(55005, 8, 110, 80);
    p.text(55006, 100, 110, 80);
    p.button(55004, 8, 130, icon(8));
    return finish("PIRATORD.GAD", "GADDATA/Piratord.gad", "a deal with the pirates", std::move(p), {});
}

}  // namespace ship_panels

std::vector<SampleLayout> sample_ship_panel_layouts() {
    namespace sp = ship_panels;
    // A page reaches the caller by being listed here; a new layout function needs an entry of its
    // own. The pages are built afresh on each call.
    return {sp::ship_layout(),    sp::transfer_layout(), sp::trade_page_layout(), sp::route_layout(),
            sp::pirates_layout(), sp::deal_layout(),     sp::music_layout(),      sp::cart_layout()};
}

}  // namespace halvwrite
