/*
 * Turns a map's own scenario rules, its random elements and a rolled preview of its plan into
 * editor model data, and carries out the requests that change them. Requests name a row by its
 * position, so the model and the request handlers build their lists through the same functions,
 * scenario_items and editor::random_elements. Changes to rules and counts are operations performed
 * on the session's document. A dice roll instead swaps the document's world directly for a rolled
 * one and keeps the plan in session.plan; that optional holding a value is what marks a running
 * preview, until editor_end_preview moves the plan back.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor_rules.h"
#include "app/screen/map_viewer.h"
#include "app/startup/endless_setup.h"
#include "app/startup/setup_texts.h"
#include "editor/random_elements.h"
#include "render/camera.h"
#include "sim/generation/new_game.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

using Kind = EditorRequest::Kind;
using editor::RandomElement;

constexpr SetupScope kRulesScope = SetupScope::scenario;
constexpr std::uint32_t kMostSpreadAtRandom = 99;

// The rows whose setup label says too little on a map's own rules.
struct EditorLabel {
    SetupItem item;
    std::string_view key;
};
constexpr std::array<EditorLabel, 5> kEditorLabels = {{
    {SetupItem::trade_carts, "editor.rules.label.trade_carts"},
    {SetupItem::computer_cities, "editor.rules.label.computer_cities"},
    {SetupItem::large_ships, "editor.rules.label.ship_holds"},
    {SetupItem::ship_purchases, "editor.rules.label.ship_purchases"},
    {SetupItem::reveal, "editor.rules.label.reveal"},
}};

// The wares of the six crops a plan names, in ware order from tobacco.
constexpr std::uint8_t kFirstNamedCrop = 46;
// Indexed by the ware minus kFirstNamedCrop, so ware 46 takes the first key and ware 51 the last;
// a change of order here would give crops the wrong names.
constexpr std::array<std::string_view, 6> kCropNameKeys = {
    "editor.crop.tobacco", "editor.crop.spices", "editor.crop.sugar",
    "editor.crop.cotton",  "editor.crop.wine",   "editor.crop.cocoa",
};
constexpr std::uint8_t kGoldDeposit = 3;

sim::Rules original_rules() {
    return EndlessSetup::original(kRulesScope).rules;
}

// --- the model's steps ------------------------------------------------------

std::string rule_label(SetupItem item) {
    // The table holds only the exceptions: an item without an entry keeps its usual setup label.
    const auto own = std::find_if(kEditorLabels.begin(), kEditorLabels.end(),
                                  [&](const EditorLabel& label) { return label.item == item; });
    return own != kEditorLabels.end() ? ui::tr(own->key) : setup_label(item);
}

// The setup the rows are read from: the program's defaults with the rules
// the map is played with.
EndlessSetup rules_setup(const sim::Rules& rules) {
    EndlessSetup setup = EndlessSetup::defaults(kRulesScope);
    setup.rules = rules;
    return setup;
}

// Rows keep the order of the items, because a rule request sends back the position of its row.
void model_rule_rows(const EndlessSetup& setup, const std::vector<SetupItem>& items, EditorModel& model) {
    model.rules.reserve(items.size());
    for (const SetupItem item : items) {
        // The tip's key comes from the setup label's key even where kEditorLabels replaces the
        // label itself.
        model.rules.push_back(EditorRule{rule_label(item), setup_value(setup, item),
                                         setup_item_used(setup, item),
                                         ui::tr(std::string(setup_label_key(item)) + ".tip")});
    }
}

std::string random_label(const RandomElement& element) {
    switch (element.kind) {
        case RandomElement::Kind::natives:
            return ui::tr(element.index == 0 ? "editor.random.natives_north" : "editor.random.natives_south");
        case RandomElement::Kind::deposit:
            // The ware is tested ahead of the variant, so a deposit of ware 3 gets this label
            // whatever its variant is.
            if (element.ware == kGoldDeposit) return ui::tr("editor.objects.resource.2");
            return ui::tr(element.variant != 0 ? "editor.objects.resource.1" : "editor.objects.resource.0");
        case RandomElement::Kind::crop: {
            // Ware 48 gives crop 2, the sugar key. A ware below 46 wraps round to a huge unsigned
            // number, but the lower bound is tested too; such a ware, like one from 52 up, is
            // shown as its bare number.
            const std::size_t crop = element.ware - std::size_t{kFirstNamedCrop};
            const std::string name = element.ware >= kFirstNamedCrop && crop < kCropNameKeys.size()
                                         ? ui::tr(kCropNameKeys[crop])
                                         : std::to_string(element.ware);
            return ui::tr("editor.random.crop", {name});
        }
        default:
            return ui::tr("editor.objects.resource.3");
    }
}

void model_random_rows(const std::vector<RandomElement>& elements, EditorModel& model) {
    model.random.reserve(elements.size());
    for (const RandomElement& element : elements)
        model.random.push_back(EditorRandom{random_label(element), element.at_random, element.fixed});
}

// --- the requests' steps ----------------------------------------------------

// The rules a rules-source request gives the map.
std::optional<sim::Rules> rules_of_source(const MapViewer& v, std::uint64_t source) {
    switch (source) {
        // An empty result takes the map's own rules away, after which the rows show the player's
        // rules again.
        case 0:
            return std::nullopt;
        case 1:
            return original_rules();
        case 2:
            return EndlessSetup::defaults(kRulesScope).rules;
        default:
            // Any other source copies the player's present scenario setup into the map.
            return v.settings.scenario_setup.rules;
    }
}

// Records the new rules when they differ; the notice goes in any case.
void give_rules(MapViewer& v, std::optional<sim::Rules> rules) {
    EditorSession& session = *v.editor_session;
    std::unique_ptr<editor::Operation> edit = editor::set_scenario_rules(*session.document.world, rules);
    session.notice.clear();
    session.notice_problem = false;
    // Without an operation nothing is performed, so a request that changes nothing leaves no step
    // in the document.
    if (!edit) return;
    session.document.perform(std::move(edit));
    // The empty case has to be tested first, since the comparison after it reads through the
    // optional.
    const char* now = !rules                       ? "of the player"
                      : *rules == original_rules() ? "as in the original"
                                                   : "of the scenario changed";
    v.editor_notice({}, false, std::string("rules ") + now);
}

// One step forward (backward) from 99 to 0 (0 to 99); a count past 99
// from an outside file steps back into the range.
std::uint32_t stepped_count(std::uint32_t count, bool forward) {
    // A count of 5 becomes 6 forward and 4 backward; a count of 250 becomes 0 forward and 99
    // backward, as 249 is cut to the limit.
    if (forward) return count >= kMostSpreadAtRandom ? 0 : count + 1;
    return count == 0 ? kMostSpreadAtRandom : std::min(count - 1, kMostSpreadAtRandom);
}

void step_random_count(MapViewer& v, const EditorRequest& request) {
    EditorSession& session = *v.editor_session;
    const sim::World& world = *session.document.world;
    // The list is built again from the present world and has the order of the rows from
    // model_random_rows. An index past its end is dropped without a notice.
    const std::vector<RandomElement> elements = editor::random_elements(world, v.buildings);
    if (request.index >= elements.size()) return;
    const RandomElement& element = elements[request.index];
    const std::uint32_t count = stepped_count(element.at_random, request.value != 0);
    auto edit = editor::set_random_count(world, element.kind, element.index, count);
    // A refused count comes back as an error and not as an operation, so the document is untouched
    // and the notice is marked as a problem.
    if (!edit.ok()) {
        v.editor_notice(ui::tr("editor.random.refused"), true, edit.error().message);
        return;
    }
    session.document.perform(std::move(edit).value());
    v.editor_notice(
        {}, false,
        "random element " + std::to_string(request.index) + " now " + std::to_string(count) + " at random");
}

// --- the dice preview's steps -----------------------------------------------

// A fresh seed for every roll: the preview is never saved, so nothing needs
// to roll it again.
hc::Result<std::uint64_t> dice_seed(const ViewerSeams& seams) {
    // A seam that is set replaces the device altogether, and its error, if it gives one, is passed
    // on as it is.
    if (seams.dice_seed) return seams.dice_seed();
    try {
        std::random_device device("/dev/urandom");
        const std::uint64_t high = device();
        const std::uint64_t low = device();
        // One draw gives 32 bits, so two are joined, the first as the upper half. Both were
        // widened to 64 bits beforehand; a 32-bit value could not be shifted by 32.
        return high << 32 | low;
    } catch (const std::exception& failure) {
        // Opening the device and drawing from it can both throw. The exception becomes an error
        // result here, so that editor_roll can show it as a notice.
        return hc::Error{hc::ErrorKind::platform,
                         std::string("the random device /dev/urandom cannot be read: ") + failure.what()};
    }
}

// A game start's roll of the plan, from the game screen's world start.
hc::Result<sim::World> rolled_plan(const MapViewer& v, const sim::World& plan,
                                   std::vector<std::string>& warnings) {
    // A copy, so that neither the seed nor the cleared keep_plan stays behind in the viewer's
    // options.
    sim::WorldStart start = v.options.world_start;
    start.keep_plan = false;
    HALVKIT_TRY(start.seed, dice_seed(v.seams));
    return sim::start_scenario(plan, v.directory, v.buildings, start, &warnings);
}

// The middles of the islands the roll made of the plan's entries.
std::vector<render::TilePos> rolled_middles(const sim::World& rolled, const sim::World& plan) {
    std::vector<render::TilePos> middles;
    // Read without a test: editor_roll turns away a plan without planned_islands before it rolls.
    const std::vector<assets::ScenarioPlan::Island>& planned = plan.planned_islands->plan.islands;
    for (const sim::WorldIsland& island : rolled.islands) {
        // Rolled islands are matched to the plan's entries by number; one whose number the plan
        // does not list adds no middle.
        const bool was_planned = std::any_of(
            planned.begin(), planned.end(),
            [&](const assets::ScenarioPlan::Island& entry) { return entry.number == island.number; });
        if (was_planned)
            middles.push_back({island.x + island.map.width / 2, island.y + island.map.height / 2});
    }
    return middles;
}

// The view goes to the first rolled island when none of them is in sight.
void show_rolled_islands(render::Camera& camera, const std::vector<render::TilePos>& middles) {
    // Without a middle the camera stays where it is; front() below needs at least one.
    if (middles.empty()) return;
    const bool in_sight = std::any_of(middles.begin(), middles.end(), [&](const render::TilePos& middle) {
        const render::Point pixel = render::world_pixel_of(camera.view, middle.x, middle.y);
        double x = 0;
        double y = 0;
        camera.world_to_screen(pixel.x, pixel.y, x, y);
        // Only the middle counts: an island whose edge is visible while its middle is off the
        // screen is not in sight. The right and lower bounds are exclusive.
        return x >= 0 && y >= 0 && x < camera.screen_width && y < camera.screen_height;
    });
    if (!in_sight) camera.center_on(middles.front());
}

}  // namespace

// Holds the items offered in the scenario scope, in the order of their enum values. The position
// in this list, not the enum value, is the index that a rule request carries.
std::vector<SetupItem> MapViewer::scenario_items() {
    std::vector<SetupItem> items;
    for (std::size_t i = 0; i < kSetupItemCount; ++i) {
        const auto item = static_cast<SetupItem>(i);
        if (setup_item_offered(kRulesScope, item)) items.push_back(item);
    }
    return items;
}

void MapViewer::editor_rules_model(EditorModel& model) const {
    if (!editor_session) return;
    const EditorSession& session = *editor_session;
    const sim::World& world = *session.document.world;
    const std::optional<sim::Rules> own = editor::scenario_rules(world);
    model.rules_own = own.has_value();
    // Also false when the map has no rules of its own, even if the player's rules happen to equal
    // the original ones.
    model.rules_original = own && *own == original_rules();
    // Without rules of its own the map's rows show the player's present ones, which a rule request
    // then leaves alone.
    model_rule_rows(rules_setup(own ? *own : settings.scenario_setup.rules), scenario_items(), model);
    model_random_rows(editor::random_elements(world, buildings), model);
    model.preview = session.plan.has_value();
    model.preview_roll = session.roll;
    // During a preview the document's world is the rolled one, so this counts rolled islands.
    model.preview_islands = session.plan ? world.islands.size() : 0;
}

void MapViewer::editor_rules_request(const EditorRequest& request) {
    if (!editor_session) return;
    const sim::World& world = *editor_session->document.world;
    if (request.is(Kind::rules_source)) return give_rules(*this, rules_of_source(*this, request.index));
    if (request.is(Kind::rule)) {
        const std::optional<sim::Rules> own = editor::scenario_rules(world);
        const std::vector<SetupItem> items = scenario_items();
        // A single rule can be stepped only once the map has rules of its own; a rules_source
        // request has to give it some first.
        if (!own || request.index >= items.size()) return;
        EndlessSetup setup = rules_setup(*own);
        const SetupItem item = items[request.index];
        if (request.value != 0) {
            choose_next(setup, item);
        } else {
            choose_previous(setup, item);
        }
        // Only the rules are taken from the stepped setup. Its other parts were the defaults that
        // rules_setup filled in.
        return give_rules(*this, setup.rules);
    }
    if (request.is(Kind::random_count)) return step_random_count(*this, request);
    if (request.is(Kind::dice_roll)) return editor_roll();
    if (request.is(Kind::dice_back)) return editor_end_preview();
}

void MapViewer::editor_roll() {
    if (!editor_session) return;
    EditorSession& session = *editor_session;
    sim::World& edited = *session.document.world;
    // During a preview the document's world is already a roll's result, so a further roll starts
    // from the plan kept aside.
    const sim::World& plan = session.plan ? *session.plan : edited;
    if (!plan.planned_islands) return;

    std::vector<std::string> warnings;
    hc::Result<sim::World> rolled = rolled_plan(*this, plan, warnings);
    // Nothing of the session has changed up to here, so after a failed roll the plan or the
    // earlier preview is still in place.
    if (!rolled.ok()) {
        editor_notice(ui::tr("editor.preview.failed", {ui::error_text(rolled.error(), "editor")}), true,
                      "the dice preview did not roll");
        return;
    }
    // Has to come before the moves below: on a first roll, plan refers to the very world that is
    // moved into session.plan.
    const std::vector<render::TilePos> middles = rolled_middles(rolled.value(), plan);
    if (!session.plan) {
        // Done on the first roll only; a later one would overwrite the kept plan with a rolled
        // map.
        session.plan = std::move(edited);
        session.roll = 0;
    }
    edited = std::move(rolled).value();
    ++session.roll;

    show_rolled_islands(camera, middles);
    // The selection, the placing and the marked area were made on the world that was just
    // replaced, so they are dropped before the change of islands is announced.
    session.selection = EditorPick{};
    session.placing.reset();
    session.area.reset();
    session.area_drag = EditorAreaDrag{};
    editor_islands_changed();
    editor_notice({}, false,
                  "dice preview, roll " + std::to_string(session.roll) + ", " +
                      std::to_string(edited.islands.size()) + " islands, " + std::to_string(warnings.size()) +
                      " warnings");
}

void MapViewer::editor_end_preview() {
    if (!editor_session || !editor_session->plan) return;
    EditorSession& session = *editor_session;
    *session.document.world = std::move(*session.plan);
    // An optional that was moved from still holds a value, so only this reset ends the preview for
    // editor_roll and the model.
    session.plan.reset();
    session.roll = 0;
    session.selection = EditorPick{};
    editor_islands_changed();
    editor_notice({}, false, "dice preview ended, the plan back");
}

}  // namespace tavro::app
