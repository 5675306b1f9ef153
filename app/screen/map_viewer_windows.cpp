/*
 * Runs the blueprint and template windows of the game screen: it takes the requests the windows
 * left in the hud, acts on them and gives the windows new models to show. Blueprint requests
 * become orders handed to the input, so the world is only read here. Template requests act
 * directly on the template store and the build tool. In both cases the request list is emptied as
 * it is taken, so that no request is carried out twice.
 */
#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "assets/text_table.h"
#include "halvkit/platform/clock.h"
#include "sim/construction/blueprint.h"
#include "ui/build_menu.h"
#include "ui/catalogue.h"

namespace tavro::app {

void MapViewer::update_blueprint_window() {
    if (!hud || !state) return;
    const BlueprintWindow& window = hud->blueprint_window;
    if (!hud->blueprint_open) {
        // Requests left from a closed window are dropped, or they would act on whichever blueprint
        // is opened next.
        hud->blueprint_requests.clear();
        return;
    }
    const sim::World& world = state->world;
    const std::optional<std::size_t> found =
        sim::blueprint_at(world, buildings, local_player, window.island, window.tile);
    // Points into the world's list, so it is good only while that list stays unchanged; nothing
    // below uses it once the orders are handed over.
    const sim::Blueprint* blueprint = found ? &world.blueprints[*found] : nullptr;
    // A blueprint that only covers the tile is another one than the window's.
    if (blueprint != nullptr && (blueprint->x != window.tile.x || blueprint->y != window.tile.y)) {
        blueprint = nullptr;
    }
    if (blueprint == nullptr) {
        hud->blueprint_model = {};
        // The blueprint is gone, so its window closes. Requests still waiting are cleared by the
        // next call, through the branch for a closed window.
        hud->blueprint_open = false;
        return;
    }
    BlueprintModel model;
    model.shown = true;
    // A building type the table does not know leaves bill and name empty, but the window still
    // opens and takes requests.
    if (const assets::BuildingType* type = buildings.by_id(blueprint->building)) {
        model.bill = {type->cost_tools, type->cost_wood, type->cost_bricks, type->cost_cannons,
                      type->cost_money};
        if (const ui::BuildCategory* category = ui::build_menu().category_of(type->id);
            category != nullptr && hud->texts != nullptr) {
            model.name = category->name(category->index_of(type->id).value_or(0),
                                        hud->texts->section(category->section));
        }
    }
    const std::uint8_t city = sim::blueprint_city(world, *blueprint);
    if (const sim::City* found_city = world.city(blueprint->island, city)) model.city = found_city->name;
    // Counts the local player's blueprints on the same island that belong to the same city, the
    // group that the city bill and the city orders refer to.
    for (const sim::Blueprint& other : world.blueprints) {
        if (other.player == local_player && other.island == blueprint->island &&
            sim::blueprint_city(world, other) == city) {
            ++model.count;
        }
    }
    model.city_bill = sim::blueprint_costs(world, buildings, local_player, blueprint->island, city);
    model.automatic = sim::blueprint_auto(world, local_player, blueprint->island, city);

    std::vector<BlueprintWindow::Result> requests = std::move(hud->blueprint_requests);
    // A moved-from vector may hold anything valid, so it is emptied explicitly.
    hud->blueprint_requests.clear();
    std::vector<sim::Command> orders;
    const sim::TilePos tile{blueprint->x, blueprint->y};
    for (const BlueprintWindow::Result request : requests) {
        sim::BlueprintOrder order;
        order.player = local_player;
        order.island = blueprint->island;
        // The order's kind is 1 to remove, 2 to build and 3 to switch automatic building. A single
        // blueprint is named by a range of one tile, a whole city by its number.
        switch (request) {
            case BlueprintWindow::Result::build:
                order.kind = 2;
                order.from = order.to = tile;
                break;
            case BlueprintWindow::Result::build_city:
                order.kind = 2;
                order.city = city;
                break;
            case BlueprintWindow::Result::automatic:
                order.kind = 3;
                order.city = city;
                // The order carries the wanted state, the opposite of the one shown, rather than a
                // request to toggle.
                order.on = !model.automatic;
                break;
            case BlueprintWindow::Result::remove:
                order.kind = 1;
                order.from = order.to = tile;
                break;
            default:
                // Skips the append below, so a result that asks for nothing does not send an empty
                // order.
                continue;
        }
        orders.emplace_back(std::move(order));
    }
    if (!orders.empty() && input) input->submit_orders(std::move(orders), true);
    hud->blueprint_model = std::move(model);
}

void MapViewer::update_template_window() {
    if (!hud) return;
    std::vector<TemplateRequest> requests = std::move(hud->template_requests);
    hud->template_requests.clear();
    if (requests.empty()) return;
    TemplateStore& store = template_store();
    bool changed = false;
    for (const TemplateRequest& request : requests) {
        switch (request.kind) {
            case TemplateRequest::kTake: {
                // The index comes from the list as it was shown; an earlier request in the same
                // batch may have shortened the store since.
                if (request.index >= store.templates.size()) break;
                // A copy, because hold_layout() is given the layout to keep while the store needs
                // its own for the next use.
                BuildTool::Layout layout = store.templates[request.index].layout;
                if (hud->mode != Hud::kBuildPage) {
                    if (const std::optional<Hud::Action> action = hud->set_mode(Hud::kBuildPage))
                        apply_hud(*action);
                }
                // On failure the build page stays selected and the template window stays open, so
                // another template can be picked.
                if (!build_tool.hold_layout(std::move(layout))) {
                    notify(ui::tr("template.unknown"), "template holds nothing this game knows");
                    break;
                }
                if (hud->build_panel) hud->build_panel->show_tool(BuildPanel::Tool::copy);
                if (input) input->drop_units();
                if (hud->template_window.is_open()) hud->template_window.close();
                break;
            }
            case TemplateRequest::kRename:
                if (!store.rename(request.index, request.name)) {
                    notify(ui::tr("template.failed"), "template not renamed");
                }
                // Set even when renaming failed, so that the window goes back to the name the
                // store really has.
                changed = true;
                break;
            case TemplateRequest::kRemove:
                // A template that could not be removed simply stays in the list.
                store.remove(request.index);
                changed = true;
                break;
            case TemplateRequest::kSave:
                // There is something to save only while the copy tool holds a layout; otherwise
                // the request lapses without a notice.
                if (build_tool.mode != BuildTool::Mode::copy || !build_tool.held) break;
                if (!store.add(request.name, *build_tool.held)) {
                    notify(ui::tr("template.failed"), "template not saved");
                    break;
                }
                notify(ui::tr("template.saved", {request.name}), "template saved");
                // Three seconds from now: at tick 10000 the time noted is 13000. A failed save
                // leaves it unchanged.
                template_notice_until = halvkit::platform::ticks_ms() + 3000;
                break;
            default:
                break;
        }
    }
    // Once for the whole batch, after the last request, since the indices in the requests refer to
    // the list as shown before.
    if (changed) show_templates();
}

// Creates the store and reads its folder on first use; later calls return the same store without
// reading again.
TemplateStore& MapViewer::template_store() {
    if (!templates) {
        templates.emplace();
        templates->folder = data_folder() / "templates";
        templates->load();
    }
    return *templates;
}

// Entries keep the store's order, because a request's index is used directly as an index into the
// store.
void MapViewer::show_templates() {
    if (!hud) return;
    TemplatesModel model;
    for (const BuildTemplate& stored : template_store().templates) {
        model.entries.push_back(template_entry(stored.name, stored.layout, buildings));
    }
    if (build_tool.mode == BuildTool::Mode::copy && build_tool.held) {
        model.pending = template_entry({}, *build_tool.held, buildings);
    }
    hud->templates_model = std::move(model);
}

void MapViewer::save_template() {
    if (!hud || hud->menu_open || hud->end_screen_open) return;
    TemplateStore& store = template_store();
    // Reads the folder again on each opening to pick up changed files. The model must be rebuilt
    // right after, or its indices could point at other templates.
    store.load();
    show_templates();
    if (build_tool.mode == BuildTool::Mode::copy && build_tool.held) {
        hud->template_window.open_save(store.next_name());
    } else {
        hud->template_window.open_list();
    }
}

}  // namespace tavro::app
