/*
 * Turns the edited world into the rows of the players panel and turns the panel's requests back
 * into edits of that world. Building the model makes one row per occupied slot first and then adds
 * how the rows stand to each other and to the neutral parties, since those steps walk the finished
 * rows. Each request that changes something goes the same way: an editor function builds an edit
 * from the world or refuses it, a refusal becomes a notice, and the session's document performs an
 * accepted edit. Both sides need an open editor session and do nothing without one.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor_players.h"
#include "app/screen/map_viewer.h"
#include "app/windows/display_names.h"
#include "assets/goods.h"
#include "editor/neutral_parties.h"
#include "editor/players.h"
#include "halvkit/core/text_encoding.h"
#include "sim/world/faction.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

using Kind = EditorRequest::Kind;

constexpr std::size_t kMostEditorPlayers = editor::kMostPlayers;
// The first slots always hold a player, so the last one there stays.
constexpr std::uint8_t kKeptSlots = 4;
// The bounds for start money apply where changed_values takes the whole row over; a sum of
// 20'000'000 is stored as 9'999'000, one of -200'000 as -99'000.
constexpr std::int32_t kLeastStartMoney = -99'000;
constexpr std::int32_t kMostStartMoney = 9'999'000;
constexpr std::uint64_t kLastParty = static_cast<std::uint64_t>(editor::Neutral::trader);

// What a kind-39 request's index changes.
constexpr std::uint64_t kNextBanner = 1;
constexpr std::uint64_t kPreviousBanner = 2;
constexpr std::uint64_t kRename = 3;
// An index other than these four takes the default branch of changed_values, which sets kind,
// money, monuments and arches together.
constexpr std::uint64_t kFaction = 4;

// --- the model's steps ------------------------------------------------------

// A banner outside the list shows its number.
std::string banner_colour_text(std::uint16_t banner) {
    const std::vector<std::uint16_t> banners = editor::player_banners();
    const auto found = std::find(banners.begin(), banners.end(), banner);
    // The number counts from one, so banner 9 outside the list reads "10".
    if (found == banners.end()) return std::to_string(std::uint32_t{banner} + 1);
    return player_colour_name(static_cast<std::uint64_t>(found - banners.begin()));
}

// A faction without names of its own in the map takes those of the game's
// faction of the same id; the id's part after the package shows when
// neither has one.
std::string faction_text(const MapViewer& v, const sim::World& world, std::uint8_t index) {
    if (index == 0) return ui::tr("editor.players.settlers");
    if (world.factions.empty()) return std::to_string(index);
    // An index past the list falls back to faction 0, which exists because the empty list has
    // returned above.
    const sim::Faction& faction = world.factions[index < world.factions.size() ? index : 0];
    const std::vector<std::pair<std::string, std::string>>* names = &faction.names;
    // The pointer moves to the game's names only if the map's faction has none, so names in the
    // map win even when the game knows the same id.
    if (names->empty()) {
        const auto known = std::find_if(v.factions.begin(), v.factions.end(),
                                        [&](const sim::Faction& game) { return game.id == faction.id; });
        if (known != v.factions.end()) names = &known->names;
    }
    const std::size_t colon = faction.id.find(':');
    // With the id "base:north" the fallback is "north"; an id without a colon is used whole. The
    // view points into faction.id, which must stay alive until name_in has returned.
    const std::string_view fallback = colon == std::string::npos
                                          ? std::string_view(faction.id)
                                          : std::string_view(faction.id).substr(colon + 1);
    return hc::utf8_to_cp1252(assets::name_in(*names, ui::current_language(), fallback));
}

// Makes the row from the player alone, with standings and towards still empty. The slot must be
// within world.players, as it isn't checked here; editor_players_model passes slots from
// player_slots.
EditorPlayer editor_player(const MapViewer& v, const sim::World& world, std::uint8_t slot) {
    const sim::Player& player = world.players[slot];
    EditorPlayer row;
    row.slot = slot;
    row.label = v.editor_player_label(player);
    row.name = player.name;
    row.human = player.kind == sim::PlayerKind::human;
    row.banner = player.colour;
    row.money = player.gold;
    const editor::PlayerValues values = editor::player_values(player);
    row.monuments = values.monuments;
    row.arches = values.arches;
    row.faction = player.faction;
    row.colour = banner_colour_text(player.colour);
    row.faction_name = faction_text(v, world, player.faction);
    return row;
}

// Asks for the relations of each row with each row, itself included. That keeps standings[i] lined
// up with players[i], so a reader needs no slot lookup; skipping the player's own entry would
// shift those after it.
void add_standings(const sim::World& world, std::vector<EditorPlayer>& players) {
    for (EditorPlayer& player : players) {
        player.standings.reserve(players.size());
        for (const EditorPlayer& other : players) {
            const editor::Relations relations = editor::relations(world, player.slot, other.slot);
            player.standings.push_back({relations.peace, relations.trade});
        }
    }
}

// The entries follow the order of the parties, which is also the order of model.neutrals, so the
// two lists must come from the same vector.
void add_towards(const sim::World& world, const std::vector<editor::Neutral>& parties,
                 std::vector<EditorPlayer>& players) {
    for (EditorPlayer& player : players) {
        for (const editor::Neutral party : parties) {
            const editor::NeutralRelations towards = editor::neutral_relations(world, player.slot, party);
            player.towards.push_back({towards.peace, towards.trade, towards.goodwill, towards.lasting});
        }
    }
}

// --- the requests' steps ----------------------------------------------------

// The banner list's entry after (before) the banner, wrapping round; one
// outside the list counts as standing at the first entry.
std::uint16_t stepped_banner(std::uint16_t banner, bool forward) {
    const std::vector<std::uint16_t> banners = editor::player_banners();
    const auto found = std::find(banners.begin(), banners.end(), banner);
    const std::size_t at = found == banners.end() ? 0 : static_cast<std::size_t>(found - banners.begin());
    const std::size_t count = banners.size();
    // Adding the count before taking one off keeps the unsigned sum from going below zero: with 7
    // banners, a step back from entry 0 gives (0 + 7 - 1) % 7 = 6, and a step on from 6 gives 0.
    // The list must not be empty, since the count divides.
    return banners[forward ? (at + 1) % count : (at + count - 1) % count];
}

// The panel's chosen player row, clamped to the players there are.
std::uint64_t chosen_row(const MapViewer& v, std::size_t players) {
    const std::uint64_t row = v.hud && v.hud->editor_panel ? v.hud->editor_panel->player_row : 0;
    // There must be at least one player, or players - 1 would wrap to a huge number and nothing
    // would be clamped; change_player returns on an empty slot list before it calls this.
    return std::min<std::uint64_t>(row, players - 1);
}

// Starts from the player's present values and replaces just what the index names, so that a rename
// or a banner step can't carry over stale money or monuments from the panel's row.
editor::PlayerValues changed_values(const editor::PlayerValues& present, const EditorRequest& request) {
    editor::PlayerValues values = present;
    switch (request.index) {
        case kNextBanner:
        case kPreviousBanner:
            // The step starts from the banner in the world, not from the one in the request.
            values.banner = stepped_banner(present.banner, request.index == kNextBanner);
            break;
        case kRename:
            values.name = request.text;
            break;
        case kFaction:
            values.faction = request.player.faction;
            break;
        default:
            values.kind = static_cast<std::uint8_t>(request.player.human ? sim::PlayerKind::human
                                                                         : sim::PlayerKind::computer);
            values.money = std::clamp(request.player.money, kLeastStartMoney, kMostStartMoney);
            values.monuments = request.player.monuments;
            values.arches = request.player.arches;
            break;
    }
    return values;
}

// Works out the slot, merges the request into the player's present values and hands the result to
// set_player. The world is read as const here; the change takes place when the document performs
// the edit.
void change_player(MapViewer& v, const EditorRequest& request) {
    EditorSession& session = *v.editor_session;
    const sim::World& world = *session.document.world;
    const std::vector<std::uint8_t> slots = editor::player_slots(world);
    if (slots.empty()) return;
    const std::uint8_t slot =
        request.index == kRename ? slots[chosen_row(v, slots.size())] : request.player.slot;
    // The slot may come straight from the request, so it is checked before it indexes the players.
    if (slot >= world.players.size()) return;
    const editor::PlayerValues values = changed_values(editor::player_values(world.players[slot]), request);
    auto edit = editor::set_player(world, slot, values);
    if (!edit.ok()) {
        v.editor_notice(ui::tr("editor.players.refused.change"), true, edit.error().message);
        return;
    }
    session.document.perform(std::move(edit).value());
    v.editor_notice({}, false, "player " + std::to_string(slot) + " changed");
}

// Both directions share one path because they differ only in the editor function and the texts. On
// a refusal nothing is performed and the islands' follow-up is skipped as well.
void add_or_remove_player(MapViewer& v, bool add) {
    EditorSession& session = *v.editor_session;
    const sim::World& world = *session.document.world;
    auto edit = add ? editor::add_player(world) : editor::remove_last_player(world);
    if (!edit.ok()) {
        v.editor_notice(ui::tr(add ? "editor.players.refused.add" : "editor.players.refused.remove"), true,
                        edit.error().message);
        return;
    }
    session.document.perform(std::move(edit).value());
    // This comes after the edit is performed, so that it sees the world with the player added or
    // removed.
    v.editor_islands_changed();
    v.editor_notice(ui::tr(add ? "editor.players.added" : "editor.players.removed"), false,
                    add ? "player added" : "player removed");
}

// The relation both ways between the request's player and the slot of the
// index, as the first of the player's standings gives it.
void change_relations(MapViewer& v, const EditorRequest& request) {
    const std::vector<EditorPlayer::Standing>& standings = request.player.standings;
    // The wanted relation travels in the first entry of standings, so a request without one asks
    // for nothing.
    if (standings.empty()) return;
    EditorSession& session = *v.editor_session;
    // A slot number past a byte names nobody, like any slot without a player.
    const auto other = static_cast<std::uint8_t>(std::min<std::uint64_t>(request.index, 255));
    // Both slots go to set_relations as they are, and a pair it doesn't accept comes back as a
    // refusal.
    auto edit = editor::set_relations(*session.document.world, request.player.slot, other,
                                      editor::Relations{standings.front().peace, standings.front().trade});
    if (!edit.ok()) {
        v.editor_notice(ui::tr("editor.relations.refused"), true, edit.error().message);
        return;
    }
    session.document.perform(std::move(edit).value());
    v.editor_notice({}, false,
                    "relations of players " + std::to_string(request.player.slot) + " and " +
                        std::to_string(other) + " changed");
}

// How the request's player stands with the party of the index, as the first
// of its entries towards the parties gives it.
void change_neutral_relations(MapViewer& v, const EditorRequest& request) {
    const std::vector<EditorPlayer::Towards>& towards = request.player.towards;
    // The index is checked against the last party before the cast below, so no number past trader
    // becomes a Neutral.
    if (towards.empty() || request.index > kLastParty) return;
    EditorSession& session = *v.editor_session;
    const EditorPlayer::Towards& wanted = towards.front();
    auto edit = editor::set_neutral_relations(
        *session.document.world, request.player.slot, static_cast<editor::Neutral>(request.index),
        editor::NeutralRelations{wanted.peace, wanted.trade, wanted.goodwill, wanted.lasting});
    if (!edit.ok()) {
        v.editor_notice(ui::tr("editor.relations.refused"), true, edit.error().message);
        return;
    }
    session.document.perform(std::move(edit).value());
    v.editor_notice({}, false,
                    "relations of player " + std::to_string(request.player.slot) + " towards party " +
                        std::to_string(request.index) + " changed");
}

}  // namespace

// Gives the player's own name, or one made from the colour if the name is empty or equals the
// default name in the current language.
std::string MapViewer::editor_player_label(const sim::Player& player) const {
    // "Nameless" is what a game gives a player the user did not name.
    if (player.name.empty() || player.name == ui::tr("menu.default_name"))
        return colour_player_name(player.colour, {});
    return player.name;
}

void MapViewer::editor_players_model(EditorModel& model) const {
    if (!editor_session) return;
    const sim::World& world = *editor_session->document.world;
    for (const std::uint8_t slot : editor::player_slots(world))
        model.players.push_back(editor_player(*this, world, slot));
    // The rows must be complete by now: add_standings sizes and fills each list from all of them.
    add_standings(world, model.players);
    const std::vector<editor::Neutral> parties = editor::neutral_parties(world);
    for (const editor::Neutral party : parties) model.neutrals.push_back(static_cast<EditorNeutral>(party));
    model.native_villages = editor::has_native_villages(world);
    add_towards(world, parties, model.players);
    model.slot_factions = editor::slot_factions(world);
    model.can_add_player = model.players.size() < kMostEditorPlayers;
    // With the last row in slot 4 the button is on; with slot 3 it is off. The empty check must
    // come first, as back() needs a row.
    model.can_remove_player = !model.players.empty() && model.players.back().slot >= kKeptSlots;
}

// Sends the five kinds of this page to their steps; a request of another kind falls through
// without effect.
void MapViewer::editor_players_request(const EditorRequest& request) {
    if (!editor_session) return;
    if (request.is(Kind::player)) return change_player(*this, request);
    if (request.is(Kind::add_player)) return add_or_remove_player(*this, true);
    if (request.is(Kind::remove_player)) return add_or_remove_player(*this, false);
    if (request.is(Kind::relations)) return change_relations(*this, request);
    if (request.is(Kind::neutral_relations)) return change_neutral_relations(*this, request);
}

}  // namespace tavro::app
