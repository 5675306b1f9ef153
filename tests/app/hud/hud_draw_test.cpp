/*
 * Pins down what the Hud draws: item lists for the resource bar and unit arms, the states of the
 * bar's buttons, the status line and the minimap's rectangles. Helpers build expected items, a
 * banner table and Huds with hand-made gadget panels. Where a case table is used, each row gets a
 * new Hud, so rows don't affect each other. Message and offer cases first feed the Hud, then call
 * show_messages or show_offers, and read the panel's state after that, since those calls bring the
 * buttons up to date.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "app/panels/banners.h"
#include "app/panels/diplomacy.h"
#include "app/windows/message_table.h"
#include "render/banner.h"
#include "sim/forces/diplomacy.h"
#include "sim/world/world.h"
#include "tests/app/hud/hud_fixture.h"
#include "ui/interface_sprites.h"

namespace {

namespace ta = tavro::assets;
namespace tu = tavro::ui;
using tavro::app::Hud;
using Item = tu::DrawItem;

constexpr auto drawn_gadget = tavro_test::hud::gadget;

Item icon(std::int32_t x, std::int32_t sprite) {
    Item item;
    item.x = x;
    item.index = sprite;
    return item;
}

// A text stands 30 to the right of its icon, 16 + 30 = 46 for the gold. The natives' plain icon is
// the exception, at 646 with its text at 696.
Item number(std::int32_t x, std::string text) {
    Item item;
    item.kind = Item::Kind::text;
    item.x = x;
    item.y = 30;
    item.colour = 4;
    item.text = std::move(text);
    return item;
}

// A banner table: Halvoria's red and blue by colour index, a banner with a
// colour of its own (tinted from pattern 2), and the pirates.
tavro::render::BannerTable bar_banners() {
    // Cases name banners by their place in this list: 0 red, 1 blue, 2 orange, 3 pirates. Putting
    // a new one anywhere but at the end shifts those numbers.
    tavro::render::BannerTable table;
    for (std::uint8_t i = 0; i < 2; ++i) {
        tavro::render::Banner b;
        b.id = i == 0 ? "halvoria:red" : "halvoria:blue";
        b.has_colour_index = true;
        b.colour_index = i;
        table.banners.push_back(b);
    }
    // The last two banners set no colour index. Orange is drawn as the neutral picture with a
    // tint, while the pirates have a message picture of their own.
    tavro::render::Banner own;
    own.id = "tavrolan:orange";
    own.colour = {255, 128, 0, 255};
    own.arms_pattern = 2;
    table.banners.push_back(own);
    tavro::render::Banner pirates;
    pirates.id = "halvoria:pirates";
    pirates.colour = {20, 20, 20, 255};
    table.banners.push_back(pirates);
    return table;
}

tu::ColourTint orange_tint(std::uint32_t first_variant_step) {
    // Variants of a picture lie first_variant_step apart, and own_variant 3 is the neutral one. In
    // the bar blue, variant 1, is sprite 46 + 18, so variant 3 is two steps on at 46 + 20.
    tu::ColourTint tint;
    tint.colour = {255, 128, 0, 255};
    tint.variant_step = static_cast<std::int32_t>(first_variant_step);
    tint.variant_count = 4;
    tint.own_variant = 3;
    tint.reference_variant = 2;
    return tint;
}

// No package icons or arms while a case runs, the earlier ones back after.
struct NoPackagePictures {
    // Members are initialised before the constructor's body runs, so this copy holds the icons as
    // they were before the body clears them.
    std::vector<ta::PackageIcon> icons{tu::package_icons().begin(), tu::package_icons().end()};
    NoPackagePictures() {
        tu::set_package_icons({});
        tu::set_package_arms({});
    }
    ~NoPackagePictures() { tu::set_package_icons(icons); }
};

TEST(HudResourceBar, GoldenItemLists) {
    const NoPackagePictures no_pictures;
    constexpr std::int32_t G = 46;
    // Static, so that the cases use it without capturing it.
    static const tavro::render::BannerTable banners = bar_banners();
    Item tinted_arms = icon(666, G + 20);
    tinted_arms.tint = orange_tint(1);
    struct Case {
        const char* what;
        void (*set)(Hud&);
        std::vector<Item> expected;
    };
    // Materials stand at x 296, 406 and 516 with sprites G + 13, G + 14 and G + 12. A change of 0
    // is printed too, as in 7 (0), and a gain has no plus sign. The shortage cases cover two
    // sprite ranges: icon 14 gives G + 21, icon 22 gives 192 + 22 = 214.
    const Case cases[] = {
        {"no local player", [](Hud&) {}, {icon(16, G + 11), number(46, "???")}},
        {"gold without a change",
         [](Hud& h) {
             h.resources.has_money = true;
             h.resources.money = -250;
         },
         {icon(16, G + 11), number(46, "-250")}},
        {"gold with a change",
         [](Hud& h) {
             h.resources.has_money = true;
             h.resources.money = -250;
             h.resources.has_money_change = true;
             h.resources.money_change = -3;
         },
         {icon(16, G + 11), number(46, "-250 (-3)")}},
        {"a city's materials with changes and a shortage of icon 14",
         [](Hud& h) {
             h.resources.has_materials = true;
             h.resources.materials = {1500, 7, 0};
             h.resources.has_material_changes = true;
             h.resources.material_changes = {20, 0, 3};
             h.resources.shortage = 14;
         },
         {icon(16, G + 11), number(46, "???"), icon(296, G + 13), number(326, "1500 (20)"), icon(406, G + 14),
          number(436, "7 (0)"), icon(516, G + 12), number(546, "0 (3)"), icon(631, G + 21)}},
        {"a shortage of icon 22",
         [](Hud& h) {
             h.resources.has_materials = true;
             h.resources.shortage = 22;
         },
         {icon(16, G + 11), number(46, "???"), icon(296, G + 13), number(326, "0"), icon(406, G + 14),
          number(436, "0"), icon(516, G + 12), number(546, "0"), icon(631, 192 + 22)}},
        {"natives without their package icon",
         [](Hud& h) {
             h.resources.has_population = true;
             h.resources.population = 120;
             h.resources.owner_natives = true;
         },
         {icon(16, G + 11), number(46, "???"), icon(646, G + 15), number(696, "120")}},
        {"banner 5 without a banner table",
         [](Hud& h) {
             h.resources.has_population = true;
             h.resources.owner_banner = 5;
         },
         {icon(16, G + 11), number(46, "???"), icon(666, G + 20), number(696, "0")}},
        {"banner 1 of the table: blue's own variant",
         [](Hud& h) {
             h.banners = &banners;
             h.resources.has_population = true;
             h.resources.owner_banner = 1;
         },
         {icon(16, G + 11), number(46, "???"), icon(666, G + 18), number(696, "0")}},
        {"a banner of its own colour: the neutral variant tinted",
         [](Hud& h) {
             h.banners = &banners;
             h.resources.has_population = true;
             h.resources.owner_banner = 2;
         },
         {icon(16, G + 11), number(46, "???"), tinted_arms, number(696, "0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hud hud;
        c.set(hud);
        EXPECT_EQ(hud.resource_items(), c.expected);
    }
    // With a package icon the natives are drawn by its number, 100000, at the arms' x 666 instead
    // of 646. The icon list is global; no_pictures puts the saved one back when the case ends.
    ta::PackageIcon native;
    native.id = "tavrolan:native";
    native.number = 100000;
    tu::set_package_icons({native});
    Hud hud;
    hud.resources.has_population = true;
    hud.resources.owner_natives = true;
    EXPECT_EQ(hud.resource_items(),
              (std::vector<Item>{icon(16, G + 11), number(46, "???"), icon(666, 100000), number(696, "0")}))
        << "the natives' package icon stands where arms stand";
}

TEST(HudResourceBar, UnitArmsPoles) {
    struct Case {
        Hud::UnitArms arms;
        tu::Rect pole;
    };
    // The pole runs from the sixth number down to the seventh, 40 - 25 = 15 high, and keeps a
    // height of 1 when they meet or are reversed. It is centred on the fifth number: 3 wide at 30,
    // it starts at 30 - 3 / 2 = 29.
    const Case cases[] = {
        {{10, 20, 4, 4, 12, 25, 40}, {12, 25, 1, 15}},
        {{10, 20, 24, 16, 30, 25, 40}, {29, 25, 3, 15}},
        {{10, 20, 24, 16, 30, 25, 25}, {29, 25, 3, 1}},
        {{10, 20, 24, 16, 30, 40, 25}, {29, 40, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arms.width);
        Hud hud;
        const std::vector<Item> items = hud.unit_arms_items({c.arms}, 9);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].kind, Item::Kind::fill);
        EXPECT_EQ(items[0].colour, 28u);
        EXPECT_EQ((tu::Rect{items[0].x, items[0].y, items[0].w, items[0].h}), c.pole);
        EXPECT_EQ(items[1].index, 46 + 20) << "banner 9 without a table";
        EXPECT_EQ((tu::Rect{items[1].x, items[1].y, items[1].w, items[1].h}),
                  (tu::Rect{c.arms.x, c.arms.y, c.arms.width, c.arms.height}));
    }
    Hud hud;
    EXPECT_TRUE(hud.unit_arms_items({}, 0).empty());
}

// A Hud with the bar's and the control panel's gadgets at scale 1.
struct BarHud {
    Hud hud;
    // hud.messages points at this member, so a BarHud must stay where it was built: a copy's Hud
    // would still point to the first one's table.
    tavro::app::MessageTable table;

    BarHud() {
        ta::GadgetLayout bar;
        bar.gadgets = {drawn_gadget(100001, 7, 0, 24, 0, 0), drawn_gadget(100011, 2, 8, 4, 26, 26),
                       drawn_gadget(100012, 2, 38, 4, 26, 26), drawn_gadget(100013, 2, 68, 4, 26, 26)};
        hud.bar_panel.emplace(std::move(bar), 1.0);
        ta::GadgetLayout control;
        control.gadgets = {drawn_gadget(30001, 2, 0, 0, 10, 10), drawn_gadget(30004, 2, 20, 0, 10, 10),
                           drawn_gadget(30011, 2, 40, 0, 10, 10), drawn_gadget(30014, 2, 60, 0, 10, 10)};
        hud.ctrl_panel.emplace(std::move(control), 1.0);
        // The index is the message number. Entry 3 names game message 1, which is m1 in
        // message_texts; 0 and 4 keep their defaults. With six entries, 99 is outside the table.
        table.definitions.assign(6, {});
        table.definitions[1].icon = 1;
        table.definitions[2].icon = 2;
        table.definitions[3].has_game_message = true;
        table.definitions[3].game_message = 1;
        table.definitions[5].icon = 5;
        hud.messages = &table;
        hud.message_texts = {"m0", "m1"};
        hud.bar_texts = {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9"};
        hud.status_text = "game";
    }
    const tu::Panel::State& state(std::int32_t id) const {
        const tu::Panel::State* found = tavro_test::hud::state_of(*hud.bar_panel, id);
        if (found == nullptr) throw std::runtime_error("no gadget");
        return *found;
    }
};

TEST(HudMessages, ButtonsShowTheNewestWithTheirKindsArt) {
    const tavro::render::BannerTable banners = bar_banners();
    struct Case {
        const char* what;
        std::uint32_t number;
        std::uint16_t banner;
        std::array<std::int32_t, 2> graphic;  // sprite and pressed step
        std::optional<tu::ColourTint> tint;
    };
    // The sprite is the kind's first picture plus the banner's variant. Kind 0 starts at 254, so
    // red gives 254 and no banner 254 + 3 = 257; kind 1 starts at 266, so blue gives 267 and the
    // neutral one 269. Kind 5 leaves this scheme and has a pressed step of 1 instead of 6.
    const Case cases[] = {
        {"a number outside the table: kind 0, no banner", 99, 50, {257, 6}, std::nullopt},
        {"kind 0, red", 0, 0, {254, 6}, std::nullopt},
        {"kind 1, blue", 1, 1, {267, 6}, std::nullopt},
        {"kind 1, a colour of its own", 1, 2, {269, 6}, orange_tint(1)},
        {"kind 2, the pirates' own picture", 2, 3, {282, 6}, std::nullopt},
        {"kind 5: 294 + 10, untinted", 5, 0, {304, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarHud bar;
        bar.hud.message(c.number, c.banner, std::nullopt, 100, "x");
        bar.hud.show_messages(&banners);
        EXPECT_FALSE(bar.state(100011).hidden);
        EXPECT_TRUE(bar.state(100012).hidden);
        EXPECT_TRUE(bar.state(100013).hidden);
        EXPECT_EQ(bar.state(100011).graphic, c.graphic);
        EXPECT_EQ(bar.state(100011).tint, c.tint);
    }
    BarHud bar;
    // Four messages meet three buttons. The + 3 in the graphic below is the neutral variant, used
    // because no banner table is passed, and not the message number 3.
    for (std::uint32_t n = 0; n < 4; ++n) bar.hud.message(n, 0, std::nullopt, 100 + n, "x");
    bar.hud.show_messages(nullptr);
    EXPECT_EQ(bar.hud.events.size(), 3u) << "a fourth drops the oldest";
    for (const std::int32_t id : {100011, 100012, 100013}) EXPECT_FALSE(bar.state(id).hidden) << id;
    EXPECT_EQ(bar.state(100011).graphic, (std::array<std::int32_t, 2>{254 + 3, 6}))
        << "the newest, 3, untinted";
}

TEST(HudMessages, HoverTexts) {
    struct Case {
        const char* what;
        std::function<void(BarHud&)> act;
        std::string status;
    };
    // The false means hovering without a press. x 10 lies in the first button, 8 to 34, and x 40
    // in the second, 38 to 64, which is hidden while there are no messages.
    const auto hover_bar = [](std::int32_t x) {
        return [x](BarHud& b) { b.hud.bar_panel->mouse(x, 10, false); };
    };
    const auto hover_control = [](std::int32_t x) {
        return [x](BarHud& b) { b.hud.ctrl_panel->mouse(x, 5, false); };
    };
    // The parameters are captured by value because the returned function runs after this call has
    // ended, when references would dangle. The message is posted before the pointer moves.
    const auto with = [](std::uint32_t number, std::string text, std::function<void(BarHud&)> then) {
        return [=](BarHud& b) {
            b.hud.message(number, 0, std::nullopt, 1, text);
            then(b);
        };
    };
    // A hovered message falls back in steps: its own text, then the game message its definition
    // names, then status_text. Number 0 with an empty text has neither and ends at the last.
    const Case cases[] = {
        {"nothing hovered", [](BarHud&) {}, "game"},
        {"a message's own text", with(0, "own", hover_bar(10)), "own"},
        {"its MELDUNG text", with(3, "", hover_bar(10)), "m1"},
        {"no text at all", with(0, "", hover_bar(10)), "game"},
        {"a hidden button", hover_bar(40), "game"},
        {"turn left", hover_control(2), "l2"},
        {"zoom out", hover_control(22), "l5"},
        {"the build tab", hover_control(42), "l6"},
        {"the options tab", hover_control(62), "l9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarHud bar;
        c.act(bar);
        bar.hud.show_messages(nullptr);
        EXPECT_EQ(bar.hud.frame_status(), c.status);
    }
}

TEST(HudMessages, TheStatusLineFollowsTheBarsRightEnd) {
    struct Case {
        std::int32_t bar_width;
        double scale;
        std::int32_t offset;
    };
    // The offset is the bar's width divided by the scale, less 18, but at least 750: 2000 / 2.0 -
    // 18 = 982, while 700 - 18 = 682 is raised to 750. Scale 0 counts as 0.01, so 500 becomes
    // 50000; the check below then caps the result at 32767, the largest signed 16-bit value.
    const Case cases[] = {{1000, 1.0, 982}, {700, 1.0, 750}, {2000, 2.0, 982}, {500, 0.0, 50000 - 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar_width);
        BarHud bar;
        bar.hud.regions.bottom_bar.w = c.bar_width;
        bar.hud.regions.scale = c.scale;
        bar.hud.place_status_line("text");
        EXPECT_EQ(bar.hud.bar_panel->layout().find(100001)->position_offset[0], std::min(c.offset, 32767));
        EXPECT_EQ(bar.state(100001).text, "text");
    }
}

// A minimap 100 units wide at the case's UI scale over a world of its
// size in pixels (one tile a pixel), or of no size.
struct MinimapHud {
    Hud hud;
    tavro::sim::World world{0, 0};
    tu::Rect m;

    MinimapHud(double scale, bool sized) {
        ta::GadgetLayout control;
        control.gadgets = {drawn_gadget(30005, 1, 40, 44, 100, 100)};
        hud.ctrl_panel.emplace(std::move(control), 1.0);
        // The minimap's rectangle depends on the layout, so it is read after this call, and the
        // world is then made to its size. An unsized world stays 0 x 0.
        hud.layout(4000, 3000, scale);
        m = hud.minimap_rect();
        if (sized)
            world = tavro::sim::World(static_cast<std::uint32_t>(m.w), static_cast<std::uint32_t>(m.h));
    }
};

TEST(HudMinimapFrame, DashesAndSquaresAtTheScale) {
    struct Case {
        double scale;
        std::int32_t d;
        std::vector<double> dash_starts;  // along the top edge, of 12 tiles
    };
    // The side d of a white square is the rounded scale. A dash covers 2d pixels and the gap after
    // it as many: for d 1 dashes start at 0, 4 and 8, and for d 3 one dash from 0 to 5 and its gap
    // fill the 12 pixels.
    const Case cases[] = {
        {1.4, 1, {0, 1, 4, 5, 8, 9}},
        {2.6, 3, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        MinimapHud h(c.scale, true);
        ASSERT_GT(h.m.w, 100);
        // The four edges are equally long and so carry equally many squares. The first one runs
        // along the top, which is why the first entries of white can be checked against
        // dash_starts.
        const std::array<std::pair<double, double>, 4> view{{{10, 10}, {22, 10}, {22, 22}, {10, 22}}};
        const Hud::MinimapMarks marks = h.hud.minimap_marks(h.world, view);
        ASSERT_EQ(marks.white.size(), 4 * c.dash_starts.size());
        ASSERT_EQ(marks.black.size(), marks.white.size());
        for (std::size_t k = 0; k < c.dash_starts.size(); ++k) {
            // A square is centred on its point and then floored: for d 1 and start 4, 10 + 4 - 0.5
            // = 13.5 gives m.x + 13. The black square reaches one pixel further on each side,
            // hence d + 2.
            const double px = h.m.x + 10 + c.dash_starts[k] - c.d / 2.0;
            const double py = h.m.y + 10 - c.d / 2.0;
            const auto x = static_cast<std::int32_t>(std::floor(px));
            const auto y = static_cast<std::int32_t>(std::floor(py));
            EXPECT_EQ(marks.white[k], (tu::Rect{x, y, c.d, c.d})) << k;
            EXPECT_EQ(marks.black[k], (tu::Rect{x - 1, y - 1, c.d + 2, c.d + 2})) << k;
        }
        EXPECT_TRUE(marks.blue.empty()) << "no local player";
    }
}

TEST(HudMinimapFrame, NoFrameWithoutAWorldSizeOrWithBrokenCorners) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        bool sized;
        std::array<std::pair<double, double>, 4> view;
    };
    // The last row's corners are finite, so a check for NaN and infinity would let them through,
    // yet walking such an edge pixel by pixel would take about 1e12 steps.
    const Case cases[] = {
        {"world size 0", false, {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}}},
        {"a NaN corner", true, {{{1, 1}, {nan, 1}, {2, 2}, {1, 2}}}},
        {"an infinite corner", true, {{{1, 1}, {2, 1}, {2, inf}, {1, 2}}}},
        {"a frame beyond any window", true, {{{0, 0}, {1e12, 0}, {1e12, 1e12}, {0, 1e12}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MinimapHud h(1.4, c.sized);
        h.hud.player = 0;
        const Hud::MinimapMarks marks = h.hud.minimap_marks(h.world, c.view);
        EXPECT_TRUE(marks.black.empty());
        EXPECT_TRUE(marks.white.empty());
    }
}

TEST(HudMinimapFrame, BlueSquaresForThePlayersShips) {
    MinimapHud h(1.4, true);
    h.hud.player = 0;
    const auto ship = [](std::uint32_t id, std::uint8_t owner, std::int32_t x, std::int32_t y) {
        tavro::sim::Ship s;
        s.id = id;
        s.owner = owner;
        s.figure = 21;
        s.fine_x = x;
        s.fine_y = y;
        return s;
    };
    // A tile is 4096 fine units, so this x is 5.5 tiles; at one tile a pixel the square starts at
    // m.x + 5, the half dropped. The other ships stand at (9, 9), so the one expected square can't
    // be theirs.
    h.world.ships.push_back(ship(1, 0, 5 * 4096 + 2048, 7 * 4096));
    h.world.ships.push_back(ship(2, 1, 9 * 4096, 9 * 4096));  // another player's
    h.world.ships.push_back(ship(3, 0, 9 * 4096, 9 * 4096));
    h.world.ships.back().sunk = true;
    h.world.ships.push_back(ship(4, 0, 9 * 4096, 9 * 4096));
    h.world.ships.back().figure = tavro::sim::Ship::kTradeCart;
    const std::array<std::pair<double, double>, 4> view{{{0, 0}, {0, 0}, {0, 0}, {0, 0}}};
    const Hud::MinimapMarks marks = h.hud.minimap_marks(h.world, view);
    ASSERT_EQ(marks.blue.size(), 1u);
    EXPECT_EQ(marks.blue[0], (tu::Rect{h.m.x + 5, h.m.y + 7, 2, 2}));
    h.hud.player = 255;
    EXPECT_TRUE(h.hud.minimap_marks(h.world, view).blue.empty()) << "no local player";
}

}  // namespace

namespace {

// Ilse (0) and twelve computer players who each offer her a trade treaty;
// the third offers peace as well.
tavro::sim::World offering_world() {
    namespace ts = tavro::sim;
    ts::World world{16, 16};
    world.players.resize(13);
    world.players[0].name = "Ilse";
    for (std::size_t p = 1; p < world.players.size(); ++p) {
        world.players[p].kind = ts::PlayerKind::computer;
        world.players[p].name = "P" + std::to_string(p);
    }
    world.diplomacy.resize(world.players.size());
    for (std::uint8_t p = 1; p < 13; ++p) world.diplomacy.relation(0, p).trade = ts::treaty_received;
    world.diplomacy.relation(0, 3).peace = ts::treaty_received;
    return world;
}

TEST(HudOffers, ElevenButtonsShowTheOfferingPlayersWithTheirTexts) {
    BarHud bar;
    // A copy, because emplace destroys the panel that holds the original. The new buttons 100101
    // to 100111 are added to it 30 apart, starting at x 100.
    ta::GadgetLayout layout = bar.hud.bar_panel->layout();
    for (std::int32_t k = 0; k < 11; ++k)
        layout.gadgets.push_back(drawn_gadget(100101 + k, 2, 100 + 30 * k, 4, 26, 26));
    bar.hud.bar_panel.emplace(std::move(layout), 1.0);
    tavro::sim::World world = offering_world();
    bar.hud.player = 0;

    // Without the game's world pointer no offer is shown.
    EXPECT_FALSE(bar.hud.show_offers(world, nullptr).has_value());
    EXPECT_TRUE(bar.hud.offers.empty());
    EXPECT_TRUE(bar.state(100101).hidden);

    bar.hud.world = &world;
    EXPECT_FALSE(bar.hud.show_offers(world, nullptr).has_value());
    // All twelve offers are kept although there are eleven buttons, which show the first eleven.
    ASSERT_EQ(bar.hud.offers.size(), 12u);
    const tavro::render::BannerArt art{266, 1, 4, 3, {}, false};
    const std::int32_t sprite = tavro::app::banner_picture(art, nullptr).sprite;
    for (std::int32_t k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(bar.state(100101 + k).hidden);
        EXPECT_EQ(bar.state(100101 + k).graphic, (std::array<std::int32_t, 2>{sprite, 6}));
    }
    // Hovering the third shows its offer's text; the button opens its player's treaties.
    bar.hud.bar_panel->mouse(100 + 60 + 5, 10, false);
    // x 165 lies in the third button, 160 to 186. Offers stand in player order from 1, so this is
    // player 3, who offers both trade and peace.
    EXPECT_EQ(bar.hud.show_offers(world, nullptr),
              tavro::app::diplomacy::offer_text({3, true, true, false}, "P3"));
    EXPECT_EQ(bar.hud.offers[2].player, 3);

    // Fewer offers hide the last buttons.
    world.diplomacy.relation(0, 1).trade = tavro::sim::treaty_none;
    // Player 2's offer still stands in the relation but no longer counts after the defeat, and
    // player 1 has withdrawn his: 12 - 2 = 10. Ten offers fill 100101 to 100110, so the eleventh
    // button must be hidden again.
    world.players[2].state = tavro::sim::PlayerState::defeated;
    bar.hud.show_offers(world, nullptr);
    EXPECT_EQ(bar.hud.offers.size(), 10u);
    EXPECT_TRUE(bar.state(100111).hidden);
}

}  // namespace
