#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/construction/build_plan.h"
#include "sim/world/tile_pos.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"

namespace tavro::app {

// What the blueprint window shows of one planned building.
struct BlueprintModel {
    bool shown = false;  // a blueprint was found for the window
    std::string name;    // as the build menu calls the building; empty outside it
    std::string city;
    sim::BuildBill bill;
    std::uint64_t count = 0;  // the player's blueprints of the same city on the island
    sim::BuildBill city_bill;
    bool automatic = false;  // the city builds its blueprints when it can pay
};

// The window over a blueprint of one's own: its costs, the city's, and
// buttons to build it, build them all, switch automatic building and remove
// it. Laid out anew from the model for every draw and every mouse step.
class BlueprintWindow {
public:
    // The answer of a mouse step; the numbers are the widgets' ids.
    enum class Result : std::uint8_t {
        none = 0,
        close = 1,
        build = 2,
        build_city = 3,
        automatic = 4,
        remove = 5
    };

    static constexpr std::int32_t kWidth = 420;
    static constexpr std::int32_t kHeight = 386;

    // The costs as one line that wraps only between its parts.
    static std::string bill_text(const sim::BuildBill& bill);

    void layout(const BlueprintModel& model);
    std::vector<ui::DrawItem> draw(const BlueprintModel& model, const ui::Fonts& fonts);
    // A mouse step in pixels at the form's scale, (0, 0) at the window's
    // top-left corner.
    Result mouse(std::int32_t x, std::int32_t y, bool pressed, const BlueprintModel& model);

    // Its scale is the interface's, which every layout keeps.
    ui::Form form;
    // The blueprint the window was opened on.
    std::uint16_t island = 0;
    sim::TilePos tile;
};

}  // namespace tavro::app
