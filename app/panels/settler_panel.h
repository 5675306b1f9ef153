#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/panels/selection_panel.h"

namespace tavro::sim {
struct House;
}

namespace tavro::app {

// A house of the player's inhabitants: its class, growth, tax, short goods,
// tax mood and missing services; sets the class's tax.
class SettlerPanel : public SimplePanel {
public:
    struct ServiceEntry {
        std::uint32_t bit = 0;
        std::uint8_t slot = 0;  // the service slot whose picture and width show it
        std::uint16_t help = 0;
    };
    static constexpr std::array<ServiceEntry, 8> kServiceOrder = {{{1, 1, 64},
                                                                   {2, 0, 62},
                                                                   {16, 7, 63},
                                                                   {8, 2, 65},
                                                                   {4, 3, 66},
                                                                   {128, 6, 67},
                                                                   {32, 5, 69},
                                                                   {64, 4, 68}}};
    static constexpr std::size_t kNeedRows = 6;

    explicit SettlerPanel(assets::GadgetLayout layout);

    void refresh(const Selection& selection, const PanelContext& context) override;
    void clicked(const ui::PanelEvent& event, const Selection& selection, const PanelContext& context,
                 std::vector<sim::Command>& orders) override;
    std::optional<std::string> help(std::int32_t gadget, const Selection& selection,
                                    const PanelContext& context) const override;

    // Whether a house grows (1), holds (0), shrinks (−1) or shrinks fast (−2).
    static std::int32_t growth_direction(std::int32_t rate);
    // The tax mood bar's value 0 to 128.
    static std::int64_t tax_mood(std::uint16_t counter, std::uint8_t tax, std::uint32_t share);
    // The house income shown: ((tax × residents × 6) ÷ 32) × level ÷ 128, saturated.
    static std::uint64_t income(std::uint64_t tax, std::uint64_t residents, std::uint64_t level);

    std::int32_t ware_sheet = 192;
    std::int32_t growth_graphic = 319;
    struct ServiceSlot {
        std::int32_t graphic = 0;
        std::int32_t x = 0;
        std::int32_t width = 0;
    };
    std::array<ServiceSlot, 8> service_slots{};
    std::vector<std::pair<std::uint8_t, std::int32_t>> needs;
    std::vector<std::uint8_t> missing_services;
    bool not_growing = false;

    // What a refresh reads of the selected house.
    struct HouseAt;

private:
    void show_class(const HouseAt& at, const PanelContext& context, std::int32_t growth);
    void show_tax(const HouseAt& at, const PanelContext& context);
    void collect_needs(const HouseAt& at, const PanelContext& context, std::int32_t growth);
    void show_needs(const PanelContext& context);
    void show_moods(const HouseAt& at, const PanelContext& context);
    void collect_services(const HouseAt& at, const PanelContext& context, std::int32_t growth);
    void show_services();
};

}  // namespace tavro::app
