/*
 * Declares the castle panel together with the state it keeps between refreshes. clicked sets the
 * chosen slot, kind and unit and the pending pick, which refresh, help and picked then read, while
 * the simulation's data is passed in on each call and not stored.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/selection_panel.h"

namespace tavro::sim {
struct CastleSlot;
}

namespace tavro::app {

// A castle's training queue, weapon stocks and the chooser of the unit to
// train; releases trained units at a point picked on the map.
class CastlePanel : public SimplePanel {
public:
    // Also bounds the runs of slot gadget ids, so raising it needs layout gadgets to match.
    static constexpr std::int32_t kSlots = 9;
    // Progress at which training is complete: ten steps of 32.
    static constexpr std::uint16_t kTrained = 320;

    explicit CastlePanel(assets::GadgetLayout layout);

    void refresh(const Selection& selection, const PanelContext& context) override;
    void clicked(const ui::PanelEvent& event, const Selection& selection, const PanelContext& context,
                 std::vector<sim::Command>& orders) override;
    std::optional<std::string> help(std::int32_t gadget, const Selection& selection,
                                    const PanelContext& context) const override;
    bool picking() const override { return wants_point; }
    void picked(std::uint32_t x, std::uint32_t y, const Selection& selection, const PanelContext& context,
                std::vector<sim::Command>& orders) override;
    bool back() override;

    // The figure of the unit the chooser shows, in the owner's colour; 0: none.
    std::uint32_t shown_unit(std::uint8_t colour) const;

    std::int32_t ware_sheet = 192;
    std::int32_t empty_slot = 193;
    std::int32_t weapon_graphic = 432;
    std::int32_t chosen_slot = 0;
    // Index into kUnitFamilies, 0 to 3 when set by a click.
    std::uint32_t chosen_kind = 0;
    // Unit number for colour 0, belonging to chosen_kind; 0 until a kind button is pressed, and
    // the kind's own unit then stands in.
    std::uint32_t chosen_unit = 0;
    std::array<std::int32_t, 4> kind_graphics{};
    // True while a kind button shows a unit icon in place of its kind_graphics entry.
    std::array<bool, 4> kind_icons{};
    bool wants_point = false;
    // Shift at the release press; picked combines it with shift at the pick.
    bool shift_at_press = false;

private:
    void show_slots(const PanelContext& context, const sim::CostBuilding& castle, std::int32_t count,
                    std::uint8_t owner);
    void show_slot(std::int32_t i, const PanelContext& context, const sim::CastleSlot& slot,
                   std::uint8_t owner);
    void show_kinds(const PanelContext& context, std::uint8_t owner);
    void show_unit(const PanelContext& context, std::uint8_t colour);
    void show_weapons(const PanelContext& context, const sim::CostBuilding& castle);
    void show_buttons(const sim::CostBuilding& castle, std::int32_t count);
    void press_kind(std::uint32_t k, const PanelContext& context);
    std::optional<std::string> slot_help(const PanelContext& context, const sim::CostBuilding& castle,
                                         std::int32_t i) const;
};

}  // namespace tavro::app
