/*
 * Turns the editor's chosen object and a map tile into edits of the world, and every refusal into
 * a text for the player. A press, drag and release arrive as one stroke. Building and territory
 * strokes change the world step by step and gather the applied operations in session.pending,
 * which the end of the stroke records as a single history entry. Templates, ships, units, carts,
 * resources and removals act once on the press and go through history.perform. Building and
 * template orders are made first by const methods that leave the world alone, and placing then
 * uses what they return.
 */
#include <SDL3/SDL_keyboard.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/object_palette.h"
#include "app/editor/object_placing.h"
#include "app/screen/map_viewer.h"
#include "editor/buildings.h"
#include "editor/city_edits.h"
#include "editor/neutral_parties.h"
#include "editor/operation.h"
#include "editor/special_pieces.h"
#include "editor/terrain_pieces.h"
#include "editor/terrain_tools.h"
#include "editor/units.h"
#include "halvkit/core/text_encoding.h"
#include "sim/construction/build_check.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

using Tool = EditorObjects::Tool;

// The look variants of a building placed by the editor are chosen by this
// seed and the building's position.
constexpr std::uint32_t kLookSeed = 1719;
// Figure numbers that editor_figure_refusal compares with the chosen figure to give a more exact
// reason than the general text.
constexpr std::uint16_t kTradersOwnShip = 29;
constexpr std::uint16_t kNativesSpearman = 33;
// Length limit of the recent list; editor_remember_object cuts entries from its end, where the
// oldest stand.
constexpr std::size_t kRecentObjects = 6;

// Width and depth of a type turned by `rotation` quarter turns.
std::pair<std::int64_t, std::int64_t> turned_size(const assets::BuildingType& type, std::uint8_t rotation) {
    // An odd number of quarter turns swaps the sides: a type of 2 by 3 covers 3 by 2 at rotation 1
    // and 2 by 3 again at rotation 2.
    const bool odd = (rotation & 1) != 0;
    return {odd ? type.size_y : type.size_x, odd ? type.size_x : type.size_y};
}

// The island cell under a map tile; none off the map or on open sea.
std::optional<sim::World::Cell> island_cell(const sim::World& world, std::int64_t x, std::int64_t y) {
    // Must come before the casts below, since a negative coordinate would wrap to a huge unsigned
    // one.
    if (x < 0 || y < 0 || x >= world.width || y >= world.height) return std::nullopt;
    const sim::World::Cell& cell = world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    // Open sea carries an island number beyond the list. Callers that get a cell may therefore
    // index world.islands with cell.island without a further check.
    if (cell.island >= world.islands.size()) return std::nullopt;
    return cell;
}

// The first refused item of a plan.
std::optional<sim::BuildRefusal> first_refused(const sim::BuildPlan& plan) {
    // An empty plan and a plan with every item accepted both give no refusal, and the callers then
    // show no notice.
    for (const sim::PlannedBuild& item : plan.items) {
        if (item.refusal != sim::BuildRefusal::ok) return item.refusal;
    }
    return std::nullopt;
}

// An order of the editor: nothing paid, no limits; a building in hand
// plants its fields at once.
sim::BuildOrder editor_order(std::uint8_t owner, std::uint16_t island, bool plant) {
    sim::BuildOrder order;
    order.player = owner;
    order.island = island;
    // Set for a single building from editor_object_order and left off for a template, whose items
    // bring their own rotations.
    order.face_road = plant;
    order.from_editor = true;
    order.independent_costs = false;
    return order;
}

// The item of `type` centred on the island-local tile, turned so; none when
// its footprint leaves the island map.
std::optional<sim::BuildItem> centred_item(const assets::BuildingTable& buildings, const sim::World& world,
                                           const assets::BuildingType& type, std::uint16_t island,
                                           std::int64_t local_x, std::int64_t local_y,
                                           std::uint8_t rotation) {
    const auto [w, d] = turned_size(type, rotation);
    // The tile is the middle of the footprint, and an even side reaches one tile further towards
    // higher coordinates. At local tile 10 a width of 3 covers 9 to 11, and a width of 4 covers 9
    // to 12.
    const std::int64_t x0 = local_x - (w - 1) / 2;
    const std::int64_t y0 = local_y - (d - 1) / 2;
    const sim::IslandMap& map = world.islands[island].map;
    // A side of zero counts as one tile here, so the start tile itself must still lie on the
    // island map.
    if (x0 < 0 || y0 < 0 || x0 + std::max<std::int64_t>(w, 1) > map.width ||
        y0 + std::max<std::int64_t>(d, 1) > map.height) {
        return std::nullopt;
    }
    sim::BuildItem item;
    item.x = static_cast<std::int32_t>(x0);
    item.y = static_cast<std::int32_t>(y0);
    item.rotation = rotation;
    // The look depends on the corner position, so x and y must be set before it is chosen.
    item.building = building_look(buildings, type, kLookSeed, island, item.x, item.y);
    return item;
}

// Compares just the field that names the object under the given tool. Rotation, owner and brush
// are left out, so the same building turned another way counts as the same recent object.
bool same_object(const EditorObjects& a, const EditorObjects& b) {
    if (a.tool != b.tool) return false;
    switch (a.tool) {
        case Tool::building_template:
            return a.building_template == b.building_template;
        case Tool::ship:
            return a.ship == b.ship;
        case Tool::unit:
            return a.unit == b.unit;
        case Tool::resource:
            return a.resource == b.resource;
        default:
            return a.group == b.group && a.piece == b.piece;
    }
}

}  // namespace

// --- the search near the tile -----------------------------------------------

bool searches_near(sim::BuildRefusal refusal) {
    // These refusals depend on what lies beside the footprint, so a small shift or a turn may cure
    // them. For the others editor_object_order does not search at all.
    return refusal == sim::BuildRefusal::no_coast || refusal == sim::BuildRefusal::no_rock_face ||
           refusal == sim::BuildRefusal::no_river;
}

// Half of the longer side, rounded down: 3 by 5 gives 2, and 1 by 1 gives 0, which leaves only the
// turns on the tile itself. Rotation does not matter, because turning keeps the longer side.
std::int64_t snap_reach(std::uint32_t width, std::uint32_t depth) {
    return std::int64_t{std::max(width, depth)} / 2;
}

// Lists offsets in square rings around the tile, nearest ring first, with four turns for each
// offset. A reach of 1 gives 4 steps on the tile and 8 times 4 around it, 36 in all. The order
// matters, because the search takes the first step that is accepted.
std::vector<SnapStep> snap_steps(std::int64_t reach) {
    std::vector<SnapStep> steps;
    for (std::int64_t ring = 0; ring <= reach; ++ring) {
        for (std::int64_t dy = -ring; dy <= ring; ++dy) {
            for (std::int64_t dx = -ring; dx <= ring; ++dx) {
                // Skips the inside of the square, which earlier rings have covered, so each offset
                // is listed once.
                if (std::max(std::llabs(dx), std::llabs(dy)) != ring) continue;
                for (std::uint8_t turn = 0; turn < 4; ++turn) steps.push_back(SnapStep{dx, dy, turn});
            }
        }
    }
    return steps;
}

// --- requests and owners ----------------------------------------------------

void MapViewer::editor_objects_request(const EditorRequest& request) {
    // Needs an open session, since the pointer is used without a check.
    EditorSession& session = *editor_session;
    // Templates are loaded on the change to the template tool; a further request while that tool
    // stays chosen does not load them again.
    if (request.object.tool == Tool::building_template && session.objects.tool != Tool::building_template) {
        template_store().load();
    }
    session.objects = request.object;
    // Keeps the rotation within 0 to 3 whatever the request holds.
    session.objects.rotation &= 3;
    session.notice.clear();
    session.notice_problem = false;
    // Comes last, so the new object is already in the session when its owner is looked up.
    editor_neutral_owner();
}

// Adds the natives, the pirates or the neutral party to the world when the chosen owner is one of
// them and is not there yet. The placing methods call it first, because they may be about to place
// something for that owner; it does nothing for other owners.
void MapViewer::editor_neutral_owner() {
    if (!editor_session) return;
    EditorSession& session = *editor_session;
    sim::World& world = *session.document.world;
    const std::uint8_t owner = editor_object_owner();
    // Starts as a success holding a null operation. Each branch that goes on replaces it, and the
    // last branch returns, so the null does not reach the history.
    hc::Result<std::unique_ptr<editor::Operation>> added = std::unique_ptr<editor::Operation>();
    if (owner == editor::party_slot(editor::Neutral::natives) &&
        editor::can_add_party(world, editor::Neutral::natives)) {
        added = editor::add_party(world, editor::Neutral::natives);
    } else if (owner == editor::party_slot(editor::Neutral::pirates) &&
               editor::can_add_party(world, editor::Neutral::pirates)) {
        added = editor::add_party(world, editor::Neutral::pirates);
    } else if (owner == editor::kNeutralSlot && world.players.size() <= editor::kNeutralSlot) {
        added = editor::add_neutral(world);
    } else {
        return;
    }
    if (!added.ok()) {
        const std::string& message = added.error().message;
        // The notice text is converted from UTF-8 to code page 1252, while the message itself is
        // passed on unconverted.
        editor_notice(hc::utf8_to_cp1252(message), true, message);
        return;
    }
    // The party is a history entry of its own and comes before the entry of the object placed for
    // it.
    session.document.history.perform(world, std::move(added).value());
}

// Gives the city name for an owner that acts as pirates, neutral or natives, tested in that order.
// Any other owner gets an empty string, which goes to the placing call together with city_names.
std::string MapViewer::own_city_name(const sim::World& world, std::uint8_t owner) {
    if (world.acts_as(owner, sim::FactionBehaviour::pirates)) return ui::tr("editor.city.pirates");
    if (world.acts_as(owner, sim::FactionBehaviour::neutral)) return ui::tr("editor.city.neutral");
    if (world.acts_as(owner, sim::FactionBehaviour::natives)) return ui::tr("editor.city.natives");
    return {};
}

// --- orders -----------------------------------------------------------------

std::optional<sim::BuildOrder> MapViewer::editor_object_order(std::int64_t x, std::int64_t y) const {
    // Plans the building where the mouse points and, if it lacks coast, rock face or river, tries
    // the nearby places and turns until one is accepted. The order returned may still be refused,
    // and placing it then yields the reason. No order comes back for special pieces, without a
    // chosen piece or owner, or off the islands.
    if (!editor_session) return std::nullopt;
    const EditorObjects& objects = editor_session->objects;
    if (special_group(objects.group)) return std::nullopt;
    const assets::BuildingType* type = editor_object_piece();
    if (type == nullptr) return std::nullopt;
    const sim::World& world = *editor_session->document.world;
    const std::vector<std::uint8_t> owners = object_owners(world, false, false, false);
    if (owners.empty()) return std::nullopt;
    const std::optional<sim::World::Cell> cell = island_cell(world, x, y);
    if (!cell) return std::nullopt;
    // The chosen index wraps around the list, so index 5 among 4 owners means entry 1. The check
    // for an empty list above also keeps this from dividing by zero.
    const std::uint8_t owner = owners[objects.owner % owners.size()];
    const std::uint8_t rotation = objects.rotation & 3;

    sim::BuildOrder unmoved = editor_order(owner, cell->island, true);
    {
        // Built here and not by centred_item, which drops a footprint that overhangs the island
        // map. This order has to survive that case so the plan can name the refusal.
        const auto [w, d] = turned_size(*type, rotation);
        sim::BuildItem item;
        item.x = static_cast<std::int32_t>(std::int64_t{cell->x} - (w - 1) / 2);
        item.y = static_cast<std::int32_t>(std::int64_t{cell->y} - (d - 1) / 2);
        item.rotation = rotation;
        item.building = building_look(buildings, *type, kLookSeed, cell->island, item.x, item.y);
        unmoved.items.push_back(item);
    }
    // One plan serves every check; each call fills it anew, so after check() it describes the
    // order passed last.
    sim::BuildPlan plan;
    const auto check = [&](const sim::BuildOrder& order) {
        // A planner set in the seams takes the place of the simulation's own.
        if (seams.plan_build) {
            seams.plan_build(order, false, plan);
        } else {
            sim::plan_build(world, buildings, order, plan);
        }
    };
    check(unmoved);
    // The first item decides: if it is accepted, or refused for a reason that a nearby place
    // cannot cure, the building stays under the mouse.
    if (plan.items.empty() || !searches_near(plan.items.front().refusal)) return unmoved;

    sim::BuildOrder moved = editor_order(owner, cell->island, true);
    moved.items.resize(1);
    for (const SnapStep& step : snap_steps(snap_reach(type->size_x, type->size_y))) {
        // The turn is added to the chosen rotation and wraps: rotation 3 with turn 2 gives 5,
        // which becomes 1. Turn 0 comes first, so on each tile the player's own rotation is
        // preferred.
        const std::uint8_t turned = static_cast<std::uint8_t>((rotation + step.turn) & 3);
        const std::optional<sim::BuildItem> item =
            centred_item(buildings, world, *type, cell->island, std::int64_t{cell->x} + step.dx,
                         std::int64_t{cell->y} + step.dy, turned);
        // Unlike the unmoved order, a step whose footprint overhangs the island map is passed over
        // without a plan.
        if (!item) continue;
        moved.items.front() = *item;
        check(moved);
        if (plan.accepted >= 1) return moved;
    }
    // Nothing nearby was accepted, so the unmoved order goes back and its refusal refers to the
    // tile pointed at.
    return unmoved;
}

// Makes one order from all buildings of the chosen template, centred on the tile. It checks
// nothing beyond the tile being on an island; the plan decides later which items can stand.
std::optional<sim::BuildOrder> MapViewer::editor_template_order(std::int64_t x, std::int64_t y) const {
    if (!editor_session || !templates) return std::nullopt;
    const BuildTemplate* chosen = editor_template();
    if (chosen == nullptr) return std::nullopt;
    const std::uint8_t owner = editor_object_owner();
    if (owner == sim::kNoPlayer) return std::nullopt;
    const sim::World& world = *editor_session->document.world;
    const std::optional<sim::World::Cell> cell = island_cell(world, x, y);
    if (!cell) return std::nullopt;
    // A copy, since rotating changes the layout and the stored template must keep its own
    // direction.
    BuildTool::Layout layout = chosen->layout;
    layout.rotate(editor_session->objects.rotation & 3);
    sim::BuildOrder order = editor_order(owner, cell->island, false);
    // Centred like a single building: a width of 6 at cell 20 starts at 20 - 5 / 2 = 18 and covers
    // 18 to 23.
    const std::int64_t left = std::int64_t{cell->x} - (std::int64_t{layout.width} - 1) / 2;
    const std::int64_t top = std::int64_t{cell->y} - (std::int64_t{layout.height} - 1) / 2;
    for (const BuildTool::Layout::Item& item : layout.items) {
        // Items whose building is not in the table are left out, and so they do not count in the
        // total that the note on a partly placed template shows.
        if (buildings.by_id(item.id) == nullptr) continue;
        const std::int64_t ix = left + item.dx;
        const std::int64_t iy = top + item.dy;
        // Far outside the island the plan refuses the item anyway; only
        // keep the position within the order's range.
        if (ix < INT32_MIN || ix > INT32_MAX || iy < INT32_MIN || iy > INT32_MAX) continue;
        sim::BuildItem placed;
        placed.building = item.id;
        placed.x = static_cast<std::int32_t>(ix);
        placed.y = static_cast<std::int32_t>(iy);
        placed.rotation = item.rotation & 3;
        order.items.push_back(placed);
    }
    if (order.items.empty()) return std::nullopt;
    return order;
}

// --- placing ----------------------------------------------------------------

bool MapViewer::editor_place_object(std::int64_t x, std::int64_t y, bool report) {
    // Places one building or special piece and reports whether it stands. On success the world is
    // already changed and the operation waits in session.pending, so editor_end_objects must
    // follow to bring it into the history. With report off, a refused tile gives no notice, which
    // keeps a drag quiet.
    editor_neutral_owner();
    EditorSession& session = *editor_session;
    sim::World& world = *session.document.world;
    const std::uint8_t rotation = session.objects.rotation & 3;
    if (const std::optional<editor::SpecialPiece> piece = editor_special_piece()) {
        const auto origin = editor_special_origin(x, y);
        if (!origin) {
            if (report) {
                editor_notice(ui::tr("editor.objects.refused.island"), true,
                              "special object not on an island");
            }
            return false;
        }
        auto placed =
            editor::place_special(world, buildings, origin->first, origin->second, *piece, rotation);
        if (!placed.ok()) {
            if (report) {
                // The failed result carries only a message, so the fit is tested again to learn
                // which refusal to put into words.
                editor_notice(special_refusal(editor::special_fits(world, buildings, origin->first,
                                                                   origin->second, *piece, rotation)),
                              true, placed.error().message);
            }
            return false;
        }
        std::unique_ptr<editor::Operation> operation = std::move(placed).value();
        // place_special only prepares the operation, so it is applied here. The building branch
        // below has no such call, because place_buildings_in has already changed the world.
        operation->apply(world);
        session.pending.push_back(std::move(operation));
        return true;
    }
    const std::optional<sim::BuildOrder> order = editor_object_order(x, y);
    if (!order) {
        if (report) {
            // A missing order has no reason attached, so an empty owner list is told apart from a
            // tile off the islands here.
            const bool nobody = object_owners(world, false, false, false).empty();
            editor_notice(ui::tr(nobody ? "editor.objects.note.no_players" : "editor.objects.refused.island"),
                          true, "building not placed");
        }
        return false;
    }
    // Placed in the world at once, as the stroke shows it: the edit keeps
    // only what changed, so a long drag does not copy the world per building.
    editor::PlacedBuildings placed =
        editor::place_buildings_in(world, buildings, *order, city_names, own_city_name(world, order->player));
    if (!placed.edit) {
        // Without an edit nothing was placed. The first refused item of the plan stands for the
        // whole, and if there is none the method stays silent.
        if (const std::optional<sim::BuildRefusal> refusal = first_refused(placed.plan); refusal && report) {
            editor_notice(build_refusal(*refusal), true, "building refused");
        }
        return false;
    }
    session.pending.push_back(std::move(placed.edit));
    return true;
}

// Places a whole template as one edit through history.perform. Nothing goes into session.pending,
// so no end of a stroke is needed.
void MapViewer::editor_place_template(std::int64_t x, std::int64_t y) {
    (void)template_store();
    editor_neutral_owner();
    EditorSession& session = *editor_session;
    sim::World& world = *session.document.world;
    const std::uint8_t owner = editor_object_owner();
    // The order method would return nothing for a missing owner or template too; testing both here
    // first gives each its own notice.
    if (owner == sim::kNoPlayer) {
        return editor_notice(ui::tr("editor.objects.note.no_players"), true, "no owner");
    }
    if (editor_template() == nullptr) {
        return editor_notice(ui::tr("editor.objects.note.no_templates"), true, "no template");
    }
    const std::optional<sim::BuildOrder> order = editor_template_order(x, y);
    if (!order) {
        return editor_notice(ui::tr("editor.objects.refused.island"), true, "template not on an island");
    }
    editor::PlacedBuildings placed =
        editor::place_buildings(world, buildings, *order, city_names, own_city_name(world, owner));
    if (!placed.edit) {
        if (const std::optional<sim::BuildRefusal> refusal = first_refused(placed.plan)) {
            editor_notice(build_refusal(*refusal), true, "template refused");
        }
        return;
    }
    const std::uint64_t standing = placed.plan.accepted;
    session.document.history.perform(world, std::move(placed.edit));
    editor_islands_changed();
    // An earlier refusal no longer applies. This must precede the note on a partial placing below,
    // which it would otherwise wipe out.
    session.notice.clear();
    session.notice_problem = false;
    editor_remember_object();
    // With 15 items ordered and 12 accepted, the note shows 12 and 15. It is not marked as a
    // problem, because the accepted part does stand.
    if (standing < order->items.size()) {
        editor_notice(ui::tr("editor.objects.template_part",
                             {std::to_string(standing), std::to_string(order->items.size())}),
                      false, "template placed in part");
    }
}

// Places a ship, a cart or a land unit, depending on the tool and on whether the chosen unit is a
// cart. Each success is performed as its own history entry.
void MapViewer::editor_place_figure(std::int64_t x, std::int64_t y) {
    editor_neutral_owner();
    EditorSession& session = *editor_session;
    sim::World& world = *session.document.world;
    const std::uint8_t owner = editor_object_owner();
    if (owner == sim::kNoPlayer) {
        return editor_notice(ui::tr("editor.objects.note.no_players"), true, "no owner");
    }
    // Doubles the quarter turns, so rotations 0 to 3 become directions 0, 2, 4 and 6.
    const std::uint8_t direction = static_cast<std::uint8_t>((session.objects.rotation & 3) * 2);
    const Tool tool = session.objects.tool;
    const bool cart = tool == Tool::unit && editor_cart();
    const bool land_unit = !cart && tool != Tool::ship;
    editor::UnitEdit placed =
        cart ? editor::place_cart(world, buildings, figures, owner, x, y, direction)
        : tool == Tool::ship
            ? editor::place_ship(world, buildings, figures, owner, editor_figure(), x, y, direction)
            : editor::place_unit(world, buildings, figures, owner, editor_figure(), x, y, direction);
    if (!placed.ok()) {
        // The failed edit carries a message but no refusal value, so the tile is tested again to
        // find one.
        editor::UnitRefusal refusal = editor_figure_fits(x, y);
        // The tile may fit although the edit was refused. The value none would give an empty text,
        // so another is put in its place, which leads to the reason by owner or figure, or to the
        // message.
        if (refusal == editor::UnitRefusal::none) refusal = editor::UnitRefusal::no_type;
        const std::string& message = placed.error().message;
        return editor_notice(editor_figure_refusal(refusal, message), true, message);
    }
    session.document.history.perform(world, std::move(placed).value());
    editor_islands_changed();
    session.notice.clear();
    session.notice_problem = false;
    editor_remember_object();
    // The rest concerns land units of a computer player. They are placed all the same, but the
    // editor notes when their owner has no city on that island.
    if (!land_unit || owner >= world.players.size() || world.players[owner].kind != sim::PlayerKind::computer)
        return;
    const std::optional<sim::World::Cell> cell = island_cell(world, x, y);
    const bool own_city =
        cell && std::any_of(world.cities.begin(), world.cities.end(), [&](const sim::City& city) {
            return city.island == cell->island && city.owner == owner;
        });
    if (!own_city) {
        editor_notice(ui::tr("editor.objects.unit_disbanded"), false, "computer unit without a city");
    }
}

// Tests the tile with the same choice between cart, ship and unit as editor_place_figure, and
// changes nothing. It needs an open session.
editor::UnitRefusal MapViewer::editor_figure_fits(std::int64_t x, std::int64_t y) const {
    const sim::World& world = *editor_session->document.world;
    const Tool tool = editor_session->objects.tool;
    if (tool == Tool::unit && editor_cart())
        return editor::cart_fits(world, buildings, editor_object_owner(), x, y);
    if (tool == Tool::ship) return editor::ship_fits(world, buildings, x, y);
    return editor::unit_fits(world, buildings, x, y);
}

void MapViewer::editor_place_resource(const render::TilePos& tile) {
    EditorSession& session = *editor_session;
    sim::World& world = *session.document.world;
    const std::optional<sim::World::Cell> cell = island_cell(world, tile.x, tile.y);
    if (!cell) {
        return editor_notice(ui::tr("editor.objects.refused.resource.0"), true, "resource not on an island");
    }
    const sim::TilePos local{cell->x, cell->y};
    // An index above 4 is taken as 4, so the cast stays within the range handled here.
    const auto resource = static_cast<editor::Resource>(std::min<std::uint64_t>(session.objects.resource, 4));
    auto placed = editor::place_resource(world, buildings, cell->island, local, resource);
    if (!placed.ok()) {
        const std::string& message = placed.error().message;
        const auto refusal =
            static_cast<std::uint8_t>(editor::resource_fits(world, buildings, cell->island, local, resource));
        // A resource that fits but is refused all the same tells the
        // model's own reason.
        if (refusal == 0)
            return editor_notice(ui::tr("editor.refused", {hc::utf8_to_cp1252(message)}), true, message);
        // The texts are numbered from 0 while 0 among the refusals means that it fits, hence the
        // minus one: refusal 3 reads text 2. Refusal 1 shares text 0 with the notice for a tile
        // off the islands.
        return editor_notice(
            ui::tr(std::string("editor.objects.refused.resource.") + std::to_string(refusal - 1)), true,
            message);
    }
    session.document.history.perform(world, std::move(placed).value());
    editor_islands_changed();
    session.notice.clear();
    session.notice_problem = false;
    editor_remember_object();
}

// Takes away one thing for each click: first the ship or unit under the mouse, then a resource on
// the tile, then a building. The first removal that succeeds ends the search.
void MapViewer::editor_remove_object(const render::TilePos& tile) {
    EditorSession& session = *editor_session;
    sim::World& world = *session.document.world;
    const auto done = [&](std::unique_ptr<editor::Operation> operation) {
        session.document.history.perform(world, std::move(operation));
        editor_islands_changed();
        session.notice.clear();
        session.notice_problem = false;
    };
    // Figures are found by the mouse position and not by the tile. If the removal fails, the
    // search goes on with what lies on the tile.
    if (const std::optional<ui::UnitRef> unit = input ? input->unit_at_mouse() : std::nullopt) {
        editor::UnitEdit removed = unit->kind == ui::UnitRef::kShip ? editor::remove_ship(world, unit->id)
                                                                    : editor::remove_unit(world, unit->id);
        if (removed.ok()) return done(std::move(removed).value());
    }
    const std::optional<sim::World::Cell> cell = island_cell(world, tile.x, tile.y);
    if (!cell) return editor_notice(ui::tr("editor.objects.refused.nothing"), true, "nothing to take away");
    const sim::TilePos local{cell->x, cell->y};
    if (auto resource = editor::remove_resource(world, buildings, cell->island, local); resource.ok()) {
        return done(std::move(resource).value());
    }
    auto building = editor::remove_building(world, buildings, cell->island, local);
    if (building.ok()) return done(std::move(building).value());
    // Only the building's refusal is told. Not found means that the tile holds nothing to remove;
    // any other kind means that something is there but has to stay.
    const hc::Error& refusal = building.error();
    editor_notice(ui::tr(refusal.kind == hc::ErrorKind::not_found ? "editor.objects.refused.nothing"
                                                                  : "editor.objects.refused.remove"),
                  true, refusal.message);
}

// --- city land --------------------------------------------------------------

std::optional<std::pair<std::uint16_t, std::uint8_t>> MapViewer::editor_claim_city(std::int64_t x,
                                                                                   std::int64_t y) const {
    // Finds the city that gets the land: the first in the list that belongs to the chosen owner on
    // the island under the tile. The result is the island and the city's number, the pair that
    // claim_land needs.
    if (!editor_session) return std::nullopt;
    const std::uint8_t owner = editor_object_owner();
    if (owner == sim::kNoPlayer) return std::nullopt;
    const sim::World& world = *editor_session->document.world;
    const std::optional<sim::World::Cell> cell = island_cell(world, x, y);
    if (!cell) return std::nullopt;
    for (const sim::City& city : world.cities) {
        if (city.island == cell->island && city.owner == owner) return std::pair{city.island, city.number};
    }
    return std::nullopt;
}

void MapViewer::editor_claim(std::int64_t x, std::int64_t y, bool report) {
    EditorSession& session = *editor_session;
    sim::World& world = *session.document.world;
    const std::optional<std::pair<std::uint16_t, std::uint8_t>> city = editor_claim_city(x, y);
    if (!city) {
        if (report) {
            const bool nobody = editor_object_owner() == sim::kNoPlayer;
            editor_notice(
                ui::tr(nobody ? "editor.objects.note.no_players" : "editor.objects.refused.territory"), true,
                "no city to give land to");
        }
        return;
    }
    // A brush index above 7 is taken as 7, whereas the shape below wraps around after three
    // values.
    const std::uint32_t size = editor::kBrushSizes[std::min<std::uint64_t>(session.objects.brush, 7)];
    const auto shape = static_cast<editor::BrushShape>(session.terrain.shape % 3);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
    for (const auto& [tx, ty] : editor::brush_tiles(x, y, size, world.width, world.height, shape)) {
        const sim::World::Cell& cell = world.cell(tx, ty);
        // The brush works in map tiles but the claim in island tiles, so the cell's own
        // coordinates are stored. Sea and other islands under the brush drop out.
        if (cell.island == city->first) tiles.emplace_back(cell.x, cell.y);
    }
    editor::CityEdit claimed =
        editor::claim_land(world, buildings, city->first, city->second, tiles, session.territory_back);
    if (!claimed.ok()) return;
    std::unique_ptr<editor::Operation> operation = std::move(claimed).value();
    // Applied at once so that the next tile of the drag works on the land as already claimed; the
    // end of the stroke then records the operation without applying it.
    operation->apply(world);
    session.pending.push_back(std::move(operation));
    session.notice.clear();
    session.notice_problem = false;
}

// --- strokes ----------------------------------------------------------------

bool MapViewer::editor_objects_stroke(std::optional<render::TilePos> tile, Stroke stroke) {
    // Maps the phases of a stroke to the methods below. The result tells whether the stroke was
    // taken up, not whether anything was placed.
    if (!editor_session) return false;
    EditorSession& session = *editor_session;
    switch (stroke) {
        case Stroke::begin:
            // Closes a stroke that had no end, so its operations do not mix with those of the new
            // one.
            editor_end_objects();
            if (tile) editor_start_objects(*tile);
            return true;
        case Stroke::extend:
            // Tools that act once on the press do not set stroke_active, so dragging with them
            // does not repeat the action.
            if (!session.stroke_active) return false;
            if (tile && session.stroke_last) editor_extend_objects(*tile);
            return true;
        case Stroke::end:
            editor_end_objects();
            return true;
    }
    return false;
}

// Build and territory open a stroke that can be extended; each other tool finishes its work here.
// The default covers ships and units.
void MapViewer::editor_start_objects(const render::TilePos& tile) {
    EditorSession& session = *editor_session;
    const EditorMapTile at{tile.x, tile.y};
    switch (session.objects.tool) {
        case Tool::build:
            // The stroke is opened before placing, so a refused first tile still lets the drag go
            // on from there.
            session.stroke_last = at;
            session.stroke_anchor = at;
            session.stroke_active = true;
            editor_place_object(tile.x, tile.y, true);
            if (!session.pending.empty()) editor_islands_changed();
            return;
        case Tool::building_template:
            return editor_place_template(tile.x, tile.y);
        case Tool::resource:
            return editor_place_resource(tile);
        case Tool::remove:
            return editor_remove_object(tile);
        case Tool::territory:
            session.stroke_last = at;
            session.stroke_active = true;
            return editor_claim(tile.x, tile.y, true);
        default:
            return editor_place_figure(tile.x, tile.y);
    }
}

// Covers the tiles between the last position and the new one, because the mouse may jump several
// tiles between two calls. Territory claims every tile on the line, while buildings are set one
// footprint apart.
void MapViewer::editor_extend_objects(const render::TilePos& tile) {
    EditorSession& session = *editor_session;
    // A copy, since stroke_last moves on in the loops below while the line must keep its starting
    // point.
    const EditorMapTile last = *session.stroke_last;
    if (session.objects.tool == Tool::territory) {
        for (const auto& [x, y] : editor::line_tiles(last.first, last.second, tile.x, tile.y)) {
            // The start of the line was claimed by the previous step.
            if (EditorMapTile{x, y} != last) editor_claim(x, y, false);
        }
        session.stroke_last = EditorMapTile{tile.x, tile.y};
        return;
    }
    const assets::BuildingType* type = editor_object_piece();
    if (type == nullptr) return;
    const auto [w, d] = turned_size(*type, session.objects.rotation & 3);
    EditorMapTile target{tile.x, tile.y};
    // Shift keeps the row straight along the axis with the longer way from the anchor. From anchor
    // (10, 10) a mouse at (17, 12) gives the target (17, 10); on a tie the first coordinate stays
    // free.
    if ((SDL_GetModState() & SDL_KMOD_SHIFT) != 0 && session.stroke_anchor) {
        const EditorMapTile& anchor = *session.stroke_anchor;
        if (std::llabs(target.first - anchor.first) >= std::llabs(target.second - anchor.second)) {
            target.second = anchor.second;
        } else {
            target.first = anchor.first;
        }
    }
    bool placed = false;
    for (const auto& [x, y] : editor::line_tiles(last.first, last.second, target.first, target.second)) {
        const EditorMapTile& previous = *session.stroke_last;
        // Skips tiles where the building would overlap the last one tried. With a width of 3 and
        // the last at x = 10 in the same row, 11 and 12 are skipped and 13 is next.
        if (std::llabs(x - previous.first) < w && std::llabs(y - previous.second) < d) continue;
        // Moves on even if the building is then refused, so the spacing counts from the last
        // attempt and a refused spot is not tried again on each following tile.
        session.stroke_last = EditorMapTile{x, y};
        // The call stands before the or, so it runs even when an earlier building of this line was
        // placed.
        placed = editor_place_object(x, y, false) || placed;
    }
    if (placed) editor_islands_changed();
}

// Closes the stroke and hands its operations to the history. Calling it again is harmless to the
// history, since pending is empty by then.
void MapViewer::editor_end_objects() {
    if (!editor_session) return;
    EditorSession& session = *editor_session;
    session.stroke_active = false;
    session.stroke_last.reset();
    session.stroke_anchor.reset();
    // Nothing was placed, so the notice from the refused press stays visible.
    if (session.pending.empty()) return;
    const bool territory = session.objects.tool == Tool::territory;
    // Territory places no object, so there is nothing for the recent list.
    if (!territory) editor_remember_object();
    std::vector<std::unique_ptr<editor::Operation>> pending = std::exchange(session.pending, {});
    // These operations are already applied, hence record and not perform. A lone one is recorded
    // as it is; several are bundled in their order, so the whole drag makes one entry.
    if (pending.size() == 1) {
        session.document.history.record(std::move(pending.front()));
    } else {
        session.document.history.record(
            std::make_unique<editor::Steps>(std::move(pending), territory ? "territory" : "building_place"));
    }
    session.notice.clear();
    session.notice_problem = false;
}

// --- remembering ------------------------------------------------------------

void MapViewer::editor_remember_object() {
    // Puts the current object at the front of the recent list. The label comes from a temporary
    // model filled for this purpose, and an object without a label is not remembered.
    if (!editor_session) return;
    EditorModel scratch;
    editor_object_model(scratch);
    if (scratch.object_label.empty()) return;
    EditorSession& session = *editor_session;
    std::vector<EditorRecent>& recent = session.recent_objects;
    // Removing the equal entry first moves a repeated object to the front instead of listing it
    // twice, and the new entry takes over the current rotation and owner.
    std::erase_if(recent,
                  [&](const EditorRecent& entry) { return same_object(entry.objects, session.objects); });
    recent.insert(recent.begin(), EditorRecent{session.objects, scratch.object_label});
    if (recent.size() > kRecentObjects) recent.resize(kRecentObjects);
}

// --- refusal texts ----------------------------------------------------------

std::string MapViewer::build_refusal(sim::BuildRefusal refusal) {
    using R = sim::BuildRefusal;
    // Several refusals share one text where the player sees the same cause, such as ground that
    // cannot take the building. Those without a text of their own show the refusal's name.
    switch (refusal) {
        case R::outside_island:
            return ui::tr("editor.objects.refused.island");
        case R::terrain:
        case R::unit_in_way:
        case R::does_not_grow:
        case R::overlaps:
            return ui::tr("editor.objects.refused.terrain");
        case R::outside_city:
            return ui::tr("editor.objects.refused.territory");
        case R::foreign_city:
            return ui::tr("editor.objects.refused.foreign");
        case R::no_further_city:
            return ui::tr("editor.objects.refused.city_limit");
        case R::city_has_kontor:
            return ui::tr("editor.objects.refused.second_kontor");
        case R::no_coast:
            return ui::tr("editor.objects.refused.coast");
        case R::no_ore:
        case R::no_rock_face:
            return ui::tr("editor.objects.refused.mine");
        case R::no_river:
            return ui::tr("editor.objects.refused.river");
        case R::neutral_trade_building:
            return ui::tr("editor.objects.refused.neutral");
        default:
            return ui::tr("editor.objects.refused.other", {sim::refusal_name(refusal)});
    }
}

std::string MapViewer::special_refusal(editor::SpecialRefusal refusal) {
    using R = editor::SpecialRefusal;
    switch (refusal) {
        case R::not_on_island:
            return ui::tr("editor.objects.refused.island");
        case R::not_on_open_land:
            return ui::tr("editor.objects.refused.special_ground");
        case R::city_land_or_built:
            return ui::tr("editor.objects.refused.special_taken");
        case R::land_unit:
            return ui::tr("editor.objects.refused.unit_near");
        default:
            // Refusals without a wording give an empty text.
            return {};
    }
}

// Words the refusal of a ship, cart or land unit. Plain causes are answered in the switch; the
// rest fall through to reasons drawn from the owner and the figure, and finally to the message
// itself. It also works without a session, treating the tool as build.
std::string MapViewer::editor_figure_refusal(editor::UnitRefusal refusal, std::string_view message) const {
    using R = editor::UnitRefusal;
    const Tool tool = editor_session ? editor_session->objects.tool : Tool::build;
    const bool ship = tool == Tool::ship;
    const bool cart = tool == Tool::unit && editor_cart();
    switch (refusal) {
        case R::none:
            return {};
        case R::outside:
        case R::no_ground:
            // The same refusal asks for water when a ship is placed and for ground otherwise.
            return ui::tr(ship ? "editor.objects.refused.water" : "editor.objects.refused.ground");
        case R::no_water:
            return ui::tr("editor.objects.refused.water");
        case R::taken:
            return ui::tr(ship   ? "editor.objects.refused.ship_near"
                          : cart ? "editor.objects.refused.cart_near"
                                 : "editor.objects.refused.unit_near");
        case R::no_road:
            return ui::tr("editor.objects.refused.cart_road");
        case R::no_store:
            return ui::tr("editor.objects.refused.cart_market");
        case R::no_cart_place:
            return ui::tr("editor.objects.refused.cart_limit");
        case R::no_owner:
            // Only carts have a text for a missing owner; ships and units go on to the checks
            // below.
            if (cart) return ui::tr("editor.objects.refused.cart_owner");
            break;
        default:
            break;
    }
    const std::uint8_t owner = editor_object_owner();
    const sim::World* world = editor_session ? editor_session->document.world : nullptr;
    const std::uint16_t figure = editor_figure();
    // The trader text fits in two cases: the chosen ship is the trader's own, whoever the owner,
    // or the owner acts as the free trader, whatever the ship.
    if (ship && (figure == kTradersOwnShip ||
                 (world != nullptr && world->acts_as(owner, sim::FactionBehaviour::free_trader)))) {
        return ui::tr("editor.objects.refused.trader");
    }
    // Natives may get another reason for this figure, so the text is kept for owners that do not
    // act as natives, which includes having no world to ask.
    if (!ship && figure == kNativesSpearman &&
        !(world != nullptr && world->acts_as(owner, sim::FactionBehaviour::natives))) {
        return ui::tr("editor.objects.refused.spearman");
    }
    // An empty message is replaced by the refusal's name, so the text always has a reason to show.
    const std::string reason(message.empty() ? editor::refusal_name(refusal) : message);
    return ui::tr("editor.objects.refused.other", {hc::utf8_to_cp1252(reason)});
}

}  // namespace tavro::app
