#pragma once

// The ship list and the city list: the local player's ships, and the cities
// the player can see and trade with, a page of 13 rows at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/selection_panel.h"
#include "assets/gadget_layout.h"

namespace tavro::app {

class ListPanel : public SelectionPanel {
public:
    static constexpr std::size_t kLines = 13;

    struct Row {
        std::string name;
        std::int32_t icon = 0;  // ships: 0 on a route, 1 idle, 2 under way
        double health = 1.0;
        std::optional<std::uint8_t> owner;  // cities only
        std::uint32_t inhabitants = 0;
        bool own = false;
        std::uint32_t ship = 0;
        double x = 0.0;
        double y = 0.0;
    };

    ListPanel(assets::GadgetLayout layout, bool ships);

    void set_scale(double scale) override { panel_.scale = scale; }
    ui::Panel& panel() override { return panel_; }
    void refresh(const Selection& selection, const PanelContext& context) override;
    void clicked(const ui::PanelEvent& event, const Selection& selection, const PanelContext& context,
                 std::vector<sim::Command>& orders) override;
    std::optional<std::string> help(std::int32_t gadget, const Selection& selection,
                                    const PanelContext& context) const override;
    void opened() override;
    bool wheel(std::int32_t steps) override;
    std::optional<PanelRequest> take_request() override;

    ui::Panel panel_;
    bool ships = true;
    std::int32_t base = 61000;
    std::int32_t banner_sprite = 548;
    std::int32_t row_sprite = 622;
    std::size_t first_row = 0;
    std::vector<Row> rows;
    std::uint8_t order = 0;
    bool stale = true;
    std::uint64_t built_ms = 0;
    std::optional<PanelRequest> request;

private:
    void rebuild(const PanelContext& context);
    void add_ship_rows(const PanelContext& context);
    void add_city_rows(const PanelContext& context);
    void show_heading(const PanelContext& context);
    void show_banners(const PanelContext& context);
    void show_page_buttons();
    void show_lines(const PanelContext& context);
};

// Sorts the rows stably by the list order (1 to 5; any other keeps them).
void sort_rows(std::vector<ListPanel::Row>& rows, std::uint8_t order);

std::unique_ptr<SelectionPanel> make_list_panel(assets::GadgetLayout layout, bool ships);

}  // namespace tavro::app
