/*
 * Checks how the interface hands mouse steps to the selected building's panel and what becomes of
 * the orders that result. ShownWorkshop ties a fixture town to an interface laid out at 1024 x 768
 * and turns a gadget's id into a press and release at its middle. The tests then read the order
 * queue, the name being edited and the hover state of the information page. Player 0 gives orders;
 * player 255 is the spectator, whose orders do not stay in the queue.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <variant>

#include "app/hud/hud.h"
#include "tests/app/panels/panel_fixture.h"
#include "tests/app/sample_folders.h"

namespace {

using tavro::app::Hud;
using tavro_test::panels::PanelTown;

// The interface over the sample installation's panels, showing the
// workshop of a running town on its information page.
struct ShownWorkshop {
    // Declared before the interface and so destroyed after it, because hud keeps plain pointers
    // into this town's simulation, table and figures.
    PanelTown town;
    std::unique_ptr<Hud> hud;

    ShownWorkshop() {
        hud = Hud::create(nullptr, tavro_test::viewer::Sample::get().directory, tavro::assets::Palette{},
                          &town.texts, false);
        if (!hud) return;
        hud->layout(1024, 768, 1.0);
        hud->simulation = town.simulation.get();
        hud->buildings = &town.table;
        hud->figures = &town.figures;
        hud->selection = PanelTown::at(6, 2);
    }

    // A press and release on the middle of the panel's gadget; the answer.
    std::optional<Hud::Action> click(std::int32_t id) {
        // The checks here are EXPECT with an early return, since gtest's ASSERT macros need a
        // function returning void.
        std::optional<tavro::app::PanelContext> context;
        tavro::app::SelectionPanel* panel = hud->selection_panel(context);
        EXPECT_NE(panel, nullptr);
        if (panel == nullptr) return std::nullopt;
        const tavro::assets::Gadget* g = panel->panel().layout().find(id);
        EXPECT_NE(g, nullptr);
        if (g == nullptr) return std::nullopt;
        // A gadget's position counts from its panel's corner, so the side panel's origin is added.
        // The layout's scale is 1.0, so sizes are used as they are.
        const std::int32_t x = hud->regions.side_panel.x + g->position[0] + g->size[0] / 2;
        const std::int32_t y = hud->regions.side_panel.y + g->position[1] + g->size[1] / 2;
        (void)hud->mouse(x, y, true, tavro::ui::MouseButton::left);
        return hud->mouse(x, y, false, tavro::ui::MouseButton::left);
    }
};

TEST(HudSelectionPanel, AClickGivesThePanelsOrderButASpectatorsIsErased) {
    const struct {
        std::uint8_t player;
        std::size_t orders;
    } cases[] = {{0, 2}, {255, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.player));
        ShownWorkshop shown;
        ASSERT_NE(shown.hud, nullptr);
        shown.hud->player = c.player;
        // An order queued before the step stays.
        shown.hud->orders.resize(1);
        EXPECT_EQ(shown.click(37009), std::nullopt);
        // The order queued beforehand makes one. Player 0's click adds a second behind it; for
        // player 255 the count stays at one.
        EXPECT_EQ(shown.hud->orders.size(), c.orders);
        if (c.orders == 2) {
            EXPECT_EQ(shown.hud->orders[1],
                      tavro::sim::Command(tavro::sim::ProductionSwitch{0, 0, 6, 2, false, false}));
        }
    }
}

TEST(HudSelectionPanel, ThePanelTakesThePageInsteadOfTheInformationPage) {
    ShownWorkshop shown;
    ASSERT_NE(shown.hud, nullptr);
    ASSERT_TRUE(shown.hud->info_panel) << "the sample has INFO.GAD";
    shown.hud->player = 0;
    (void)shown.click(37009);
    // The hover state serves as the trace of a mouse step.
    EXPECT_FALSE(shown.hud->info_panel->panel.hovered().has_value()) << "the information page got no step";
}

}  // namespace

namespace {

TEST(HudSelectionPanel, AClickElsewhereCommitsARenameButASpectatorsIsDropped) {
    const struct {
        std::uint8_t player;
        std::size_t orders;
    } cases[] = {{0, 1}, {255, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.player));
        ShownWorkshop shown;
        ASSERT_NE(shown.hud, nullptr);
        // Both cases begin as player 0, so they differ only in who makes the click that ends the
        // renaming.
        shown.hud->player = 0;
        shown.hud->selection = PanelTown::at(2, 2);
        std::optional<tavro::app::PanelContext> context;
        tavro::app::SelectionPanel* panel = shown.hud->selection_panel(context);
        ASSERT_NE(panel, nullptr);
        // selection_panel fills the context along with the panel, so the null check above comes
        // before it is dereferenced.
        panel->refresh(shown.hud->selection, *context);
        (void)shown.click(43002);
        ASSERT_TRUE(shown.hud->name_edit.active()) << "the name field starts the renaming";
        EXPECT_TRUE(shown.hud->orders.empty());
        shown.hud->name_edit.type("X");
        // The player watches from here on: the click still ends the renaming.
        shown.hud->player = c.player;
        (void)shown.click(43003);
        EXPECT_FALSE(shown.hud->name_edit.active());
        ASSERT_EQ(shown.hud->orders.size(), c.orders);
        if (c.orders == 0) continue;
        const auto* rename = std::get_if<tavro::sim::CityOrder>(&shown.hud->orders[0]);
        ASSERT_NE(rename, nullptr) << "the click on another gadget commits the name";
        EXPECT_EQ(rename->kind, tavro::sim::CityOrder::kRename);
    }
}

}  // namespace
