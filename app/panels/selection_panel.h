#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/screen/selection.h"
#include "sim/orders/command.h"
#include "ui/panel.h"
#include "ui/unit_selection.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
struct FigureTable;
struct TextTable;
struct OwnUnit;
struct OwnShip;
}  // namespace tavro::assets

namespace tavro::render {
struct BannerTable;
}

namespace tavro::sim {
class Simulation;
struct World;
struct WorldIsland;
struct MapCell;
struct City;
struct CostBuilding;
struct Ship;
}  // namespace tavro::sim

namespace tavro::app {

class NameEdit;
struct NameTarget;

// What the interface shows, as the tutorial reads it; a panel adds what
// only it knows.
struct TutorialView {
    std::uint8_t page = 0;
    std::uint8_t shows = 0;
    std::uint32_t ship = 0;
    std::uint8_t ship_page = 0;
    bool consumer_goods = false;
    std::uint8_t goods_row = 0;
    std::vector<ui::UnitRef> units;
    bool picking = false;
    bool popup_open = false;
    std::int32_t popup_category = 0;
    std::optional<std::uint32_t> offered;
    bool placing = false;
    bool lacks_wood = false;
};

// Everything a panel reads for one call; made afresh by the interface for
// each call and never kept.
struct PanelContext {
    const sim::Simulation* simulation = nullptr;
    const assets::BuildingTable* buildings = nullptr;
    const assets::FigureTable* figures = nullptr;
    const assets::TextTable* texts = nullptr;  // null when not loaded
    std::uint8_t player = 255;                 // 255: every building counts as one's own
    ui::UnitSelection* units = nullptr;
    const render::BannerTable* banners = nullptr;
    NameEdit* name_edit = nullptr;
    bool goods_trend = false;
    bool ctrl = false;
    bool shift = false;
    std::span<const assets::OwnUnit> own_units;
    std::span<const assets::OwnShip> own_ships;
    std::uint64_t now_ms = 0;

    const sim::World& world() const;
    // A line of one of Halvoria's text sections; a package good's own name
    // for the ware sections; else empty.
    std::string text(std::string_view section, std::size_t index) const;
    // An inhabitant class's name: the table's, else GAME's line, else the number.
    std::string class_name(std::size_t index) const;
    // Starts renaming through the interface's editor; an edit it ends adds its order.
    void start_rename(const NameTarget& target, std::vector<sim::Command>& orders) const;
};

// What a panel asks of the interface.
struct PanelRequest {
    enum Kind : std::uint8_t { found_city = 0, go_to_ship = 1, centre_map = 2, goods_window = 3 };
    std::uint8_t kind = found_city;
    std::uint32_t ship = 0;
    std::uint8_t ware = 0;
    std::uint16_t island = 0;
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const PanelRequest&, const PanelRequest&) = default;
};

// The side panel of a selection: shows gadget layouts, is refreshed from
// the world every frame and turns presses into orders.
class SelectionPanel {
public:
    virtual ~SelectionPanel() = default;
    virtual void set_scale(double scale) = 0;
    virtual ui::Panel& panel() = 0;
    virtual void refresh(const Selection& selection, const PanelContext& context) = 0;
    // Appends orders at the end of `orders`.
    virtual void clicked(const ui::PanelEvent& event, const Selection& selection, const PanelContext& context,
                         std::vector<sim::Command>& orders) = 0;
    // No value: no help for that gadget.
    virtual std::optional<std::string> help(std::int32_t gadget, const Selection& selection,
                                            const PanelContext& context) const = 0;
    virtual bool picking() const { return false; }
    virtual void picked(std::uint32_t, std::uint32_t, const Selection&, const PanelContext&,
                        std::vector<sim::Command>&) {}
    virtual bool back() { return false; }
    virtual bool steps_back() const { return false; }
    virtual void opened() {}
    virtual bool wheel(std::int32_t) { return false; }
    virtual std::optional<PanelRequest> take_request() { return std::nullopt; }
    virtual void describe(TutorialView&) const {}

protected:
    SelectionPanel() = default;
    SelectionPanel(const SelectionPanel&) = default;
    SelectionPanel& operator=(const SelectionPanel&) = default;
};

// A panel over exactly one layout.
class SimplePanel : public SelectionPanel {
public:
    explicit SimplePanel(assets::GadgetLayout layout) : panel_(std::move(layout), 1.0) {}
    void set_scale(double scale) override { panel_.scale = scale; }
    ui::Panel& panel() override { return panel_; }
    const ui::Panel& panel() const { return panel_; }

private:
    ui::Panel panel_;
};

// A two-state switch's memory of its last press, so that a second press
// before the world shows the first asks for the opposite again.
struct ToggleMemory {
    static constexpr std::uint64_t kLifeMs = 3000;
    std::uint64_t key = 0;
    bool state = false;
    std::uint64_t pressed_ms = 0;
    bool valid = false;

    // The state the player sees: the world's, or the remembered one while
    // it is younger than 3000 ms, belongs to the same thing and differs.
    bool seen(std::uint64_t thing, bool world_state, std::uint64_t now_ms);
    // A press: what the order asks for (the opposite of the state seen).
    bool press(std::uint64_t thing, bool world_state, std::uint64_t now_ms);
};

// The name under which the build menu lists the building kind; empty when
// no category lists it or no texts are loaded.
std::string building_name(const assets::BuildingType& type, const PanelContext& context);

namespace panel_detail {

// The selected building cell: its island, cell and building type; all null
// when the selection is no building or the island, cell or type is missing.
struct SelectedBuilding {
    const sim::WorldIsland* island = nullptr;
    const sim::MapCell* cell = nullptr;
    const assets::BuildingType* type = nullptr;
};
SelectedBuilding selected_building(const Selection& selection, const PanelContext& context);
// The city that owns the selected cell, or null.
const sim::City* city_at(const Selection& selection, const PanelContext& context);
// The cost building of that kind at exactly the selected cell, or null.
const sim::CostBuilding* cost_building_at(const Selection& selection, const PanelContext& context,
                                          std::uint8_t kind);
// The map position of the selected cell; 0, 0 without its island.
std::pair<std::uint32_t, std::uint32_t> map_position(const Selection& selection, const PanelContext& context);
// A line of LEISTE; a missing line is an empty help, not none.
std::string bar_line(const PanelContext& context, std::size_t line);

}  // namespace panel_detail

}  // namespace tavro::app
