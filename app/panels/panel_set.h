#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/panels/selection_panel.h"

namespace tavro::assets {
struct GameDirectory;
}

namespace tavro::app {

// The name of the panel that serves a selection on the selection tab, or
// none; whether the set has that panel is not asked.
std::optional<std::string_view> panel_name_for(const Selection& selection, const PanelContext& context);
// The same for the selected ships or soldiers on the military tab.
std::optional<std::string_view> military_panel_name(const PanelContext& context);

// Every selection panel of the game screen, by the name of its layout. A
// layout the installation lacks or that cannot be read leaves its panels
// out without a word.
class SelectionPanels {
public:
    // Loads a layout by file name ("PROD.GAD"); none when it fails.
    using Loader = std::function<std::optional<assets::GadgetLayout>(std::string_view)>;

    explicit SelectionPanels(const assets::GameDirectory& directory);
    explicit SelectionPanels(const Loader& load);

    void set_scale(double scale);
    SelectionPanel* panel_for(const Selection& selection, const PanelContext& context);
    SelectionPanel* military_panel_for(const PanelContext& context);
    // The panel of that name, or null.
    SelectionPanel* find(std::string_view name);

    std::map<std::string, std::unique_ptr<SelectionPanel>, std::less<>> panels;

private:
    // The shipyard, castle, house and public building panels.
    void add_building_panels(const Loader& load);
};

}  // namespace tavro::app
