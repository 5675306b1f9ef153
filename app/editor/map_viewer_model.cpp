/*
 * Gathers what the editor's panel and its surrounding chrome show into two plain models, which
 * move_editor_models hands to the HUD. The model steps read the session, the world and the
 * settings and fill in their own fields; they change nothing in the document. Work that is of use
 * on one page alone, such as listing files or measuring the map, is skipped while that page is
 * closed. The selection is looked up again by index or id each time, so a pick whose target is
 * gone leaves the rows empty. Since both models are built anew, no value of an earlier state can
 * linger in them.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/building_names.h"
#include "app/editor/editor_model.h"
#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "app/startup/island_presets.h"
#include "app/windows/display_names.h"
#include "assets/island_templates.h"
#include "editor/island_edits.h"
#include "editor/placeholders.h"
#include "editor/terrain_pieces.h"
#include "sim/generation/package_islands.h"
#include "sim/towns/fertility.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"
#include "ui/key_bindings.h"

namespace tavro::app {

namespace {

using Page = EditorPanel::Page;

// The sound page's scale runs from 0 to 4000 over the stored volumes' −4000
// to 0.
constexpr std::int32_t kVolumeSpan = 4000;
// A piece of ground shows how well crops grow on it.
constexpr std::int32_t kGroundKind = 11;
// The growth that counts as 100 percent.
constexpr std::uint32_t kFullGrowth = 128;
// A unit with this figure takes its name from the catalogue instead of from editor_unit_name.
constexpr std::uint16_t kNativeSpearman = 33;
// A plan entry with this template number has no fixed template and is shown as random.
constexpr std::uint16_t kRandomTemplate = 0xFFFF;
// A land unit's position runs in 4096ths of a tile, a patrol's in halves.
constexpr std::int32_t kFinePerTile = 4096;

// A true result also proves that the HUD and its panel exist, and callers dereference both on the
// strength of it.
bool page_open(const MapViewer& v, Page page) {
    return v.hud && v.hud->editor_panel && v.hud->editor_panel->page == page;
}

// Null without a HUD, and passed on like that to building_name.
const assets::TextTable* game_texts(const MapViewer& v) {
    return v.hud ? v.hud->texts : nullptr;
}

std::string position_text(std::int64_t x, std::int64_t y) {
    return ui::tr("editor.prop.at", {std::to_string(x), std::to_string(y)});
}

std::string size_text(std::uint64_t width, std::uint64_t height) {
    return ui::tr("editor.size", {std::to_string(width), std::to_string(height)});
}

// The key is translated here, while the value has to arrive ready for display.
void add_row(EditorModel& model, std::string_view key, std::string value) {
    model.properties.push_back({ui::tr(key), std::move(value)});
}

std::string owner_label(const MapViewer& v, const sim::World& world, std::uint8_t owner) {
    // An owner number without a player entry, as for things that belong to nobody, shows a dash
    // instead of reading past the list.
    if (owner >= world.players.size()) return "-";
    return v.editor_player_label(world.players[owner]);
}

// --- the model's steps ------------------------------------------------------

void model_sound(const audio::AudioSettings& audio, EditorModel& model) {
    // Clamped first, then shifted: -1000 becomes 3000. Anything below -4000 ends at 0 and anything
    // above 0 at 4000, so the slider stays on its scale.
    const auto scale = [](std::int32_t volume) { return std::clamp(volume, -kVolumeSpan, 0) + kVolumeSpan; };
    model.music_on = audio.music;
    model.effects_on = audio.effects;
    model.music_volume = scale(audio.music_volume);
    model.effects_volume = scale(audio.effect_volume);
}

void model_found(const MapViewer& v, EditorModel& model) {
    if (!v.hud || !v.hud->editor_panel) return;
    const std::string text = v.hud->editor_panel->find_text();
    // An empty search field means no search at all, not a search that matches everything.
    if (text.empty()) return;
    for (MapViewer::Found& found : v.editor_find(text)) model.found.push_back(std::move(found.label));
}

void model_document(const MapViewer& v, const EditorSession& session, EditorModel& model) {
    // A map without a file goes by the session's own name.
    model.name = session.file.empty() ? session.name : shown_name(session.file);
    model.changed = v.editor_map_changed();
    model.from_slot = session.slot.has_value();
}

void model_counts(const sim::World& world, EditorModel& model) {
    model.width = world.width;
    model.height = world.height;
    model.island_count = world.islands.size();
    // Without a plan the count keeps the model's initial value.
    if (world.planned_islands) model.placeholder_count = world.planned_islands->plan.islands.size();
    // Counts human and computer players that are still in the game. Entries of other kinds and
    // players marked as gone do not add to it.
    model.player_count = static_cast<std::uint64_t>(
        std::count_if(world.players.begin(), world.players.end(), [](const sim::Player& player) {
            const bool plays =
                player.kind == sim::PlayerKind::human || player.kind == sim::PlayerKind::computer;
            return plays && player.state != sim::PlayerState::gone;
        }));
}

void model_history(const MapViewer& v, const EditorSession& session, EditorModel& model) {
    const editor::History& history = session.document.history;
    model.can_undo = !history.undo_list().empty();
    model.can_redo = !history.redo_list().empty();
    model.notice = session.notice;
    model.notice_problem = session.notice_problem;
    model.files = v.editor_entries;
}

void model_view(const MapViewer& v, const EditorSession& session, EditorModel& model) {
    // The switches are addressed by position, and their order must match the place where they are
    // set. Position 2 is not passed on here.
    model.show_owners = v.view_switches[0];
    model.show_island_numbers = v.view_switches[1];
    model.show_coordinates = v.view_switches[3];
    model.check_lines = session.check_lines;
}

void model_island(const EditorSession& session, const sim::World& world, EditorModel& model) {
    const EditorPick& selected = session.selection;
    // The index is checked as well as the kind, because an undo may have taken the island away
    // while the pick still names it.
    if (selected.kind != EditorPick::island || selected.index >= world.islands.size()) return;
    const sim::WorldIsland& island = world.islands[selected.index];
    // The island counts as free when its use is 0, the condition that turning, copying, deleting
    // and saving it also demand. The low bit of the climate tells south from north.
    model.island = EditorModel::Island{
        .index = selected.index,
        .free = world.island_use(selected.index) == 0,
        .crops = island.fertility,
        .south = (island.climate & 1) != 0,
        .random_fertility = island.random_fertility,
        .climate_crops = sim::climate_crops(world.balance.climates, island),
    };
}

void model_landscapes(const MapViewer& v, EditorModel& model) {
    // The list serves the page for new maps, so its names are not collected while another page is
    // open.
    if (!page_open(v, Page::new_map)) return;
    const std::size_t count = landscape_choices();
    model.landscapes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) model.landscapes.push_back(landscape_choice_name(i));
}

void model_climates(const sim::World& world, EditorModel& model) {
    const std::string& language = ui::current_language();
    // The order has to stay that of the balance's list: a climate choice of 2 or more, less 2, is
    // an index into it.
    for (const sim::Climate& climate : world.balance.climates)
        model.climates.push_back(climate.name(language));
}

// Describes the template that the draft on the islands page currently points to, counted among
// those of the same climate side and size class.
void model_template_text(const MapViewer& v, const sim::World& world, EditorModel& model) {
    if (!page_open(v, Page::islands)) return;
    const EditorPanel::IslandDraft& draft = v.hud->editor_panel->island_draft;
    // Choices 0 and 1 are north and south themselves. From 2 on the side comes from the listed
    // climate: choice 3 reads the low bit of climates[1].like. A choice without an entry uses its
    // own low bit, the same fallback as when the island is made.
    std::uint8_t south = draft.climate == 1 ? 1 : 0;
    if (draft.climate >= 2) {
        const std::vector<sim::Climate>& climates = world.balance.climates;
        const std::size_t climate = draft.climate - 2u;
        south = static_cast<std::uint8_t>(
            (climate < climates.size() ? climates[climate].like : draft.climate) & 1);
    }
    // The class is an index into the template table below, so a larger value is held at 4.
    const std::uint8_t size_class = std::min<std::uint8_t>(draft.size_class, 4);
    model.template_text = island_template_text(v.options.world_start.package_islands,
                                               assets::templates::kTemplateCount[south][size_class], south,
                                               size_class, draft.number);
}

void model_plan(const EditorSession& session, const sim::World& world, EditorModel& model) {
    // Set before the early return, because it has to be right whatever is selected.
    model.has_plan = world.planned_islands.has_value();
    const EditorPick& selected = session.selection;
    // placeholder_open vouches for the index; the plan is dereferenced on the next line without a
    // further test.
    if (selected.kind != EditorPick::placeholder || !editor::placeholder_open(world, selected.index)) return;
    const assets::ScenarioPlan::Island& entry = world.planned_islands->plan.islands[selected.index];
    model.placeholder = EditorModel::Placeholder{selected.index, entry.climate, entry.size_class};
}

// The name without the " (<id>)" that names of bare kinds end with.
std::string piece_label(const MapViewer& v, const assets::BuildingType& piece) {
    std::string name = building_name(piece, v.buildings, game_texts(v));
    const std::string id = " (" + std::to_string(piece.id) + ")";
    // The length is compared first, since the difference of the two unsigned sizes would wrap
    // around for a shorter name. With id 305, "Rock (305)" becomes "Rock", while the same text in
    // the middle of a name stays.
    if (name.size() >= id.size() && name.compare(name.size() - id.size(), id.size(), id) == 0) {
        name.resize(name.size() - id.size());
    }
    if (piece.kind != kGroundKind) return name;
    // The growth is taken from the entry found under the piece's id, and from the piece itself
    // when the lookup finds none.
    const assets::BuildingType* named = v.buildings.by_id(piece.id);
    const std::uint32_t growth = (named != nullptr ? named : &piece)->edge_growth;
    // Adding 64, half of 128, rounds to the nearest percent: a growth of 111 gives 11164 / 128,
    // which is 87, where plain division would give 86.
    return ui::tr("editor.terrain.fertility", {name, std::to_string((growth * 100 + 64) / kFullGrowth)});
}

void model_terrain(const MapViewer& v, const EditorSession& session, EditorModel& model) {
    // Copied before the pieces are looked up, so the panel knows the chosen tool even when its
    // group is empty.
    model.terrain = session.terrain;
    const std::vector<const assets::BuildingType*> pieces =
        editor::terrain_pieces(v.buildings, static_cast<editor::TerrainGroup>(session.terrain.group));
    model.piece_count = pieces.size();
    // Besides having nothing to show, an empty group would make size() - 1 below wrap around.
    if (pieces.empty()) return;
    // The remembered piece may come from a longer group. Index 9 in a group of four shows the last
    // piece, index 3; the session's own value is not changed.
    const assets::BuildingType& piece =
        *pieces[std::min<std::uint64_t>(session.terrain.piece, pieces.size() - 1)];
    model.piece_id = piece.id;
    model.piece_name = piece_label(v, piece);
    model.piece_width = piece.size_x;
    model.piece_height = piece.size_y;
    model.piece_turns = piece.rotations != 0;
}

// Tells why the tool would not work on the tile under the pointer.
void model_hover_refusal(const MapViewer& v, EditorModel& model) {
    if (!v.input) return;
    // While the pointer is over a part of the HUD, the tile behind it is not what the user is
    // aiming at, so no refusal is given.
    if (v.hud && v.hud->covers(v.input->mouse_x, v.input->mouse_y)) return;
    const std::optional<render::TilePos> tile = v.input->tile_at_mouse();
    if (tile) model.hover_refusal = v.editor_hover_refusal(tile->x, tile->y);
}

void model_clip(const EditorSession& session, EditorModel& model) {
    model.area_selected = session.area.has_value();
    model.clip_width = session.clip.width;
    model.clip_height = session.clip.height;
}

void model_used_size(const MapViewer& v, const sim::World& world, EditorModel& model) {
    // The used size is worked out from the world, so this is left for the page that shows it.
    if (!page_open(v, Page::world_size)) return;
    const editor::MapSize used = editor::used_size(world);
    model.used_width = used.width;
    model.used_height = used.height;
}

void model_own_scenarios(const MapViewer& v, EditorModel& model) {
    // The folder is read from disk on each build of the model, which is why this waits for the
    // save page.
    if (!page_open(v, Page::save)) return;
    for (const std::filesystem::path& file : files_in(data_folder() / "scenarios", {kScenarioEnding})) {
        model.own_scenarios.push_back(shown_name(file));
    }
}

// --- the selection's rows ---------------------------------------------------

void sea_rows(const EditorPick& pick, const sim::World& world, EditorModel& model) {
    // The sign is tested before the cast to unsigned. A position off the map, for instance after
    // the map was made smaller, leaves both the title and the rows empty.
    if (pick.x < 0 || pick.y < 0 || static_cast<std::uint32_t>(pick.x) >= world.width ||
        static_cast<std::uint32_t>(pick.y) >= world.height)
        return;
    model.selection_title = ui::tr("editor.prop.sea");
    add_row(model, "editor.prop.position", position_text(pick.x, pick.y));
}

std::string climate_label(const sim::World& world, const sim::WorldIsland& island) {
    // A climate from the balance's list goes by its own name in the current language; an island
    // without one is plainly north or south.
    if (const sim::Climate* climate = sim::island_climate(world.balance.climates, island))
        return climate->name(ui::current_language());
    return ui::tr((island.climate & 1) != 0 ? "editor.prop.south" : "editor.prop.north");
}

void island_rows(const EditorPick& pick, const sim::World& world, EditorModel& model) {
    if (pick.index >= world.islands.size()) return;
    const sim::WorldIsland& island = world.islands[pick.index];
    // An island keeps no list of its cities here, so all cities of the world are gone through and
    // compared with the picked index.
    const auto cities = std::count_if(world.cities.begin(), world.cities.end(),
                                      [&](const sim::City& city) { return city.island == pick.index; });
    model.selection_title = ui::tr("editor.prop.island", {std::to_string(pick.index + 1u)});
    add_row(model, "editor.prop.position", position_text(island.x, island.y));
    add_row(model, "editor.prop.size", size_text(island.map.width, island.map.height));
    add_row(model, "editor.prop.climate", climate_label(world, island));
    add_row(model, "editor.prop.deposits", std::to_string(island.deposits.size()));
    add_row(model, "editor.prop.cities", std::to_string(cities));
}

// The pick's x and y count from the island's corner, not from the map's. They are checked against
// the island's size first, and the island's own position is added for display: tile 5 on an island
// at 100 is shown as 105.
void building_rows(const MapViewer& v, const EditorPick& pick, const sim::World& world, EditorModel& model) {
    if (pick.index >= world.islands.size()) return;
    const sim::WorldIsland& island = world.islands[pick.index];
    const sim::IslandMap& map = island.map;
    if (pick.x < 0 || pick.y < 0 || static_cast<std::uint32_t>(pick.x) >= map.width ||
        static_cast<std::uint32_t>(pick.y) >= map.height)
        return;
    const auto x = static_cast<std::uint32_t>(pick.x);
    const auto y = static_cast<std::uint32_t>(pick.y);
    const sim::SubTile building = map.sub_tile(v.buildings, x, y);
    // The pick has to name the very tile that sub_tile reports as the building's position. If the
    // ground has changed since the pick was made, the two no longer agree and nothing is shown.
    if (building.type == nullptr || building.x != x || building.y != y) return;
    model.selection_title = building_name(*building.type, v.buildings, game_texts(v));
    add_row(model, "editor.prop.island_number", std::to_string(pick.index + 1u));
    add_row(model, "editor.prop.position",
            position_text(std::int64_t{island.x} + x, std::int64_t{island.y} + y));
    // The cell holds a city number that has meaning together with its island, so both are compared
    // in the search.
    const std::uint8_t number = map.cell(x, y).city;
    const auto city = std::find_if(world.cities.begin(), world.cities.end(), [&](const sim::City& c) {
        return c.island == pick.index && c.number == number;
    });
    // A building without a matching city keeps the rows added so far and goes without those for
    // city and owner.
    if (city == world.cities.end()) return;
    add_row(model, "editor.prop.city", city_name(*city));
    add_row(model, "editor.prop.owner", owner_label(v, world, city->owner));
}

void ship_rows(const MapViewer& v, const EditorPick& pick, const sim::World& world, EditorModel& model) {
    // Ships are found by id, so the pick survives changes in the order of the list; a ship that no
    // longer exists yields null and no rows.
    const sim::Ship* ship = world.ship(pick.id);
    if (ship == nullptr) return;
    std::uint64_t cargo = 0;
    for (const sim::CargoSlot& slot : ship->cargo) {
        // A slot with ware 0 is empty and its amount is not counted.
        if (slot.ware != 0) cargo += slot.amount;
    }
    model.selection_title = ship_name(*ship);
    add_row(model, "editor.prop.owner", owner_label(v, world, ship->owner));
    add_row(model, "editor.prop.position", position_text(ship->x, ship->y));
    add_row(model, "editor.prop.cannons", std::to_string(ship->cannons));
    // Amounts are stored in 32nds of a ton. They are summed before the division, so two slots of
    // 16 make 1 ton; what is left over is dropped, and 80 shows as 2.
    add_row(model, "editor.prop.cargo", ui::tr("editor.prop.tons", {std::to_string(cargo / 32)}));
}

void unit_rows(const MapViewer& v, const EditorPick& pick, const sim::World& world, EditorModel& model) {
    const sim::Soldier* unit = world.soldier(pick.id);
    if (unit == nullptr) return;
    std::string title = unit->figure == kNativeSpearman ? ui::tr("editor.objects.unit.spearman")
                                                        : v.editor_unit_name(unit->figure);
    // A figure without a name of its own falls back to the general word for a unit, so the title
    // does not stay empty.
    model.selection_title = title.empty() ? ui::tr("editor.prop.unit") : std::move(title);
    add_row(model, "editor.prop.owner", owner_label(v, world, unit->owner));
    // Negative positions are raised to 0 before the division. The rest is cut off: 10240 / 4096
    // shows as tile 2.
    add_row(model, "editor.prop.position",
            position_text(std::max(unit->x, 0) / kFinePerTile, std::max(unit->y, 0) / kFinePerTile));
    if (unit->patrolling == 0) return;
    // The second point of the patrol is the one shown as its goal. Its coordinates are halves of a
    // tile, so 25 is shown as 12.
    const sim::Target& to = unit->patrol[1];
    add_row(model, "editor.prop.patrol",
            ui::tr("editor.prop.patrol_to", {std::to_string(to.x / 2), std::to_string(to.y / 2)}));
}

void placeholder_rows(const EditorPick& pick, const sim::World& world, EditorModel& model) {
    if (!editor::placeholder_open(world, pick.index)) return;
    const assets::ScenarioPlan::Island& entry = world.planned_islands->plan.islands[pick.index];
    const editor::PlaceholderSize size = editor::placeholder_size(entry);
    // This text stays for any climate other than 0 and 1, and so for an entry whose climate is not
    // fixed yet.
    std::string_view climate = "editor.placeholder.by_place";
    if (entry.climate == 0) climate = "editor.prop.north";
    if (entry.climate == 1) climate = "editor.prop.south";
    model.selection_title = ui::tr("editor.placeholder.name", {std::to_string(pick.index + 1u)});
    // Position and size come from the plan, since a placeholder has no island map to read them
    // from.
    add_row(model, "editor.prop.position", position_text(entry.x, entry.y));
    add_row(model, "editor.prop.size", size_text(size.width, size.height));
    add_row(model, "editor.prop.climate", ui::tr(climate));
    add_row(model, "editor.placeholder.template",
            entry.template_number == kRandomTemplate ? ui::tr("editor.placeholder.random")
                                                     : std::to_string(entry.template_number));
}

// --- the chrome's steps -----------------------------------------------------

struct CommandKey {
    EditorCommand command;
    ui::KeyAction action;
};

// Pairs the commands that have a configurable key with the action that key is bound to. The stated
// count has to match the rows: a larger one would compile and add zeroed pairs, which chrome_keys
// would then treat as real.
constexpr std::array<CommandKey, 8> kCommandKeys = {{
    {EditorCommand::new_map, ui::KeyAction::editor_new},
    {EditorCommand::open, ui::KeyAction::editor_open},
    {EditorCommand::save, ui::KeyAction::editor_save},
    {EditorCommand::save_as, ui::KeyAction::editor_save_as},
    {EditorCommand::undo, ui::KeyAction::editor_undo},
    {EditorCommand::redo, ui::KeyAction::editor_redo},
    {EditorCommand::test_play, ui::KeyAction::editor_test_play},
    {EditorCommand::find, ui::KeyAction::editor_find},
}};

void chrome_keys(const MapInput& input, EditorChromeModel& chrome) {
    // The tools' actions have to follow one another in ui::KeyAction from editor_tool_select on,
    // in the order of tool_keys: entry 2 gets the key of the action two places further. An action
    // inserted between them would shift the labels behind it.
    const auto first_tool = static_cast<std::size_t>(ui::KeyAction::editor_tool_select);
    for (std::size_t i = 0; i < chrome.tool_keys.size(); ++i) {
        chrome.tool_keys[i] = input.editor_keys(static_cast<ui::KeyAction>(first_tool + i));
    }
    for (const CommandKey& key : kCommandKeys) {
        // Stored under the command's own number and not under its row in the table, so the rows
        // may stand in any order. A command without a row keeps its empty label, apart from the
        // one set below.
        chrome.command_keys[static_cast<std::size_t>(key.command)] = input.editor_keys(key.action);
    }
    // The key help has its fixed key.
    chrome.command_keys[static_cast<std::size_t>(EditorCommand::keys)] = "F1";
}

// Reads the input and the state without testing them; editor_chrome calls it when both exist. With
// the pointer over the HUD or off the tiles, the status and the refusal stay empty.
void chrome_status(const MapViewer& v, EditorChromeModel& chrome) {
    const MapInput& input = *v.input;
    if (v.hud && v.hud->covers(input.mouse_x, input.mouse_y)) return;
    const std::optional<render::TilePos> tile = input.tile_at_mouse();
    if (!tile) return;
    const sim::World& world = v.state->world;
    // The cell may be read for tiles inside the world alone; beyond its edge there is no status
    // text.
    if (tile->x < world.width && tile->y < world.height) {
        const std::string x = std::to_string(tile->x);
        const std::string y = std::to_string(tile->y);
        const sim::World::Cell& cell = world.cell(tile->x, tile->y);
        // kNoIsland marks open sea. An island's index is raised by one, which gives the same
        // number as the property rows show.
        chrome.status = cell.island == sim::kNoIsland
                            ? ui::tr("editor.status.sea", {x, y})
                            : ui::tr("editor.status.island", {x, y, std::to_string(cell.island + 1u)});
    }
    // Stands outside the test above, so that a tile beyond the edge can still be given its reason.
    chrome.refusal = v.editor_hover_refusal(tile->x, tile->y);
}

}  // namespace

// The copies, moves and destructor are defined here, outside the class, so their code is generated
// in this one place. The moves are noexcept, which lets a container move models instead of copying
// them when it grows.
EditorModel::EditorModel(const EditorModel& other) = default;
EditorModel::EditorModel(EditorModel&& other) noexcept = default;
EditorModel& EditorModel::operator=(const EditorModel& other) = default;
EditorModel& EditorModel::operator=(EditorModel&& other) noexcept = default;
EditorModel::~EditorModel() = default;

// Gives the text for a template number, counted over the built-in templates and the package
// islands of the same climate side and size class together. The number may be larger than the
// count and then wraps around.
std::string island_template_text(std::span<const sim::PackageIsland> islands, std::uint32_t own_count,
                                 std::uint8_t south, std::uint8_t size_class, std::uint64_t number) {
    const auto packaged =
        std::count_if(islands.begin(), islands.end(), [&](const sim::PackageIsland& island) {
            return island.climate == south && island.size_class == size_class;
        });
    const std::uint64_t count = own_count + static_cast<std::uint64_t>(packaged);
    // With 10 built-in and 2 package templates, number 13 becomes 1 and is shown as 2 of 12. The
    // lower limit of 1 keeps the remainder from dividing by zero when no template exists.
    const std::uint64_t chosen = number % std::max<std::uint64_t>(count, 1);
    const std::string shown = std::to_string(chosen + 1);
    const std::string total = std::to_string(count);
    // Fewer than 65536 templates exist, so the number fits.
    const sim::PackageIsland* package =
        sim::package_template(islands, south, size_class, static_cast<std::uint16_t>(chosen));
    // Null means that the chosen number does not belong to a package, so there is no name to add.
    if (package == nullptr) return ui::tr("editor.islands.template", {shown, total});
    return ui::tr("editor.islands.template_package", {package->name(ui::current_language()), shown, total});
}

// Builds the whole model from nothing on each call; without a session it is returned with its
// initial values. Most steps are independent of each other, but each relies on the world that is
// dereferenced here.
EditorModel MapViewer::editor_model() const {
    EditorModel model;
    if (!editor_session) return model;
    const EditorSession& session = *editor_session;
    const sim::World& world = *session.document.world;
    model_sound(settings.audio, model);
    model_found(*this, model);
    model_document(*this, session, model);
    editor_markers_model(model);
    model_counts(world, model);
    model_history(*this, session, model);
    // Fills the title and the rows for the selected thing. The step is a public method, not one of
    // the local helpers, because it goes by the session's selection alone.
    editor_properties(model);
    model_view(*this, session, model);
    model_island(session, world, model);
    // True while an island or placeholder hangs on the cursor and waits for its click.
    model.placing = session.placing.has_value();
    model_landscapes(*this, model);
    model_climates(world, model);
    model_template_text(*this, world, model);
    model_plan(session, world, model);
    model_terrain(*this, session, model);
    editor_object_model(model);
    model_hover_refusal(*this, model);
    editor_city_model(model);
    editor_ship_model(model);
    editor_unit_model(model);
    editor_players_model(model);
    editor_rules_model(model);
    editor_goals_model(model);
    editor_scenario_model(model);
    editor_packages_model(model);
    model_clip(session, model);
    model_used_size(*this, world, model);
    model_own_scenarios(*this, model);
    return model;
}

// Chooses the rows by the kind of the pick. The index or id in it may be out of date, so the row
// functions check it themselves; a kind without rows leaves title and properties empty.
void MapViewer::editor_properties(EditorModel& model) const {
    if (!editor_session) return;
    const EditorPick& pick = editor_session->selection;
    const sim::World& world = *editor_session->document.world;
    switch (pick.kind) {
        case EditorPick::sea:
            return sea_rows(pick, world, model);
        case EditorPick::island:
            return island_rows(pick, world, model);
        case EditorPick::building:
            return building_rows(*this, pick, world, model);
        case EditorPick::ship:
            return ship_rows(*this, pick, world, model);
        case EditorPick::unit:
            return unit_rows(*this, pick, world, model);
        case EditorPick::placeholder:
            return placeholder_rows(pick, world, model);
        default:
            return;
    }
}

// The key labels need the input alone, while the status line also needs a state with a world.
// Without a state the chrome therefore still shows its keys.
EditorChromeModel MapViewer::editor_chrome() const {
    EditorChromeModel chrome;
    if (!input) return chrome;
    chrome_keys(*input, chrome);
    if (state) chrome_status(*this, chrome);
    return chrome;
}

// Requires a HUD, which is not tested here. Both models replace their predecessors as a whole.
void MapViewer::move_editor_models() {
    hud->editor_model = editor_model();
    hud->chrome_model = editor_chrome();
}

}  // namespace tavro::app
