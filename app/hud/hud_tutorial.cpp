// The interface's side of the tutorial, the mission strip and the bubbles.

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/hud/bubble_anchor.h"
#include "app/hud/hud.h"
#include "app/startup/setup_texts.h"
#include "halvkit/core/saturate.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::app {

namespace {

namespace strip_gadgets {
// Gadget ids in the strip and bubble panels. Lines, arrow parts and bubble parts are numbered in
// runs, so the code reaches them as first id plus index.
constexpr std::int32_t kMissionText = 110002;
constexpr std::int32_t kFirstPageLine = 110011;
constexpr std::int32_t kPageLines = 6;
constexpr std::int32_t kFirstBack = 110021;
constexpr std::int32_t kFirstOn = 110031;
constexpr std::int32_t kArrowParts = 6;
constexpr std::int32_t kFirstBubble = 111001;
constexpr std::int32_t kBubbleParts = 4;
// Halvoria's strip is 768 units wide; a wider one moves the right-hand column.
constexpr std::int64_t kStripUnits = 768;
// Chapter 1's facts walk the home island's roads: at most four times a second.
constexpr std::uint64_t kSettleFactsMs = 250;
constexpr std::int32_t kHouseKind = 13;
constexpr std::int32_t kMarketKind = 7;
constexpr std::int32_t kKontorKind = 8;
}  // namespace strip_gadgets

namespace sg = strip_gadgets;
namespace hc = halvkit::core;

// The strip's widening in UI units.
std::int64_t strip_widening(const ui::ScreenRegions& regions) {
    // A 1280 pixel bar at scale 1.25 is 1024 units, a widening of 256. The lower bound on the
    // scale prevents a division by zero, and a bar narrower than 768 units counts as not widened.
    const double units = std::trunc(regions.upper_bar.w / std::max(regions.scale, 0.01));
    return std::max<std::int64_t>(0, hc::saturate_i32(units) - sg::kStripUnits);
}

// Falls back to the first mission when the player or the mission index is out of range, and
// returns null only when the world has no missions.
const sim::Mission* player_mission(const sim::World& world, std::uint8_t player) {
    if (player < world.players.size()) {
        const std::uint8_t index = world.players[player].mission;
        if (index < world.missions.size()) return &world.missions[index];
    }
    return world.missions.empty() ? nullptr : &world.missions.front();
}

// What the information page shows of a building's tile.
std::uint8_t building_shown(const sim::World& world, const assets::BuildingTable& buildings,
                            const Selection& selection, std::uint8_t player) {
    // 4 is the answer for whatever has no special page, including a stale selection outside the
    // map. The player's own house gives 2, another player's market or kontor 3; an unowned one
    // stays at 4.
    if (selection.island >= world.islands.size()) return 4;
    const sim::IslandMap& map = world.islands[selection.island].map;
    if (selection.x >= map.width || selection.y >= map.height) return 4;
    const sim::SubTile sub = map.sub_tile(buildings, selection.x, selection.y);
    if (sub.type == nullptr) return 4;
    const std::uint8_t owner = map.cell(selection.x, selection.y).owner;
    const std::int32_t kind = sub.type->production_kind;
    if (kind == sg::kHouseKind && owner == player) return 2;
    if ((kind == sg::kMarketKind || kind == sg::kKontorKind) && owner != sim::kNoPlayer && owner != player)
        return 3;
    return 4;
}

}  // namespace

// Starts a chapter afresh, or ends the tutorial when there is no chapter or no simulation. Bubbles
// and gathered facts are dropped either way, so nothing carries over between chapters.
void Hud::set_tutorial(std::optional<std::uint8_t> chapter) {
    bubbles.clear();
    tutorial_facts = TutorialFacts{};
    facts_time = 0;
    if (!chapter || simulation == nullptr) {
        tutorial.reset();
        return;
    }
    tutorial.emplace(*chapter);
    tutorial->start(simulation->world, player);
}

// Gathers what the interface shows at this moment into one value for the tutorial to judge. Later
// blocks overwrite earlier ones, so their order matters.
TutorialView Hud::tutorial_view(const std::function<bool(std::uint32_t)>& available_now) {
    TutorialView view;
    const sim::World* shown_world = world != nullptr        ? world
                                    : simulation != nullptr ? &simulation->world
                                                            : nullptr;
    if (mode == kInformationPage) {
        view.page = selection.kind == Selection::Kind::diplomacy ? 3 : 2;
        if (shown_world != nullptr && buildings != nullptr) {
            switch (selection.kind) {
                case Selection::Kind::ship_list:
                case Selection::Kind::city_list:
                    view.shows = 4;
                    break;
                case Selection::Kind::ship:
                    view.shows = 1;
                    view.ship = selection.ship;
                    break;
                case Selection::Kind::building:
                    view.shows = building_shown(*shown_world, *buildings, selection, player);
                    break;
                default:
                    break;
            }
        }
    } else {
        // Page numbers are 0 for building, 1 for units, 2 for information, 3 for diplomacy and 4
        // for any other mode.
        view.page = mode == kUnitsPage ? 1 : mode == kBuildPage ? 0 : 4;
    }
    if (mode == kUnitsPage || mode == kInformationPage) {
        std::optional<PanelContext> context;
        if (const SelectionPanel* panel = selection_panel(context)) {
            // The panel describes itself after the selection was read, so what it writes takes
            // precedence.
            panel->describe(view);
            if (mode == kUnitsPage) view.picking = panel->picking();
        }
    }
    // Founding a kontor overrides the page and selection set above, whatever mode the interface is
    // in.
    if (founding_kontor) {
        view.page = 2;
        view.shows = 1;
        view.ship = kontor_ship;
        view.ship_page = 3;
    }
    if (units != nullptr) view.units = units->units;
    if (build_panel) {
        view.popup_open = build_panel->popup.has_value();
        view.popup_category = view.popup_open ? build_panel->popup_category : 0;
        view.offered = build_panel->current(available_now);
    }
    view.placing = placing;
    view.lacks_wood = lacks_wood;
    return view;
}

void Hud::step_tutorial(const std::function<bool(std::uint32_t)>& available_now, std::uint64_t now) {
    // Cleared before the checks, so an early return leaves no bubbles from the last step on
    // screen.
    bubbles.clear();
    if (!tutorial || simulation == nullptr || buildings == nullptr || figures == nullptr) return;
    const TutorialView view = tutorial_view(available_now);
    // Only chapter 1 reuses its facts. Gathered at 1000 ms they serve until 1249 and are renewed
    // at 1250. A clock that ran backwards also forces a renewal.
    const bool fresh = tutorial->chapter == 1 && facts_time != 0 && facts_time <= now &&
                       now - facts_time < sg::kSettleFactsMs;
    if (!fresh) {
        tutorial_facts = tutorial->facts(view, *simulation, *buildings, *figures, player);
        // Time 0 means no facts yet, so facts gathered at time 0 are stamped 1.
        facts_time = std::max<std::uint64_t>(now, 1);
    }
    // The step runs on every call, even with reused facts, because the view is new each time.
    bubbles = tutorial->step(view, tutorial_facts);
}

void Hud::draw_mission(const sim::World& game) {
    if (!options_model.mission_window || !tutor_panel || simulation == nullptr || !ui) return;
    const double s = regions.scale;
    const ui::Rect& strip = regions.upper_bar;
    const std::int64_t e = strip_widening(regions);
    ui::Panel& panel = *tutor_panel;
    // Positions are worked out from the stored originals each frame, so the widening does not add
    // up.
    for (const TutorGadget& g : tutor_gadgets)
        panel.set_position(g.id, hc::clamp_i32(std::int64_t{g.x} + e), g.y);
    // Restores the full width, which the scrolling case below may have narrowed in an earlier
    // frame.
    panel.set_size(sg::kMissionText, hc::clamp_i32(std::int64_t{mission_text_size[0]} + e),
                   mission_text_size[1]);
    panel.scale = s;
    ui->draw_widened(0, gfx_tutor, strip, s);
    const ui::Fonts fonts = ui->fonts(s);
    if (tutorial) {
        panel.set_visible(sg::kMissionText, false);
        // Page 2 shows entries 12 to 17. Entries outside the text list, including those of a
        // negative page, become empty lines.
        const std::int64_t first = std::int64_t{tutorial->page} * sg::kPageLines;
        for (std::int32_t i = 0; i < sg::kPageLines; ++i) {
            const std::int64_t entry = first + i;
            const bool listed = entry >= 0 && static_cast<std::uint64_t>(entry) < tutor_texts.size();
            panel.set_text(sg::kFirstPageLine + i,
                           listed ? tutor_texts[static_cast<std::size_t>(entry)] : "");
            panel.set_visible(sg::kFirstPageLine + i, true);
        }
        // Only the opening page of chapter 0 shows the forward arrow; the back arrow stays hidden
        // throughout the tutorial.
        const bool introduction = tutorial->chapter == 0 && tutorial->page <= 0;
        for (std::int32_t i = 0; i < sg::kArrowParts; ++i) {
            panel.set_visible(sg::kFirstBack + i, false);
            panel.set_visible(sg::kFirstOn + i, introduction);
        }
        ui->draw(panel.draw(fonts), strip.x, strip.y, s);
        return;
    }
    const sim::Mission* mission = player_mission(game, player);
    std::string text;
    if (mission != nullptr && !mission->text.empty())
        text = directory ? directory->expand(mission->text) : mission->text;
    const std::string victory = victory_text(simulation->rules.victory);
    // The victory conditions follow the mission text on a new line, or stand alone when there is
    // none.
    if (!victory.empty()) text = text.empty() ? victory : text + "\n" + victory;
    if (text.empty()) text = "-";
    panel.set_text(sg::kMissionText, std::move(text));
    panel.set_visible(sg::kMissionText, true);
    // The panel keeps visibility between frames, so lines shown by a tutorial must be hidden again
    // here.
    for (std::int32_t i = 0; i < sg::kPageLines; ++i) panel.set_visible(sg::kFirstPageLine + i, false);
    // Wrapping the text is most of a frame's strip: it is done once per width.
    std::int32_t last_line = panel.max_scroll(sg::kMissionText, fonts);
    bool scrollable = last_line > 0;
    // The largest 32-bit value stands for no right-hand column, and then the text keeps its full
    // width.
    if (scrollable && mission_column_x != std::numeric_limits<std::int32_t>::max()) {
        // The text ends 4 units left of the right-hand column.
        const std::int64_t h = std::int64_t{mission_column_x} + e - mission_text_x;
        // With the column at 600, the text at 100 and no widening, h is 500 and the width at most
        // 496. The fallback of 1 keeps the width positive.
        const std::int64_t width = h < 5 ? 1 : std::min(std::int64_t{mission_text_size[0]} + e, h - 4);
        panel.set_size(sg::kMissionText, hc::clamp_i32(width), mission_text_size[1]);
        // Narrower text wraps into more lines, so the scroll limit has to be measured again.
        last_line = panel.max_scroll(sg::kMissionText, fonts);
        scrollable = last_line > 0;
    }
    for (std::int32_t i = 0; i < sg::kArrowParts; ++i) {
        panel.set_visible(sg::kFirstBack + i, scrollable);
        // The first forward part stays hidden for mission text, unlike on the tutorial's opening
        // page, where all six show.
        panel.set_visible(sg::kFirstOn + i, scrollable && i > 0);
    }
    // A shorter text or wider strip can lower the limit below the stored page, so the page is
    // pulled back to it.
    mission_page = std::min(mission_page, last_line);
    panel.set_scroll(sg::kMissionText, mission_page);
    ui->draw(panel.draw(fonts), strip.x, strip.y, s);
}

void Hud::draw_bubbles() {
    if (!bubble_panel || bubbles.empty() || !ui) return;
    const double s = regions.scale;
    bubble_panel->scale = s;
    // Here the widening is in pixels, unlike in draw_mission: 256 units at scale 1.25 become 320.
    const std::int32_t e = hc::saturate_i32(std::trunc(static_cast<double>(strip_widening(regions)) * s));
    const ui::Rect& map = regions.map_view;
    const ui::Rect& strip = regions.upper_bar;
    const ui::Rect& side = regions.side_panel;
    const std::int32_t above_strip =
        hc::clamp_i32(std::int64_t{strip.y} - hc::saturate_i32(std::trunc(594 * s)));
    const ui::Fonts fonts = ui->fonts(s);
    for (const std::uint8_t n : bubbles) {
        // The default place is 768 units left of the side panel, level with its top. The
        // side_panel case below keeps it.
        std::int32_t x = hc::clamp_i32(std::int64_t{side.x} - hc::saturate_i32(std::trunc(768 * s)));
        std::int32_t y = side.y;
        switch (bubble_anchor(n)) {
            case BubbleAnchor::map:
                x = map.x;
                y = map.y;
                break;
            case BubbleAnchor::strip_end:
                x = hc::clamp_i32(std::int64_t{strip.x} + e);
                y = above_strip;
                break;
            case BubbleAnchor::strip:
                x = strip.x;
                y = above_strip;
                break;
            case BubbleAnchor::side_panel:
                break;
        }
        // Bubbles are spaced ten ids apart, so bubble 3 owns 111031 to 111034.
        const std::int32_t first = sg::kFirstBubble + 10 * n;
        for (std::int32_t part = 0; part < sg::kBubbleParts; ++part)
            bubble_panel->set_visible(first + part, true);
        ui->draw(bubble_panel->draw(fonts), x, y, s);
        // All bubbles share one panel. Hiding the parts after drawing keeps this bubble from
        // appearing again at the next one's place.
        for (std::int32_t part = 0; part < sg::kBubbleParts; ++part)
            bubble_panel->set_visible(first + part, false);
    }
}

}  // namespace tavro::app
