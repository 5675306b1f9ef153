#pragma once

// How the interface shows a player's banner on a gadget: a package's coat of
// arms where the art allows it, else the art's variant, tinted where needed.

#include <cstdint>
#include <optional>

#include "assets/sprite_sheet.h"
#include "ui/draw_item.h"

namespace tavro::render {
struct Banner;
struct BannerArt;
struct BannerTable;
}  // namespace tavro::render

namespace tavro::ui {
class Panel;
}  // namespace tavro::ui

namespace tavro::app {

struct PanelContext;

// A tint that turns a sprite wholly into the colour.
ui::ColourTint plain_tint(assets::Rgba colour);

// The sprite and tint that show a banner in an art.
struct BannerPicture {
    std::int32_t sprite = 0;
    std::optional<ui::ColourTint> tint;
};
BannerPicture banner_picture(const render::BannerArt& art, const render::Banner* banner);

// Shows a banner on a gadget of the panel, from the given sprite sheet.
void set_banner_graphic(ui::Panel& panel, std::int32_t gadget, const render::BannerArt& art,
                        const render::Banner* banner, std::int32_t sheet);

// The banner of a player's colour, or null when the context has no banners or
// the player or colour is not there.
const render::Banner* player_banner(const PanelContext& context, std::uint8_t player);

namespace panel_detail {

// Shows a player's banner in a gadget: Halvoria's four colours from the base
// sprite on, a package's arms where it has them.
void set_player_banner(ui::Panel& panel, std::int32_t gadget, std::int32_t base, const PanelContext& context,
                       std::uint8_t player);

}  // namespace panel_detail

}  // namespace tavro::app
