// Picking with drawn graphics: a host that answers the units' sprites and
// the tiles under a pixel from a small hand-made atlas.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "app/input/map_input.h"
#include "tests/app/input/map_input_fixture.h"
#include "tests/render/render_fixture.h"

namespace {

using namespace tavro_test::input;
namespace rf = tavro_test::render;
namespace tr = tavro::render;

// Sprite 0 is opaque everywhere; sprite 1 has a transparent middle pixel.
constexpr std::uint32_t kOpaque = 0;
constexpr std::uint32_t kHollow = 1;
// Odd, so that there is a true middle pixel: 9 / 2 is 4, with four pixels on either side of it.
constexpr int kSide = 9;

// The input asks this host anew for each query, so a test can change sprites and tiles between two
// calls without making another input.
struct AtlasHost : QuietHost {
    tapp::ZoomGraphics drawn;
    // Keyed by kind and id together, since a ship and a soldier may have the same id.
    std::map<std::pair<std::uint8_t, std::uint32_t>, tapp::MapInput::UnitSprites> sprites;
    std::vector<tr::TileHit> tiles;

    AtlasHost() {
        rf::Sprite hollow = rf::solid(kSide, kSide, 40);
        // The middle is pixel 9 * 4 + 4 = 40, and its alpha is byte 4 * 40 + 3 = 163.
        hollow.rgba[4 * (kSide * (kSide / 2) + kSide / 2) + 3] = 0;
        rf::FakeSource source({rf::solid(kSide, kSide, 10), hollow});
        const tr::SpriteSource* list[] = {&source};
        auto prepared = std::make_shared<tr::PreparedGraphics>();
        prepared->graphics.atlas = tr::SpriteAtlas::build(list, 64, nullptr).value();
        // Built from the finished atlas, so it has to follow the line above.
        prepared->hit_mask = tr::SpriteHitMask::build(prepared->graphics.atlas, 0);
        drawn.prepared = std::move(prepared);
    }
    const tapp::ZoomGraphics* graphics() const override { return &drawn; }
    std::optional<tapp::MapInput::UnitSprites> unit_sprites(const UnitRef& unit) const override {
        const auto found = sprites.find({unit.kind, unit.id});
        // A unit the test has not drawn has no sprites to offer.
        if (found == sprites.end()) return std::nullopt;
        return found->second;
    }
    // The pixel is ignored: the same tiles lie under every point, in the order the test listed
    // them, and they replace whatever was in hits.
    void tiles_at_pixel(int, int, std::vector<tr::TileHit>& hits) const override { hits = tiles; }
};

struct DrawnPicking : InputRig {
    AtlasHost drawn_host;
    // The point the tests click, and its world pixel.
    double px = 0.0;
    double py = 0.0;

    void SetUp() override {
        InputRig::SetUp();
        // Replaces the input that the base SetUp made, so that queries go to this host.
        make_input(drawn_host);
        // Buildings are found only on islands the player has discovered, so the tests start with
        // the island known to player 0.
        state.world.islands[0].set_explored(0);
        // The own ship beside the own unit, both drawn over the point.
        ts::Ship& ship = *state.world.ship(fx::BuildWorld::kShip);
        // Fine coordinates count 4096 to a tile; this is island tile 21, 20, next to the tile 20,
        // 20 whose centre is the point.
        ship.fine_x = static_cast<std::int32_t>((fx::BuildWorld::kOriginX + 21) * 4096);
        ship.fine_y = static_cast<std::int32_t>((fx::BuildWorld::kOriginY + 20) * 4096);
        const auto [x, y] = tile_centre(fx::BuildWorld::kOriginX + 20, fx::BuildWorld::kOriginY + 20);
        px = x;
        py = y;
        // draw() centres sprites on px and py, so these must be set first. With keys 5 and 4 the
        // ship starts out in front of the land unit.
        draw(kShipRef(), kOpaque, 5, 0);
        draw(kOwnRef(), kOpaque, 4, 0);
    }
    static UnitRef kShipRef() { return {UnitRef::kShip, fx::BuildWorld::kShip}; }
    static UnitRef kOwnRef() { return {UnitRef::kSoldier, kOwnUnit}; }

    // The unit drawn with one sprite centred on the point, under the keys.
    void draw(const UnitRef& unit, std::uint32_t sprite, std::int32_t a, std::int32_t b) {
        double ox = 0.0;
        double oy = 0.0;
        camera.screen_origin(ox, oy);
        // The camera's origin turns the screen point into a world pixel. Rounding down, not
        // towards zero, keeps the pixel right for negative coordinates too.
        const auto wx = static_cast<std::int32_t>(std::floor(px + ox));
        const auto wy = static_cast<std::int32_t>(std::floor(py + oy));
        tapp::MapInput::UnitSprites drawn;
        drawn.key_a = a;
        drawn.key_b = b;
        drawn.commands[0].sprite = sprite;
        drawn.commands[0].x = wx - kSide / 2;
        // The command's y is the line just below the sprite, while x is its left edge. With a side
        // of 9 the sprite covers wy - 4 to wy + 4, so the bottom is wy + 5.
        drawn.commands[0].y = wy + kSide / 2 + 1;
        drawn.count = 1;
        // Overwrites an earlier entry, so a second draw of a unit moves it in the draw order
        // instead of adding another sprite.
        drawn_host.sprites[{unit.kind, unit.id}] = drawn;
    }
    // A building tile drawn over the point at a draw-order row.
    tr::TileHit building(std::uint16_t x, std::uint16_t y, std::int32_t row, std::uint8_t tall) const {
        tr::TileHit hit;
        hit.island = 0;
        hit.cell_x = x;
        hit.cell_y = y;
        hit.row = row;
        hit.tall = tall;
        return hit;
    }
};

// The larger first key is in front, then the larger second key, and on a full tie the land unit
// beats the ship. The order matters only among units whose sprite is opaque at the pixel: with key
// 9 the hollow sprite still lets the ship behind it be picked at its middle, but wins one pixel to
// the right. At 27 pixels to the right both sprites, which reach four pixels from the point, are
// missed.
TEST_F(DrawnPicking, TheUnitDrawnInFrontWinsAndEqualKeysFavourTheLandUnit) {
    EXPECT_EQ(input->unit_at(px, py), kShipRef()) << "the ship is drawn later";
    draw(kOwnRef(), kOpaque, 5, 1);
    EXPECT_EQ(input->unit_at(px, py), kOwnRef()) << "the second key";
    draw(kOwnRef(), kOpaque, 5, 0);
    EXPECT_EQ(input->unit_at(px, py), kOwnRef()) << "equal keys";
    draw(kOwnRef(), kHollow, 9, 0);
    EXPECT_EQ(input->unit_at(px, py), kShipRef()) << "a transparent pixel is no hit";
    EXPECT_EQ(input->unit_at(px + 1.0, py), kOwnRef());
    EXPECT_EQ(input->unit_at(px + 3.0 * kSide, py), std::nullopt);
}

TEST_F(DrawnPicking, HousesDrawnOverAUnitHideItButSeaAndSurfNever) {
    (void)state.world.islands[0].map.build(*w.table.by_id(fx::kHouseB), 30, 30, 0, 0, 0, 0);
    // A tile's row and tall are compared with the ship's keys 5 and 0. Row 6, or row 5 with tall
    // 1, comes later and hides it; an equal pair does not, and row 4 stays behind whatever its
    // tall is. The last two have row 99 and would hide the ship if the row alone decided, but
    // there is no building there.
    const struct {
        const char* what;
        tr::TileHit hit;
        bool hidden;
    } cases[] = {
        {"a house drawn later", building(30, 30, 6, 0), true},
        {"a house on the ship's row in the tall pass", building(31, 31, 5, 1), true},
        {"a house on the ship's row", building(30, 31, 5, 0), false},
        {"a house drawn before", building(30, 30, 4, 1), false},
        {"sea", building(0, 5, 99, 1), false},
        {"no island", tr::TileHit{0, 0, 0xFFFF, 0, 0, 99, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drawn_host.tiles = {c.hit};
        // A hidden ship gives no unit at all; the pick does not fall through to the land unit
        // behind it.
        EXPECT_EQ(input->unit_at(px, py), c.hidden ? std::nullopt : std::optional<UnitRef>(kShipRef()));
    }
    // The first building hit decides; sea before it changes nothing.
    drawn_host.tiles = {building(0, 5, 99, 1), building(30, 30, 6, 0)};
    EXPECT_EQ(input->unit_at(px, py), std::nullopt);
}

TEST_F(DrawnPicking, RectanglesFindTheDrawnBoxesEitherWay) {
    const auto found = input->units_in(px - 20.0, py - 20.0, px + 20.0, py + 20.0);
    // The same two corners swapped, as from a drag up and to the left; the result must be equal in
    // units, order and overlap.
    const auto back = input->units_in(px + 20.0, py + 20.0, px - 20.0, py - 20.0);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].unit, kShipRef()) << "ships first";
    // The overlap is an area in pixels: the sprite reaches 4 pixels from the point and the
    // rectangle 20, so all 81 count.
    EXPECT_EQ(found[0].overlap, kSide * kSide) << "the whole sprite lies inside";
    ASSERT_EQ(back.size(), found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(back[i].unit, found[i].unit);
        EXPECT_EQ(back[i].overlap, found[i].overlap);
    }
    const auto box = input->unit_box(kOwnRef());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width, kSide);
    EXPECT_EQ(box->height, kSide);
}

TEST_F(DrawnPicking, BuildingsComeFromTheDrawnTilesOfDiscoveredIslands) {
    (void)state.world.islands[0].map.build(*w.table.by_id(fx::kHouseB), 30, 30, 0, 0, 0, 0);
    const auto any = [](std::uint16_t, const ts::SubTile& sub) { return sub.type != nullptr; };
    // A tile without a building has a null type, so that is tested before the id is read.
    const auto houses = [this](std::uint16_t, const ts::SubTile& sub) {
        return sub.type != nullptr && sub.type->id == fx::kHouseB;
    };
    // Both tiles hold buildings, but only the second is the house built above. The filter for any
    // building stops at the first hit, while the one for houses passes over it to the second.
    drawn_host.tiles = {building(5, 5, 1, 0), building(31, 30, 1, 0)};
    EXPECT_EQ(input->building_tile_at(px, py, any), building(5, 5, 1, 0));
    EXPECT_EQ(input->building_tile_at(px, py, houses), building(31, 30, 1, 0)) << "the first it takes";
    // Clears the discovery for all three entries, so no player knows the island any more.
    state.world.islands[0].explored.assign(3, false);
    EXPECT_EQ(input->building_tile_at(px, py, houses), std::nullopt) << "an undiscovered island";
    // Player 255 is nobody and lies outside the three entries of explored; for it the island
    // counts as visible although all of them are false.
    player = 255;
    EXPECT_EQ(input->building_tile_at(px, py, houses), building(31, 30, 1, 0)) << "nobody sees everything";
}

}  // namespace
