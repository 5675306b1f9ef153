/*
 * Checks how the Hud turns a world into minimap pixels, shrinks them to the size on screen, places
 * them in the control panel and renews them over time. Expected pictures are written as rows of
 * letters, which picture turns into RGBA bytes in the order of minimap_pixels. SmallWorld gives
 * one small map with a cell for each special case of owner and terrain. build_minimap has to run
 * before minimap_image or minimap_tile give a result.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "render/banner.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace {

namespace fx = tavro::sim::fixture;
using tavro::app::Hud;
using Pixel = std::array<std::uint8_t, 4>;

// Letters of the expected pictures.
Pixel colour_of(char c) {
    switch (c) {
        case '.':
            return {0, 0, 0, 0};
        case 'w':
            // Island water has alpha 1 and open sea alpha 0. The eye cannot tell them apart, but
            // shrinking can, as only island water votes against land.
            return {0, 0, 0, 1};
        case 'L':
            return {137, 99, 64, 255};
        case '0':
            return {172, 39, 5, 255};
        case '1':
            return {17, 136, 220, 255};
        case '2':
            return {248, 194, 48, 255};
        case '3':
            return {192, 192, 192, 255};
        default:
            return {10, 20, 30, 255};  // 'b', banner 7's own colour
    }
}

std::vector<std::uint8_t> picture(const std::vector<std::string>& rows) {
    std::vector<std::uint8_t> out;
    for (const std::string& row : rows) {
        for (const char c : row) {
            const Pixel p = colour_of(c);
            out.insert(out.end(), p.begin(), p.end());
        }
    }
    return out;
}

// A 6 x 4 world: island 0 (4 x 4) at (0, 0), explored by player 0 only, and
// island 1 (2 x 2) at (4, 0), explored by nobody. Players 0 to 3 carry
// Halvoria's four banners, player 4 banner 7 (a colour of its own), player 5
// is gone and player 6 carries a banner the table lacks.
struct SmallWorld {
    fx::TableBuilder builder;
    tavro::sim::World world{6, 4};
    tavro::render::BannerTable banners;

    SmallWorld() {
        builder.add(fx::kGrass, 1, 1, fx::kKindGround);
        builder.add(fx::kSea, 1, 1, fx::kKindSea);
        const tavro::assets::BuildingType* grass = builder.table.by_id(fx::kGrass);
        // The position in this list is the player's number. Player 5 shares banner 1 with player
        // 1, so its cell would turn blue if its being gone were overlooked.
        for (const std::uint16_t banner : {0, 1, 2, 3, 7, 1, 200}) {
            tavro::sim::Player player = fx::make_player(tavro::sim::PlayerKind::human);
            player.colour = banner;
            world.players.push_back(player);
        }
        world.players[5].state = tavro::sim::PlayerState::gone;
        for (std::uint8_t i = 0; i < 8; ++i) {
            tavro::render::Banner banner;
            // Banners 0 to 3 take their colour through an index; the later ones have no index and
            // show the colour given here.
            banner.has_colour_index = i < 4;
            banner.colour_index = i;
            banner.colour = {10, 20, 30, 255};
            banners.banners.push_back(banner);
        }
        EXPECT_TRUE(world.add_island(fx::make_island(0, 0, 0, 4, 4, grass), &builder.table).ok());
        EXPECT_TRUE(world.add_island(fx::make_island(1, 4, 0, 2, 2, grass), &builder.table).ok());
        // One flag for each player, here players 0 and 1.
        world.islands[0].explored = {true, false};
        tavro::sim::IslandMap& map = world.islands[0].map;
        const std::uint16_t sea = static_cast<std::uint16_t>(builder.table.by_id(fx::kSea)->gfx);
        map.cells[0].graphic = sea;
        map.ground[0].graphic = sea;
        // Only the building layer is emptied and the ground below stays grass. Player 0, who
        // explored the island, gets water at this cell, player 1 gets land.
        map.cells[1].graphic = tavro::sim::MapCell::kEmpty;
        // Pairs of cell and owner. The island is 4 cells wide, so cell 6 lies at (2, 1).
        const std::array<std::pair<int, std::uint8_t>, 8> owners{
            {{2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 0}}};
        for (const auto& [cell, owner] : owners) {
            if (cell == 9) {
                map.cells[9].owner = owner;  // only the building layer knows the owner
            } else {
                map.ground[static_cast<std::size_t>(cell)].owner = owner;
            }
        }
        map.cells[10].graphic = 60000;  // no type of the table
        // This owner must stay hidden from player 0, who has not explored island 1.
        world.islands[1].map.ground[0].owner = 0;
    }
};

TEST(HudMinimap, BuildShowsWaterLandAndTheOwnersThePlayerMaySee) {
    struct Case {
        std::uint8_t player;
        std::vector<std::string> rows;
    };
    // Player 255 sees owners on unexplored islands too, hence the extra 0 in its first row. Player
    // 1 has explored nothing and sees plain land even on its own cell. Cells 7 and 8, of the
    // player who is gone and the one with the unknown banner, are land for everybody.
    const Case cases[] = {
        {0, {"ww01LL", "23bLLL", "L0wL..", "LLLL.."}},
        {255, {"ww010L", "23bLLL", "L0wL..", "LLLL.."}},
        {1, {"wLLLLL", "LLLLLL", "LLLL..", "LLLL.."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.player));
        SmallWorld w;
        Hud hud;
        hud.player = c.player;
        hud.build_minimap(w.world, w.builder.table, w.banners);
        EXPECT_EQ(hud.minimap_width, 6U);
        EXPECT_EQ(hud.minimap_height, 4U);
        EXPECT_EQ(hud.minimap_islands, 2U);
        EXPECT_EQ(hud.minimap_pixels, picture(c.rows));
    }
}

TEST(HudMinimap, ShrinkingVotesLandAgainstIslandWater) {
    struct Case {
        const char* name;
        std::vector<std::string> source;
        int width;
        int height;
        std::vector<std::string> shrunk;
    };
    // Each target cell adds 1 for a land cell it covers and takes off 1 for island water, and is
    // painted only if the sum is above zero. For 0w1 the sum is 1 - 1 + 1 = 1, and the last land
    // cell gives the colour. For 0w it is 0, so the cell stays clear.
    const Case cases[] = {
        {"land and water cancel", {"0w"}, 1, 1, {"."}},
        {"two land cells outvote water, the later one colours", {"0w1"}, 1, 1, {"1"}},
        {"open sea never votes", {"..w", "..0"}, 1, 1, {"."}},
        {"one land cell among sea", {"...0"}, 2, 1, {".0"}},
        {"growing repeats cells", {"01", "23"}, 4, 2, {"0011", "2233"}},
        {"growing unevenly leaves island water and open sea clear",
         {"0w", ".1"},
         5,
         3,
         {"00...", "..111", "..111"}},
        {"growing across and shrinking down, the later row colours", {"01", "23"}, 4, 1, {"2233"}},
        {"no size", {"01"}, 0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hud hud;
        // The source is set by hand, with no world behind it; its width and height must agree with
        // the number of pixels.
        hud.minimap_pixels = picture(c.source);
        hud.minimap_width = static_cast<std::uint32_t>(c.source[0].size());
        hud.minimap_height = static_cast<std::uint32_t>(c.source.size());
        hud.shrink_minimap(c.width, c.height);
        EXPECT_EQ(hud.minimap_shrunk, picture(c.shrunk));
    }
}

tavro::assets::GadgetLayout control_panel(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    tavro::assets::GadgetLayout layout;
    tavro::assets::Gadget place;
    place.id = 30005;
    place.kind = 1;
    place.position = {x, y};
    place.size = {w, h};
    layout.gadgets.push_back(place);
    return layout;
}

TEST(HudMinimap, RectangleAndTilesFollowGadget30005) {
    SmallWorld w;
    Hud hud;
    hud.regions = tavro::ui::screen_regions(1024, 768, 1.0);
    EXPECT_EQ(hud.minimap_rect(), tavro::ui::Rect{});
    hud.ctrl_panel.emplace(control_panel(10, 20, 60, 40), 1.0);
    // The side panel starts at x 768 in this window, and the gadget's own 10 is added to that.
    EXPECT_EQ(hud.minimap_rect(), (tavro::ui::Rect{778, 20, 60, 40}));
    EXPECT_EQ(hud.minimap_image(), tavro::ui::Rect{});
    EXPECT_EQ(hud.minimap_tile(778, 20), std::nullopt);  // nothing built yet
    hud.build_minimap(w.world, w.builder.table, w.banners);
    EXPECT_EQ(hud.minimap_image(), (tavro::ui::Rect{778, 20, 60, 40}));
    // Six by four tiles on 60 by 40 pixels make 10 pixels a tile, so the last pixel is 59 / 10 =
    // 5.9 across and 39 / 10 = 3.9 down. The right and lower edges no longer belong to the map.
    const auto last = hud.minimap_tile(778 + 59, 20 + 39);
    ASSERT_TRUE(last.has_value());
    EXPECT_DOUBLE_EQ(last->first, 5.9);
    EXPECT_DOUBLE_EQ(last->second, 3.9);
    EXPECT_EQ(hud.minimap_tile(778 + 60, 20), std::nullopt);
    EXPECT_EQ(hud.minimap_tile(777, 20), std::nullopt);
    EXPECT_EQ(hud.minimap_tile(778, 60), std::nullopt);
    // The editor's layout needs its chrome; without one the game's stays.
    hud.editing = true;
    hud.regions.side_panel = {744, 0, 280, 768};
    EXPECT_EQ(hud.minimap_rect(), (tavro::ui::Rect{744 + 10, 20, 60, 40}));
    hud.editor_chrome = std::make_unique<tavro::app::EditorChrome>();
    EXPECT_EQ(hud.minimap_rect(), (tavro::ui::Rect{744 + 110, 12, 60, 40}));
}

TEST(HudMinimap, APlaceNotPositiveOrLargerThanTheWindowIsEmpty) {
    // In each pair just one of the sides breaks the rule: zero, negative, wider than 1024, higher
    // than 768.
    const std::array<std::array<std::int32_t, 2>, 4> sizes{{{0, 40}, {60, -1}, {2000, 40}, {60, 1000}}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(width);
        Hud hud;
        hud.regions = tavro::ui::screen_regions(1024, 768, 1.0);
        hud.ctrl_panel.emplace(control_panel(10, 20, width, height), 1.0);
        EXPECT_EQ(hud.minimap_rect(), tavro::ui::Rect{});
    }
}

TEST(HudMinimap, OneIslandPerFrameAndUploadsAtMostEvery500Ms) {
    SmallWorld w;
    Hud hud;
    hud.player = 0;
    // The first call builds the whole map and asks for an upload at once. The test then clears the
    // flag itself, as nothing here uploads.
    hud.update_minimap(w.world, w.builder.table, w.banners, 1000);
    EXPECT_TRUE(hud.minimap_upload);
    EXPECT_FALSE(hud.minimap_rebuild);
    hud.minimap_upload = false;

    w.world.islands[0].map.ground[15].owner = 1;  // island 0's last cell, world (3, 3)
    // Island 0 is drawn anew in this call, but only 100 ms have passed since the upload, so the
    // change is just noted.
    hud.update_minimap(w.world, w.builder.table, w.banners, 1100);
    EXPECT_EQ(hud.next_island, 1U);
    EXPECT_TRUE(hud.minimap_changed);
    EXPECT_FALSE(hud.minimap_upload);
    // Four bytes a pixel in rows of six: the pixel starts at byte 84, and its blue is byte 86.
    const std::size_t at = (3 * 6 + 3) * 4;
    EXPECT_EQ(hud.minimap_pixels[at + 2], 220);  // player 1's blue
    hud.update_minimap(w.world, w.builder.table, w.banners, 1499);
    EXPECT_FALSE(hud.minimap_upload);
    EXPECT_EQ(hud.next_island, 2U);
    // Exactly 500 ms after the last upload is enough. The counter had run past the last island, so
    // this call starts again with island 0.
    hud.update_minimap(w.world, w.builder.table, w.banners, 1500);
    EXPECT_EQ(hud.next_island, 1U);
    EXPECT_TRUE(hud.minimap_upload);
    EXPECT_FALSE(hud.minimap_changed);
    EXPECT_EQ(hud.upload_time, 1500U);

    hud.minimap_upload = false;
    // A changed number of islands forces a rebuild and an upload at once, though only 10 ms have
    // passed.
    w.world.islands.pop_back();
    hud.update_minimap(w.world, w.builder.table, w.banners, 1510);
    EXPECT_EQ(hud.minimap_islands, 1U);
    EXPECT_TRUE(hud.minimap_upload);
}

}  // namespace
