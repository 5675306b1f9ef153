/*
 * Describes the panel of a producing building and the tables that fit it to three different
 * layouts. The code addresses gadgets by role, and a ProductionIds table turns the role into that
 * layout's gadget id, so one class serves workshops, plantations and mines. The table is chosen
 * when the panel is built and must belong to the layout passed with it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/selection_panel.h"

namespace tavro::sim {
// A declaration is enough, as the record is only passed by reference here.
struct Production;
}

namespace tavro::app {

// Which gadget of a production layout plays which part; 0: the layout has none.
struct ProductionIds {
    // The values are positions in the tables below, and the panel loops over runs of them, so a
    // new order means changing both the tables and those loops.
    static constexpr std::size_t kCityName = 0, kBuildingName = 1, kWorkLabel = 2, kUtilisation = 3,
                                 kCostLabel = 4, kCost = 5, kRunSwitch = 6, kSecondSwitch = 7, kInput = 8,
                                 kInputAmount = 9, kInputHelp = 10, kInputFourth = 11, kOutput = 12,
                                 kOutputAmount = 13, kOutputHelp = 14, kSecondInput = 15, kSecondAmount = 16,
                                 kSecondHelp = 17, kSecondFourth = 18, kFirstInput = 19, kFirstAmount = 20,
                                 kFirstHelp = 21, kFirstFourth = 22, kPairOutput = 23, kPairAmount = 24,
                                 kPairHelp = 25;
    // One entry for each role, 0 to 25. Entries not given are zero and so count as missing.
    std::array<std::int32_t, 26> ids{};
    // The role must be one of the constants above; the index is not checked.
    std::int32_t operator[](std::size_t role) const { return ids[role]; }
};

// Workshops, farms of every kind, mines.
inline constexpr ProductionIds kProd{{37002, 37008, 37003, 37004, 37005, 37006, 37009, 37010, 37021,
                                      37022, 37023, 37024, 37025, 37026, 37027, 37031, 37032, 37033,
                                      37034, 37035, 37036, 37037, 37038, 37039, 37040, 37041}};
// Has only the output group (roles 12 to 14), so inputs are not shown for this layout.
inline constexpr ProductionIds kPlantage{{41002, 41008, 41003, 41004, 41005, 41006, 41009, 41010, 0,
                                          0,     0,     0,     41021, 41022, 41023, 0,     0,     0,
                                          0,     0,     0,     0,     0,     0,     0,     0}};
// Like the plantation table, but the utilisation label and figure (roles 2 and 3) are missing too.
inline constexpr ProductionIds kMine{{46002, 46006, 0, 0, 46003, 46004, 46007, 46008, 0, 0, 0, 0, 46021,
                                      46022, 46023, 0, 0, 0,     0,     0,     0,     0, 0, 0, 0, 0}};

// How busy a producer was over its measured time, in percent; 100 for
// kinds that are not measured.
std::uint32_t production_utilisation(const sim::Production& production, const assets::BuildingType& type,
                                     const assets::FigureTable& figures);

// The panel of one of the player's producers: its town, name, cost,
// utilisation, stocks and the run and delivery switches.
class ProductionPanel : public SimplePanel {
public:
    // The table is copied into the panel, so the argument need not outlive the call.
    ProductionPanel(assets::GadgetLayout layout, const ProductionIds& table);

    void refresh(const Selection& selection, const PanelContext& context) override;
    void clicked(const ui::PanelEvent& event, const Selection& selection, const PanelContext& context,
                 std::vector<sim::Command>& orders) override;
    std::optional<std::string> help(std::int32_t gadget, const Selection& selection,
                                    const PanelContext& context) const override;

    ProductionIds ids;
    std::int32_t ware_sheet = 192;
    // Each switch needs a memory of its own because both use the same key for a building.
    ToggleMemory run_memory;
    ToggleMemory second_memory;

private:
    // The refresh's steps.
    void show_names(const Selection& selection, const PanelContext& context,
                    const assets::BuildingType& type);
    void show_work(const PanelContext& context, const sim::Production& production,
                   const assets::BuildingType& type);
    void show_switches(const Selection& selection, const PanelContext& context,
                       const sim::Production& production);
    void choose_group(const assets::BuildingType& type);
    void show_wares(const PanelContext& context, const sim::Production& production,
                    const assets::BuildingType& type);
    void show_ware(std::int32_t icon, std::int32_t amount_gadget, std::uint32_t ware, std::int64_t amount,
                   const PanelContext& context);
    bool pair_group(const assets::BuildingType& type) const;
};

}  // namespace tavro::app
