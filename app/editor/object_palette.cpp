/*
 * Works out what the map editor's object tools offer and what is chosen in them: building groups,
 * templates, figures, resources, brush sizes and owners. The session stores raw indexes, so the
 * lists are rebuilt on demand and an index is fitted to its list where it is used, by wrapping for
 * groups and owners and by clamping for entries inside a list. editor_object_model gathers the
 * result for the panel: the building group fills the model first, then the current tool may
 * overwrite count, label and turning. The same selection feeds the fit check for special pieces
 * and the lighting of territory and catchment. Groups holding the house button are expanded
 * through one cache in MapViewer, so a reference to such a group lasts until another one is asked
 * for.
 */
#include "app/editor/object_palette.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/screen/catchment_display.h"
#include "app/screen/map_viewer.h"
#include "editor/neutral_parties.h"
#include "editor/terrain_pieces.h"
#include "halvkit/core/sort.h"
#include "sim/paths/catchment.h"
#include "sim/towns/growth.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using Tool = EditorObjects::Tool;

// The build menu's button that stands for every class of house, and the
// number of the editor's own group.
constexpr std::uint32_t kGenericHouse = 20605;
constexpr std::uint32_t kLandscapeNumber = 31099;
// The answer of the world's owner searches when no slot matches, and what editor_object_owner
// returns when nobody can own the object.
constexpr std::uint8_t kNobody = 255;
// Figures whose place in the lists is fixed.
constexpr std::uint16_t kFixedShips[] = {21, 23, 25, 27};
constexpr std::uint16_t kTraderShip = 29;
constexpr std::uint16_t kPirateShip = 31;
constexpr std::uint16_t kSpearman = 33;
constexpr std::uint16_t kTradeCart = 37;
// Buildings the special group names apart.
constexpr std::uint32_t kWoodenOutpost = 21801;
// Building kinds, classes and wares the labels look at.
constexpr std::int32_t kBeachRuinKind = 29;
constexpr std::int32_t kHeadquartersKind = 35;
constexpr std::int32_t kPlantation = 2;
constexpr std::int32_t kSoldiersClass = 15;
constexpr std::int32_t kDwellingClass = 31;
constexpr std::uint8_t kTobaccoGoods = 15;
constexpr std::uint8_t kSpiceGoods = 16;
constexpr std::uint8_t kFirstCrop = 45;
constexpr std::uint8_t kLastCrop = 51;
// The brush sizes and resources the palette offers.
constexpr std::uint64_t kLastResource = 4;
// The highest valid index into the brush sizes, derived from the table so that the clamp follows
// when a size is added.
constexpr std::uint64_t kLastBrush = editor::kBrushSizes.size() - 1;
// The natives' buildings come first in the landscape list: five in each look.
constexpr std::size_t kNativeLooks = 10;
// Entries 0 to 4 of the landscape list are the first look and 5 to 9 the second; native_label
// relies on this order.
constexpr std::size_t kLookSize = 5;

// Brings a stored index into range by stopping at the last entry: index 9 in a list of 4 gives 3.
// The size must not be 0, as size - 1 would wrap to the largest number and let any index through,
// so callers test for an empty list first.
std::uint64_t clamp_last(std::uint64_t index, std::size_t size) {
    return std::min<std::uint64_t>(index, size - 1);
}

// A human or computer that has left the game no longer counts, so it is not offered as an owner.
bool is_player(const sim::Player& player) {
    return (player.kind == sim::PlayerKind::human || player.kind == sim::PlayerKind::computer) &&
           player.state != sim::PlayerState::gone;
}

// True implies that the hud exists, which editor_lighting relies on when it later uses hud without
// a test.
bool objects_page_open(const MapViewer& v) {
    return v.hud && v.hud->editor_panel && v.hud->editor_panel->page == EditorPanel::Page::objects;
}

// Null while there is no hud; callers then fall back to labels that need no text table.
const assets::TextTable* palette_texts(const MapViewer& v) {
    return v.hud ? v.hud->texts : nullptr;
}

// Dereferences the session unchecked, so a caller must have made sure that there is one.
const sim::World& edited_world(const MapViewer& v) {
    return *v.editor_session->document.world;
}

// The first house of every resident class the menu's house button stands
// for, without repeats and without the button itself.
std::vector<std::uint32_t> house_list(const assets::BuildingTable& buildings) {
    std::vector<std::uint32_t> houses;
    for (std::uint64_t resident_class = 1; resident_class <= 4; ++resident_class) {
        const assets::BuildingType* house = buildings.first_house(resident_class);
        // The generic button stays in the row beside the added houses, so a class whose first
        // house is that very building would otherwise show up twice.
        if (house == nullptr || house->id == kGenericHouse) continue;
        if (std::find(houses.begin(), houses.end(), house->id) != houses.end()) continue;
        houses.push_back(house->id);
    }
    return houses;
}

// The field's label: its crop, then its state.
std::string field_label(const assets::BuildingTable& buildings, const editor::SpecialPiece& piece) {
    const assets::BuildingType* type = buildings.by_id(piece.building);
    std::uint8_t ware = 0;
    if (type != nullptr) {
        // The crop is read from the ripe field. A withered one is therefore first traced back to
        // its ripe counterpart; if there is none, the ware stays 0 and the label falls back to the
        // building number.
        const assets::BuildingType* ripe =
            piece.category == editor::SpecialPiece::withered ? sim::ripe_of_withered(buildings, *type) : type;
        if (ripe != nullptr) ware = sim::crop_ware(buildings, *ripe);
    }
    // Wares 45 to 51 have a crop text of their own, looked up by ware number; anything else is
    // named by the building's number.
    const std::string crop = ware >= kFirstCrop && ware <= kLastCrop
                                 ? ui::tr(std::string("editor.special.crop.") + std::to_string(ware))
                                 : ui::tr("editor.special.crop", {std::to_string(piece.building)});
    switch (piece.category) {
        // The stage counts from 0 but is shown from 1, so stage 0 of 4 reads as 1 and 4.
        case editor::SpecialPiece::growing:
            return ui::tr("editor.special.growing",
                          {crop, std::to_string(piece.stage + 1), std::to_string(piece.stages)});
        case editor::SpecialPiece::ripe:
            return ui::tr("editor.special.ripe", {crop});
        default:
            return ui::tr("editor.special.withered", {crop});
    }
}

// Ruins and unused buildings must be dealt with here, because field_label treats every category
// other than growing and ripe as withered.
std::string special_label(const assets::BuildingTable& buildings, const editor::SpecialPiece& piece) {
    const std::string id = std::to_string(piece.building);
    if (piece.category == editor::SpecialPiece::ruin) {
        const assets::BuildingType* type = buildings.by_id(piece.building);
        const bool beach = type != nullptr && type->kind == kBeachRuinKind;
        return ui::tr(beach ? "editor.special.beach_ruin" : "editor.special.ruin", {id});
    }
    if (piece.category == editor::SpecialPiece::unused_building) {
        return ui::tr(piece.building == kWoodenOutpost ? "editor.special.outpost" : "editor.special.building",
                      {id});
    }
    return field_label(buildings, piece);
}

// The natives' buildings are named by what they are and in which look.
std::string native_label(const assets::BuildingType& type) {
    // The search stops after the ten natives' entries, so the pirates' buildings and the rest of
    // the list get an empty answer and button_label goes on to its other sources.
    const auto* found = std::find(kLandscape.begin(), kLandscape.begin() + kNativeLooks, type.id);
    if (found == kLandscape.begin() + kNativeLooks) return {};
    const char* key = nullptr;
    if (type.kind == kHeadquartersKind) {
        key = "editor.objects.native.chief";
    } else if (type.production_kind == kDwellingClass) {
        key = "editor.objects.native.hut";
    } else if (type.production_kind == kSoldiersClass) {
        key = "editor.objects.native.warriors";
    } else if (type.production_kind == kPlantation && type.ware == kTobaccoGoods) {
        key = "editor.objects.native.tobacco";
    } else if (type.production_kind == kPlantation && type.ware == kSpiceGoods) {
        key = "editor.objects.native.spices";
    } else {
        return {};
    }
    // The look follows from the position alone: entry 7 is at or past 5, so it is labelled as look
    // 2.
    const bool second = static_cast<std::size_t>(found - kLandscape.begin()) >= kLookSize;
    return ui::tr("editor.objects.native.look", {ui::tr(key), second ? "2" : "1"});
}

// Tries the sources from the most specific to the plainest: the natives' label, the category's own
// text, the building's name and at last its number, so that a button has a label even without
// texts or a known type.
std::string button_label(const MapViewer& v, const ui::BuildCategory& category, std::size_t index) {
    const std::optional<std::uint32_t> id = category.at(index);
    const assets::BuildingType* type = id ? v.buildings.by_id(*id) : nullptr;
    // Limited to the editor's own group, so that a building met in a build menu category keeps
    // that category's text.
    if (type != nullptr && category.id == kLandscapeNumber) {
        if (std::string label = native_label(*type); !label.empty()) return label;
    }
    const assets::TextTable* texts = palette_texts(v);
    if (texts != nullptr) {
        if (std::string label = category.name(index, texts->section(category.section)); !label.empty())
            return label;
    }
    if (type != nullptr) return MapViewer::editor_building_name(*type, v.buildings, texts);
    return ui::tr("editor.prop.building_number", {std::to_string(id.value_or(0))});
}

// A package's own name of the figure, when a package made it.
std::optional<std::string> own_figure_name(const MapViewer& v, std::uint16_t figure) {
    for (const assets::OwnShip& ship : v.own_ships) {
        if (ship.number == figure) return ship.name(ui::current_language());
    }
    // Ships are matched by their exact number, but a unit may be any member of a family, so the
    // figure is first reduced to the family's first member, the number packages are compared with.
    // A figure without a family stands for itself.
    const std::optional<assets::FigureTable::UnitFamily> family = v.figures.unit_of(figure);
    const std::uint32_t first = family ? family->first : figure;
    for (const assets::OwnUnit& unit : v.own_units) {
        if (unit.number == first) return unit.name(ui::current_language());
    }
    return std::nullopt;
}

// The order decides: a package's name wins over the fixed names, and those win over the general
// unit name. The position is used last, since it says nothing about what the figure is.
std::string figure_label(const MapViewer& v, Tool tool, const std::vector<std::uint16_t>& list,
                         std::uint64_t chosen) {
    if (list.empty()) return {};
    const std::size_t position = clamp_last(chosen, list.size());
    const std::uint16_t figure = list[position];
    if (std::optional<std::string> own = own_figure_name(v, figure)) return *own;
    if (figure == kSpearman) return ui::tr("editor.objects.unit.spearman");
    if (figure == kPirateShip) return ui::tr("editor.objects.ship.pirate");
    if (figure == kTraderShip) return ui::tr("editor.objects.ship.trader");
    if (figure == kTradeCart && tool == Tool::unit) return ui::tr("editor.objects.unit.cart");
    if (tool == Tool::unit) {
        if (std::string name = v.editor_unit_name(figure); !name.empty()) return name;
    }
    // Numbered texts exist for positions 0 to 3. For ships these are the four fixed figures that
    // editor_figures puts at the head of the list, so that order must stay. Later entries without
    // a name show their bare number.
    if (position <= 3) {
        return ui::tr(std::string(tool == Tool::ship ? "editor.objects.ship." : "editor.objects.unit.") +
                      std::to_string(position));
    }
    return std::to_string(figure);
}

// The size is compared first, so a figure number beyond the table is reported as absent instead of
// being read.
bool present_kind(const assets::FigureTable& figures, std::uint16_t figure) {
    return figures.types.size() > figure && figures.types[figure].present;
}

// The chosen group's count and labels: the special group's, else the
// group's as the editor shows it.
void group_model(const MapViewer& v, EditorModel& model) {
    const EditorObjects& objects = model.objects;
    const std::vector<const ui::BuildCategory*> groups = v.object_groups();
    // One place more than there are groups, for the special group at the end. With 6 groups, index
    // 6 is the special group and 7 wraps round to group 0.
    const std::uint64_t chosen = objects.group % (groups.size() + 1);
    if (chosen == groups.size()) {
        const std::vector<editor::SpecialPiece> pieces = editor::special_pieces(v.buildings);
        model.object_count = pieces.size();
        model.object_group_label = ui::tr("editor.objects.group.special");
        if (!pieces.empty())
            model.object_label = special_label(v.buildings, pieces[clamp_last(objects.piece, pieces.size())]);
        return;
    }
    // Count and label must come from the expanded group, not the menu's category, because the
    // added houses shift the positions that the stored piece index refers to.
    const ui::BuildCategory& group = v.editor_group(*groups[chosen], v.buildings);
    model.object_count = group.size();
    model.object_group_label = ui::tr(std::string("editor.objects.group.") + std::to_string(group.id));
    if (group.size() != 0)
        model.object_label = button_label(v, group, clamp_last(objects.piece, group.size()));
}

// Runs after group_model and replaces its count and label for the tools that have a list of their
// own. Build and remove reach the default case and keep what the group gave.
void tool_model(const MapViewer& v, EditorModel& model) {
    const EditorObjects& objects = model.objects;
    switch (objects.tool) {
        case Tool::building_template: {
            model.object_count = v.templates ? v.templates->templates.size() : 0;
            model.object_turns = true;
            const BuildTemplate* chosen = v.editor_template();
            model.object_label = chosen != nullptr ? chosen->name : std::string{};
            return;
        }
        case Tool::ship:
        case Tool::unit: {
            const std::vector<std::uint16_t> list = v.editor_figures(objects.tool);
            model.object_count = list.size();
            model.object_turns = true;
            model.object_label =
                figure_label(v, objects.tool, list, objects.tool == Tool::ship ? objects.ship : objects.unit);
            return;
        }
        case Tool::resource:
            model.object_count = kLastResource + 1;
            model.object_turns = false;
            // The count offered is 5, for resources 0 to 4; a larger stored index shows the text
            // of resource 4.
            model.object_label = ui::tr(std::string("editor.objects.resource.") +
                                        std::to_string(std::min(objects.resource, kLastResource)));
            return;
        // The label names the brush's size from the table, not its index.
        case Tool::territory:
            model.object_count = editor::kBrushSizes.size();
            model.object_turns = false;
            model.object_label =
                ui::tr("editor.objects.brush_size",
                       {std::to_string(editor::kBrushSizes[std::min(objects.brush, kLastBrush)])});
            return;
        default:
            return;
    }
}

}  // namespace

// Built on the first call and kept for the rest of the program, so object_groups may hand out a
// pointer to it.
const ui::BuildCategory& landscape_group() {
    static const ui::BuildCategory group = [] {
        ui::BuildCategory made;
        made.id = kLandscapeNumber;
        made.section = "LANDSCHAFT";
        made.rows.emplace_back();
        for (std::size_t i = 0; i < kLandscape.size(); ++i) {
            // These two buildings stay in kLandscape but get no button. They stand at its end, so
            // the 15 buttons keep the positions they have in the list, which native_label's split
            // into looks is based on.
            if (kLandscape[i] == 21304 || kLandscape[i] == 22802) continue;
            made.rows.front().push_back(
                ui::BuildButton{kLandscape[i], 0, static_cast<std::int32_t>(i), {}, {}});
        }
        return made;
    }();
    return group;
}

const ui::BuildCategory& editor_group(const ui::BuildCategory& category,
                                      const assets::BuildingTable& buildings, EditorGroupCache& cache) {
    // Without the house button the caller gets its own category back and the cache is left alone,
    // so asking for such a group does not drop the stored copy.
    if (!category.index_of(kGenericHouse)) return category;
    std::vector<std::uint32_t> houses = house_list(buildings);
    // The copy is reused only when the houses, the category's number and its count all agree. The
    // count compared is that of the original category, not of the longer copy.
    if (cache.made && cache.houses == houses && cache.id == category.id && cache.count == category.size())
        return cache.shown;
    // Overwrites the copy in place, which ends the validity of pointers to buttons taken from the
    // former one.
    cache.shown = category;
    for (std::vector<ui::BuildButton>& row : cache.shown.rows) {
        const auto generic = std::find_if(row.begin(), row.end(), [](const ui::BuildButton& button) {
            return button.building == kGenericHouse;
        });
        if (generic == row.end()) continue;
        // The new buttons are gathered first because they read from the generic button, and
        // inserting into the row may move it and invalidate the iterator.
        std::vector<ui::BuildButton> added;
        for (const std::uint32_t house : houses)
            added.push_back(ui::BuildButton{house, generic->sprite_offset, -1, {}, generic->icon});
        row.insert(generic + 1, added.begin(), added.end());
        // Needed besides saving work: one row is expanded, and a second generic button in a later
        // row would list the same houses again.
        break;
    }
    cache.houses = std::move(houses);
    cache.id = category.id;
    cache.count = category.size();
    cache.made = true;
    return cache.shown;
}

// The result's order matters, because the session stores the owner as a position in this list. A
// slot returned may not exist in the world yet unless no_new is set, so callers must check it
// against the players before using it as an index.
std::vector<std::uint8_t> object_owners(const sim::World& world, bool ships, bool cart, bool no_new) {
    std::vector<std::uint8_t> owners;
    const std::size_t seats = std::min(world.players.size(), sim::World::kMaxSeats);
    for (std::size_t slot = 0; slot < seats; ++slot) {
        if (is_player(world.players[slot])) owners.push_back(static_cast<std::uint8_t>(slot));
    }
    if (!cart) {
        std::vector<std::uint8_t> parties;
        for (std::size_t slot = 0; slot < seats; ++slot) {
            const auto index = static_cast<std::uint8_t>(slot);
            // Existing parties are looked for only in slots that no player holds, so a human or
            // computer is not listed a second time as a party.
            if (world.players[slot].kind != sim::PlayerKind::nobody) continue;
            if (world.acts_as(index, sim::FactionBehaviour::pirates) ||
                world.acts_as(index, sim::FactionBehaviour::natives))
                parties.push_back(index);
        }
        // Parties still to be added are offered once the map has at least one human or computer;
        // without one, only those already present are listed.
        if (!no_new && !owners.empty()) {
            for (const editor::Neutral party : {editor::Neutral::natives, editor::Neutral::pirates}) {
                if (editor::can_add_party(world, party)) parties.push_back(editor::party_slot(party));
            }
        }
        // Present and new parties come from two separate passes, so they are sorted into slot
        // order. The sort also brings equal slots together, which the removal of duplicates after
        // it depends on.
        halvkit::core::sort_ascending(parties);
        parties.erase(std::unique(parties.begin(), parties.end()), parties.end());
        owners.insert(owners.end(), parties.begin(), parties.end());
    }
    // The slot may already be in the list as a player or party; it then keeps its earlier place.
    const auto add = [&owners](std::uint8_t slot) {
        if (std::find(owners.begin(), owners.end(), slot) == owners.end()) owners.push_back(slot);
    };
    if (ships) {
        const std::uint8_t trader = world.first_of(sim::FactionBehaviour::free_trader);
        if (trader != kNobody) add(trader);
    } else if (!cart && !owners.empty()) {
        const std::uint8_t neutral = editor::neutral_player(world);
        // A neutral player the map already has is preferred. Otherwise the reserved slot is
        // offered as one that could be created, unless no_new forbids it.
        if (neutral != kNobody) {
            add(neutral);
        } else if (!no_new) {
            add(editor::kNeutralSlot);
        }
    }
    return owners;
}

// For a slot among the players its faction's behaviour decides, even for the reserved number. That
// number alone means neutral only when it lies beyond the players.
bool neutral_owner(const sim::World& world, std::uint8_t slot) {
    if (slot < world.players.size()) return world.acts_as(slot, sim::FactionBehaviour::neutral);
    return slot == editor::kNeutralSlot;
}

// --- the game screen's palette ---------------------------------------------

std::vector<const ui::BuildCategory*> MapViewer::object_groups() const {
    // Categories of tools and empty ones are left out, so positions here differ from those in the
    // build menu. The landscape group comes last and is always there, which leaves the place after
    // it for the special group.
    std::vector<const ui::BuildCategory*> groups;
    for (const ui::BuildCategory& category : ui::build_menu().categories) {
        if (!category.tools && category.size() != 0) groups.push_back(&category);
    }
    groups.push_back(&landscape_group());
    return groups;
}

// Must wrap in the same way as group_model and editor_object_piece, or the panel and the placing
// would disagree on which group is chosen.
bool MapViewer::special_group(std::uint64_t group) const {
    const std::size_t count = object_groups().size();
    return group % (count + 1) == count;
}

const ui::BuildCategory& MapViewer::editor_group(const ui::BuildCategory& category,
                                                 const assets::BuildingTable& table) const {
    return app::editor_group(category, table, object_group_cache);
}

// Looks at the group and piece but not at the tool, so a caller that cares must test the tool
// itself. Null means no session, an empty group or a building the table lacks.
const assets::BuildingType* MapViewer::editor_object_piece() const {
    if (!editor_session) return nullptr;
    const EditorObjects& objects = editor_session->objects;
    const std::vector<const ui::BuildCategory*> groups = object_groups();
    const std::uint64_t chosen = objects.group % (groups.size() + 1);
    if (chosen == groups.size()) {
        const std::vector<editor::SpecialPiece> pieces = editor::special_pieces(buildings);
        if (pieces.empty()) return nullptr;
        return buildings.by_id(pieces[clamp_last(objects.piece, pieces.size())].building);
    }
    const ui::BuildCategory& group = editor_group(*groups[chosen], buildings);
    if (group.size() == 0) return nullptr;
    const std::optional<std::uint32_t> id = group.at(clamp_last(objects.piece, group.size()));
    return id ? buildings.by_id(*id) : nullptr;
}

// Unlike editor_object_piece this also requires the build tool, and gives the whole piece with its
// category and stage rather than just the building type.
std::optional<editor::SpecialPiece> MapViewer::editor_special_piece() const {
    if (!editor_session) return std::nullopt;
    const EditorObjects& objects = editor_session->objects;
    if (objects.tool != Tool::build || !special_group(objects.group)) return std::nullopt;
    const std::vector<editor::SpecialPiece> pieces = editor::special_pieces(buildings);
    if (pieces.empty()) return std::nullopt;
    return pieces[clamp_last(objects.piece, pieces.size())];
}

std::optional<std::pair<std::uint16_t, sim::TilePos>> MapViewer::editor_special_origin(std::int64_t x,
                                                                                       std::int64_t y) const {
    const std::optional<editor::SpecialPiece> piece = editor_special_piece();
    if (!piece) return std::nullopt;
    const sim::World& world = edited_world(*this);
    // The position is tested while still signed, so that a negative one is refused before the
    // casts could turn it into a huge number.
    if (x < 0 || y < 0 || x >= world.width || y >= world.height) return std::nullopt;
    const sim::World::Cell& cell = world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (cell.island >= world.islands.size()) return std::nullopt;
    // A type the table lacks counts as one tile; the fit check refuses it.
    const assets::BuildingType* type = buildings.by_id(piece->building);
    std::int64_t w = type != nullptr ? type->size_x : 1;
    std::int64_t d = type != nullptr ? type->size_y : 1;
    // An odd number of quarter turns lays the footprint on its side, so width and depth change
    // places before it is centred.
    if ((editor_session->objects.rotation & 1) != 0) std::swap(w, d);
    // Centres the footprint on the tile; with an even side the extra tile falls on the higher
    // side. A 3 x 2 piece on cell (10, 10) starts at (9, 10), and after one turn, as 2 x 3, at
    // (10, 9).
    const sim::TilePos origin{static_cast<std::int32_t>(cell.x - (w - 1) / 2),
                              static_cast<std::int32_t>(cell.y - (d - 1) / 2)};
    return std::pair{cell.island, origin};
}

// Having no piece in hand, a tile off the map and a tile without an island all give the same
// refusal; the real check runs only once an origin is known.
editor::SpecialRefusal MapViewer::editor_special_fits(std::int64_t x, std::int64_t y) const {
    const std::optional<editor::SpecialPiece> piece = editor_special_piece();
    const std::optional<std::pair<std::uint16_t, sim::TilePos>> origin = editor_special_origin(x, y);
    if (!piece || !origin) return editor::SpecialRefusal::not_on_island;
    return editor::special_fits(edited_world(*this), buildings, origin->first, origin->second, *piece,
                                editor_session->objects.rotation & 3);
}

// Points into the loaded templates, so the answer must not be kept across a change to that list.
const BuildTemplate* MapViewer::editor_template() const {
    if (!editor_session || !templates || templates->templates.empty()) return nullptr;
    return &templates->templates[clamp_last(editor_session->objects.building_template,
                                            templates->templates.size())];
}

std::vector<std::uint16_t> MapViewer::editor_figures(EditorObjects::Tool tool) const {
    std::vector<std::uint16_t> list;
    if (tool == Tool::ship) {
        list.assign(std::begin(kFixedShips), std::end(kFixedShips));
        for (const assets::FigureTable::ShipRecord& ship : figures.ships)
            list.push_back(static_cast<std::uint16_t>(ship.number));
        if (present_kind(figures, kPirateShip)) list.push_back(kPirateShip);
        // The trader's ship is offered only when the map has a free trader to own it. Being last,
        // it can come and go without shifting the other ships' positions.
        const bool trader =
            editor_session && edited_world(*this).first_of(sim::FactionBehaviour::free_trader) != kNobody;
        if (present_kind(figures, kTraderShip) && trader) list.push_back(kTraderShip);
    } else if (tool == Tool::unit) {
        for (const std::uint32_t first : figures.unit_families)
            list.push_back(static_cast<std::uint16_t>(first));
        // Spearmen need a natives' party in the map. When it is missing, the cart after them moves
        // up one place, so a stored unit index can then mean another figure.
        const bool natives =
            editor_session && edited_world(*this).first_of(sim::FactionBehaviour::natives) != kNobody;
        if (present_kind(figures, kSpearman) && natives) list.push_back(kSpearman);
        if (present_kind(figures, kTradeCart)) list.push_back(kTradeCart);
    }
    return list;
}

// 0 means no figure: there is no session, or the tool is neither ship nor unit and so has an empty
// list.
std::uint16_t MapViewer::editor_figure() const {
    if (!editor_session) return 0;
    const EditorObjects& objects = editor_session->objects;
    const std::vector<std::uint16_t> list = editor_figures(objects.tool);
    if (list.empty()) return 0;
    return list[clamp_last(objects.tool == Tool::ship ? objects.ship : objects.unit, list.size())];
}

bool MapViewer::editor_cart() const {
    return editor_session && editor_session->objects.tool == Tool::unit && editor_figure() == kTradeCart;
}

// A package's name for the unit's family comes first, then the general text for kinds 1 to 4. An
// empty answer tells figure_label to go on to its own fallbacks.
std::string MapViewer::editor_unit_name(std::uint16_t figure) const {
    const std::optional<assets::FigureTable::UnitFamily> family = figures.unit_of(figure);
    const std::uint32_t first = family ? family->first : figure;
    for (const assets::OwnUnit& unit : own_units) {
        if (unit.number == first) return unit.name(ui::current_language());
    }
    const assets::TextTable* texts = palette_texts(*this);
    const assets::FigureType* type = assets::defined_figure(figures, figure);
    if (texts == nullptr || type == nullptr || type->kind < 1 || type->kind > 4) return {};
    const std::vector<std::string>& kinds = texts->section("FIGKIND");
    const auto kind = static_cast<std::size_t>(type->kind);
    // The text section may be shorter than the kinds in use, so the index is checked before it is
    // read.
    return kind < kinds.size() ? kinds[kind] : std::string{};
}

std::uint8_t MapViewer::editor_object_owner() const {
    if (!editor_session) return kNobody;
    const std::vector<std::uint8_t> owners =
        object_owners(edited_world(*this), editor_session->objects.tool == Tool::ship, editor_cart(), false);
    if (owners.empty()) return kNobody;
    // The owner wraps instead of stopping at the end: setting 5 in a list of 4 picks entry 1. The
    // list depends on the tool and the cart, so the same setting can name another owner after a
    // change of tool.
    return owners[editor_session->objects.owner % owners.size()];
}

std::string MapViewer::owner_label(const sim::World& world, std::uint8_t slot) const {
    if (neutral_owner(world, slot)) return ui::tr("editor.objects.owner_neutral");
    const auto party = [&world, slot](editor::Neutral kind, sim::FactionBehaviour behaviour) {
        // A party not yet in the map has no behaviour to ask about, so it is known by its reserved
        // slot as long as it can still be added; one that exists is known by its behaviour.
        return (slot == editor::party_slot(kind) && editor::can_add_party(world, kind)) ||
               world.acts_as(slot, behaviour);
    };
    if (party(editor::Neutral::natives, sim::FactionBehaviour::natives))
        return ui::tr("editor.objects.owner_natives");
    if (party(editor::Neutral::pirates, sim::FactionBehaviour::pirates))
        return ui::tr("editor.objects.owner_pirates");
    if (slot < world.players.size()) return editor_player_label(world.players[slot]);
    return "-";
}

void MapViewer::editor_object_model(EditorModel& model) const {
    if (!editor_session) return;
    const EditorSession& session = *editor_session;
    const sim::World& world = edited_world(*this);
    // Has to come first, because group_model and tool_model read the settings from the model and
    // not from the session.
    model.objects = session.objects;
    model.object_groups = object_groups().size() + 1;
    group_model(*this, model);
    // Turning makes a difference when the type has rotations or its footprint is not square: a 2 x
    // 3 building turns even without rotations, a 2 x 2 one without them does not. The call to
    // tool_model below replaces this for tools with their own list.
    if (const assets::BuildingType* piece = editor_object_piece())
        model.object_turns = piece->rotations != 0 || piece->size_x != piece->size_y;
    model.object_special = session.objects.tool == Tool::build && special_group(session.objects.group);
    tool_model(*this, model);
    model.recent_objects = session.recent_objects;
    const std::vector<std::uint8_t> owners =
        object_owners(world, session.objects.tool == Tool::ship, editor_cart(), false);
    model.object_owners = owners.size();
    // With no possible owner the label and the neutral flag stay as the model came in; the count
    // of 0 is what tells the panel.
    if (owners.empty()) return;
    const std::uint8_t slot = owners[session.objects.owner % owners.size()];
    model.object_owner_neutral = neutral_owner(world, slot);
    model.object_owner_label = owner_label(world, slot);
}

// Gives nothing unless an ordinary building is in hand on the open objects page. Otherwise the
// owner's territory is lit, and the catchment outline is added only when the mouse is over an
// island tile, so the early returns of lit below are complete answers.
std::optional<render::TileLighting> MapViewer::editor_lighting() const {
    if (!editor_session || !objects_page_open(*this) || editor_session->placing) return std::nullopt;
    const EditorObjects& objects = editor_session->objects;
    if (objects.tool != Tool::build || special_group(objects.group)) return std::nullopt;
    const assets::BuildingType* type = editor_object_piece();
    if (type == nullptr) return std::nullopt;
    const sim::World& world = edited_world(*this);
    const std::vector<std::uint8_t> owners = object_owners(world, false, false, false);
    if (owners.empty()) return std::nullopt;
    const std::uint8_t owner = owners[objects.owner % owners.size()];
    // A party or neutral owner that is still to be created has no entry among the players, and a
    // neutral one gets no territory lit.
    if (owner >= world.players.size() || neutral_owner(world, owner)) return std::nullopt;
    render::TileLighting lit;
    lit.territory(owner);
    if (!input || hud->covers(input->mouse_x, input->mouse_y) || !shows_catchment(*type)) return lit;
    const std::optional<render::TilePos> tile = input->tile_at_mouse();
    if (!tile || tile->x >= world.width || tile->y >= world.height) return lit;
    const sim::World::Cell& cell =
        world.cell(static_cast<std::uint32_t>(tile->x), static_cast<std::uint32_t>(tile->y));
    if (cell.island >= world.islands.size()) return lit;
    // The circle of the building as it would be placed: centred on the tile.
    const std::uint8_t rotation = objects.rotation & 3;
    const bool odd = (rotation & 1) != 0;
    // The same turning and centring as in editor_special_origin; the two should change together so
    // that outline and placing treat a tile alike.
    const std::int64_t w = odd ? type->size_y : type->size_x;
    const std::int64_t d = odd ? type->size_x : type->size_y;
    const sim::TilePos origin{static_cast<std::int32_t>(cell.x - (w - 1) / 2),
                              static_cast<std::int32_t>(cell.y - (d - 1) / 2)};
    lit.set_outline(world_catchment(cell.island, sim::catchment_of(*type, rotation, origin)));
    return lit;
}

}  // namespace tavro::app
