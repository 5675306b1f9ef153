/*
 * Chooses the sprite and tint that show a banner and puts them on a panel gadget. A caller first
 * finds the player's banner, which may be null, then passes it with an art to set_banner_graphic,
 * which turns to banner_picture when no package arms apply. Nothing is stored here.
 */
#include "app/panels/banners.h"

#include "app/panels/selection_panel.h"
#include "halvkit/core/saturate.h"
#include "render/banner.h"
#include "sim/world/world.h"
#include "ui/interface_sprites.h"
#include "ui/panel.h"

namespace tavro::app {

ui::ColourTint plain_tint(assets::Rgba colour) {
    ui::ColourTint tint;
    tint.colour = colour;
    tint.variant_step = 1;
    tint.variant_count = 1;
    return tint;
}

BannerPicture banner_picture(const render::BannerArt& art, const render::Banner* banner) {
    if (banner != nullptr && art.package_arms_first) {
        if (const auto arms = ui::package_arms_sprite(banner->id))
            return BannerPicture{*arms, plain_tint(banner->colour)};
    }
    const render::BannerLook look = render::banner_art(art, banner);
    BannerPicture picture{halvkit::core::clamp_i32(std::int64_t{look.sprite}), std::nullopt};
    if (look.tint) {
        ui::ColourTint tint;
        tint.colour = look.colour;
        tint.variant_step = static_cast<std::int32_t>(art.stride);
        tint.variant_count = art.count;
        tint.own_variant = art.fallback;
        tint.reference_variant = look.pattern;
        picture.tint = tint;
    }
    return picture;
}

// banner_picture can also return arms, but its result does not say which sheet the sprite belongs
// to. Testing for arms first lets this function pass 0 for them and the caller's sheet for the
// rest.
void set_banner_graphic(ui::Panel& panel, std::int32_t gadget, const render::BannerArt& art,
                        const render::Banner* banner, std::int32_t sheet) {
    // A package's arms always come from the interface sheet.
    if (banner != nullptr && art.package_arms_first) {
        if (const auto arms = ui::package_arms_sprite(banner->id)) {
            panel.set_graphic(gadget, *arms, 0, plain_tint(banner->colour));
            return;
        }
    }
    const BannerPicture picture = banner_picture(art, banner);
    panel.set_graphic(gadget, picture.sprite, sheet, picture.tint);
}

const render::Banner* player_banner(const PanelContext& context, std::uint8_t player) {
    if (context.banners == nullptr || context.simulation == nullptr) return nullptr;
    const sim::World& world = context.world();
    if (player >= world.players.size()) return nullptr;
    // The banner follows the player's colour, not the player's number: player 2 with colour 5 gets
    // banners[5]. The pointer refers into the context's table.
    const std::size_t colour = world.players[player].colour;
    if (colour >= context.banners->banners.size()) return nullptr;
    return &context.banners->banners[colour];
}

}  // namespace tavro::app
