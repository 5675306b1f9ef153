#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/gadget_layout.h"
#include "ui/build_menu.h"
#include "ui/panel.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
struct Goods;
struct TextTable;
}  // namespace tavro::assets

namespace tavro::app {

// The side region's build page over BAU.GAD: the build menu's category
// buttons, the popup of the pressed category, and the chosen building's
// name, picture, costs and production chain. It builds nothing itself; its
// mouse steps answer what the build tool should take up.
class BuildPanel {
public:
    enum class Tool : std::uint8_t { demolish = 0, copy = 1, blueprint = 2, move = 3, templates = 4 };

    struct Choice {
        enum class Kind : std::uint8_t {
            building = 0,
            demolish = 1,
            rotate = 2,
            build_flag = 3,
            copy = 4,
            blueprint = 5,
            move = 6,
            templates = 7,
            nothing = 8,
        };
        Kind kind = Kind::building;
        std::uint32_t building = 0;
        std::int32_t amount = 0;
        friend bool operator==(const Choice&, const Choice&) = default;
    };

    using Available = std::function<bool(std::uint32_t)>;
    // A sheet and sprite number to the sprite's size in pixels, when known.
    using SpriteSize = std::function<std::optional<std::pair<std::int32_t, std::int32_t>>(int, int)>;

    BuildPanel(assets::GadgetLayout layout, const ui::BuildMenuDefinition& menu,
               const assets::TextTable* texts);

    ui::Panel panel;
    // The layout as the file gives it, which the page's copy was made from.
    const assets::GadgetLayout layout;
    // The menu in use; a package change replaces it in place, so categories
    // are looked up by id at every use.
    const ui::BuildMenuDefinition& menu;
    const assets::TextTable* texts = nullptr;
    std::int32_t building_sprite_base = 81;
    std::int32_t ware_sprite_base = 192;
    std::int32_t category = 0;
    std::int32_t last_building_category = 0;
    std::int32_t previous_category = 0;
    // Blueprints are planned instead of buildings placed.
    bool blueprint_mode = false;
    // The game's rule lets buildings be moved.
    bool moving_allowed = true;
    std::map<std::int32_t, std::uint64_t> chosen;
    Tool tool = Tool::demolish;
    ui::BuildCategory tools;
    std::optional<ui::Panel> popup;
    std::int32_t popup_category = 0;

    void set_scale(double scale);
    std::string name_of(const ui::BuildCategory& of, std::size_t index) const;
    bool demolish() const { return tool_shown(Tool::demolish); }
    bool copy() const { return tool_shown(Tool::copy); }
    bool moving() const { return tool_shown(Tool::move); }
    void show_tool(Tool shown);
    ui::BuildCategory tools_category(std::int32_t id) const;
    std::optional<std::uint32_t> current(const Available& available);
    Choice shown_action(const Available& available);
    bool deselect();
    void reselect();
    bool show(std::uint32_t building);
    void open_popup(const ui::BuildCategory& of, const Available& available, std::int32_t x, std::int32_t y);
    void close_popup() { popup.reset(); }
    std::optional<Choice> mouse(std::int32_t x, std::int32_t y, bool down, const Available& available,
                                bool& consumed);
    std::optional<std::string> help(const std::vector<std::string>& lines) const;
    void refresh(const assets::BuildingTable& buildings, const Available& available, std::uint8_t rotation,
                 const SpriteSize& sprite_size, const assets::Goods& goods);

private:
    // The first gadget of that Id whose kind is not 0 in `layout`, with the
    // places the file gives it (the page's own copy is moved about).
    const assets::Gadget* original(std::int32_t id) const;
    bool tool_shown(Tool which) const;
    std::string tool_name(Tool which) const;
    const ui::BuildCategory* selected_category() const;
    void select_category(std::int32_t id);
    // The steps of a mouse step: the open popup, then the page itself.
    bool popup_mouse(std::int32_t x, std::int32_t y, bool down, const Available& available,
                     std::optional<Choice>& result);
    std::optional<Choice> popup_choice(std::size_t index, const Available& available);
    std::optional<Choice> tool_choice(std::size_t index);
    std::optional<Choice> page_mouse(std::int32_t x, std::int32_t y, bool down, const Available& available,
                                     bool& consumed);
    void press_category(std::int32_t id, const Available& available, std::int32_t x, std::int32_t y);
    // The steps of a refresh.
    void refresh_title(const assets::BuildingType* type);
    void refresh_costs(const assets::BuildingType& type);
    void refresh_picture(const assets::BuildingType& type, std::uint8_t rotation,
                         const SpriteSize& sprite_size);
    void refresh_chain(const assets::BuildingType& type, const assets::Goods& goods);
    // Shows a group of the chain `left` units left of its place, its first
    // gadget with the good's picture.
    void show_group(std::int32_t first, std::int32_t count, std::int32_t left, std::uint32_t good,
                    const assets::Goods& goods);
};

}  // namespace tavro::app
