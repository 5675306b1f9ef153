// The side panels of a selected building: our own positions and pictures,
// with every gadget id the program asks for.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/halvwrite/gad_writer.h"
#include "tools/halvwrite/panel_builder.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_interface.h"

namespace halvwrite {
namespace {

using tavro::assets::Gadget;

// Adds the one kind of gadget that the building panels need beyond PanelBuilder. It has no fields
// of its own, so a panel's whole state lies in the base. Each layout function that uses it fills a
// fresh one and moves it into finish(), so nothing carries over from one panel to the next.
struct BuildingPanel : PanelBuilder {
    // A switch that stays down while on; its pressed picture lies one on.
    void toggle(std::int32_t id, std::int32_t x, std::int32_t y) {
        // All toggles show the same picture, the first bar icon; they differ only in id and place.
        Gadget& g = add(id, 2, x, y, 24, 24, static_cast<std::int32_t>(sample_interface::kBarIcons.first));
        g.flip_flag = true;
        g.press_step = 1;
    }
};

// A producer's panel from its 26 ids (0: none) in the program's order.
SampleLayout production_layout(std::string name, std::string path, const std::array<std::int32_t, 26>& ids) {
    // The position in ids decides what a gadget is. Only roles 2, 3, 8 and 15 are tested for 0:
    // role 8 answers for 8 to 11 and role 15 for 15 to 25, so each of these groups has to be given
    // whole or left out whole. The other roles need a real id.
    BuildingPanel p;
    // Hands back the id as it stands, 0 included; the test for 0 is up to the caller.
    const auto some = [&](std::size_t role) { return ids[role]; };
    p.text(some(0), 8, 0, 240);
    p.text(some(1), 8, 18, 240);
    if (some(2) != 0) p.text(some(2), 8, 40);
    if (some(3) != 0) p.text(some(3), 130, 40);
    p.text(some(4), 8, 58);
    p.text(some(5), 130, 58);
    p.toggle(some(6), 8, 80);
    p.toggle(some(7), 40, 80);
    // One input: icon, amount, help area, and a frame.
    if (some(8) != 0) {
        p.ware_icon(some(8), 8, 100);
        p.text(some(9), 8, 134, 40);
        p.add(some(10), 1, 8, 100, 40, 46);
        p.add(some(11), 1, 50, 110, 20, 20);
    }
    // The product stays at x 80 even when the input is left out, so a panel without an input has
    // an empty column at its left.
    p.ware_icon(some(12), 80, 100);
    p.text(some(13), 80, 134, 40);
    p.add(some(14), 1, 80, 100, 40, 46);
    if (some(15) != 0) {
        for (std::size_t group = 0; group < 2; ++group) {
            // Each group takes four ids in a row: group 0 has roles 15 to 18 at x 8, group 1 has
            // roles 19 to 22 at x 68.
            const std::size_t first = 15 + 4 * group;
            const std::int32_t x = 8 + 60 * static_cast<std::int32_t>(group);
            p.ware_icon(some(first), x, 160);
            p.text(some(first + 1), x, 194, 40);
            p.add(some(first + 2), 1, x, 160, 40, 46);
            p.add(some(first + 3), 1, x + 42, 170, 14, 20);
        }
        // The third column has only three ids, without the narrow area beside the icon that the
        // two groups have.
        p.ware_icon(some(23), 130, 160);
        p.text(some(24), 130, 194, 40);
        p.add(some(25), 1, 130, 160, 40, 46);
    }
    // Every layout here that places ware icons hands ware_constants() to finish(); one that gains
    // its first ware icon has to do the same.
    return finish(std::move(name), std::move(path), "a producer's panel", std::move(p), ware_constants());
}

SampleLayout city_layout() {
    namespace si = sample_interface;
    BuildingPanel p;
    p.text(43002, 8, 0, 240);
    // Bar icons 0 and 1 are the normal and the pressed picture of toggle(), so the buttons go on
    // from 2, in steps of two.
    p.button(43003, 8, 16, static_cast<std::int32_t>(si::kBarIcons.first) + 2);
    p.button(43004, 40, 16, static_cast<std::int32_t>(si::kBarIcons.first) + 4);
    p.button(43005, 72, 16, static_cast<std::int32_t>(si::kBarIcons.first) + 6);
    p.button(43006, 104, 16, static_cast<std::int32_t>(si::kBarIcons.first) + 8);
    std::int32_t y = 48;
    // Six rows with ids three apart: the label, then its value at label + 1. The rows lie at y 48,
    // 68 and so on to 148.
    for (const std::int32_t label : {43007, 43010, 43013, 43016, 43019, 43022}) {
        p.text(label, 8, y);
        p.text(label + 1, 140, y, 80);
        y += 20;
    }
    // This id is the last label's plus two. It sits in that sixth row, at y 148, and starts at x
    // 220, just where the value's column (140 + 80) ends.
    p.add(43024, 2, 220, 148, 24, 24, static_cast<std::int32_t>(si::kBarIcons.first) + 10);
    p.toggle(43025, 8, 176);
    p.button(43026, 40, 176, static_cast<std::int32_t>(si::kBarIcons.first) + 12);
    return finish("STADT.GAD", "GADDATA/Stadt.gad", "a city's page", std::move(p), {});
}

SampleLayout trade_layout() {
    namespace si = sample_interface;
    BuildingPanel p;
    p.text(34002, 8, 0, 240);
    p.toggle(34003, 8, 14);
    // Eleven slots in rows of five, 44 apart: slot 7 lies at x 8 + 44 * 2 = 96 and y 44 + 44 = 88.
    // The id ranges start 20 apart, which leaves room for the 11 ids of each.
    for (std::int32_t i = 0; i < 11; ++i) {
        const std::int32_t x = 8 + 44 * (i % 5);
        const std::int32_t y = 44 + 44 * (i / 5);
        p.ware_icon(34031 + i, x, y);
        p.bar(34051 + i, x + 34, y);
        // The button covers icon and bar alike; at 40 wide on a step of 44 it stays clear of its
        // neighbour.
        Gadget& button = p.add(34071 + i, 1, x, y, 40, 40);
        button.row_flag = true;
    }
    p.text(34012, 8, 180);
    p.text(34013, 140, 180, 60);
    p.text(34014, 8, 194);
    p.text(34015, 140, 194, 60);
    p.bar(34005, 8, 210, 40);
    p.bar(34007, 20, 210, 40);
    p.bar(34008, 32, 210, 40);
    p.button(34016, 50, 210, static_cast<std::int32_t>(si::kBarIcons.first) + 2);
    p.button(34022, 80, 210, static_cast<std::int32_t>(si::kBarIcons.first) + 4);
    p.button(34023, 110, 210, static_cast<std::int32_t>(si::kBarIcons.first) + 6);
    // The second part of slider_size is the gadget's own height, here 12, as in the other sliders
    // of these panels; change both together.
    Gadget& price = p.add(34024, 8, 50, 240, 160, 12);
    price.colour = {128, 255};
    price.slider = true;
    price.slider_horizontal = true;
    price.slider_size = {0, 12};
    return finish("KONTOR.GAD", "GADDATA/Kontor.gad", "a city's trade page", std::move(p), ware_constants());
}

SampleLayout stock_layout() {
    namespace si = sample_interface;
    BuildingPanel p;
    p.text(44002, 8, 0, 200);
    // Rows of six: the last slot, 23, lies at x 214 and y 166, and its area ends at y 214, above
    // the single gadget at y 220. The five id ranges start 30 apart for 24 slots.
    for (std::int32_t i = 0; i < 24; ++i) {
        const std::int32_t x = 4 + 42 * (i % 6);
        const std::int32_t y = 16 + 50 * (i / 6);
        p.ware_icon(44021 + i, x, y);
        p.bar(44051 + i, x + 34, y);
        p.add(44081 + i, 1, x, y, 40, 48);
        p.bar(44111 + i, x + 34, y + 34, 12);
        // Only the first slot's small gadget is given a picture; the others pass 0.
        p.add(44141 + i, 2, x, y + 34, 12, 12,
              i == 0 ? static_cast<std::int32_t>(si::kMessageArts.first) + 10 : 0);
    }
    p.add(44171, 2, 0, 220, 12, 12);
    return finish("LAGER.GAD", "GADDATA/Lager.gad", "a city's stock", std::move(p), ware_constants());
}

SampleLayout foreign_trade_layout() {
    namespace si = sample_interface;
    BuildingPanel p;
    // Used twice, as the picture of 53001 and as the constant GFXOVERHEAD, so that the two cannot
    // drift apart.
    const auto plate = static_cast<std::int32_t>(si::kMessageArts.first);
    p.add(53001, 2, 8, 0, 32, 32, plate);
    p.text(53002, 44, 0, 200);
    p.text(53003, 44, 14);
    p.text(53004, 44, 120);
    // The buy list's 11 slots, then the sell list's 8: icon, bar and button.
    const auto list = [&p](std::int32_t icons, std::int32_t bars, std::int32_t buttons, std::int32_t count,
                           std::int32_t top) {
        // Rows are 30 apart and an area is 28 high. The buy list fills three rows from y 30 to
        // 118, just above the text at 120; the sell list starts at 136.
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t x = 8 + 44 * (i % 5);
            const std::int32_t y = top + 30 * (i / 5);
            p.ware_icon(icons + i, x, y);
            p.bar(bars + i, x + 34, y, 28);
            p.add(buttons + i, 1, x, y, 40, 28);
        }
    };
    // The sell list's id ranges start only 10 apart, so it can grow to ten slots before they run
    // into each other.
    list(53011, 53031, 53051, 11, 30);
    list(53071, 53081, 53091, 8, 136);
    auto constants = ware_constants();
    constants.emplace_back("GFXOVERHEAD", plate);
    return finish("HANDEL.GAD", "GADDATA/Handel.gad", "a foreign city's trade lists", std::move(p),
                  std::move(constants));
}

SampleLayout yard_layout() {
    namespace si = sample_interface;
    const auto icon = static_cast<std::int32_t>(si::kBarIcons.first);
    BuildingPanel p;
    p.text(39002, 8, 0, 240);
    p.text(39006, 8, 16, 240);
    p.text(39003, 8, 34);
    p.text(39004, 130, 34, 60);
    p.ware_icon(39021, 8, 56);
    p.text(39031, 8, 90, 40);
    p.add(39041, 1, 8, 56, 40, 46);
    p.ware_icon(39022, 60, 56);
    p.text(39032, 60, 90, 40);
    p.add(39042, 1, 60, 56, 40, 46);
    // The ship on the stocks: its pictures, the progress bar and a frame.
    p.add(39011, 1, 8, 110, 150, 60);
    p.bar(39012, 120, 116, 48);
    // Reaches from x 8 to 118 and so takes in the two pictures (12 to 60 and 64 to 112) but not
    // the bar at 120, which 39011 with its width of 150 takes in too.
    p.add(39013, 1, 8, 110, 110, 60);
    p.add(39014, 2, 12, 114, 48, 48, icon + 8);
    p.add(39015, 2, 64, 114, 48, 48, icon + 8);
    p.button(39016, 8, 180, icon + 2);
    p.button(39017, 40, 180, icon + 4);
    p.toggle(39018, 72, 180);
    return finish("WERFT.GAD", "GADDATA/Werft.gad", "a shipyard's page", std::move(p), ware_constants());
}

SampleLayout ship_order_layout() {
    namespace si = sample_interface;
    const auto icon = static_cast<std::int32_t>(si::kBarIcons.first);
    BuildingPanel p;
    p.text(60002, 8, 0, 240);
    for (std::int32_t k = 0; k < 4; ++k) {
        // With a press step of 1 each button owns a pair of bar icons, hence 2 * k: 0 and 1, 2 and
        // 3, up to 6 and 7.
        Gadget& g = p.add(60003 + k, 2, 8 + 40 * k, 18, 36, 36, icon + 2 * k);
        g.press_step = 1;
    }
    std::int32_t y = 62;
    // The ids have gaps, so they are listed one by one instead of counted up.
    for (const std::int32_t line : {60015, 60017, 60019, 60020, 60021}) {
        p.text(line, 130, y, 60);
        y += 16;
    }
    p.ware_icon(60031, 8, 62);
    p.text(60041, 8, 96, 40);
    p.add(60051, 1, 8, 62, 40, 46);
    p.ware_icon(60032, 60, 62);
    p.text(60042, 60, 96, 40);
    p.add(60052, 1, 60, 62, 40, 46);
    p.button(60022, 8, 150, icon + 10);
    return finish("BAUSHIP.GAD", "GADDATA/Bauship.gad", "a shipyard's order page", std::move(p),
                  ware_constants());
}

SampleLayout castle_layout() {
    namespace si = sample_interface;
    const auto icon = static_cast<std::int32_t>(si::kBarIcons.first);
    const auto ware = static_cast<std::int32_t>(si::kWareIcons.first);
    BuildingPanel p;
    p.text(40002, 8, 0, 240);
    // The queue: nine slots of icon, energy bar, progress and a button over them.
    for (std::int32_t i = 0; i < 9; ++i) {
        // Rows of five: slot 8 lies at x 152 and y 70, and its button ends at y 120, above the
        // next row of gadgets at 130.
        const std::int32_t x = 8 + 48 * (i % 5);
        const std::int32_t y = 16 + 54 * (i / 5);
        p.ware_icon(40031 + i, x, y);
        p.bar(40051 + i, x + 34, y);
        p.text(40071 + i, x, y + 34, 40);
        p.add(40091 + i, 1, x, y, 44, 50).row_flag = true;
    }
    for (std::int32_t j = 0; j < 4; ++j) {
        Gadget& g = p.add(40021 + j, 2, 8 + 40 * j, 130, 36, 36, ware + 1 + 4 * j);
        // Pressed, the button keeps its ware picture, unlike a toggle, which moves on to the next
        // one.
        g.press_step = 0;
    }
    p.text(40006, 180, 130, 50);
    p.add(40007, 2, 8, 170, 32, 32, ware + 11);
    p.text(40008, 44, 180, 50);
    for (std::int32_t k = 0; k < 3; ++k) {
        p.ware_icon(40111 + k, 8 + 50 * k, 210);
        p.text(40121 + k, 8 + 50 * k, 244, 40);
        p.add(40131 + k, 1, 8 + 50 * k, 210, 40, 46);
    }
    p.button(40009, 170, 210, icon + 2);
    p.button(40003, 200, 210, icon + 4);
    p.button(40004, 170, 240, icon + 6);
    return finish("MILITAR.GAD", "GADDATA/Militar.gad", "a castle's page", std::move(p), ware_constants());
}

SampleLayout house_layout() {
    namespace si = sample_interface;
    const auto icon = static_cast<std::int32_t>(si::kBarIcons.first);
    const auto art = static_cast<std::int32_t>(si::kMessageArts.first);
    BuildingPanel p;
    p.text(36002, 8, 0, 240);
    p.add(36010, 2, 8, 16, 48, 48, art);
    p.text(36014, 60, 16, 120);
    p.text(36013, 190, 16, 50);
    p.text(36015, 60, 32, 120);
    p.text(36011, 60, 48, 60);
    p.text(36012, 160, 48, 60);
    // The slider runs from x 40 to 168, between the buttons at 8 and 172.
    Gadget& tax = p.add(36004, 8, 40, 70, 128, 12);
    tax.colour = {128, 255};
    tax.slider = true;
    tax.slider_horizontal = true;
    tax.slider_size = {0, 12};
    p.button(36005, 8, 66, icon + 4);
    p.button(36006, 172, 66, icon + 6);
    p.bar(36008, 210, 66, 40);
    p.bar(36009, 222, 66, 40);
    p.text(36019, 8, 96);
    // Two thinner sliders, 8 high and 14 apart; slider_size follows the height here as well.
    for (const auto& [id, y] : {std::pair{36017, 112}, std::pair{36018, 126}}) {
        Gadget& g = p.add(id, PanelBuilder::kBarKind, 8, y, 128, 8);
        g.colour = {128, 255};
        g.slider = true;
        g.slider_horizontal = true;
        g.slider_size = {0, 8};
    }
    for (std::int32_t k = 0; k < 6; ++k) {
        const std::int32_t x = 8 + 42 * k;
        p.ware_icon(36031 + k, x, 140);
        p.bar(36051 + k, x + 34, 140);
        p.add(36071 + k, 1, x, 140, 40, 36);
    }
    // The service slots, each as wide as its picture.
    constexpr std::array<std::int32_t, 8> kWidths = {20, 24, 28, 32, 20, 24, 28, 32};
    std::int32_t x = 8;
    for (std::int32_t i = 0; i < 8; ++i) {
        // The widths differ, so x is a running sum with a gap of 4: the slots start at 8, 32, 60,
        // 92 and so on, and the last ends at 244. Pictures go up one by one, so kWidths has to
        // keep the order of the bar icons.
        const std::int32_t w = kWidths[static_cast<std::size_t>(i)];
        p.add(36021 + i, 2, x, 190, w, 24, icon + i);
        p.add(36091 + i, 1, x, 190, w, 24);
        x += w + 4;
    }
    return finish("SIEDLER.GAD", "GADDATA/Siedler.gad", "a house's page", std::move(p), ware_constants());
}

SampleLayout infra_layout() {
    BuildingPanel p;
    p.text(62002, 8, 0, 240);
    p.text(62006, 8, 16, 240);
    p.text(62003, 8, 34);
    p.text(62004, 130, 34, 60);
    // The picture is also handed over as GFXBAUHAUS below; both have to name the same base.
    p.add(62021, 2, 8, 56, 64, 64, sample_interface::kBuildIconBase);
    return finish("INFRA.GAD", "GADDATA/Infra.gad", "a public building's page", std::move(p),
                  {{"GFXBAUHAUS", sample_interface::kBuildIconBase}});
}

}  // namespace

std::vector<SampleLayout> sample_panel_layouts() {
    // The three producers share one layout and differ in their zeros: the second and third drop
    // the input and the lower row, the third also roles 2 and 3. A list shorter than 26 would
    // compile and be filled up with zeros, so count the places when changing one.
    return {production_layout(
                "PROD.GAD", "GADDATA/Prod.gad",
                {37002, 37008, 37003, 37004, 37005, 37006, 37009, 37010, 37021, 37022, 37023, 37024, 37025,
                 37026, 37027, 37031, 37032, 37033, 37034, 37035, 37036, 37037, 37038, 37039, 37040, 37041}),
            production_layout("PLANTAGE.GAD", "GADDATA/Plantage.gad",
                              {41002, 41008, 41003, 41004, 41005, 41006, 41009, 41010, 0, 0, 0, 0, 41021,
                               41022, 41023, 0,     0,     0,     0,     0,     0,     0, 0, 0, 0, 0}),
            production_layout("BERGWERK.GAD", "GADDATA/Bergwerk.gad",
                              {46002, 46006, 0, 0, 46003, 46004, 46007, 46008, 0, 0, 0, 0, 46021,
                               46022, 46023, 0, 0, 0,     0,     0,     0,     0, 0, 0, 0, 0}),
            city_layout(),
            trade_layout(),
            stock_layout(),
            foreign_trade_layout(),
            yard_layout(),
            ship_order_layout(),
            castle_layout(),
            house_layout(),
            infra_layout(),
            sample_treaty_layout(),
            sample_tribute_layout()};
}

}  // namespace halvwrite
