/*
 * Turns the editor's commands and map tools into page changes and requests, and tells which tool
 * belongs to the page shown. Commands that double a page's button go through press() with that
 * button's id, so both ways share one path; the others set the page or build the request here. An
 * empty result means there is nothing to send, whether or not the page changed. The model is only
 * read: a chosen brush travels in a request, and active_tool() reads it back from the model.
 */
#include "app/editor_panel/editor_tools.h"

#include "app/editor/editor_model.h"
#include "app/editor/editor_request.h"
#include "app/editor_panel/editor_panel.h"

namespace tavro::app {

namespace {

using C = EditorCommand;
using Kind = EditorRequest::Kind;
using Page = EditorPanel::Page;

// The widgets whose presses the commands share with the pages.
constexpr std::int32_t kNewMapButton = 1;
constexpr std::int32_t kOpenButton = 2;
constexpr std::int32_t kSaveButton = 3;
constexpr std::int32_t kSaveAsButton = 4;
constexpr std::int32_t kUndoButton = 5;
constexpr std::int32_t kRedoButton = 6;
constexpr std::int32_t kLeaveButton = 7;
constexpr std::int32_t kCheckButton = 9;
constexpr std::int32_t kRandomTab = 169;
constexpr std::int32_t kPackageSaveButton = 269;

}  // namespace

// The ids handed to press() must stay the ones it handles for those buttons. The true makes each
// press count as a forward one, as from a left click.
std::optional<EditorRequest> EditorPanel::command(EditorCommand what, const EditorModel& model) {
    // Must come before the switch: find and a new campaign focus their text field again further
    // down.
    remove_focus();
    switch (what) {
        case C::new_map:
            return press(kNewMapButton, model, true);
        case C::open:
            return press(kOpenButton, model, true);
        case C::save:
            return press(kSaveButton, model, true);
        case C::save_as:
            return press(kSaveAsButton, model, true);
        case C::close:
            return press(kLeaveButton, model, true);
        case C::undo:
            // The key reaches here without the menu's check.
            if (!model.can_undo) return std::nullopt;
            return press(kUndoButton, model, true);
        case C::redo:
            if (!model.can_redo) return std::nullopt;
            return press(kRedoButton, model, true);
        case C::view:
            page = Page::view;
            return std::nullopt;
        case C::islands:
            // The draft outlives the page, so a choice left by the placeholder tool is cleared
            // here.
            island_draft.placeholder = false;
            page = Page::islands;
            return std::nullopt;
        case C::world_size:
            page = Page::world_size;
            // Starts from the map's present size, dropping a draft that was never sent.
            size_draft = {model.width, model.height};
            return std::nullopt;
        case C::random_edit:
            return press(kRandomTab, model, true);
        case C::random_roll:
            // In the preview a roll rolls again.
            if (!model.has_plan && !model.preview) return std::nullopt;
            // The page turns and the request goes out together; with neither plan nor preview the
            // page stays as it was.
            open_list(Page::random);
            return EditorRequest(Kind::dice_roll);
        case C::players:
            open_list(Page::players);
            return std::nullopt;
        case C::scenario:
            page = Page::scenario;
            return std::nullopt;
        case C::rules:
            open_list(Page::rules);
            return std::nullopt;
        case C::goals:
            open_list(Page::goals);
            return std::nullopt;
        case C::check:
            return press(kCheckButton, model, true);
        case C::test_play:
            // Two or more players lead to the page that asks which one to play; one or none starts
            // at once.
            if (model.players.size() > 1) {
                page = Page::test_as;
                return std::nullopt;
            }
            // Index 0 stands for the first human player.
            return EditorRequest(Kind::test_play);
        case C::export_image:
            return EditorRequest(Kind::map_image);
        case C::find:
            // A new search starts with the first key typed.
            open_list(Page::find);
            text.clear();
            focus_text();
            return std::nullopt;
        case C::script:
            page = Page::script;
            return std::nullopt;
        case C::package_save:
            return press(kPackageSaveButton, model, true);
        case C::campaign:
            page = Page::campaign;
            campaign_choice = 0;
            // Row 0 is the first campaign, but in an empty list it is already the row after the
            // last, which stands for a new one. The flag has to agree with that.
            new_campaign = model.campaigns.empty();
            text.clear();
            if (new_campaign) focus_text();
            return std::nullopt;
        case C::keys:
            return EditorRequest(Kind::key_help);
        case C::sound:
            page = Page::sound;
            return std::nullopt;
    }
    return std::nullopt;
}

// The two brush tables are tried first, and their tools answer with a request. The remaining tools
// only turn the page.
std::optional<EditorRequest> EditorPanel::choose_tool(EditorTool tool, const EditorModel& model) {
    remove_focus();
    if (const std::optional<std::uint8_t> n = tool_number(kTerrainTools, tool)) {
        page = Page::terrain;
        EditorRequest request(Kind::terrain_brush);
        // Copies the brush settings in use, so that only the tool differs in the request.
        request.terrain = model.terrain;
        request.terrain.tool = *n;
        return request;
    }
    if (const std::optional<std::uint8_t> n = tool_number(kObjectTools, tool)) {
        page = Page::objects;
        EditorRequest request(Kind::object_brush);
        request.object = model.objects;
        // The table's numbers must match the enum's values; active_tool() casts the other way.
        request.object.tool = static_cast<EditorObjects::Tool>(*n);
        return request;
    }
    switch (tool) {
        case EditorTool::select:
            page = Page::selection;
            break;
        case EditorTool::island:
            page = Page::islands;
            island_draft.placeholder = false;
            break;
        case EditorTool::placeholder:
            // Placeholders belong to an island plan; without one the tool waits.
            if (!model.has_plan) break;
            page = Page::islands;
            island_draft.placeholder = true;
            break;
        case EditorTool::marker:
            open_list(Page::markers);
            break;
        default:
            break;
    }
    return std::nullopt;
}

// The tool is derived from the page rather than stored, so pages outside these groups have none.
std::optional<EditorTool> EditorPanel::active_tool(const EditorModel& model) const {
    switch (page) {
        case Page::selection:
        case Page::fertility:
        case Page::city_name:
        case Page::city_goods:
        case Page::city_trade:
        case Page::city_ware:
        case Page::ship_cargo:
        case Page::ship_route:
            return EditorTool::select;
        case Page::islands:
        case Page::open_island:
            // The draft flag may still be set when the map has no plan; the island tool shows
            // then.
            return model.has_plan && island_draft.placeholder ? EditorTool::placeholder : EditorTool::island;
        case Page::terrain:
            // After choose_tool() this gives the former brush until the model has taken up the
            // request.
            return numbered_tool(kTerrainTools, model.terrain.tool);
        case Page::objects:
            return numbered_tool(kObjectTools, static_cast<std::uint8_t>(model.objects.tool));
        case Page::markers:
        case Page::marker_name:
            return EditorTool::marker;
        default:
            return std::nullopt;
    }
}

}  // namespace tavro::app
