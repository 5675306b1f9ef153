/*
 * Draws the pages for required packages, for saving a scenario into a package and for arranging
 * campaigns, and handles their presses. The layouts also maintain state: they bring
 * `package_choice` and `campaign_choice` back into range when the model's lists change, and
 * `layout_campaign` derives `new_campaign`, on which text entry depends. Presses mostly change the
 * page or a choice; a typed name becomes a request through `commit_name`. Package, scenario and
 * campaign names from the model pass from UTF-8 to Windows-1252 before they are shown or compared
 * with `text`.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "halvkit/core/text_encoding.h"
#include "sim/world/scenario_checks.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using PackageTone = ui::Form::Tone;
namespace hc = halvkit::core;

constexpr std::int32_t kPackagePagesOpen = 268;
constexpr std::int32_t kPackagePagesSave = 269;
constexpr std::int32_t kPackagePagesCycle = 270;
constexpr std::int32_t kPackagePagesBack = 271;
constexpr std::int32_t kPackagePagesCampaignCycle = 272;
constexpr std::int32_t kPackagePagesAdd = 273;
constexpr std::int32_t kPackagePagesRemove = 274;
constexpr std::int32_t kPackagePagesConfirm = 17;
constexpr std::int32_t kPackagePagesClose = 20;
// Most rows the packages page lists; further packages are not shown.
constexpr std::size_t kPackagePagesLines = 12;
// Most scenarios a campaign may hold before the add button is disabled.
constexpr std::size_t kPackagePagesParts = 5;

// A step through `count` positions, backwards for a right click, wrapping.
std::uint64_t package_step(std::uint64_t value, std::uint64_t count, bool forward) {
    // An empty list has no position to step to, and the remainder below would divide by zero.
    if (count == 0) return 0;
    const std::uint64_t v = value % count;
    return forward ? (v + 1) % count : (v + count - 1) % count;
}

// The scenario's name in a key "<package>:<name>".
std::string package_part_name(const std::string& key) {
    const std::size_t colon = key.find(':');
    // Only the first colon separates, so "north:bay:2" gives "bay:2". A key without a colon is
    // taken as the name itself.
    return colon == std::string::npos ? key : key.substr(colon + 1);
}

// The listed campaign the typed name (Windows-1252) names, compared with
// the converted names.
std::optional<std::size_t> package_campaign_named(const EditorModel& model, const std::string& typed) {
    for (std::size_t i = 0; i < model.campaigns.size(); ++i) {
        // The comparison is exact, so names that differ only in case count as different campaigns.
        // If several match, the first is returned.
        if (hc::utf8_to_cp1252(model.campaigns[i].name) == typed) return i;
    }
    return std::nullopt;
}

// `key` must already be in Windows-1252, as `layout_package_save` builds it; the held keys are
// converted here to match.
bool package_key_held(const EditorModel& model, const std::string& key) {
    return std::any_of(model.package_scenarios.begin(), model.package_scenarios.end(),
                       [&](const std::string& held) { return hc::utf8_to_cp1252(held) == key; });
}

}  // namespace

// --- Packages page ---------------------------------------------------------

void EditorPanel::layout_packages(const EditorModel& model) {
    form.label({left, top + 6, width, 28}, ui::tr("editor.packages.title"), ui::Align::left,
               PackageTone::highlight);
    form.paragraph({left, top + 38, width, 80}, ui::tr("editor.packages.note"), PackageTone::muted, 20, {});
    std::int32_t y = top + 122;
    if (model.required_packages.empty()) {
        form.label({left, y, width, 24}, ui::tr("editor.packages.none"), ui::Align::left, PackageTone::muted);
        y = top + 146;
    } else {
        // The label column takes 55 percent of the width and ends 6 before the value column: at
        // width 300 the labels get 159 and the values start at 165.
        const std::int32_t c = width * 55 / 100;
        const std::size_t n = std::min(model.required_packages.size(), kPackagePagesLines);
        for (std::size_t i = 0; i < n; ++i) {
            const EditorRule& row = model.required_packages[i];
            form.label({left, y, c - 6, 24}, row.label, ui::Align::left, PackageTone::normal);
            // A required package whose `used` flag is off stands out in the warning tone.
            form.label({left + c, y, width - c, 24}, row.value, ui::Align::left,
                       row.used ? PackageTone::muted : PackageTone::warning);
            y += 24;
        }
    }
    // A quarter of the width after three gaps of 6, which makes the button as wide as one in a row
    // of four.
    const std::int32_t b = (width - 18) / 4;
    // The button normally sits at the bottom edge but never overlaps the list. Twelve rows end at
    // top + 410, so in a panel lower than 450 it moves down to 6 below the last row.
    form.button(kPackagePagesBack, {left + width - b, std::max(top + height - 34, y + 6), b, 30},
                ui::tr("editor.relations.back"), true, false);
}

// --- Package-save page -----------------------------------------------------

void EditorPanel::layout_package_save(const EditorModel& model) {
    form.label({left, top + 6, width, 28}, ui::tr("editor.package_save.title"), ui::Align::left,
               PackageTone::highlight);
    const std::int32_t hw = (width - 6) / 2;
    // Returning here also protects the clamp below, where `size() - 1` of an empty list would wrap
    // around.
    if (model.folder_packages.empty()) {
        form.paragraph({left, top + 40, width, 80}, ui::tr("editor.package_save.none"), PackageTone::muted,
                       20, {});
        form.button(kPackagePagesBack, {left + hw + 6, top + 126, hw, 30}, ui::tr("editor.cancel"), true,
                    false);
        return;
    }
    // The list may have become shorter since the choice was made, so the member itself is
    // corrected and a later commit sends an index that was in range when drawn.
    package_choice = std::min<std::uint64_t>(package_choice, model.folder_packages.size() - 1);
    const std::string package = hc::utf8_to_cp1252(model.folder_packages[package_choice]);

    form.label({left, top + 40, width, 24}, ui::tr("editor.package_save.package"), ui::Align::left,
               PackageTone::normal);
    form.cycle_button(kPackagePagesCycle, {left, top + 64, width, 30}, package,
                      model.folder_packages.size() > 1);
    form.label({left, top + 100, width, 24}, ui::tr("editor.package_save.name"), ui::Align::left,
               PackageTone::normal);
    form.field(kTextField, {left, top + 124, width, 32}, text, false);

    const bool valid = sim::valid_marker_name(text);
    // Same form as the model's keys, "<package>:<name>", with both halves in Windows-1252.
    const std::string key = package + ":" + text;
    // A name already in the package is no error: the save button stays enabled and only its label
    // and the message change to say that the scenario will be replaced.
    const bool held = valid && package_key_held(model, key);
    std::string message;
    if (!valid) {
        message = ui::tr("editor.package_save.bad_name");
    } else if (held) {
        message = ui::tr("editor.package_save.taken", {key});
    } else {
        message = ui::tr("editor.package_save.where", {package, text});
    }
    form.paragraph({left, top + 162, width, 80}, std::move(message),
                   valid ? PackageTone::muted : PackageTone::warning, 20, {});
    form.button(kPackagePagesConfirm, {left, top + 246, hw, 30},
                ui::tr(held ? "editor.save.replace" : "editor.save"), valid, false);
    form.button(kPackagePagesBack, {left + hw + 6, top + 246, hw, 30}, ui::tr("editor.cancel"), true, false);
}

// --- Campaign page ---------------------------------------------------------

void EditorPanel::layout_campaign(const EditorModel& model) {
    form.label({left, top + 6, width, 28}, ui::tr("editor.campaign.title"), ui::Align::left,
               PackageTone::highlight);
    const std::int32_t b = (width - 18) / 4;
    // A scenario that is not in a package cannot join a campaign, so only the note and the close
    // button are drawn and the choices are left untouched.
    if (model.package_scenario.empty()) {
        form.paragraph({left, top + 40, width, 80}, ui::tr("editor.campaign.no_package"), PackageTone::muted,
                       20, {});
        form.button(kPackagePagesClose, {left + width - b, top + height - 34, b, 30},
                    ui::tr("editor.dialog.close"), true, false);
        return;
    }
    // A campaign created here is chosen once the model lists it.
    if (!campaign_text.empty()) {
        if (const auto listed = package_campaign_named(model, campaign_text)) {
            campaign_choice = *listed;
            // Cleared once found, or every later layout would jump back to this campaign and undo
            // the user's own choice. Until the campaign is listed the name is kept and looked up
            // again.
            campaign_text.clear();
        }
    }
    const std::uint64_t n = model.campaigns.size();
    // The position after the last campaign stands for a new one. With 3 campaigns, 0 to 2 are
    // listed ones and 3 is the new one; with none, 0 is already the new one and the cycle button
    // is disabled.
    campaign_choice = std::min(campaign_choice, n);
    new_campaign = campaign_choice == n;

    form.label({left, top + 40, width, 24}, ui::tr("editor.campaign.campaign"), ui::Align::left,
               PackageTone::normal);
    form.cycle_button(kPackagePagesCampaignCycle, {left, top + 64, width, 30},
                      new_campaign ? ui::tr("editor.campaign.new")
                                   : hc::utf8_to_cp1252(model.campaigns[campaign_choice].name),
                      n >= 1);
    std::int32_t y = top + 100;
    if (new_campaign) {
        form.label({left, y, width, 24}, ui::tr("editor.campaign.name"), ui::Align::left,
                   PackageTone::normal);
        form.field(kTextField, {left, top + 124, width, 32}, text, false);
        y = top + 162;
    }

    static const std::vector<std::string> kNoParts;
    // Both branches are existing vectors, so the reference binds without a copy. The campaign is
    // looked up only when `new_campaign` is false, which means the index is below the list's size.
    const std::vector<std::string>& parts = new_campaign ? kNoParts : model.campaigns[campaign_choice].parts;
    form.label({left, y, width, 24}, ui::tr("editor.campaign.parts"), ui::Align::left, PackageTone::muted);
    y += 24;
    if (parts.empty()) {
        form.label({left + 8, y, width - 8, 24}, ui::tr("editor.campaign.no_parts"), ui::Align::left,
                   PackageTone::muted);
        y += 24;
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // The scenario being edited is marked in the list by its full key, because scenarios in
        // different packages may share a name.
        const bool own = parts[k] == model.package_scenario;
        const std::string number = std::to_string(k + 1);
        const std::string name = hc::utf8_to_cp1252(package_part_name(parts[k]));
        form.label({left + 8, y, width - 8, 24},
                   ui::tr(own ? "editor.campaign.part_this" : "editor.campaign.part", {number, name}),
                   ui::Align::left, own ? PackageTone::normal : PackageTone::muted);
        y += 24;
    }

    const bool contained = std::find(parts.begin(), parts.end(), model.package_scenario) != parts.end();
    const bool taken = package_campaign_named(model, text).has_value();
    // The name rules matter only for a new campaign; for a listed one `text` plays no part.
    const bool ok = !new_campaign || (sim::valid_marker_name(text) && !taken);
    // The later tests replace this default in order of weight: already contained, then full, then
    // all well, then a name in use. What remains is a new campaign whose name is not valid.
    const char* key = "editor.package_save.bad_name";
    if (contained) {
        key = "editor.campaign.contained";
    } else if (parts.size() >= kPackagePagesParts) {
        key = "editor.campaign.full";
    } else if (ok) {
        key = "editor.campaign.note";
    } else if (taken) {
        key = "editor.campaign.taken";
    }
    // Fills the space down to 6 above the button row: 4 above the text, 6 below it and 34 for the
    // row make 44. On a low panel it keeps a height of 40.
    const std::int32_t m = std::max(40, top + height - y - 44);
    // An empty name is not yet a mistake, so the warning tone waits until something has been
    // typed.
    form.paragraph({left, y + 4, width, m}, ui::tr(key),
                   !ok && !text.empty() ? PackageTone::warning : PackageTone::muted, 20, {});

    const std::int32_t row = top + height - 34;
    // Two gaps of 6 come off first, then add takes 45 percent, remove 30 and close whatever is
    // left, which absorbs the rounding. Width 312 gives 135, 90 and 75.
    const std::int32_t a = (width - 12) * 45 / 100;
    const std::int32_t r = (width - 12) * 30 / 100;
    // Only the last part can be taken out, and only if another remains, so the button neither
    // leaves a gap in the order nor empties a campaign.
    const bool removable = parts.size() >= 2 && parts.back() == model.package_scenario;
    // The label names the position the scenario would get, one after the present last part.
    form.button(kPackagePagesAdd, {left, row, a, 30},
                ui::tr("editor.campaign.add", {std::to_string(parts.size() + 1)}),
                !contained && parts.size() < kPackagePagesParts && ok, false);
    form.button(kPackagePagesRemove, {left + a + 6, row, r, 30}, ui::tr("editor.campaign.remove"), removable,
                false);
    form.button(kPackagePagesClose, {left + a + r + 12, row, width - 12 - a - r, 30},
                ui::tr("editor.dialog.close"), true, false);
}

// --- Presses ---------------------------------------------------------------

std::optional<EditorRequest> EditorPanel::press_packages(std::int32_t id, const EditorModel& model,
                                                         bool forward) {
    switch (id) {
        case kPackagePagesOpen:
            page = Page::packages;
            return std::nullopt;
        case kPackagePagesSave:
            page = Page::package_save;
            // The page opens with the package and name the model suggests, with the name selected
            // so that typing replaces it.
            package_choice = model.package_index;
            text = model.package_scenario_name;
            focus_text();
            form.focus_selected = true;
            return std::nullopt;
        case kPackagePagesCycle:
            package_choice = package_step(package_choice, model.folder_packages.size(), forward);
            return std::nullopt;
        case kPackagePagesBack:
            page = Page::scenario;
            remove_focus();
            return std::nullopt;
        case kPackagePagesCampaignCycle: {
            const std::uint64_t n = model.campaigns.size();
            // One position more than there are campaigns, for the new one. With 2 campaigns a left
            // click goes 0, 1, 2 (new) and back to 0, and a right click from 0 goes straight to 2.
            // A choice beyond the list is first treated as the new one.
            campaign_choice = package_step(std::min(campaign_choice, n), n + 1, forward);
            new_campaign = campaign_choice == n;
            // A half-typed name is dropped on each step, so it cannot reappear when the cycle
            // returns to the new campaign.
            text.clear();
            if (new_campaign) {
                focus_text();
            } else {
                remove_focus();
            }
            return std::nullopt;
        }
        case kPackagePagesAdd: {
            // A new campaign needs its typed name checked, which `commit_name` does. An index past
            // the list takes the same way and, with `new_campaign` off, yields no request; this
            // keeps the lookup below within bounds.
            if (new_campaign || campaign_choice >= model.campaigns.size()) return commit_name();
            EditorRequest request(EditorRequest::Kind::campaign_add);
            request.text = model.campaigns[campaign_choice].name;
            return request;
        }
        case kPackagePagesRemove: {
            // Covers the new-campaign position, which has no entry in the list to remove a part
            // from.
            if (campaign_choice >= model.campaigns.size()) return std::nullopt;
            EditorRequest request(EditorRequest::Kind::campaign_remove);
            request.text = model.campaigns[campaign_choice].name;
            return request;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace tavro::app
