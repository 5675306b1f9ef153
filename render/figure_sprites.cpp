/*
 * Turns land figures, effects, building figures and ships into sprite commands in whole screen
 * pixels, each set with a row and a depth for sorting. The sprite functions share one path: empty
 * the output, find the figure type, work out an atlas number from the base of its sheet, project
 * the position and check that the result fits 32 bits. Building figures come in two steps: the
 * collectors list what could stand on each island, and building_figure_sprites later reads the
 * live state to decide whether and how each one shows. Ships are built as separate parts, which
 * ShipSprites::figure puts in drawing order. Nothing is remembered between calls; the world, the
 * view, the layers and the clock passed in decide the result.
 */
#include "render/figure_sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/package_images.h"
#include "render/banner.h"
#include "render/ship_trail.h"
#include "render/sprite_atlas.h"
#include "render/tile_rows.h"
#include "render/unit_tint.h"
#include "sim/disasters/disasters.h"
#include "sim/world/world.h"

namespace tavro::render {

namespace {

using assets::FigureSheet;
using assets::FigureType;

constexpr std::uint32_t kPackageFirst = assets::kFirstPackageSprite;
constexpr std::uint32_t kNoSprite = std::numeric_limits<std::uint32_t>::max();
// Flags and wakes step one frame per this much game time.
constexpr std::uint64_t kFlagStepMs = 90;
// A figure whose height above its ground reaches this has no shadow.
constexpr double kShadowHeight = 5.0;
// Building figures stand this much below the height they are given.
constexpr double kSink = 0.4;

constexpr std::uint16_t kStatusSign = 46;
constexpr std::uint16_t kMarketSign = 47;
constexpr std::uint16_t kHouseSign = 56;
constexpr std::uint16_t kIronMountain = 57;
constexpr std::uint16_t kGoldMountain = 58;
constexpr std::uint16_t kSplash = 45;
constexpr std::uint16_t kWhiteFlag = 111;
constexpr std::uint32_t kSplashFrames = 36;  // per direction
constexpr std::uint32_t kWhiteFlagFrames = 8;
constexpr std::uint32_t kWakeFrames = 12;   // a wake without its own animation
constexpr std::uint32_t kSinkingMs = 3000;  // a ship type without its own time
constexpr std::uint8_t kShipSinking = 4;    // the ship's activity while it sinks
constexpr std::uint8_t kShipRunning = 1;
constexpr std::uint8_t kHalted = 0x80;  // a production's flag: stopped
constexpr std::uint8_t kFire = 2;       // the disaster kind

// Production kinds of the buildings that carry figures.
constexpr std::int32_t kMarketProduction = 7;
constexpr std::int32_t kKontor = 8;
constexpr std::int32_t kOre = 12;
constexpr std::int32_t kHome = 13;
constexpr std::int32_t kYard = 14;
constexpr std::int32_t kWatchTower = 16;

// sin(k π/4) for k = 0 to 7, exact where libm is not: the angles of the
// eight directions must floor to the same pixels everywhere.
constexpr double kHalfRoot2 = 0.70710678118654752440;
constexpr std::array<double, 8> kSin = {0.0, kHalfRoot2,  1.0,  kHalfRoot2,
                                        0.0, -kHalfRoot2, -1.0, -kHalfRoot2};
// The mask wraps whole turns, so callers may pass sums of 8 or more. The cosine reads the same
// table two eighths further on: cos_eighth(0) is kSin[2], which is 1.
double sin_eighth(std::uint64_t k) {
    return kSin[k & 7];
}
double cos_eighth(std::uint64_t k) {
    return kSin[(k + 2) & 7];
}

// The numbers of one zoom level.
struct Scale {
    std::int64_t tw = 64;           // tile width
    std::int64_t hh = 16;           // half the tile height
    std::int64_t half_height = 16;  // (32 >> zoom) / 2
};

// A shift of 1, for example, gives a tile width of 32 and 8 for both half heights. The row
// calculation divides by hh, so the shift must leave it above 0.
Scale scale_of(const WorldView& view) {
    const unsigned shift = zoom_shift(view.zoom);
    return Scale{64 >> shift, 16 >> shift, (32 >> shift) / 2};
}

// Replaces the view's width and height with the world's, so the sprite functions project correctly
// whatever size the caller left in the view.
WorldView sized(const sim::World& world, const WorldView& view) {
    WorldView v = view;
    v.width = world.width;
    v.height = world.height;
    return v;
}

// Takes a 64-bit number so that callers can pass sums such as figure + 1 without wrapping. Numbers
// past the table and entries not present both give null.
const FigureType* figure_at(const assets::FigureTable& table, std::uint64_t number) {
    if (number >= table.types.size() || !table.types[number].present) return nullptr;
    return &table.types[number];
}

// Types of this sort are drawn from sheet 0 whatever sheet an instance or effect asks for, so the
// test has to come before a sheet is chosen.
bool is_package(const FigureType& type) {
    return type.block == 0 && type.gfx >= kPackageFirst;
}

// A whole number from a double that must be finite and far from the limits.
constexpr double kWholeLimit = 4.0e15;
// The negated test also catches NaN and infinity. Below the limit the conversion to 64 bits cannot
// overflow.
std::optional<std::int64_t> floored(double v) {
    if (!(std::abs(v) < kWholeLimit)) return std::nullopt;
    return static_cast<std::int64_t>(std::floor(v));
}
// Used for lifts, which round toward zero: −0.4 becomes 0 here, where floored would give −1.
std::optional<std::int64_t> truncated(double v) {
    if (!(std::abs(v) < kWholeLimit)) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(v));
}

// Where a point of the map stands on the screen, in whole pixels, and a
// height above it in whole pixels; nothing where either is out of reach.
struct Anchor {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t lift = 0;
};

std::optional<Anchor> anchor_of(const WorldView& view, const Scale& s, double x, double y, double height) {
    double px = 0, py = 0;
    project_point(view, x, y, px, py);
    const auto fx = floored(px);
    const auto fy = floored(py);
    // Heights are in half tile widths, so a lift of 0.56 at a tile width of 64 is 17.92 and
    // becomes 17 pixels.
    const auto lift = truncated(height * static_cast<double>(s.tw) / 2.0);
    if (!fx || !fy || !lift) return std::nullopt;
    return Anchor{*fx, *fy, *lift};
}

// Positions are worked out in 64 bits and tested here before command_at narrows them. Without the
// test a far-off sprite could wrap round to a place on the screen.
bool fits(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// TW × offset / 64, whole-number division toward zero.
std::int64_t scaled(const Scale& s, std::int32_t offset) {
    // Offsets are given for a tile width of 64. At width 32 an offset of 5 becomes 160 / 64 = 2,
    // and −1 becomes 0, not −1.
    return s.tw * offset / 64;
}

// A sprite of the atlas with its size; none past the atlas or without pixels.
struct Sized {
    std::uint32_t sprite = 0;
    std::int64_t w = 0;
    std::int64_t h = 0;
};

std::optional<Sized> sized_sprite(const SpriteAtlas& atlas, std::uint64_t number) {
    // The bound is tested on the full 64 bits before narrowing, so an oversized sum is refused and
    // cannot wrap onto another sprite.
    if (number >= atlas.rects.size()) return std::nullopt;
    const AtlasRect& r = atlas.rects[number];
    if (r.width == 0 || r.height == 0) return std::nullopt;
    return Sized{static_cast<std::uint32_t>(number), r.width, r.height};
}

// Keeps a missing sheet apart from one whose base is 0. Callers must stop on an empty result,
// because adding to 0 would pick sprites of something else.
std::optional<std::uint64_t> sheet_base(const WorldLayers& layers, std::uint64_t sheet) {
    if (sheet >= layers.sheet_base.size() || !layers.sheet_base[sheet]) return std::nullopt;
    return *layers.sheet_base[sheet];
}

std::uint64_t sprite_of(const FigureType& type, std::uint64_t anim, std::uint64_t frame,
                        std::uint8_t direction, std::uint8_t rotation) {
    return assets::figure_sprite(type, anim, static_cast<std::uint32_t>(frame), direction, rotation);
}

DrawCommand command_at(const Sized& s, std::int64_t x, std::int64_t y) {
    DrawCommand c;
    c.sprite = s.sprite;
    c.x = static_cast<std::int32_t>(x);
    c.y = static_cast<std::int32_t>(y);
    return c;
}

void shade(DrawCommand& c, std::uint8_t mode, std::uint8_t v, std::uint8_t a) {
    c.mode = mode;
    c.r = c.g = c.b = v;
    c.a = a;
}

bool unexplored(const sim::World& world, std::uint8_t player, std::uint64_t island) {
    // Player 255 has nothing hidden, and neither does a figure whose island is past the list, such
    // as 0xFFFF. A player past the end of the explored list counts as not having found the island.
    if (player == 255 || island >= world.islands.size()) return false;
    const std::vector<bool>& explored = world.islands[island].explored;
    return player >= explored.size() || !explored[player];
}

// Row and depth from a foot line.
bool place(FigureSprites& out, std::int64_t d, const Scale& s) {
    if (!fits(d)) return false;
    out.row = static_cast<std::int32_t>(rows::floor_div(d - 1, s.hh));
    out.depth = static_cast<std::int32_t>(d);
    return true;
}

// The figure's own sprite over its anchor, in the row and depth of its foot
// line; nothing, and `out` emptied, where it cannot be placed.
std::optional<DrawCommand> figure_command(const Sized& main, const Anchor& at, const Scale& s,
                                          const FigureType& type, FigureSprites& out) {
    // The second offset moves the foot line and so the sorting as well as the picture, while the
    // first moves only the picture. The lift is left out of the foot line, so a raised figure
    // still sorts by the ground it stands over.
    const std::int64_t d = at.y + scaled(s, type.pos_offset[1]);
    const std::int64_t x = at.x - main.w / 2;
    const std::int64_t y = d - at.lift - 1 + scaled(s, type.pos_offset[0]);
    if (!fits(x) || !fits(y) || !place(out, d, s)) {
        // Callers may already have stored a shadow in the output. Emptying it here keeps a shadow
        // from being left without its figure.
        out = FigureSprites{};
        return std::nullopt;
    }
    return command_at(main, x, y);
}

// The unit family that holds a figure: its first number.
std::optional<std::uint32_t> family_of(const assets::FigureTable& figures, std::uint32_t figure) {
    for (const std::uint32_t first : figures.unit_families) {
        // A family is four consecutive numbers. The sum is done in 64 bits so that a first number
        // near the 32-bit limit cannot wrap.
        if (figure >= first && std::uint64_t{figure} < std::uint64_t{first} + 4) return first;
    }
    return std::nullopt;
}

const Banner* banner_of(const sim::World& world, const WorldLayers& layers, std::uint8_t owner,
                        std::uint16_t& number) {
    if (layers.banners == nullptr || owner >= world.players.size()) return nullptr;
    // The number is written before its own range check, so it may be used only when the returned
    // banner is not null.
    number = world.players[owner].colour;
    if (number >= layers.banners->banners.size()) return nullptr;
    return &layers.banners->banners[number];
}

// The frame of a building figure's animation at a game time.
std::uint64_t clock_frame(const FigureType& type, std::uint64_t anim, std::uint64_t game_ms,
                          std::uint8_t phase) {
    if (anim >= type.anims.size() || !type.anims[anim].present) return 0;
    const assets::FigureAnim& a = type.anims[anim];
    if (a.count == 0) return 0;
    // The phase counts whole frames, not milliseconds. With speed 100, 8 frames and phase 3, a
    // game time of 1050 gives 10 + 3 = 13 and so frame 5. A speed of 0 counts as 1 to avoid
    // dividing by zero.
    return (game_ms / std::max<std::uint32_t>(a.speed, 1) + phase) % a.count;
}

}  // namespace

// The order of the calls is the drawing order, later parts covering earlier ones. The smoke goes
// in once, either under the hull or over the flag, so at most five commands result and the array
// must have room for them.
FigureSprites ShipSprites::figure() const {
    FigureSprites f;
    f.row = row;
    f.depth = depth;
    const auto add = [&f](const Part& p) {
        if (p.present) f.commands[f.count++] = p.command;
    };
    add(wake);
    if (smoke_behind) add(smoke);
    add(hull);
    add(flag);
    if (!smoke_behind) add(smoke);
    add(splash);
    return f;
}

void project_point(const WorldView& view, double x, double y, double& px, double& py) {
    const Point p = world_pixel_of(view, x, y);
    px = p.x;
    py = p.y;
}

// Unlike the sprite functions this cannot fail: a coordinate out of reach becomes 0 and a large
// one is clamped to 32 bits. It also uses the view's own width and height, not the world's.
void text_figure_point(const WorldView& view, double x, double y, double height, std::int32_t& px,
                       std::int32_t& py) {
    double fx = 0, fy = 0;
    project_point(view, x, y, fx, fy);
    const Scale s = scale_of(view);
    const auto fx_whole = floored(fx);
    const auto fy_whole = floored(fy);
    const auto lift = truncated(height * static_cast<double>(s.tw) / 2.0);
    const auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    px = clamp32(fx_whole.value_or(0));
    py = clamp32(fy_whole.value_or(0) - lift.value_or(0) - 1);
}

// The figure's offset is measured from the centre of the building and turns with it in quarter
// turns, while odd rotations swap the sides. A 2 by 3 building at rotation 1 covers 3 by 2, so its
// centre is at (1.5, 1) from its cell, and an offset of (1, 0) turns into (0, 1), giving (1.5, 2).
void building_attach_point(const sim::WorldIsland& island, const assets::BuildingType& type,
                           std::uint32_t cell_x, std::uint32_t cell_y, std::uint8_t rotation,
                           const assets::FigureType& figure, double& x, double& y) {
    const bool odd = (rotation & 1) != 0;
    const double w = odd ? type.size_y : type.size_x;
    const double h = odd ? type.size_x : type.size_y;
    const double dx = figure.flag_offset[0];
    const double dy = figure.flag_offset[1];
    double ox = dx, oy = dy;
    switch (rotation & 3) {
        case 1:
            ox = -dy, oy = dx;
            break;
        case 2:
            ox = -dx, oy = -dy;
            break;
        case 3:
            ox = dy, oy = -dx;
            break;
        default:
            break;
    }
    x = static_cast<double>(island.x) + cell_x + w / 2.0 + ox;
    y = static_cast<double>(island.y) + cell_y + h / 2.0 + oy;
}

// The banner is a player's colour number, not the player's index. A first sprite listed in
// banner_flags wins over the banner's own art, and the clock counts flag steps, not milliseconds.
std::optional<std::uint32_t> flag_sprite(const WorldLayers& layers, std::uint64_t banner,
                                         std::uint64_t clock) {
    if (layers.banners == nullptr || banner >= layers.banners->banners.size()) return std::nullopt;
    std::uint64_t number = kNoSprite;
    if (layers.banner_flags != nullptr && banner < layers.banner_flags->size() &&
        (*layers.banner_flags)[banner]) {
        const bool package = layers.package_flags != nullptr && banner < layers.package_flags->size() &&
                             (*layers.package_flags)[banner];
        // Eight frames unless the flag template gives its own count, which applies only to flags
        // not marked as package flags. A count of 0 is passed over, as it would divide by zero
        // below.
        std::uint64_t period = 8;
        if (!package && layers.banners->flag_template && layers.banners->flag_template->count != 0)
            period = layers.banners->flag_template->count;
        number = std::uint64_t{*(*layers.banner_flags)[banner]} + clock % period;
    } else {
        const BannerFlagArt& art = layers.banners->banners[banner].art;
        // Flags of the ship sheet need that sheet: without it ship_base is 0,
        // which would name the buildings.
        if (art.kind != BannerFlagArt::figure || art.count == 0 || !sheet_base(layers, 2))
            return std::nullopt;
        number = std::uint64_t{layers.ship_base} + art.first + clock % art.count;
    }
    // The largest 32-bit value is kept back to mean no sprite, so a sum that reaches it or goes
    // beyond is refused before narrowing.
    if (number >= kNoSprite) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

bool land_figure_sprites(const FigureInstance& instance, const sim::World& world, const WorldView& view_in,
                         const WorldLayers& layers, FigureSprites& out) {
    out = FigureSprites{};
    if (layers.figures == nullptr || layers.atlas == nullptr) return false;
    if (unexplored(world, layers.player, instance.island)) return false;
    const assets::FigureTable& figures = *layers.figures;
    const SpriteAtlas& atlas = *layers.atlas;
    const FigureType* type = figure_at(figures, instance.figure);
    if (type == nullptr) return false;
    // The sheet depends on the type, not just on the instance, so this is asked again when the
    // owner's colour swaps the type below.
    const auto sheet_for = [&instance](const FigureType& t) -> std::uint64_t {
        if (is_package(t)) return 0;
        return instance.has_sheet ? instance.sheet : t.block;
    };
    std::uint64_t sheet = sheet_for(*type);
    if (!sheet_base(layers, sheet)) return false;
    const WorldView view = sized(world, view_in);
    const std::uint8_t rotation = view.rotation;

    // Units wear their owner's colours.
    std::optional<std::uint32_t> tinted;
    std::uint16_t banner_number = 0;
    const std::optional<std::uint32_t> family = family_of(figures, instance.figure);
    const Banner* banner = family ? banner_of(world, layers, instance.owner, banner_number) : nullptr;
    if (banner != nullptr) {
        // This number counts within the figure's sheet. The tints take it in that form and give
        // back a full atlas number, which is why a tinted figure gets no sheet base added further
        // down.
        const std::uint64_t plain =
            sprite_of(*type, instance.anim, instance.frame, instance.direction, rotation);
        const auto tint_of = [&](const UnitTint* tint) -> std::optional<std::uint32_t> {
            if (tint == nullptr || plain > kNoSprite) return std::nullopt;
            return tint->sprite(banner_number, static_cast<unsigned>(plain));
        };
        // The owner's colour is tried in a fixed order. Sheet 0 first asks the templates. If that
        // gives nothing, a banner without a colour index of 0 to 3 uses the recoloured units of
        // sheet 1 or 0, and a banner with one picks a ready-made family member. Where none of
        // these applies, the figure keeps its plain sprite.
        if (sheet == 0) tinted = tint_of(layers.templates);
        if (!tinted) {
            if (!banner->has_colour_index || banner->colour_index > 3) {
                tinted = tint_of(sheet == 1 ? layers.units : sheet == 0 ? layers.package_units : nullptr);
            } else {
                // With a family starting at 20 and colour index 2, the figure drawn is 22. When
                // that is already the instance's own number, no swap is needed.
                const std::uint64_t member = std::uint64_t{*family} + banner->colour_index;
                const FigureType* other = member != instance.figure ? figure_at(figures, member) : nullptr;
                if (other != nullptr && is_package(*other) == is_package(*type)) {
                    // From here on the shadow and the offsets come from the new type too, and its
                    // sheet must exist or nothing is drawn.
                    type = other;
                    sheet = sheet_for(*type);
                    if (!sheet_base(layers, sheet)) return false;
                }
            }
        }
    }
    const std::uint64_t number =
        tinted ? *tinted
               : *sheet_base(layers, sheet) +
                     sprite_of(*type, instance.anim, instance.frame, instance.direction, rotation);
    const std::optional<Sized> main = sized_sprite(atlas, number);
    if (!main) return false;

    const Scale s = scale_of(view);
    const auto at = anchor_of(view, s, instance.x, instance.y, instance.height);
    if (!at) return false;

    const std::int64_t h = main->h;
    std::int64_t cut = 0;
    // The cut is a share of this sprite's height, rounded down: 57/256 of a sprite 40 rows high is
    // 8 rows. The full cut is handled apart so that it takes every row.
    if (instance.crop_cut != 0) cut = instance.crop_cut >= 256 ? h : h * instance.crop_cut / 256;
    // Must stay ahead of the shadow, so that a figure hidden completely leaves no shadow behind.
    if (cut >= h) return false;

    // The shadow first, the figure over it.
    if (const FigureType* shadow = figure_at(figures, type->shadow); shadow != nullptr && type->shadow != 0) {
        if (const auto base = sheet_base(layers, static_cast<std::uint64_t>(FigureSheet::shadows))) {
            // The shadow type is read with the figure's own animation, frame and direction, so the
            // two stay in step.
            const auto sprite = sized_sprite(atlas, *base + sprite_of(*shadow, instance.anim, instance.frame,
                                                                      instance.direction, rotation));
            if (sprite) {
                const std::int64_t x = at->x - sprite->w / 2;
                // y is a bottom edge, so half the height is added to centre the shadow on the
                // anchor, rounded up: 11 rows add 6. The crop's cut lifts the shadow by as many
                // rows as it takes from the figure.
                const std::int64_t y = at->y - at->lift - 1 + sprite->h - sprite->h / 2 - cut;
                if (fits(x) && fits(y)) {
                    DrawCommand c = command_at(*sprite, x, y);
                    shade(c, 1, 0, 128);
                    out.commands[out.count++] = c;
                }
            }
        }
    }
    // Called after the shadow is stored because it sets the row and depth that both commands
    // share, and it removes the shadow again if the figure cannot be placed.
    std::optional<DrawCommand> c = figure_command(*main, *at, s, *type, out);
    if (!c) return false;
    c->clip = static_cast<std::uint16_t>(std::min<std::int64_t>(cut, 0xFFFF));
    out.commands[out.count++] = *c;
    return true;
}

bool effect_figure_sprites(const EffectFigure& effect, const sim::World& world, const WorldView& view_in,
                           const WorldLayers& layers, std::uint64_t real_ms, FigureSprites& out) {
    out = FigureSprites{};
    if (layers.figures == nullptr || layers.atlas == nullptr) return false;
    if (unexplored(world, layers.player, effect.island)) return false;
    const FigureType* type = figure_at(*layers.figures, effect.figure);
    if (type == nullptr) return false;
    const std::uint64_t sheet = is_package(*type) ? 0 : effect.sheet;
    const auto base = sheet_base(layers, sheet);
    if (!base) return false;
    const WorldView view = sized(world, view_in);
    std::uint64_t frame = effect.frame;
    // Effects without a fixed frame run on the real-time clock, shifted by their own offset. With
    // speed 50 and 6 frames, 1000 ms plus an offset of 130 gives step 22 and so frame 4.
    if (!effect.fixed_frame) {
        frame = 0;
        if (effect.anim < type->anims.size() && type->anims[effect.anim].present) {
            const assets::FigureAnim& a = type->anims[effect.anim];
            if (a.count > 0)
                frame = ((real_ms + effect.time_offset) / std::max<std::uint32_t>(a.speed, 1)) % a.count;
        }
    }
    const auto main = sized_sprite(
        *layers.atlas, *base + sprite_of(*type, effect.anim, frame, effect.direction, view.rotation));
    if (!main) return false;
    const Scale s = scale_of(view);
    const auto at = anchor_of(view, s, effect.x, effect.y, effect.height);
    if (!at) return false;

    const FigureType* shadow = type->shadow != 0 ? figure_at(*layers.figures, type->shadow) : nullptr;
    const auto shadow_base = sheet_base(layers, static_cast<std::uint64_t>(FigureSheet::shadows));
    // The test uses the height above the ground below, not the absolute lift, so an effect over
    // raised ground keeps its shadow for just as long.
    if (shadow != nullptr && shadow_base && effect.height - effect.ground < kShadowHeight) {
        const auto sprite = sized_sprite(
            *layers.atlas,
            *shadow_base + sprite_of(*shadow, effect.anim, frame, effect.direction, view.rotation));
        const auto ground = truncated(effect.ground * static_cast<double>(s.tw) / 2.0);
        if (sprite && ground) {
            const std::int64_t x = at->x - sprite->w / 2;
            // The shadow is lifted by the ground alone and stays there while the effect rises.
            // Half of its height is rounded down here: 11 rows add 5.
            const std::int64_t y = at->y - *ground - 1 + sprite->h / 2;
            if (fits(x) && fits(y)) {
                DrawCommand c = command_at(*sprite, x, y);
                shade(c, 1, 0, 128);
                out.commands[out.count++] = c;
            }
        }
    }
    const std::optional<DrawCommand> c = figure_command(*main, *at, s, *type, out);
    if (!c) return false;
    out.commands[out.count++] = *c;
    return true;
}

bool building_figure_sprites(const BuildingFigure& figure, const sim::World& world,
                             const assets::BuildingTable& buildings, const WorldView& view_in,
                             const WorldLayers& layers, std::uint64_t game_ms, FigureSprites& out) {
    out = FigureSprites{};
    if (layers.figures == nullptr || layers.atlas == nullptr) return false;
    const FigureType* type = figure_at(*layers.figures, figure.figure);
    if (type == nullptr) return false;
    // Ore mountains skip the island test because they have a stricter one of their own: the viewer
    // must know the deposit itself.
    if (figure.role != BuildingFigureRole::ore_mountain && unexplored(world, layers.player, figure.island))
        return false;
    const WorldView view = sized(world, view_in);
    const std::uint64_t effects = static_cast<std::uint64_t>(FigureSheet::effects);
    const double h = figure.height;
    // The starting value for every role; those that stand at their full height or on the ground
    // overwrite it below.
    double lift = h - kSink;
    std::uint64_t anim = 0;
    std::optional<std::uint64_t> number;
    const sim::Production* production = world.production(figure.island, figure.cell_x, figure.cell_y);
    const auto switched_on = [](const sim::Production& p) { return p.in_use == 1 && p.on == 1; };
    // The building type at the figure's cell, for its idle limit.
    const auto idle_limit = [&]() -> std::int64_t {
        // A limit of 0 means that none is known, which is also the answer for a cell off the map
        // or without a building. The callers then show no idle sign.
        if (figure.island >= world.islands.size()) return 0;
        const sim::IslandMap& map = world.islands[figure.island].map;
        if (figure.cell_x >= map.width || figure.cell_y >= map.height) return 0;
        const sim::SubTile sub = map.sub_tile(buildings, figure.cell_x, figure.cell_y);
        return sub.type != nullptr ? sub.type->max_no_raw : 0;
    };
    switch (figure.role) {
        case BuildingFigureRole::flag: {
            if (type->block != 2 || figure.owner >= world.players.size()) return false;
            // The phase is added in whole flag steps, so flags on different buildings need not
            // wave in time. This role sets the atlas number itself and so skips the effects sheet
            // after the switch.
            number =
                flag_sprite(layers, world.players[figure.owner].colour, game_ms / kFlagStepMs + figure.phase);
            if (!number) return false;
            lift = 0;
            break;
        }
        case BuildingFigureRole::smoke:
            if (production == nullptr || !switched_on(*production) || production->rate == 0) return false;
            anim = 0;
            lift = h;
            break;
        case BuildingFigureRole::status_sign: {
            // Only the owner sees whether a building is stopped or idle.
            if (figure.owner != layers.player) return false;
            const std::int64_t limit = idle_limit();
            lift = h;
            if (production != nullptr) {
                // Tested before the switches, so a halted building shows animation 2 whether or
                // not it is switched on.
                if ((production->flags & kHalted) != 0) {
                    anim = 2;
                } else if (switched_on(*production)) {
                    // Without a limit every running building would look idle.
                    if (limit == 0 || production->wait < limit) return false;
                    anim = 1;
                } else {
                    anim = 0;
                }
                break;
            }
            // Cells without a production may still hold a building listed in cost_buildings, which
            // has its own running flag and shortage counter. The first entry at the cell is used,
            // and without one there is no sign.
            const sim::CostBuilding* yard = nullptr;
            for (const sim::CostBuilding& b : world.cost_buildings) {
                if (b.island == figure.island && b.x == figure.cell_x && b.y == figure.cell_y) {
                    yard = &b;
                    break;
                }
            }
            if (yard == nullptr) return false;
            const sim::Disaster* disaster =
                sim::disaster_at(world, figure.island, figure.cell_x, figure.cell_y);
            if (disaster != nullptr && disaster->kind == kFire) {
                // Fire shares animation 2 with halted productions but stands lower by kSink, and
                // it takes precedence over the yard's own state.
                anim = 2;
                lift = h - kSink;
            } else if (yard->flag != 1) {
                anim = 0;
            } else {
                // A working yard short of material for long shows the idle sign.
                if (limit == 0 || yard->short_cycles < limit) return false;
                anim = 1;
            }
            break;
        }
        case BuildingFigureRole::house_sign: {
            const sim::House* house = world.house(figure.island, figure.cell_x, figure.cell_y);
            if (house == nullptr) return false;
            // Only the two lowest bits matter: 0 shows nothing, 1 shows animation 0 at full
            // height, and 2 or 3 show animation 1 lowered by kSink.
            const std::uint64_t sign = house->services & 3;
            if (sign == 0) return false;
            if (sign == 1) {
                anim = 0;
                lift = h;
            } else {
                anim = 1;
            }
            break;
        }
        case BuildingFigureRole::market_sign:
            if (production == nullptr || (production->flags & kHalted) == 0 || figure.owner != layers.player)
                return false;
            anim = 2;
            lift = h;
            break;
        case BuildingFigureRole::ore_mountain: {
            // Viewer 255 is not a player and knows no deposits, so no mountain sign is shown for
            // it.
            if (layers.player == 255 || figure.island >= world.islands.size()) return false;
            bool known = false;
            for (const auto& deposit : world.islands[figure.island].deposits) {
                known = known || (deposit.x == figure.cell_x && deposit.y == figure.cell_y &&
                                  deposit.known.contains(layers.player));
            }
            if (!known) return false;
            anim = 0;
            lift = 0;
            break;
        }
        default:
            return false;
    }
    // Every role but the flag takes its sprite from the effects sheet. The direction is fixed at
    // 0, so only the view's rotation can turn the picture.
    if (!number) {
        const auto base = sheet_base(layers, effects);
        if (!base) return false;
        const std::uint64_t frame = clock_frame(*type, anim, game_ms, figure.phase);
        number = *base + sprite_of(*type, anim, frame, 0, view.rotation);
    }
    const auto main = sized_sprite(*layers.atlas, *number);
    if (!main) return false;
    const Scale s = scale_of(view);
    const auto at = anchor_of(view, s, figure.x, figure.y, lift);
    if (!at) return false;
    std::optional<DrawCommand> c = figure_command(*main, *at, s, *type, out);
    if (!c) return false;
    if (figure.role == BuildingFigureRole::smoke) shade(*c, 2, 255, 128);
    out.commands[out.count++] = *c;
    return true;
}

// False means the ship has no usable figure type or the layers lack the tables. True only promises
// that the ship was handled: parts without a sprite, or out of pixel range, stay absent, and
// possibly all of them do.
bool ship_sprites(const sim::Ship& ship, const sim::World& world, const WorldView& view_in,
                  const WorldLayers& layers, std::uint64_t game_ms, ShipSprites& out) {
    out = ShipSprites{};
    if (layers.figures == nullptr || layers.atlas == nullptr) return false;
    const assets::FigureTable& figures = *layers.figures;
    const SpriteAtlas& atlas = *layers.atlas;
    const FigureType* type = figure_at(figures, ship.figure);
    if (type == nullptr || !(type->block == 2 || is_package(*type))) return false;
    const bool package = is_package(*type);
    // The next figure number is the damaged look, used below half health. With a health of 100, 49
    // points give 6272 / 100 = 62 and count as damaged, while 50 give 64 and do not. A ship at 0
    // points keeps its normal type.
    if (!package && ship.hit_points > 0 && type->health > 0 &&
        std::uint64_t{ship.hit_points} * 128 / type->health <= 63) {
        const FigureType* damaged = figure_at(figures, std::uint64_t{ship.figure} + 1);
        if (damaged != nullptr && damaged->block == 2) type = damaged;
    }
    // Ship sprites of Halvoria's own ships lie on the ship sheet; without it
    // nothing of the ship sheet is drawn.
    const bool ship_sheet = sheet_base(layers, static_cast<std::uint64_t>(FigureSheet::ships)).has_value();
    const std::uint64_t ship_base = layers.ship_base;

    const WorldView view = sized(world, view_in);
    const Scale s = scale_of(view);
    double wx = 0, wy = 0;
    // The trail's position comes first, then the fine position in 1/4096 of a tile, where 8192 is
    // tile 2.0. Both fine values at 0 count as not set, and the centre of the ship's cell is used.
    if (layers.ship_trail != nullptr) {
        layers.ship_trail->position(ship, wx, wy);
    } else if (ship.fine_x != 0 || ship.fine_y != 0) {
        wx = ship.fine_x / 4096.0;
        wy = ship.fine_y / 4096.0;
    } else {
        wx = ship.x + 0.5;
        wy = ship.y + 0.5;
    }
    double px = 0, py = 0;
    project_point(view, wx, wy, px, py);
    const auto fx = floored(px);
    const auto fy = floored(py);
    // Despite its name this raises only the flag, never the hull. An unusable value still leaves
    // the whole ship without parts.
    const auto hull_lift = truncated(type->flag_offset[2] * static_cast<double>(s.tw) / 2.0);
    if (!fx || !fy || !hull_lift) return true;
    // The hull's foot line, which sets the row and depth of the whole ship, so its parts sort
    // together against other figures.
    const std::int64_t k = *fy + scaled(s, type->pos_offset[1]);
    FigureSprites placed;
    if (!place(placed, k, s)) return true;
    out.row = placed.row;
    out.depth = placed.depth;
    // The direction as seen on screen: each quarter turn of the view adds two eighths. Direction 7
    // at rotation 1 gives 9, which wraps to 1.
    const std::uint8_t d = static_cast<std::uint8_t>((ship.direction + 2u * view.rotation) & 7);
    const auto put = [](ShipSprites::Part& part, const Sized& sprite, std::int64_t x, std::int64_t y) {
        if (!fits(x) || !fits(y)) return;
        part.command = command_at(sprite, x, y);
        part.present = true;
    };

    // Hull.
    std::optional<Sized> hull;
    const std::int64_t hull_y = k + scaled(s, type->pos_offset[0]) - 1;
    {
        std::optional<std::uint64_t> number;
        // The number within the sheet: each direction has its own run of `rotations` sprites and
        // the hull uses the first. With gfx 200, 4 rotations and direction 3 this is 212.
        const std::uint64_t within = std::uint64_t{type->gfx} + std::uint64_t{type->rotations} * d;
        if (package) {
            number = sheet_base(layers, 0).value_or(0) + within;
            // As for land units, the template takes the number within the sheet and returns a full
            // atlas number, so it replaces the sum instead of adding to it.
            if (layers.templates != nullptr && ship.owner < world.players.size() && within <= kNoSprite) {
                const std::uint16_t banner = world.players[ship.owner].colour;
                if (const auto t = layers.templates->sprite(banner, static_cast<unsigned>(within)))
                    number = *t;
            }
        } else if (ship_sheet) {
            number = ship_base + within;
        }
        if (number) hull = sized_sprite(atlas, *number);
        if (hull) put(out.hull, *hull, *fx - hull->w / 2, hull_y);
    }

    // Sinking: the hull goes down behind a splash.
    std::int64_t sunk_by = 0;
    if (ship.sunk && ship.activity == kShipSinking) {
        // The type's time is in milliseconds and the ship's clocks are in microseconds, hence the
        // factor of 1000.
        const std::int64_t total = std::int64_t{type->die_time == 0 ? kSinkingMs : type->die_time} * 1000;
        // Sinking takes up the end of the activity. With a duration of 5 s and a sinking time of 3
        // s it starts after 2 s, so at 3.5 s r is 1.5 s. If the duration is shorter than the
        // sinking time, it starts at once.
        const std::int64_t r =
            std::int64_t{ship.elapsed_us} - std::max<std::int64_t>(0, std::int64_t{ship.duration_us} - total);
        if (r > 0) {
            // The hull drops half a tile width per second: after 1.5 s at a tile width of 64 that
            // is 48 pixels.
            sunk_by =
                truncated(static_cast<double>(r) / 1000000.0 * static_cast<double>(s.tw) / 2.0).value_or(0);
            const FigureType* splash = figure_at(figures, kSplash);
            const auto base = sheet_base(layers, static_cast<std::uint64_t>(FigureSheet::effects));
            if (splash != nullptr && base) {
                // The last frame, 35, is held for the first 0.3 s. After that the frames run from
                // 0 at one per 110 ms, so 1.5 s gives 1200 / 110 = 10. The upper limit keeps the
                // number inside this direction's 36 frames.
                const std::int64_t f = r < 300000 ? 35 : std::min<std::int64_t>(35, (r / 1000 - 300) / 110);
                const auto sprite =
                    sized_sprite(atlas, *base + splash->gfx + std::uint64_t{kSplashFrames} * d +
                                            static_cast<std::uint64_t>(f));
                if (sprite) {
                    put(out.splash, *sprite, *fx - sprite->w / 2,
                        *fy + scaled(s, splash->pos_offset[1]) + scaled(s, splash->pos_offset[0]) - 1);
                }
            }
            // The hull moves down and loses the same number of rows at its bottom, so its visible
            // edge stays at the old water line. Once the drop reaches the sprite's height, every
            // row is cut.
            if (sunk_by > 0 && out.hull.present && hull) {
                const std::int64_t y = std::int64_t{out.hull.command.y} + sunk_by;
                if (fits(y)) {
                    out.hull.command.y = static_cast<std::int32_t>(y);
                    out.hull.command.clip =
                        static_cast<std::uint16_t>(std::min<std::int64_t>(hull->h, sunk_by));
                } else {
                    out.hull.present = false;
                }
            }
        }
    }

    // Wake.
    if (!ship.sunk && ship.activity == kShipRunning && ship_sheet) {
        const FigureType* wave = type->bow_figure != 0 ? figure_at(figures, type->bow_figure) : nullptr;
        if (wave != nullptr) {
            std::uint64_t frames = kWakeFrames;
            if (!wave->anims.empty() && wave->anims[0].present && wave->anims[0].count != 0)
                frames = wave->anims[0].count;
            const auto sprite =
                sized_sprite(atlas, ship_base + wave->gfx + std::uint64_t{wave->rotations} * d +
                                        (game_ms / kFlagStepMs) % frames);
            // The wake rests on the ship's foot line and adds only its own first offset, so it
            // follows the hull when the ship type shifts it.
            if (sprite) put(out.wake, *sprite, *fx - sprite->w / 2, k + scaled(s, wave->pos_offset[0]) - 1);
        }
    }

    // Cannon smoke beside the ship.
    if (!ship.sunk && ship_sheet && layers.ship_smoke != nullptr) {
        const auto found = layers.ship_smoke->find(ship.id);
        const FigureType* smoke =
            found != layers.ship_smoke->end() ? figure_at(figures, found->second.figure) : nullptr;
        if (smoke != nullptr && smoke->block == 2) {
            const std::uint64_t side = found->second.side ? 1 : 0;
            // Turns the smoke three quarters round from the ship's direction, and half a turn more
            // or less for the other side: direction 0 gives 6 for one side and 2 for the other.
            // The view's rotation is left out because sprite_of receives it separately.
            const auto facing = static_cast<std::uint8_t>((ship.direction + 8u - 4u * side + 6u) & 7);
            const auto sprite = sized_sprite(
                atlas, ship_base + sprite_of(*smoke, 0, found->second.frame, facing, view.rotation));
            // Unlike the facing above, this angle already includes the view's rotation, since the
            // offset is worked out directly in screen directions. The second axis lies a quarter
            // turn further on.
            const std::uint64_t alpha = (d + 4 * side) & 7;
            const std::uint64_t beta = alpha + 2;
            const double dx = smoke->flag_offset[0];
            const double dy = smoke->flag_offset[1];
            const double big_x = sin_eighth(alpha) * dx + sin_eighth(beta) * dy;
            const double big_y = cos_eighth(alpha) * dx + cos_eighth(beta) * dy;
            // Projects the turned offset like a map position: the difference of the axes goes
            // sideways and their sum goes up. At angle 0 and a tile width of 64, an offset of (1,
            // 0) moves the smoke 32 pixels left and 16 up.
            const auto sx = floored((big_x - big_y) * static_cast<double>(s.tw) / 2.0 + px);
            const auto sy = floored(py - (big_x + big_y) * static_cast<double>(s.half_height));
            const auto raised = truncated(smoke->flag_offset[2] * static_cast<double>(s.tw) / 2.0);
            if (sprite && sx && sy && raised) {
                // Commands give the bottom edge, so adding the sprite's height hangs the smoke
                // down from its point. The two offsets are added before scaling, which can differ
                // by a pixel from scaling each alone: at width 16, 3 and 3 give 1 together but 0
                // apart.
                put(out.smoke, *sprite, *sx - sprite->w / 2,
                    *sy - *raised - 1 +
                        s.tw * (std::int64_t{type->pos_offset[1]} + smoke->pos_offset[0]) / 64 + sprite->h);
                // The two sides give opposite answers for the same screen direction. For
                // directions 0 to 3 the smoke of side 0 lies behind the hull and that of side 1 in
                // front; for 4 to 7 it is the other way round.
                out.smoke_behind = (d < 4) != (side == 1);
            }
        }
    }

    // The flag: white when the ship gives up, else its owner's.
    std::optional<std::uint32_t> flag;
    // There is no falling back: if the white flag's figure or the ship sheet is missing, the ship
    // shows no flag at all, not its owner's.
    if (ship.white_flag) {
        const FigureType* white = figure_at(figures, kWhiteFlag);
        if (white != nullptr && white->block == 2 && ship_sheet) {
            const std::uint64_t n = ship_base + white->gfx + (game_ms / kFlagStepMs) % kWhiteFlagFrames;
            if (n < kNoSprite) flag = static_cast<std::uint32_t>(n);
        }
    } else if (ship.owner < world.players.size()) {
        flag = flag_sprite(layers, world.players[ship.owner].colour, game_ms / kFlagStepMs);
    }
    if (flag) {
        const auto sprite = sized_sprite(atlas, *flag);
        // A quarter turn on from the ship's screen direction. Only the second offset is used, so
        // the flag shifts along this one axis, by the same projection as the smoke.
        const std::uint64_t gamma = (ship.direction + 2u * view.rotation + 2u) & 7;
        const double f = type->flag_offset[1];
        const auto fx2 =
            floored(px + (sin_eighth(gamma) - cos_eighth(gamma)) * f * static_cast<double>(s.tw) / 2.0);
        const auto fy2 =
            floored(py - (cos_eighth(gamma) + sin_eighth(gamma)) * f * static_cast<double>(s.half_height));
        if (sprite && fx2 && fy2) {
            // The flag hangs down from its point, like the smoke, and is raised by the lift worked
            // out for the type. It needs hull_y below, which does not include the sinking.
            std::int64_t y = *fy2 - *hull_lift - 1 + scaled(s, type->pos_offset[1]) + sprite->h;
            bool shown = true;
            std::int64_t clip = 0;
            if (sunk_by > 0) {
                // The flag sinks as far as the hull, and the rows below the old water line are
                // cut. With the line at 100 and the flag's bottom edge at 110, 10 rows go.
                y += sunk_by;
                // Under the water line of the hull before it sank.
                clip = std::max<std::int64_t>(0, y - hull_y);
                // When the cut reaches the full height the flag is under water and the part stays
                // absent.
                shown = clip < sprite->h;
            }
            if (shown) {
                put(out.flag, *sprite, *fx2 - sprite->w / 2, y);
                out.flag.command.clip = static_cast<std::uint16_t>(std::min<std::int64_t>(clip, 0xFFFF));
            }
        }
    }
    return true;
}

// Appends to the list without clearing it. What it adds depends on the map, the owners, the
// deposits and the tables, not on whether a production runs or a deposit is known;
// building_figure_sprites tests that at each draw.
void collect_island_building_figures(const sim::World& world, const assets::BuildingTable& buildings,
                                     const assets::FigureTable& figures, std::uint16_t island_index,
                                     std::vector<BuildingFigure>& out) {
    if (island_index >= world.islands.size()) return;
    const sim::WorldIsland& island = world.islands[island_index];
    const sim::IslandMap& map = island.map;
    const auto phase_of = [&island](std::uint32_t cx, std::uint32_t cy) {
        const std::uint64_t wx = std::uint64_t{island.x} + cx;
        const std::uint64_t wy = std::uint64_t{island.y} + cy;
        // Derived from the world position alone, so a building keeps its phase each time the list
        // is rebuilt. World cell (10, 20) gives 260 + 70 = 330 and so 74.
        return static_cast<std::uint8_t>((13 * wy + 7 * wx) % 256);
    };
    const auto centre = [&island](const assets::BuildingType& type, std::uint32_t cx, std::uint32_t cy,
                                  std::uint8_t rotation, double& x, double& y) {
        // Odd rotations swap the footprint's sides, in the same way as building_attach_point does.
        const bool odd = (rotation & 1) != 0;
        x = static_cast<double>(island.x) + cx + (odd ? type.size_y : type.size_x) / 2.0;
        y = static_cast<double>(island.y) + cy + (odd ? type.size_x : type.size_y) / 2.0;
    };
    for (std::uint32_t cy = 0; cy < map.height; ++cy) {
        for (std::uint32_t cx = 0; cx < map.width; ++cx) {
            const sim::MapCell& cell = map.cell(cx, cy);
            if (cell.graphic == sim::MapCell::kEmpty || cell.owner == 255) continue;
            const sim::SubTile sub = map.sub_tile(buildings, cx, cy);
            // A building can cover several cells, but only the one that sub_tile names as its
            // origin passes, so its figures are added once.
            if (sub.type == nullptr || sub.x != cx || sub.y != cy) continue;
            const assets::BuildingType& type = *sub.type;
            // For markets, kontors and watch towers this first slot names the flag figure; for
            // production kinds 1 to 6 it names real smoke.
            const std::uint16_t smoke = type.smoke_figures[0];
            // No branch below adds more than two figures. The array has no bounds check, so a
            // third needs a larger array.
            std::array<std::pair<BuildingFigureRole, std::uint16_t>, 2> adds{};
            std::size_t count = 0;
            const auto add = [&](BuildingFigureRole role, std::uint16_t number) {
                adds[count++] = {role, number};
            };
            const std::int32_t kind = type.production_kind;
            if (kind == kMarketProduction) {
                add(BuildingFigureRole::flag, smoke);
                add(BuildingFigureRole::market_sign, kMarketSign);
            } else if (kind == kKontor || kind == kWatchTower) {
                add(BuildingFigureRole::flag, smoke);
            } else if (kind == kHome) {
                add(BuildingFigureRole::house_sign, kHouseSign);
            } else if (kind == kYard) {
                add(BuildingFigureRole::status_sign, kStatusSign);
            } else if (kind >= 1 && kind <= 6) {
                add(BuildingFigureRole::status_sign, kStatusSign);
                add(BuildingFigureRole::smoke, smoke);
            }
            const std::uint8_t rotation = cell.rotation & 3;
            for (std::size_t i = 0; i < count; ++i) {
                const auto [role, number] = adds[i];
                // Figure number 0 means none, so a building without a smoke or flag figure just
                // goes without it.
                const FigureType* figure = number != 0 ? figure_at(figures, number) : nullptr;
                if (figure == nullptr) continue;
                BuildingFigure b;
                b.role = role;
                b.figure = number;
                b.owner = cell.owner;
                b.phase = phase_of(cx, cy);
                b.island = island_index;
                b.cell_x = static_cast<std::uint16_t>(cx);
                b.cell_y = static_cast<std::uint16_t>(cy);
                // The status sign stands over the middle of the building at the height the
                // building type gives. The other roles use the offset and height stored with their
                // own figure, turned with the building.
                if (role == BuildingFigureRole::status_sign) {
                    centre(type, cx, cy, rotation, b.x, b.y);
                    b.height = type.unit_offset;
                } else {
                    building_attach_point(island, type, cx, cy, rotation, *figure, b.x, b.y);
                    b.height = figure->flag_offset[2];
                }
                out.push_back(b);
            }
        }
    }
    for (const auto& deposit : island.deposits) {
        // Only these two kinds have a mountain figure: 2 takes the iron one and 3 the gold one.
        if (deposit.kind != 2 && deposit.kind != 3) continue;
        if (deposit.x >= map.width || deposit.y >= map.height) continue;
        const sim::SubTile sub = map.sub_tile(buildings, deposit.x, deposit.y);
        // The deposit must lie on the origin cell of an ore building; otherwise no figure is added
        // for it.
        if (sub.type == nullptr || sub.x != deposit.x || sub.y != deposit.y ||
            sub.type->production_kind != kOre)
            continue;
        const std::uint16_t number = deposit.kind == 2 ? kIronMountain : kGoldMountain;
        if (figure_at(figures, number) == nullptr) continue;
        BuildingFigure b;
        b.role = BuildingFigureRole::ore_mountain;
        b.figure = number;
        // The mountain belongs to nobody. Its visibility rests on who knows the deposit, which is
        // tested when it is drawn.
        b.owner = 255;
        b.phase = phase_of(deposit.x, deposit.y);
        b.island = island_index;
        b.cell_x = deposit.x;
        b.cell_y = deposit.y;
        centre(*sub.type, deposit.x, deposit.y, map.cell(deposit.x, deposit.y).rotation & 3, b.x, b.y);
        b.height = sub.type->unit_offset;
        out.push_back(b);
    }
}

std::vector<BuildingFigure> collect_building_figures(const sim::World& world,
                                                     const assets::BuildingTable& buildings,
                                                     const assets::FigureTable& figures) {
    std::vector<BuildingFigure> out;
    // The second bound keeps a real island from being given the number that stands for no island.
    for (std::size_t i = 0; i < world.islands.size() && i < sim::kNoIsland; ++i)
        collect_island_building_figures(world, buildings, figures, static_cast<std::uint16_t>(i), out);
    return out;
}

}  // namespace tavro::render
