#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/screen/selection.h"
#include "assets/gadget_layout.h"
#include "assets/text_table.h"
#include "ui/panel.h"

namespace tavro::sim {
struct PlayerFigures;
}

namespace tavro::render {
struct Banner;
struct BannerArt;
}  // namespace tavro::render

namespace tavro::app {

// INFO.GAD with the goods balance button made room for: the rows from the
// balance on moved up and the button added below the rating; unchanged
// without the rating's row.
assets::GadgetLayout info_layout(assets::GadgetLayout layout);

// The information page: the player's banner, the money and population
// figures, the points with the rating button, and the buttons that open the
// ship and town lists, the treaties and the goods balance.
class InfoPanel {
public:
    static constexpr std::int32_t kTitle = 57002;
    static constexpr std::int32_t kBannerBack = 57003;
    static constexpr std::int32_t kBanner = 57004;
    static constexpr std::int32_t kBalance = 57024;
    static constexpr std::int32_t kTrend = 57025;
    static constexpr std::int32_t kPointsLabel = 57026;
    static constexpr std::int32_t kPoints = 57027;
    static constexpr std::int32_t kRating = 57028;
    static constexpr std::int32_t kTreaties = 57031;
    static constexpr std::int32_t kShips = 57032;
    static constexpr std::int32_t kTowns = 57033;
    static constexpr std::int32_t kGoodsBalance = 57040;

    InfoPanel(assets::GadgetLayout layout, const assets::TextTable* texts);

    ui::Panel panel;
    std::vector<std::string> game_texts;  // the section "GAME"
    std::int32_t banner_sprite = 0;
    std::int32_t trend_sprite = 0;
    bool rating_requested = false;
    bool stats_requested = false;
    bool rating_allowed = true;

    void set_points(std::int64_t points, bool allowed);
    // Coordinates relative to the panel's origin; the list or treaties view
    // a click asks for, the last one of the step winning.
    std::optional<Selection::Kind> mouse(std::int32_t x, std::int32_t y, bool down);
    // The status text of the hovered gadget; `lines` are the bar's texts.
    std::optional<std::string> help(const std::vector<std::string>& lines) const;
    // Every frame before drawing; `banner` null without a banner.
    void refresh(const sim::PlayerFigures& figures, const render::Banner* banner);

private:
    std::string game_line(std::size_t line) const;
};

}  // namespace tavro::app
