/*
 * Feeds key codes and typed bytes into the panel's one `text` buffer and turns the finished text
 * into an `EditorRequest`. The current `page`, on the scenario text page also `scenario_field`,
 * decides the length limit, whether line breaks are taken and which check a commit applies. `key`
 * and `type` do nothing to the text unless `takes_text` holds. A commit that fails its check
 * returns nothing and leaves page and text alone, so typing can go on; one that succeeds mostly
 * switches page and drops the focus before the request goes out.
 */
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "halvkit/core/ascii.h"
#include "sim/world/scenario_checks.h"
#include "sim/world/world.h"

namespace tavro::app {
namespace {

using Page = EditorPanel::Page;
using Kind = EditorRequest::Kind;

// The codes are ASCII control characters; 1 is the one Ctrl+A produces.
constexpr int kKeySelectAll = 1;
constexpr int kKeyBackspace = 8;
constexpr int kKeyNewLine = 10;
constexpr int kKeyReturn = 13;
constexpr int kKeyEscape = 27;

// The most bytes a city's or a player's name holds.
constexpr std::size_t kNameBytes = 40;
// Typing limit of the pages that have none of their own in `text_limit`. City and player names are
// still held to `kNameBytes` when committed.
constexpr std::size_t kLineBytes = 60;
constexpr std::size_t kGoalTextBytes = 1000;
// The scenario's long descriptions, its short label and its other fields.
constexpr std::size_t kDescriptionBytes = 2000;
constexpr std::size_t kLabelBytes = 20;
constexpr std::size_t kFieldBytes = 80;
constexpr std::size_t kFileNameBytes = 60;

// The bytes that some file system refuses in a name.
constexpr char kForbiddenInFileNames[] = {'<', '>', ':', '"', '/', '\\', '|', '?', '*'};

bool printable_byte(char c) {
    // Where `char` is signed, a byte such as 0xE9 would read as -23 and fail the test below, so
    // the cast is what keeps bytes above 127 printable.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte != 127;
}

bool forbidden_in_file_names(char c) {
    return std::find(std::begin(kForbiddenInFileNames), std::end(kForbiddenInFileNames), c) !=
           std::end(kForbiddenInFileNames);
}

bool dot_or_blank(char c) {
    return c == '.' || c == ' ';
}

// The result points into the caller's storage and must not outlive it. A name made only of dots
// and blanks comes back empty.
std::string_view without_dots_and_blanks(std::string_view name) {
    while (!name.empty() && dot_or_blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && dot_or_blank(name.back())) name.remove_suffix(1);
    return name;
}

EditorRequest name_request(Kind kind, std::string text, std::uint64_t index = 0) {
    EditorRequest request(kind);
    request.index = index;
    request.text = std::move(text);
    return request;
}

}  // namespace

bool EditorPanel::takes_text() const {
    const PageInfo* info = page_info(page);
    if (info == nullptr || !info->text) return false;
    // The campaign page has a text field only while a new campaign is being named; with a listed
    // campaign chosen, keys must not change `text`.
    return page != Page::campaign || new_campaign;
}

const std::string& EditorPanel::find_text() const {
    // A static empty string gives the returned reference something lasting to point at when
    // another page is using `text`.
    static const std::string none;
    return page == Page::find ? text : none;
}

std::size_t EditorPanel::text_limit() const {
    switch (page) {
        case Page::goal_text:
            return kGoalTextBytes;
        case Page::scenario_text:
            // Has to name the same fields as `takes_new_lines`: the two long descriptions are also
            // the scenario fields that may hold line breaks.
            if (scenario_field == 2 || scenario_field == 3) return kDescriptionBytes;
            return scenario_field == 6 ? kLabelBytes : kFieldBytes;
        default:
            return kLineBytes;
    }
}

bool EditorPanel::takes_new_lines() const {
    return page == Page::goal_text ||
           (page == Page::scenario_text && (scenario_field == 2 || scenario_field == 3));
}

// --- Keys and typed text ---------------------------------------------------

std::optional<EditorRequest> EditorPanel::key(int code) {
    if (!takes_text()) {
        if (code == kKeyEscape && page != Page::document) show_document();
        return std::nullopt;
    }
    if (code == kKeySelectAll) {
        // Selecting all is only a flag, and it means nothing without a focused field.
        form.focus_selected = form.focus.has_value();
        return std::nullopt;
    }
    // Read before the flag is cleared: whichever key follows ends the selection, but Backspace and
    // a new line still need to know that the whole text was selected.
    const bool whole = form.focus_selected && form.focus.has_value();
    form.focus_selected = false;
    switch (code) {
        case kKeyBackspace:
            if (whole) {
                text.clear();
            } else if (!text.empty()) {
                text.pop_back();
            }
            return std::nullopt;
        case kKeyNewLine:
            // On a single-line page code 10 commits just as Return does. On a multi-line page it
            // adds a line break, and Return is the key that commits.
            if (!takes_new_lines()) return commit_name();
            if (whole) text.clear();
            if (text.size() < text_limit()) text.push_back('\n');
            return std::nullopt;
        case kKeyReturn:
            return commit_name();
        case kKeyEscape:
            // The pointer needs no test here, because `takes_text` already returned false for a
            // page without an entry.
            page = page_info(page)->escape;
            remove_focus();
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void EditorPanel::type(std::string_view typed) {
    if (!takes_text() || typed.empty()) return;
    if (form.focus_selected && form.focus.has_value()) text.clear();
    form.focus_selected = false;
    const std::size_t limit = text_limit();
    for (const char c : typed) {
        // Typing past the limit keeps what fits: with 59 of 60 bytes used, "ab" adds only the "a".
        if (text.size() >= limit) break;
        if (printable_byte(c)) text.push_back(c);
    }
}

// --- Names -----------------------------------------------------------------

std::string EditorPanel::clean_name(std::string_view name) {
    std::string kept;
    kept.reserve(name.size());
    for (const char c : name) {
        if (printable_byte(c) && !forbidden_in_file_names(c)) kept.push_back(c);
    }
    // A view into `kept`, which therefore has to live until the final copy. For example "
    // ..My:Map. " loses the colon in the loop and the outer dots and blanks here, leaving "MyMap".
    std::string_view cleaned = without_dots_and_blanks(kept);
    cleaned = cleaned.substr(0, kFileNameBytes);
    // The cut may end the name on a dot or a blank, which the file
    // systems that refuse the forbidden bytes also drop from a name.
    return std::string(without_dots_and_blanks(cleaned));
}

bool EditorPanel::name_taken(const EditorModel& model, std::string_view name) {
    // ASCII case is ignored, so "Harbour" counts as taken when "harbour" exists.
    return std::any_of(model.own_scenarios.begin(), model.own_scenarios.end(),
                       [&](const std::string& own) { return halvkit::core::equal_ascii_folded(own, name); });
}

void EditorPanel::ask_name(std::string_view name) {
    page = Page::save;
    text = clean_name(name);
    form.focus = kTextField;
    // The suggested name starts out selected, so the first typed character replaces it while
    // Return accepts it as it stands.
    form.focus_selected = true;
}

// --- Commit ----------------------------------------------------------------

std::optional<EditorRequest> EditorPanel::commit_name() {
    // The cases below build their request from `text` after calling this, so `remove_focus` must
    // leave `text` untouched.
    const auto leave_to = [this](Page to) {
        page = to;
        remove_focus();
    };
    switch (page) {
        case Page::city_name:
            if (!sim::valid_name(text, kNameBytes)) return std::nullopt;
            leave_to(Page::selection);
            return name_request(Kind::city_name, text);
        case Page::player_name:
            // An empty name gives the player its default name back.
            if (!text.empty() && !sim::valid_name(text, kNameBytes)) return std::nullopt;
            leave_to(Page::players);
            return name_request(Kind::player, text, 3);
        case Page::goal_text:
            leave_to(Page::goals);
            return name_request(Kind::goal_text, text, goal_choice);
        case Page::scenario_text:
            leave_to(Page::scenario);
            return name_request(Kind::scenario_text, text, scenario_field);
        case Page::find:
            if (text.empty()) return std::nullopt;
            // The page stays open and the request carries no text, since `find_text` offers the
            // search text for as long as this page is shown.
            return EditorRequest(Kind::find);
        case Page::marker_name:
            if (!sim::valid_marker_name(text)) return std::nullopt;
            leave_to(Page::markers);
            return name_request(Kind::marker_name, text, marker_choice);
        case Page::package_save:
            if (!sim::valid_marker_name(text)) return std::nullopt;
            leave_to(Page::scenario);
            return name_request(Kind::package_save, text, package_choice);
        case Page::campaign:
            if (!new_campaign || !sim::valid_marker_name(text)) return std::nullopt;
            // This page stays open as well. Clearing `new_campaign` makes `takes_text` false, so a
            // second Return cannot send the same request before the next layout sets the flag
            // again. `campaign_text` remembers the name so that `layout_campaign` can choose the
            // campaign once it is listed.
            remove_focus();
            new_campaign = false;
            campaign_text = text;
            return name_request(Kind::campaign_add, text);
        default: {
            // The name is checked after cleaning, so an entry such as "..." ends up empty and is
            // refused.
            std::string name = clean_name(text);
            if (name.empty()) return std::nullopt;
            leave_to(Page::document);
            return name_request(Kind::save_as, std::move(name));
        }
    }
}

}  // namespace tavro::app
