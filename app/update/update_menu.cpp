/*
 * Builds the update page from a model and turns mouse input into events. Drawing and mouse
 * handling both run the layout first, so a click is tested against the elements the current model
 * gives. The layout takes its texts from the helpers that map phase, problem and kind to catalogue
 * entries, and its main button from the phase. The page keeps no update state of its own and
 * starts nothing: whoever receives an event has to act on it.
 */
#include "app/update/update_menu.h"

#include <cstdio>

#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using Phase = Updater::Phase;
using Tone = ui::Form::Tone;

constexpr std::int32_t kLineHeight = 22;

bool busy(Phase phase) {
    return phase == Phase::checking || phase == Phase::downloading || phase == Phase::installing;
}

// The share of the package received; nothing is known while its size is not.
double received_fraction(const Updater::Status& status) {
    // A total of 0 means the size is not known yet, and returning here also avoids dividing by it.
    // With 3 of 12 bytes received the result is 0.25.
    if (status.total == 0) return 0.0;
    if (status.received >= status.total) return 1.0;
    return static_cast<double>(status.received) / static_cast<double>(status.total);
}

}  // namespace

std::string UpdateMenu::megabytes(unsigned long long bytes) {
    char text[32];
    // 1048576 is 1024 * 1024, so 1572864 bytes give "1.5 MB". Even the largest 64-bit count needs
    // fewer than 20 characters and fits the buffer.
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
    return text;
}

std::string UpdateMenu::problem_text(Updater::Problem problem) {
    using Problem = Updater::Problem;
    // There is no default case: `none` and values outside the enumeration both end at the empty
    // text below.
    switch (problem) {
        case Problem::offline:
            return ui::tr("update.problem_offline");
        case Problem::no_release:
            return ui::tr("update.problem_no_release");
        case Problem::not_genuine:
            return ui::tr("update.problem_not_genuine");
        case Problem::newer_format:
            return ui::tr("update.problem_newer_format");
        case Problem::no_package:
            return ui::tr("update.problem_no_package");
        case Problem::damaged:
            return ui::tr("update.problem_damaged");
        case Problem::install:
            return ui::tr("update.problem_install");
        case Problem::no_https:
            return ui::tr("update.problem_no_https");
        case Problem::none:
            break;
    }
    return {};
}

std::string UpdateMenu::kind_text(UpdateTarget::Kind kind) {
    using Kind = UpdateTarget::Kind;
    // A copy that updates itself needs no explanation; its empty text makes the layout leave the
    // paragraph out.
    switch (kind) {
        case Kind::not_packaged:
            return ui::tr("update.kind_not_packaged");
        case Kind::translocated:
            return ui::tr("update.kind_translocated");
        case Kind::read_only:
            return ui::tr("update.kind_read_only");
        case Kind::updates_itself:
            break;
    }
    return {};
}

std::string UpdateMenu::state_text(const UpdateModel& model) {
    const Updater::Status& status = model.status;
    switch (status.phase) {
        case Phase::idle:
            return ui::tr("update.state_idle");
        case Phase::checking:
            return ui::tr("update.state_checking");
        case Phase::up_to_date:
            return ui::tr("update.state_up_to_date");
        case Phase::available:
            // The same test on the kind picks the button in main_button, so the text and the
            // button must change together.
            return model.kind == UpdateTarget::Kind::updates_itself
                       ? ui::tr("update.state_available", {status.latest})
                       : ui::tr("update.state_available_by_hand", {status.latest});
        case Phase::downloading:
            // The updater sets the total to 0 when an install starts and fills it at the first
            // progress call. Until then there are no amounts worth showing.
            if (status.total == 0) return ui::tr("update.state_connecting", {status.latest});
            return ui::tr("update.state_downloading",
                          {status.latest, megabytes(status.received), megabytes(status.total)});
        case Phase::installing:
            return ui::tr("update.state_installing", {status.latest});
        case Phase::installed:
            // A restore leaves no newest version: what is back is the old one.
            if (status.latest.empty()) return ui::tr("update.state_restored");
            return ui::tr("update.state_installed", {status.latest});
        case Phase::failed:
            return problem_text(status.problem);
    }
    return {};
}

// Every phase puts its button in the same place, so at most one may be added per layout.
bool UpdateMenu::main_button(const UpdateModel& model) {
    const ui::Rect place{64, 664, 220, 44};
    switch (model.status.phase) {
        case Phase::checking:
        case Phase::installing:
            form.button(kCheckNow, place, ui::tr("update.check"), false, false);
            return true;
        case Phase::available:
            if (model.kind == UpdateTarget::Kind::updates_itself) {
                form.button(kInstall, place, ui::tr("update.install"), true, true);
            } else {
                form.button(kReleasePage, place, ui::tr("update.download_page"), true, true);
            }
            return true;
        // After a cancelled download the updater returns to `available`, which brings the install
        // button back here.
        case Phase::downloading:
            form.button(kCancel, place, ui::tr("update.cancel"), true, false);
            return true;
        // Reached after an install and after a restore alike, since both leave the updater in this
        // phase.
        case Phase::installed:
            form.button(kRestart, place, ui::tr("update.restart"), true, true);
            return true;
        // A failed install also leads back to checking: Updater::install only starts from
        // `available`, which a new check has to reach first.
        case Phase::idle:
        case Phase::up_to_date:
        case Phase::failed:
            form.button(kCheckNow, place, ui::tr("update.check"), true, true);
            return true;
    }
    // Only a value outside the enumeration gets here.
    return false;
}

void UpdateMenu::layout(const UpdateModel& model) {
    const Updater::Status& status = model.status;
    const Phase phase = status.phase;
    form.clear();
    form.panel(ui::Rect{40, 40, 944, 688});
    form.label(ui::Rect{64, 54, 896, 40}, ui::tr("update.title"), ui::Align::left, Tone::highlight);
    form.paragraph(ui::Rect{64, 98, 896, 48}, ui::tr("update.hint"), Tone::muted, kLineHeight, {});
    form.entry(ui::Rect{64, 160, 520, 36}, ui::tr("update.installed"), model.version, Tone::normal,
               Tone::normal);
    form.entry(ui::Rect{64, 196, 520, 36}, ui::tr("update.newest"),
               status.latest.empty() ? ui::tr("update.unknown") : status.latest, Tone::normal, Tone::normal);
    form.paragraph(ui::Rect{64, 250, 896, 66}, state_text(model),
                   phase == Phase::failed ? Tone::warning : Tone::normal, kLineHeight, {});
    // The bar stands at 0 while the total is unknown.
    if (phase == Phase::downloading) form.progress(ui::Rect{64, 322, 896, 24}, received_fraction(status));
    // The download is complete by now and the status carries no progress for the installing
    // itself, so the bar is simply full.
    if (phase == Phase::installing) form.progress(ui::Rect{64, 322, 896, 24}, 1.0);
    const std::string explanation = kind_text(model.kind);
    if (!explanation.empty())
        form.paragraph(ui::Rect{64, 360, 896, 88}, explanation, Tone::muted, kLineHeight, {});
    form.check(kCheckAtStart, ui::Rect{64, 468, 896, 36}, ui::tr("update.check_at_start"),
               model.check_at_start, true);
    form.paragraph(ui::Rect{108, 506, 852, 44}, ui::tr("update.check_at_start_hint"), Tone::muted,
                   kLineHeight, {});
    // Hidden while the updater is busy, because Updater::restore_previous refuses to run then.
    if (model.previous && !busy(phase)) {
        form.button(kRestore, ui::Rect{64, 564, 440, 44}, ui::tr("update.restore", {*model.previous}), true,
                    false);
    }
    if (!model.message.empty())
        form.paragraph(ui::Rect{512, 560, 448, 52}, model.message, Tone::warning, kLineHeight, {});
    const bool has_main = main_button(model);
    // This compares the numeric values of Phase, so it depends on the order in which the phases
    // are declared. A phase added or moved there can change when the notes button appears.
    if (!status.notes.empty() &&
        static_cast<std::uint8_t>(phase) > static_cast<std::uint8_t>(Phase::checking)) {
        // The main button covers x from 64 to 284, so the notes button starts at 292, 8 further
        // on; without a main button it takes that place itself.
        form.button(kNotes, ui::Rect{has_main ? 292 : 64, 664, 220, 44}, ui::tr("update.notes"), true, false);
    }
    // The flag is false only while files are being installed, a stage that no longer reads the
    // cancel flag.
    form.button(kBack, ui::Rect{760, 664, 200, 44}, ui::tr("update.back"), phase != Phase::installing, false);
}

std::vector<ui::DrawItem> UpdateMenu::draw(const UpdateModel& model, const ui::Fonts& fonts) {
    layout(model);
    return form.draw(fonts);
}

std::optional<UpdateMenu::Event> UpdateMenu::mouse(const UpdateModel& model, std::int32_t x, std::int32_t y,
                                                   bool down, ui::MouseButton button) {
    layout(model);
    const std::optional<std::int32_t> id = form.mouse(x, y, down, button);
    // Ids outside 1 to 9 belong to no event and must not reach the cast below.
    if (!id || *id < kCheckNow || *id > kBack) return std::nullopt;
    // For example, kRestore is 8 and gives kind 7, restore_previous. A new button therefore needs
    // its id and its event kind added at matching positions, with kBack still the highest id.
    return Event{static_cast<Event::Kind>(*id - 1)};
}

}  // namespace tavro::app
