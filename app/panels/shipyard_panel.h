#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/selection_panel.h"

namespace tavro::app {

// A shipyard's two pages: the yard with the ship on the stocks, and the
// order page that chooses a class and a package ship and orders it.
class ShipyardPanel : public SelectionPanel {
public:
    static constexpr std::uint8_t kYardPage = 0, kBuildPage = 1;
    static constexpr std::uint8_t kNothingBuilt = 255;

    ShipyardPanel(assets::GadgetLayout yard, assets::GadgetLayout build);

    void set_scale(double scale) override;
    ui::Panel& panel() override;
    void refresh(const Selection& selection, const PanelContext& context) override;
    void clicked(const ui::PanelEvent& event, const Selection& selection, const PanelContext& context,
                 std::vector<sim::Command>& orders) override;
    std::optional<std::string> help(std::int32_t gadget, const Selection& selection,
                                    const PanelContext& context) const override;
    bool back() override;

    // The figure the order page shows: the chosen package ship, else the
    // class's own; drops a package ship that is unknown or of another class.
    std::uint32_t shown_figure(const PanelContext& context);

    ui::Panel yard_page;
    ui::Panel build_page;
    std::int32_t ware_sheet = 192;
    struct ClassButton {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t graphic = 0;
        bool package_icon = false;
    };
    std::array<ClassButton, 4> class_buttons{};
    ToggleMemory switch_memory;
    std::uint8_t page = kYardPage;
    std::uint8_t chosen_class = 0;
    std::uint32_t chosen_ship = 0;
    std::optional<Selection> last;

private:
    void refresh_yard(const Selection& selection, const PanelContext& context, const sim::CostBuilding& yard,
                      const assets::BuildingType& type);
    void refresh_build(const Selection& selection, const PanelContext& context,
                       const assets::BuildingType& type);
    void place_class_buttons(const PanelContext& context, const assets::BuildingType& type);
    void show_class_buttons(const PanelContext& context);
    void show_ship_figures(const PanelContext& context, const assets::BuildingType& type);
    void show_materials(ui::Panel& page, std::int32_t first_icon, std::int32_t first_amount,
                        const PanelContext& context, const sim::CostBuilding& yard,
                        const assets::BuildingType& type);
    void press_class(std::uint8_t k, const PanelContext& context);
    std::optional<std::string> yard_help(std::int32_t gadget, const PanelContext& context,
                                         const sim::CostBuilding* yard) const;
    std::optional<std::string> build_help(std::int32_t gadget, const PanelContext& context) const;
};

namespace panel_detail {
// The tint of a player's banner (by colour index), or none.
std::optional<ui::ColourTint> banner_tint(const PanelContext& context, std::uint8_t player);
// Whether a small yard may build the large classes here.
bool small_yard(const assets::BuildingType& type);
}  // namespace panel_detail

}  // namespace tavro::app
