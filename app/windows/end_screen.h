#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/gadget_layout.h"
#include "sim/outcome/score_sheet.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/panel.h"

namespace tavro::render {
struct BannerTable;
}

namespace tavro::app {

// The score sheet at a game's end, or asked for during it: one player's
// numbers, banner and name over the installation's end-screen layout, a strip
// of the players' banners to switch between them with their ranks, and the
// three ways on. It only answers; the game screen closes it through the HUD.
class EndScreen {
public:
    enum class Choice : std::uint8_t { main_menu = 0, mission = 1, keep_playing = 2 };

    static constexpr std::int32_t kMenuButton = 36001;
    static constexpr std::int32_t kMissionButton = 36002;
    static constexpr std::int32_t kKeepButton = 36003;
    static constexpr std::int32_t kScore = 36004;
    static constexpr std::int32_t kBanner = 36005;
    static constexpr std::int32_t kName = 36006;
    static constexpr std::int32_t kFirstCell = 36051;
    static constexpr std::int32_t kLeftArrow = 36061;
    static constexpr std::int32_t kRightArrow = 36062;
    // The arrows borrowed from the cargo transfer's layout.
    static constexpr std::int32_t kLeftModel = 45007;
    static constexpr std::int32_t kRightModel = 45008;
    // Where the hint stands when the layout gives no better place.
    static constexpr std::int32_t kHintX = 440;
    static constexpr std::int32_t kHintBottom = 680;

    // `layout` is the end screen's (none without one), `extra` the layout
    // that holds the arrows (may be null).
    explicit EndScreen(std::optional<assets::GadgetLayout> layout = std::nullopt,
                       const assets::GadgetLayout* extra = nullptr);

    std::optional<ui::Panel> panel;
    double scale = 1.0;
    std::int32_t banner_graphic = 0;
    std::int32_t cell_graphic = 0;
    std::int32_t cell_press = 0;
    std::uint64_t cells = 0;
    bool has_arrows = false;
    const render::BannerTable* banners = nullptr;
    sim::EndScreenSummary summary;
    std::uint64_t selected = 0;
    bool preview = false;
    // The first row of each of Halvoria's four colours.
    std::array<std::optional<std::size_t>, 4> colour_rows{};
    // The strip shows the rows in rank order from `offset`; otherwise its
    // cells are the four colours'.
    bool strip_mode = false;
    std::vector<std::size_t> order;
    std::vector<std::uint64_t> ranks;
    std::uint64_t offset = 0;

    // A preview is the sheet of a game still running.
    void open(sim::EndScreenSummary given, bool is_preview);
    void show(std::uint64_t row);
    void update_strip();
    void scroll_strip(std::uint64_t position);
    void step(int direction);
    void set_scale(double value);
    // With the four fonts; in pixels from the screen's top left corner.
    std::vector<ui::DrawItem> draw(const ui::Fonts& fonts) const;
    void draw_ranks(std::vector<ui::DrawItem>& items) const;
    // The hint line's baseline in UI units.
    std::int32_t hint_bottom() const;
    // In pixels relative to the screen's top left corner.
    std::optional<Choice> mouse(std::int32_t x, std::int32_t y, bool down);
    // The answer to Escape; none after a lost game, unless without the layout
    // there is no button to leave it by.
    std::optional<Choice> back() const;

private:
    void fill_colour_rows(bool& beyond_colours);
    void sort_order();
    void rank_rows();
    void show_buttons();
    void show_colour_cells();
    void show_page(const sim::EndScreenRow& row);
    void follow_selection();
    std::uint64_t largest_offset() const;
    std::optional<std::size_t> position_of(std::uint64_t row) const;
};

}  // namespace tavro::app
