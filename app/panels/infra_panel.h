#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/selection_panel.h"

namespace tavro::app {

// A public building of the player: its town, name, picture and running cost.
class InfraPanel : public SimplePanel {
public:
    explicit InfraPanel(assets::GadgetLayout layout);

    void refresh(const Selection& selection, const PanelContext& context) override;
    void clicked(const ui::PanelEvent&, const Selection&, const PanelContext&,
                 std::vector<sim::Command>&) override {}
    std::optional<std::string> help(std::int32_t gadget, const Selection& selection,
                                    const PanelContext& context) const override;

    std::int32_t build_sheet = 81;
};

}  // namespace tavro::app
