/*
 * Draws the editor's pages for players, their relations with one another and their standing
 * towards the neutral parties, and turns presses on them into edit requests. Each subject has a
 * narrow page and a table, and both give their widgets numeric ids that press_players decodes.
 * Table ids count visible rows and columns, so decoding adds the panel's scroll and first_column,
 * which the layout clamps on every draw. The layouts also correct a stale counterpart and fall
 * back to the players page when a page has nothing to show. The model is read but not written
 * here: a press changes panel state, returns a request built from a copy, or does nothing.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using PlayersTone = ui::Form::Tone;
using PlayersStanding = EditorPlayer::Standing;
using PlayersTowards = EditorPlayer::Towards;

constexpr std::size_t kPlayersNameBytes = 40;
// The row limits keep the cell ids of one table out of the next one's range: 16 player rows of 8
// ids run from 300 to 427, and 13 neutral rows of 5 ids from 430 to 494, short of the relation
// cells at 500.
constexpr std::uint64_t kPlayersMostRows = 16;
constexpr std::uint64_t kNeutralsMostRows = 13;
// Relation cells are numbered 16 to a row, so a seventeenth column would get the id of the first
// cell in the next row.
constexpr std::uint64_t kRelationsMostColumns = 16;
// Cells are drawn 30 high, which leaves a gap of 2 between rows.
constexpr std::int32_t kPlayersRowHeight = 32;
// Money steps by a thousand below this and by ten thousand from it on.
constexpr std::int64_t kPlayersMoneyBend = 50000;
constexpr std::uint64_t kRelationsColumnStep = 8;
constexpr std::size_t kNeutralCodes = 5;
// Must stay in ascending order with the wrap value first, because neutral_goodwill_step takes the
// first larger entry going up and the last smaller one going down.
constexpr std::array<std::uint32_t, 8> kGoodwillSteps = {0, 50, 100, 200, 500, 1000, 2000, 5000};

// Player cells are numbered 8 to a row although at most seven columns are drawn, so the eighth id
// of a row belongs to no widget.
constexpr std::int32_t kPlayerCellIds = 300;
constexpr std::int32_t kLastPlayerCellId = 427;
constexpr std::int32_t kNeutralCellIds = 430;
constexpr std::int32_t kRelationCellIds = 500;
// The narrow neutrals page adds the column code to this, giving ids 280 to 284.
constexpr std::int32_t kNeutralPageIds = 280;

// By neutral column code: its party, its header and whether the party is
// the natives'.
constexpr std::array<EditorNeutral, kNeutralCodes> kNeutralParties = {
    EditorNeutral::natives, EditorNeutral::natives, EditorNeutral::pirates, EditorNeutral::pirates,
    EditorNeutral::trader};
constexpr std::array<const char*, kNeutralCodes> kNeutralHeaders = {
    "editor.neutrals.natives", "editor.neutrals.goodwill", "editor.neutrals.pirates",
    "editor.neutrals.pirate_trade", "editor.neutrals.trader"};

// The chosen player, its row clamped to the last one; none without players.
std::optional<std::uint64_t> players_chosen_row(const EditorModel& model, std::uint64_t player_row) {
    // Checked first because size() - 1 would wrap to a huge number on an empty list. Otherwise a
    // stale row is pulled back: with 3 players, row 7 becomes row 2.
    if (model.players.empty()) return std::nullopt;
    return std::min<std::uint64_t>(player_row, model.players.size() - 1);
}

// Width of the left of two columns with 6 units between them. The pages give the right column
// whatever remains, so an odd width is still filled: 201 splits into 97 and 98.
std::int32_t players_half(std::int32_t width) {
    return (width - 6) / 2;
}

// Rows that fit between the header and the paragraph, within the table's
// limit.
std::uint64_t players_rows_fitting(std::int32_t height, std::uint64_t most) {
    // The 146 is the 66 units above the first row plus the 80 from the paragraph down to the
    // bottom edge. A height of 500 leaves 354, which holds 11 rows.
    const std::int32_t room = (height - 146) / kPlayersRowHeight;
    // The test for room below 1 comes before the cast, since a negative room would turn into a
    // huge unsigned count. The result of at least one row also keeps players_clamped_scroll from
    // taking a remainder by zero.
    return std::clamp<std::uint64_t>(room < 1 ? 1 : static_cast<std::uint64_t>(room), 1, most);
}

// The first row of the last page, so that a table never scrolls past it.
std::uint64_t players_clamped_scroll(std::uint64_t scroll, std::uint64_t rows, std::uint64_t shown) {
    if (rows == 0) return 0;
    // With 20 rows and 8 shown this is 19 - 19 % 8 = 16, so a scroll of 24 comes back to 16 and
    // the last four rows show. The caller must pass a non-zero shown.
    const std::uint64_t last = (rows - 1) - (rows - 1) % shown;
    return std::min(scroll, last);
}

std::string players_kind_text(const EditorPlayer& player) {
    return ui::tr(player.human ? "editor.players.human" : "editor.players.computer");
}

std::string players_money_text(const EditorPlayer& player) {
    return ui::tr("editor.players.money_value", {std::to_string(player.money)});
}

// Only the caption depends on from_slot; the amount beside it is player.money in both cases.
const char* players_money_caption(const EditorModel& model) {
    return model.from_slot ? "editor.players.money_now" : "editor.players.money";
}

// How the row player stands towards the column player; a missing entry is
// peace without a treaty.
PlayersStanding players_standing(const EditorPlayer& player, std::size_t other) {
    // The list is read by the other player's position in model.players, whereas requests name
    // players by slot.
    if (other < player.standings.size()) return player.standings[other];
    return {.peace = true, .trade = false};
}

// War is tested first, so a trade flag set during war is not displayed.
std::string players_standing_text(const PlayersStanding& standing) {
    if (!standing.peace) return ui::tr("editor.relations.war");
    return ui::tr(standing.trade ? "editor.relations.trade_short" : "editor.relations.peace");
}

// The position found here also serves as the index into each player's towards list, which runs
// parallel to model.neutrals.
std::optional<std::size_t> neutral_position(const EditorModel& model, EditorNeutral party) {
    const auto found = std::find(model.neutrals.begin(), model.neutrals.end(), party);
    if (found == model.neutrals.end()) return std::nullopt;
    return static_cast<std::size_t>(found - model.neutrals.begin());
}

// The player's standing towards the party of the code; the default where
// the party or the entry is missing.
PlayersTowards neutral_towards(const EditorModel& model, const EditorPlayer& player, std::size_t code) {
    if (code >= kNeutralCodes) return {};
    const std::optional<std::size_t> at = neutral_position(model, kNeutralParties[code]);
    // A player's list may be shorter than the map's list of parties, so the position is checked
    // against it separately.
    if (!at || *at >= player.towards.size()) return {};
    return player.towards[*at];
}

// The codes of the columns whose parties the map has, in column order.
std::vector<std::size_t> neutral_columns(const EditorModel& model) {
    std::vector<std::size_t> codes;
    // Walking the codes rather than model.neutrals fixes the column order whatever order the map
    // lists its parties in. A party with two codes yields two columns: pirates and trader alone
    // give 2, 3 and 4.
    for (std::size_t code = 0; code < kNeutralCodes; ++code) {
        if (neutral_position(model, kNeutralParties[code])) codes.push_back(code);
    }
    return codes;
}

// Gives the text of one neutral cell and reports through enabled whether it can be pressed. The
// flag is set on every path, and only the goodwill column can turn it off.
std::string neutral_text(const EditorModel& model, const EditorPlayer& player, std::size_t code,
                         bool& enabled) {
    const PlayersTowards towards = neutral_towards(model, player, code);
    enabled = true;
    switch (code) {
        case 0:
            if (!towards.peace) return ui::tr("editor.relations.war");
            return ui::tr(towards.trade ? "editor.relations.trade_short" : "editor.relations.peace");
        case 1:
            // Goodwill keeps its column on a map without native villages but shows a dash and is
            // disabled; press_neutral refuses the same case.
            enabled = model.native_villages;
            return model.native_villages ? std::to_string(towards.goodwill) : "-";
        case 2:
            if (!towards.peace) return ui::tr("editor.relations.war");
            return ui::tr(towards.lasting ? "editor.neutrals.lasting" : "editor.relations.peace");
        // Codes 3 and 4 both land here: pirate trade and the trader are plain yes or no values,
        // shown without regard to peace.
        default:
            return ui::tr(towards.trade ? "editor.relations.trade_yes" : "editor.relations.trade_no");
    }
}

// Three states in a ring, a right click going the other way.
std::uint8_t players_ring_step(std::uint8_t state, bool forward) {
    // Adding 2 modulo 3 is a step back that avoids a negative number: state 0 goes back to 2, and
    // state 2 goes forward to 0.
    return static_cast<std::uint8_t>(forward ? (state + 1) % 3 : (state + 2) % 3);
}

// Moves along kGoodwillSteps, and a value between two steps goes to the neighbour in the chosen
// direction: 300 becomes 500 forwards and 200 backwards.
std::uint32_t neutral_goodwill_step(std::uint32_t value, bool forward) {
    if (forward) {
        for (const std::uint32_t step : kGoodwillSteps) {
            if (step > value) return step;
        }
        // No step is larger, so 5000 or more wraps round to 0.
        return kGoodwillSteps.front();
    }
    // Nothing lies below zero, so stepping back from it wraps to the largest step, 5000.
    if (value == 0) return kGoodwillSteps.back();
    std::uint32_t below = kGoodwillSteps.front();
    for (const std::uint32_t step : kGoodwillSteps) {
        // Each smaller step overwrites the one before, so the ascending order leaves the largest
        // step below the value.
        if (step < value) below = step;
    }
    return below;
}

// The size of the step depends on the amount before the press, not on the direction, so a step
// back does not always undo a step forward: 55000 goes back to 45000, and forward from there is
// 46000.
std::int32_t players_money_step(std::int32_t money, bool forward) {
    const std::int64_t step = money < kPlayersMoneyBend ? 1000 : 10000;
    // The sum is made in 64 bits so that it cannot overflow before the clamp brings it into 32-bit
    // range. Money stops at the limits instead of wrapping.
    const std::int64_t stepped = std::int64_t{money} + (forward ? step : -step);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        stepped, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::uint16_t players_count_step(std::uint16_t count, bool forward) {
    // Counts run in a ring from 0 to 9, and adding 9 steps back without going negative. A count
    // above 9 is drawn into the ring by the first press: 12 goes forward to 3 or back to 1.
    return static_cast<std::uint16_t>(forward ? (count + 1) % 10 : (count + 9) % 10);
}

// The faction after (or before) the player's among those a player may
// take; a faction outside the list counts as standing at the first entry,
// as a banner outside the banner list does.
std::uint8_t players_faction_step(const std::vector<std::uint8_t>& factions, std::uint8_t faction,
                                  bool forward) {
    const auto found = std::find(factions.begin(), factions.end(), faction);
    const std::size_t n = factions.size();
    // With factions 2, 5 and 7, an unlisted faction 9 counts as the first entry, so it goes
    // forward to 5 and back to 7. The list must not be empty, or the remainder below would divide
    // by zero; press_players requires at least two entries.
    const std::size_t at = found == factions.end() ? 0 : static_cast<std::size_t>(found - factions.begin());
    return factions[forward ? (at + 1) % n : (at + n - 1) % n];
}

// Wraps an edited copy of a player, with its name repeated in the request's text. The index
// qualifies the change: callers pass 0 for plain edits, 1 or 2 for a colour step and 4 for a
// faction.
EditorRequest players_change(const EditorPlayer& player, std::uint64_t index) {
    EditorRequest request(EditorRequest::Kind::player);
    request.player = player;
    request.text = player.name;
    request.index = index;
    return request;
}

// Here standings holds one entry, the new standing towards the other player, instead of the full
// list by position. The index carries the other player's slot, not its row in the model.
EditorRequest players_relation(const EditorPlayer& row, const EditorPlayer& other, PlayersStanding standing) {
    EditorRequest request(EditorRequest::Kind::relations);
    request.player.slot = row.slot;
    request.player.standings = {standing};
    request.index = other.slot;
    return request;
}

}  // namespace

// --- Narrow pages ----------------------------------------------------------

void EditorPanel::layout_players(const EditorModel& model) {
    // Without players the page keeps its shape: values become placeholders, the buttons that act
    // on a player are disabled, and live guards each use of the null player.
    const std::optional<std::uint64_t> row = players_chosen_row(model, player_row);
    const EditorPlayer* player = row ? &model.players[*row] : nullptr;
    const bool live = player != nullptr;
    const PlayersTone caption = live ? PlayersTone::normal : PlayersTone::muted;
    const std::int32_t half = players_half(width);
    const std::int32_t right_x = left + half + 6;
    const std::int32_t right_w = width - half - 6;

    form.label({left, top + 6, width, 28}, ui::tr("editor.players.title"), ui::Align::left,
               PlayersTone::highlight);
    const std::string count = std::to_string(model.players.size());
    form.label({left, top + 34, width, 18},
               live ? ui::tr("editor.players.slot", {std::to_string(*row + 1), count})
                    : ui::tr("editor.players.slot", {"-", "-"}),
               ui::Align::left, caption);
    form.cycle_button(91, {left, top + 52, width, 30},
                      live ? player->label : ui::tr("editor.objects.no_owner"), live);

    form.label({left, top + 84, half, 18}, ui::tr("editor.players.role"), ui::Align::left, caption);
    form.label({right_x, top + 84, right_w, 18}, ui::tr("editor.players.colour"), ui::Align::left, caption);
    form.cycle_button(92, {left, top + 102, half, 30}, live ? players_kind_text(*player) : "-", live);
    form.cycle_button(93, {right_x, top + 102, right_w, 30}, live ? player->colour : "-", live);

    form.label({left, top + 134, width, 18}, ui::tr(players_money_caption(model)), ui::Align::left, caption);
    form.cycle_button(94, {left, top + 152, width, 30}, live ? players_money_text(*player) : "-", live);

    std::int32_t f = top + 184;
    // The faction button appears only when there is a choice of at least two. It pushes everything
    // below it down by 50, which is why the later widgets are placed from f and not from top.
    if (model.slot_factions.size() >= 2) {
        form.label({left, f, width, 18}, ui::tr("editor.players.faction"), ui::Align::left, caption);
        form.cycle_button(267, {left, f + 18, width, 30}, live ? player->faction_name : "-", live);
        f += 50;
    }
    form.label({left, f, half, 18}, ui::tr("editor.players.monuments"), ui::Align::left, caption);
    form.label({right_x, f, right_w, 18}, ui::tr("editor.players.arches"), ui::Align::left, caption);
    form.cycle_button(95, {left, f + 18, half, 30}, live ? std::to_string(player->monuments) : "-", live);
    form.cycle_button(96, {right_x, f + 18, right_w, 30}, live ? std::to_string(player->arches) : "-", live);

    form.button(97, {left, f + 54, half, 30}, ui::tr("editor.players.rename"), live, false);
    // Needs a second player, whereas the buttons around it that edit one player only need live.
    form.button(161, {right_x, f + 54, right_w, 30}, ui::tr("editor.players.relations"),
                model.players.size() > 1, false);
    form.button(276, {left, f + 90, width, 30}, ui::tr("editor.players.neutrals"),
                live && !model.neutrals.empty(), false);
    // Adding and removing follow the model's own flags instead of live, so a player can be added
    // while the list is still empty if the model allows it.
    form.button(98, {left, f + 126, half, 30}, ui::tr("editor.players.add"), model.can_add_player, false);
    form.button(99, {right_x, f + 126, right_w, 30}, ui::tr("editor.players.remove"), model.can_remove_player,
                false);
    note_and_back(model, f + 162, "editor.players.note", "editor.players.note_short", 20, "editor.back");
}

void EditorPanel::layout_player_name(const EditorModel& model) {
    // The list may have emptied since the page was opened. Switching the page and laying it out at
    // once means this same draw already shows the players page.
    if (model.players.empty()) {
        page = Page::players;
        layout_players(model);
        return;
    }
    const std::int32_t half = players_half(width);
    form.label({left, top + 6, width, 28}, ui::tr("editor.players.rename_title"), ui::Align::left,
               PlayersTone::highlight);
    form.label({left, top + 40, width, 24}, ui::tr("editor.players.name"), ui::Align::left,
               PlayersTone::normal);
    // Edits the panel's text member, which press_players filled with the player's name when it
    // opened this page.
    form.field(kTextField, {left, top + 64, width, 32}, text, false);
    form.paragraph({left, top + 102, width, 40}, ui::tr("editor.players.name_note"), PlayersTone::muted, 20,
                   {});
    // An empty name gives the player its colour's name back.
    const bool can_take = text.empty() || sim::valid_name(text, kPlayersNameBytes);
    form.button(17, {left, top + 146, half, 30}, ui::tr("editor.city.rename_ok"), can_take, false);
    form.button(160, {left + half + 6, top + 146, width - half - 6, 30}, ui::tr("editor.cancel"), true,
                false);
}

void EditorPanel::layout_relations(const EditorModel& model) {
    const std::size_t n = model.players.size();
    if (n < 2) {
        page = Page::players;
        layout_players(model);
        return;
    }
    const std::uint64_t p = *players_chosen_row(model, player_row);
    // Replaces a counterpart that has gone from the list or has become the chosen player. With at
    // least two players, the next one round the ring cannot be p itself: for n = 2 and p = 1 it is
    // 0.
    if (other_player >= n || other_player == p) other_player = (p + 1) % n;
    const EditorPlayer& player = model.players[p];
    const PlayersStanding standing = players_standing(player, other_player);

    form.label({left, top + 6, width, 28}, ui::tr("editor.relations.title"), ui::Align::left,
               PlayersTone::highlight);
    form.label({left, top + 34, width, 18}, ui::tr("editor.relations.of"), ui::Align::left,
               PlayersTone::normal);
    form.label({left, top + 52, width, 30}, player.label, ui::Align::left, PlayersTone::normal);
    form.label({left, top + 84, width, 18}, ui::tr("editor.relations.with"), ui::Align::left,
               PlayersTone::normal);
    form.cycle_button(162, {left, top + 102, width, 30}, model.players[other_player].label, true);
    form.label({left, top + 134, width, 18}, ui::tr("editor.relations.standing"), ui::Align::left,
               PlayersTone::normal);
    form.cycle_button(163, {left, top + 152, width, 30},
                      ui::tr(standing.peace ? "editor.relations.peace" : "editor.relations.war"), true);
    form.label({left, top + 184, width, 18}, ui::tr("editor.relations.trade"), ui::Align::left,
               standing.peace ? PlayersTone::normal : PlayersTone::muted);
    // Disabled during war, in step with press_players, which gives trade only under peace.
    form.cycle_button(164, {left, top + 202, width, 30},
                      ui::tr(standing.trade ? "editor.relations.trade_yes" : "editor.relations.trade_no"),
                      standing.peace);
    note_and_back(model, top + 240, "editor.relations.note", "editor.relations.note", 160,
                  "editor.relations.back");
}

void EditorPanel::layout_neutrals(const EditorModel& model) {
    if (model.players.empty() || model.neutrals.empty()) {
        page = Page::players;
        layout_players(model);
        return;
    }
    const EditorPlayer& player = model.players[*players_chosen_row(model, player_row)];
    form.label({left, top + 6, width, 28}, ui::tr("editor.neutrals.title"), ui::Align::left,
               PlayersTone::highlight);
    form.label({left, top + 34, width, 18}, ui::tr("editor.relations.of"), ui::Align::left,
               PlayersTone::normal);
    // Shares id 91 with the players page. That press moves player_row and leaves the page alone,
    // so one can go through the players without leaving the neutrals.
    form.cycle_button(91, {left, top + 52, width, 30}, player.label, true);
    std::int32_t y = top + 84;
    for (const std::size_t code : neutral_columns(model)) {
        bool enabled = true;
        std::string value = neutral_text(model, player, code, enabled);
        form.label({left, y, width, 18}, ui::tr(kNeutralHeaders[code]), ui::Align::left,
                   enabled ? PlayersTone::normal : PlayersTone::muted);
        // The id comes from the code and not from the place on the page, so it stays right when
        // parties are missing: without natives the first button is still 282.
        form.cycle_button(kNeutralPageIds + static_cast<std::int32_t>(code), {left, y + 18, width, 30},
                          std::move(value), enabled);
        y += 50;
    }
    note_and_back(model, y + 6, "editor.neutrals.note", "editor.neutrals.note_short", 160,
                  "editor.relations.back");
}

// --- Tables ----------------------------------------------------------------

namespace {

// The paragraph over a table's buttons: the session's notice, else the
// table's own note.
void players_table_note(ui::Form& form, const EditorModel& model, ui::Rect where, const char* note_key,
                        const char* short_key) {
    if (!model.notice.empty()) {
        form.paragraph(where, model.notice, model.notice_problem ? PlayersTone::warning : PlayersTone::muted,
                       20, {});
    } else {
        form.paragraph(where, ui::tr(note_key), PlayersTone::muted, 20, ui::tr(short_key));
    }
}

// The row's number, right-aligned in the first 40 units.
void players_row_number(ui::Form& form, std::int32_t left, std::int32_t y, std::uint64_t index) {
    form.label({left, y, 40, 30}, std::to_string(index + 1), ui::Align::right, PlayersTone::muted);
}

// The head of a table row the relations and neutrals tables share: the
// player's number and name.
void players_row_head(ui::Form& form, std::int32_t left, std::int32_t y, std::uint64_t index,
                      const EditorPlayer& player) {
    players_row_number(form, left, y, index);
    form.label({left + 42, y, 172, 30}, player.label, ui::Align::left, PlayersTone::normal);
}

}  // namespace

void EditorPanel::layout_players_table(const EditorModel& model) {
    dialog_tabs(model, "editor.players.title", Page::players);
    const bool factions = model.slot_factions.size() >= 2;
    // Takes off the fixed parts of a row: 46 units before the first column and a gap of 6 between
    // columns, so 46 + 5 * 6 = 76 for six columns and 46 + 6 * 6 = 82 for seven.
    const std::int32_t w = width - (factions ? 82 : 76);
    // Percentages of w by column, each set adding up to 100. The plain set ends in 0 to fill the
    // place of the faction column, which is not drawn then.
    static constexpr std::array<std::int32_t, 7> kPlainShares = {30, 12, 16, 16, 13, 13, 0};
    static constexpr std::array<std::int32_t, 7> kFactionShares = {28, 13, 11, 15, 13, 9, 11};
    const std::array<std::int32_t, 7>& shares = factions ? kFactionShares : kPlainShares;
    const std::size_t columns = factions ? 7 : 6;
    std::array<std::int32_t, 7> xs{};
    std::array<std::int32_t, 7> ws{};
    std::int32_t x = left + 46;
    for (std::size_t c = 0; c < columns; ++c) {
        xs[c] = x;
        // Division rounds down, so the columns cannot outgrow the table. At a width of 676 without
        // factions, w is 600 and the name column gets 180.
        ws[c] = w * shares[c] / 100;
        x += ws[c] + 6;
    }

    // The order must match the shares above, the id offsets of the cells below and kColumnIds in
    // press_player_cell.
    const std::array<std::string, 7> headers = {
        ui::tr("editor.players.name"),      ui::tr("editor.players.role"),
        ui::tr("editor.players.colour"),    ui::tr(players_money_caption(model)),
        ui::tr("editor.players.monuments"), ui::tr("editor.players.arches"),
        ui::tr("editor.players.faction")};
    for (std::size_t c = 0; c < columns; ++c) {
        form.label({xs[c], top + 46, ws[c], 18}, headers[c], ui::Align::left, PlayersTone::muted);
    }

    const std::uint64_t n = model.players.size();
    rows_shown = players_rows_fitting(height, kPlayersMostRows);
    // rows_shown has to be set first, since the clamp measures pages with it. The clamped scroll
    // stays in the panel and is what a later press adds to its row.
    scroll = players_clamped_scroll(scroll, n, rows_shown);
    const std::optional<std::uint64_t> chosen = players_chosen_row(model, player_row);
    for (std::uint64_t i = 0; i < rows_shown && scroll + i < n; ++i) {
        const std::uint64_t index = scroll + i;
        const EditorPlayer& player = model.players[index];
        const std::int32_t y = top + 66 + kPlayersRowHeight * static_cast<std::int32_t>(i);
        // Built from the visible row i, not from the player's index: the money cell of the third
        // visible row is 300 + 8 * 2 + 3 = 319 at any scroll.
        const std::int32_t id = kPlayerCellIds + 8 * static_cast<std::int32_t>(i);
        players_row_number(form, left, y, index);
        form.button(id, {xs[0], y, ws[0], 30}, player.label, true, chosen == index);
        form.cycle_button(id + 1, {xs[1], y, ws[1], 30}, players_kind_text(player), true);
        form.cycle_button(id + 2, {xs[2], y, ws[2], 30}, player.colour, true);
        form.cycle_button(id + 3, {xs[3], y, ws[3], 30}, players_money_text(player), true);
        form.cycle_button(id + 4, {xs[4], y, ws[4], 30}, std::to_string(player.monuments), true);
        form.cycle_button(id + 5, {xs[5], y, ws[5], 30}, std::to_string(player.arches), true);
        if (factions) form.cycle_button(id + 6, {xs[6], y, ws[6], 30}, player.faction_name, true);
    }

    const std::int32_t bottom = top + height;
    players_table_note(form, model, {left, bottom - 80, width, 40}, "editor.players.table_note",
                       "editor.players.note_short");
    const std::int32_t b = bottom - 34;
    // Four equal places with three gaps of 6 between them. Paging buttons, when needed, split the
    // third place in two.
    const std::int32_t q = (width - 18) / 4;
    form.button(98, {left, b, q, 30}, ui::tr("editor.players.add"), model.can_add_player, false);
    form.button(99, {left + q + 6, b, q, 30}, ui::tr("editor.players.remove"), model.can_remove_player,
                false);
    if (rows_shown < n) {
        const std::int32_t h = (q - 6) / 2;
        const std::int32_t px = left + 2 * q + 12;
        form.button(18, {px, b, h, 30}, "<", scroll > 0, false);
        form.button(19, {px + h + 6, b, q - h - 6, 30}, ">", scroll + rows_shown < n, false);
    }
    // Placed from the right edge, so units lost in the division by four widen the gap before it
    // and the button still ends flush with the table.
    form.button(20, {left + width - q, b, q, 30}, ui::tr("editor.dialog.close"), true, false);
}

void EditorPanel::layout_relations_table(const EditorModel& model) {
    const std::uint64_t n = model.players.size();
    if (n < 2) {
        page = Page::players;
        layout_players_table(model);
        return;
    }
    dialog_tabs(model, "editor.relations.title", Page::relations);
    const std::int32_t r = width - 220;
    // A column needs at least 86 units, and one is drawn even if less is left. At a width of 700,
    // r is 480 and 5 columns fit.
    const std::uint64_t fitting = r / 86 < 1 ? 1 : static_cast<std::uint64_t>(r / 86);
    const std::uint64_t c = std::min({fitting, n, kRelationsMostColumns});
    // Keeps the last page of columns full: with 8 players and 5 columns the first column is at
    // most 3. The press for ">>" adds its step without a limit and relies on this line.
    first_column = c < n ? std::min(first_column, n - c) : 0;
    // Columns share the room evenly up to 112 units, so a few players do not get stretched cells.
    const std::int32_t g = std::min(r / static_cast<std::int32_t>(c), 112);
    for (std::uint64_t j = 0; j < c; ++j) {
        // Columns are headed by the same one-based numbers that stand at the left of the rows,
        // since names would not fit.
        form.label({left + 220 + static_cast<std::int32_t>(j) * g, top + 46, g - 2, 18},
                   std::to_string(first_column + j + 1), ui::Align::centre, PlayersTone::muted);
    }

    rows_shown = players_rows_fitting(height, kPlayersMostRows);
    scroll = players_clamped_scroll(scroll, n, rows_shown);
    for (std::uint64_t i = 0; i < rows_shown && scroll + i < n; ++i) {
        const std::uint64_t index = scroll + i;
        const EditorPlayer& player = model.players[index];
        const std::int32_t y = top + 66 + kPlayersRowHeight * static_cast<std::int32_t>(i);
        players_row_head(form, left, y, index, player);
        for (std::uint64_t j = 0; j < c; ++j) {
            const std::uint64_t other = first_column + j;
            const ui::Rect cell{left + 220 + static_cast<std::int32_t>(j) * g, y, g - 2, 30};
            // A player has no standing towards itself, so the diagonal gets a label without an id;
            // press_players refuses that cell too.
            if (other == index) {
                form.label(cell, "-", ui::Align::centre, PlayersTone::muted);
                continue;
            }
            form.cycle_button(
                kRelationCellIds + 16 * static_cast<std::int32_t>(i) + static_cast<std::int32_t>(j), cell,
                players_standing_text(players_standing(player, other)), true);
        }
    }

    const std::int32_t bottom = top + height;
    players_table_note(form, model, {left, bottom - 80, width, 40}, "editor.relations.table_note",
                       "editor.relations.note");
    const std::int32_t b = bottom - 34;
    const std::int32_t q = (width - 18) / 4;
    const std::int32_t h = (q - 6) / 2;
    if (rows_shown < n) {
        form.button(18, {left, b, h, 30}, "<", scroll > 0, false);
        form.button(19, {left + h + 6, b, q - h - 6, 30}, ">", scroll + rows_shown < n, false);
    }
    if (c < n) {
        form.button(182, {left + q + 6, b, h, 30}, "<<", first_column > 0, false);
        form.button(183, {left + q + h + 12, b, q - h - 6, 30}, ">>", first_column + c < n, false);
    }
    form.button(20, {left + width - q, b, q, 30}, ui::tr("editor.dialog.close"), true, false);
}

void EditorPanel::layout_neutrals_table(const EditorModel& model) {
    const std::uint64_t n = model.players.size();
    if (n == 0 || model.neutrals.empty()) {
        page = Page::players;
        layout_players_table(model);
        return;
    }
    dialog_tabs(model, "editor.neutrals.title", Page::neutrals);
    const std::vector<std::size_t> codes = neutral_columns(model);
    // Columns share what the 220 units for number and name leave, up to 176 each: at a width of
    // 700, three columns get 160.
    const std::int32_t cw = std::min((width - 220) / static_cast<std::int32_t>(codes.size()), 176);
    for (std::size_t k = 0; k < codes.size(); ++k) {
        form.label({left + 220 + static_cast<std::int32_t>(k) * cw, top + 46, cw - 6, 18},
                   ui::tr(kNeutralHeaders[codes[k]]), ui::Align::centre, PlayersTone::muted);
    }

    rows_shown = players_rows_fitting(height, kNeutralsMostRows);
    scroll = players_clamped_scroll(scroll, n, rows_shown);
    for (std::uint64_t i = 0; i < rows_shown && scroll + i < n; ++i) {
        const std::uint64_t index = scroll + i;
        const EditorPlayer& player = model.players[index];
        const std::int32_t y = top + 66 + kPlayersRowHeight * static_cast<std::int32_t>(i);
        players_row_head(form, left, y, index, player);
        for (std::size_t k = 0; k < codes.size(); ++k) {
            bool enabled = true;
            std::string value = neutral_text(model, player, codes[k], enabled);
            // The id uses the column's code while the position uses k. A missing party therefore
            // closes up the columns without changing what a press means.
            form.cycle_button(
                kNeutralCellIds + 5 * static_cast<std::int32_t>(i) + static_cast<std::int32_t>(codes[k]),
                {left + 220 + static_cast<std::int32_t>(k) * cw, y, cw - 6, 30}, std::move(value), enabled);
        }
    }

    const std::int32_t bottom = top + height;
    players_table_note(form, model, {left, bottom - 80, width, 40}, "editor.neutrals.table_note",
                       "editor.neutrals.note_short");
    const std::int32_t b = bottom - 34;
    const std::int32_t q = (width - 18) / 4;
    if (rows_shown < n) {
        const std::int32_t h = (q - 6) / 2;
        const std::int32_t px = left + 2 * q + 12;
        form.button(18, {px, b, h, 30}, "<", scroll > 0, false);
        form.button(19, {px + h + 6, b, q - h - 6, 30}, ">", scroll + rows_shown < n, false);
    }
    form.button(20, {left + width - q, b, q, 30}, ui::tr("editor.dialog.close"), true, false);
}

// --- Presses ---------------------------------------------------------------

bool EditorPanel::players_id(std::int32_t id) {
    return (id >= 91 && id <= 99) || (id >= 160 && id <= 164) || (id >= 180 && id <= 183) || id == 267 ||
           id == 275 || id == 276 || (id >= kNeutralPageIds && id < kNeutralPageIds + 5) ||
           (id >= kPlayerCellIds && id <= kLastPlayerCellId) ||
           (id >= kNeutralCellIds &&
            id < kNeutralCellIds + 5 * static_cast<std::int32_t>(kNeutralsMostRows)) ||
           (id >= kRelationCellIds &&
            id < kRelationCellIds + 16 * static_cast<std::int32_t>(kPlayersMostRows));
}

// Takes an id accepted by players_id. The switch handles navigation and the relations page, the
// tests after it the edits of one player, and the rest decodes table cells. An empty result means
// that just the panel changed or that the press did not apply.
std::optional<EditorRequest> EditorPanel::press_players(std::int32_t id, const EditorModel& model,
                                                        bool forward) {
    const std::size_t n = model.players.size();
    const std::optional<std::uint64_t> row = players_chosen_row(model, player_row);
    switch (id) {
        case 180:
            open_list(Page::players);
            return std::nullopt;
        case 181:
            if (n > 1) {
                open_list(Page::relations);
                // The table starts from its first column each time it is opened this way.
                first_column = 0;
            }
            return std::nullopt;
        case 161:
            if (n > 1) page = Page::relations;
            return std::nullopt;
        case 275:
        case 276:
            if (n > 0 && !model.neutrals.empty()) open_list(Page::neutrals);
            return std::nullopt;
        case 91:
            // Starts from the clamped row, so a stale player_row does not distort the step. Adding
            // n - 1 goes back without wrapping below zero, and a row with a value implies that n
            // is not 0.
            if (row) player_row = forward ? (*row + 1) % n : (*row + n - 1) % n;
            return std::nullopt;
        case 97:
            if (!row) return std::nullopt;
            page = Page::player_name;
            text = model.players[*row].name;
            focus_text();
            form.focus_selected = true;
            return std::nullopt;
        case 160:
            page = Page::players;
            remove_focus();
            return std::nullopt;
        case 98:
            // The new player's row, clamped by the layout until it is there.
            player_row = n;
            return EditorRequest(EditorRequest::Kind::add_player);
        case 99:
            return EditorRequest(EditorRequest::Kind::remove_player);
        case 162:
            if (n > 1) {
                const std::uint64_t p = *row;
                // Reducing o first brings a stale counterpart into range before it is stepped.
                const auto step = [&](std::uint64_t o) {
                    return forward ? (o % n + 1) % n : (o % n + n - 1) % n;
                };
                other_player = step(other_player);
                // Steps once more to pass over the chosen player: with n = 3, p = 1 and
                // counterpart 0, going forward lands on 1 and moves on to 2. With two players this
                // returns to the same counterpart.
                if (other_player == p) other_player = step(other_player);
            }
            return std::nullopt;
        case 163:
        case 164: {
            // The page corrects the counterpart before it shows a button.
            if (n < 2 || other_player >= n || other_player == *row) return std::nullopt;
            const EditorPlayer& player = model.players[*row];
            PlayersStanding standing = players_standing(player, other_player);
            if (id == 163) {
                standing.peace = !standing.peace;
                // War ends the trade treaty, and a later return to peace does not bring it back.
                if (!standing.peace) standing.trade = false;
            } else {
                standing.trade = standing.peace && !standing.trade;
            }
            return players_relation(player, model.players[other_player], standing);
        }
        case 182:
            // Subtracts no more than is there, as the unsigned value would wrap below zero: from 5
            // it goes to 0.
            first_column -= std::min(first_column, kRelationsColumnStep);
            return std::nullopt;
        case 183:
            first_column += kRelationsColumnStep;
            return std::nullopt;
        default:
            break;
    }
    if (id >= 92 && id <= 96) {
        if (!row) return std::nullopt;
        // Edits a copy; the change travels in the request and the model here stays as it was.
        EditorPlayer player = model.players[*row];
        std::uint64_t index = 0;
        switch (id) {
            case 92:
                player.human = !player.human;
                break;
            case 93:
                // The new colour is not worked out here. The copy keeps its present colour and the
                // index gives the direction, 1 forward and 2 back.
                index = forward ? 1 : 2;
                break;
            case 94:
                player.money = players_money_step(player.money, forward);
                break;
            case 95:
                player.monuments = players_count_step(player.monuments, forward);
                break;
            default:
                player.arches = players_count_step(player.arches, forward);
                break;
        }
        return players_change(player, index);
    }
    if (id == 267) {
        // The same condition under which the layouts draw the button, and the one
        // players_faction_step needs for its remainder.
        if (!row || model.slot_factions.size() < 2) return std::nullopt;
        EditorPlayer player = model.players[*row];
        player.faction = players_faction_step(model.slot_factions, player.faction, forward);
        return players_change(player, 4);
    }
    if (id >= kNeutralPageIds && id < kNeutralPageIds + 5) {
        if (!row) return std::nullopt;
        return press_neutral(model, *row, static_cast<std::size_t>(id - kNeutralPageIds), forward);
    }
    if (id >= kPlayerCellIds && id <= kLastPlayerCellId) return press_player_cell(id, model, forward);
    if (id >= kNeutralCellIds && id < kRelationCellIds) {
        // Five ids make a row: id 443 is cell 13, so visible row 2 and code 3, and with a scroll
        // of 13 that is the player at index 15.
        const auto cell = static_cast<std::uint64_t>(id - kNeutralCellIds);
        return press_neutral(model, scroll + cell / 5, static_cast<std::size_t>(cell % 5), forward);
    }
    // Sixteen ids make a row: id 535 is cell 35, so visible row 2 and column 3, to which scroll
    // and first_column are added.
    const auto cell = static_cast<std::uint64_t>(id - kRelationCellIds);
    const std::uint64_t r = scroll + cell / 16;
    const std::uint64_t k = first_column + cell % 16;
    if (r >= n || k >= n || r == k) return std::nullopt;
    const PlayersStanding present = players_standing(model.players[r], k);
    // War, peace and peace with trade become 0, 1 and 2, so one cell steps through both flags.
    // Decoding the next state below cannot produce trade during war.
    const std::uint8_t state = !present.peace ? 0 : present.trade ? 2 : 1;
    const std::uint8_t next = players_ring_step(state, forward);
    return players_relation(model.players[r], model.players[k], {.peace = next != 0, .trade = next == 2});
}

std::optional<EditorRequest> EditorPanel::press_player_cell(std::int32_t id, const EditorModel& model,
                                                            bool forward) {
    // The narrow page's ids in the order of the table's columns, so a cell press runs the same
    // code as the button there. The name column maps to 97, which opens the rename page.
    static constexpr std::int32_t kColumnIds[] = {97, 92, 93, 94, 95, 96, 267};
    const auto cell = static_cast<std::uint64_t>(id - kPlayerCellIds);
    const std::uint64_t row = scroll + cell / 8;
    const std::uint64_t column = cell % 8;
    if (row >= model.players.size()) return std::nullopt;
    // Must be set before the call below, because press_players edits the chosen player. It also
    // makes the pressed row the one the table highlights.
    player_row = row;
    if (column >= std::size(kColumnIds)) return std::nullopt;
    return press_players(kColumnIds[column], model, forward);
}

// Builds the request for one neutral cell or button. Both the table and the narrow page come here
// with a model row, and player_row is left untouched, so a press in the table does not change the
// chosen player.
std::optional<EditorRequest> EditorPanel::press_neutral(const EditorModel& model, std::size_t row,
                                                        std::size_t code, bool forward) const {
    if (code >= kNeutralCodes || row >= model.players.size() || model.neutrals.empty()) return std::nullopt;
    const EditorNeutral party = kNeutralParties[code];
    if (!neutral_position(model, party)) return std::nullopt;
    if (code == 1 && !model.native_villages) return std::nullopt;
    const EditorPlayer& player = model.players[row];
    // Starts from the whole present standing, so the fields that other columns edit go along
    // unchanged: making peace with the natives keeps their goodwill.
    PlayersTowards towards = neutral_towards(model, player, code);
    switch (code) {
        case 0: {
            const std::uint8_t state = !towards.peace ? 0 : towards.trade ? 2 : 1;
            const std::uint8_t next = players_ring_step(state, forward);
            towards.peace = next != 0;
            towards.trade = next == 2;
            break;
        }
        case 1:
            towards.goodwill = neutral_goodwill_step(towards.goodwill, forward);
            break;
        case 2: {
            // The same ring as for the natives, with lasting peace as its third state in place of
            // trade. The pirates' trade flag belongs to code 3 and is not touched.
            const std::uint8_t state = !towards.peace ? 0 : towards.lasting ? 2 : 1;
            const std::uint8_t next = players_ring_step(state, forward);
            towards.peace = next != 0;
            towards.lasting = next == 2;
            break;
        }
        default:
            towards.trade = !towards.trade;
            break;
    }
    EditorRequest request(EditorRequest::Kind::neutral_relations);
    request.player.slot = player.slot;
    // Sends one entry, the changed standing, and not the player's full list. The index names the
    // party by its enum value, which does not depend on its position in model.neutrals.
    request.player.towards = {towards};
    request.index = static_cast<std::uint64_t>(party);
    return request;
}

}  // namespace tavro::app
