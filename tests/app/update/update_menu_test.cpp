/*
 * Checks what UpdateMenu lays out, says and answers for a given UpdateModel. The layout tests hand
 * a model to layout and then read page.form.widgets by id, kind or position, while the text tests
 * call UpdateMenu's text functions directly. The click test takes a button's centre from the
 * laid-out widget and feeds mouse a press and then a release. Widget pointers lead into the form,
 * so layout has to run before a lookup, and a pointer must not be used after the next layout.
 * Places are written out as numbers, so moving a part of the page means changing them here too.
 */
#include "app/update/update_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using Phase = Updater::Phase;
using Problem = Updater::Problem;
using TargetKind = UpdateTarget::Kind;
using PageEvent = UpdateMenu::Event;
using PageTone = ui::Form::Tone;
using PageWidget = ui::Form::Widget;

// Sets a newest version in every phase, even idle, so a test of the page without one has to clear
// it. The received bytes are a quarter of the total, which is where the bar's 0.25 comes from.
// Notes, previous version and message are not set here; a test that wants their widgets adds them.
UpdateModel page_model(Phase phase, TargetKind kind) {
    UpdateModel model;
    model.version = "1.2.0";
    model.kind = kind;
    model.status.phase = phase;
    model.status.latest = "1.3.0";
    model.status.received = 1048576;
    model.status.total = 4194304;
    return model;
}

// Gives the first widget with the id, or null when the page has none, which the tests use to check
// that a button is absent. The pointer leads into the form's own list and lasts only until that
// list changes.
const PageWidget* page_widget(const UpdateMenu& page, std::int32_t id) {
    for (const PageWidget& w : page.form.widgets) {
        if (w.id == id) return &w;
    }
    return nullptr;
}

// Keeps the form's order and gives an empty list when no widget is of the kind, so a caller can
// check both the number and the absence.
std::vector<const PageWidget*> page_widgets(const UpdateMenu& page, PageWidget::Kind kind) {
    std::vector<const PageWidget*> found;
    for (const PageWidget& w : page.form.widgets) {
        if (w.kind == kind) found.push_back(&w);
    }
    return found;
}

// Paragraphs are told apart by their top edge: 250 is the state text, 360 the explanation of the
// copy's kind, 560 the message. Null can therefore mean that the paragraph is missing or that it
// has moved.
const PageWidget* paragraph_at_y(const UpdateMenu& page, std::int32_t y) {
    for (const PageWidget* w : page_widgets(page, PageWidget::Kind::paragraph)) {
        if (w->rect.y == y) return w;
    }
    return nullptr;
}

// The page's main button by phase and kind: its id, text, whether it is
// enabled and drawn selected; the back button's state; the progress bar.
struct MainCase {
    Phase phase;
    TargetKind kind;
    // No value means that the page has no main button at all, which differs from a disabled one.
    std::optional<std::int32_t> id;
    const char* key;
    bool enabled;
    bool selected;
    bool back_enabled;
    // The share done, from 0 to 1, or no value for a page without a bar. Downloading gives 1048576
    // / 4194304 = 0.25; installing shows a full bar although the model holds the same byte counts.
    std::optional<double> bar;
};

// In the available phase the kind decides the button: a copy that updates itself gets the install
// button, id 2, and the other three kinds get the download page, id 7. Checking and installing
// keep the check button but disable it, and installing disables the back button too. Cancel is
// enabled yet not drawn selected. The phase cast from 8 stands for a value without a main button,
// where the player can still go back.
TEST(UpdatePage, TheMainButtonTheBackButtonAndTheBarFollowThePhase) {
    const MainCase cases[] = {
        {Phase::idle, TargetKind::updates_itself, 1, "update.check", true, true, true, std::nullopt},
        {Phase::checking, TargetKind::updates_itself, 1, "update.check", false, false, true, std::nullopt},
        {Phase::up_to_date, TargetKind::not_packaged, 1, "update.check", true, true, true, std::nullopt},
        {Phase::available, TargetKind::updates_itself, 2, "update.install", true, true, true, std::nullopt},
        {Phase::available, TargetKind::not_packaged, 7, "update.download_page", true, true, true,
         std::nullopt},
        {Phase::available, TargetKind::translocated, 7, "update.download_page", true, true, true,
         std::nullopt},
        {Phase::available, TargetKind::read_only, 7, "update.download_page", true, true, true, std::nullopt},
        {Phase::downloading, TargetKind::updates_itself, 3, "update.cancel", true, false, true, 0.25},
        {Phase::installing, TargetKind::updates_itself, 1, "update.check", false, false, false, 1.0},
        {Phase::installed, TargetKind::updates_itself, 4, "update.restart", true, true, true, std::nullopt},
        {Phase::failed, TargetKind::updates_itself, 1, "update.check", true, true, true, std::nullopt},
        {static_cast<Phase>(8), TargetKind::updates_itself, std::nullopt, "", false, false, true,
         std::nullopt},
    };
    for (const MainCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.phase));
        SCOPED_TRACE(static_cast<int>(c.kind));
        UpdateMenu page;
        page.layout(page_model(c.phase, c.kind));
        std::vector<const PageWidget*> mains;
        for (const PageWidget* w : page_widgets(page, PageWidget::Kind::button)) {
            // Buttons are picked by place and not by id, so a second button laid over the main one
            // would be counted as well. The notes button moves to this place when there is no main
            // one, but page_model sets no notes, so it cannot be mistaken for it here.
            if (w->rect.x == 64 && w->rect.y == 664) mains.push_back(w);
        }
        if (!c.id) {
            EXPECT_TRUE(mains.empty());
        } else {
            // Stops the test here when the count is wrong, since the lines below read mains[0].
            ASSERT_EQ(mains.size(), 1u);
            EXPECT_EQ(mains[0]->id, *c.id);
            EXPECT_EQ(mains[0]->rect, (ui::Rect{64, 664, 220, 44}));
            EXPECT_EQ(mains[0]->text, ui::tr(c.key));
            EXPECT_EQ(mains[0]->enabled, c.enabled);
            EXPECT_EQ(mains[0]->on, c.selected);
        }
        const PageWidget* back = page_widget(page, UpdateMenu::kBack);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->rect, (ui::Rect{760, 664, 200, 44}));
        EXPECT_EQ(back->enabled, c.back_enabled);
        const auto bars = page_widgets(page, PageWidget::Kind::progress);
        if (!c.bar) {
            EXPECT_TRUE(bars.empty());
        } else {
            ASSERT_EQ(bars.size(), 1u);
            EXPECT_EQ(bars[0]->rect, (ui::Rect{64, 322, 896, 24}));
            EXPECT_DOUBLE_EQ(bars[0]->value, *c.bar);
        }
        const PageWidget* state = paragraph_at_y(page, 250);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->tone, c.phase == Phase::failed ? PageTone::warning : PageTone::normal);
        EXPECT_EQ(state->text, UpdateMenu::state_text(page_model(c.phase, c.kind)));
    }
}

// Reads the widgets by index, so it fixes their order as well as their places. A widget added
// before the check box shifts the numbers that follow.
TEST(UpdatePage, TheFixedPartsInTheirOrderAndPlaces) {
    UpdateMenu page;
    UpdateModel model = page_model(Phase::idle, TargetKind::updates_itself);
    model.status.latest.clear();
    model.check_at_start = true;
    page.layout(model);
    const auto& w = page.form.widgets;
    // The highest index read below is 7 and the back button must come after it, which makes nine
    // widgets the least the page can have.
    ASSERT_GE(w.size(), 9u);
    EXPECT_EQ(w[0].kind, PageWidget::Kind::panel);
    EXPECT_EQ(w[0].rect, (ui::Rect{40, 40, 944, 688}));
    EXPECT_EQ(w[1].kind, PageWidget::Kind::label);
    EXPECT_EQ(w[1].text, ui::tr("update.title"));
    EXPECT_EQ(w[1].tone, PageTone::highlight);
    EXPECT_EQ(w[2].kind, PageWidget::Kind::paragraph);
    EXPECT_EQ(w[2].rect, (ui::Rect{64, 98, 896, 48}));
    EXPECT_EQ(w[2].tone, PageTone::muted);
    EXPECT_EQ(w[2].line_height, 22);
    EXPECT_EQ(w[3].kind, PageWidget::Kind::entry);
    EXPECT_EQ(w[3].text, ui::tr("update.installed"));
    EXPECT_EQ(w[3].detail, "1.2.0");
    EXPECT_EQ(w[4].kind, PageWidget::Kind::entry);
    EXPECT_EQ(w[4].rect, (ui::Rect{64, 196, 520, 36}));
    EXPECT_EQ(w[4].detail, ui::tr("update.unknown")) << "no newest version yet";
    EXPECT_EQ(w[5].rect, (ui::Rect{64, 250, 896, 66}));
    EXPECT_EQ(w[6].kind, PageWidget::Kind::check) << "a copy that updates itself has no explanation";
    EXPECT_EQ(w[6].id, UpdateMenu::kCheckAtStart);
    EXPECT_EQ(w[6].rect, (ui::Rect{64, 468, 896, 36}));
    EXPECT_TRUE(w[6].on);
    EXPECT_TRUE(w[6].enabled);
    EXPECT_EQ(w[7].rect, (ui::Rect{108, 506, 852, 44}));
    EXPECT_EQ(w.back().id, UpdateMenu::kBack) << "the back button comes last";

    // The same page is laid out again with the opposite settings, which also shows that layout
    // leaves nothing over from the first model. A read-only copy has an explanation that the first
    // one lacked, so from there on widgets are found by id or by place; index 4 comes earlier and
    // still holds.
    model.status.latest = "1.3.0";
    model.check_at_start = false;
    model.kind = TargetKind::read_only;
    page.layout(model);
    EXPECT_EQ(page.form.widgets[4].detail, "1.3.0");
    EXPECT_FALSE(page_widget(page, UpdateMenu::kCheckAtStart)->on);
    const PageWidget* explanation = paragraph_at_y(page, 360);
    ASSERT_NE(explanation, nullptr);
    EXPECT_EQ(explanation->text, ui::tr("update.kind_read_only"));
    EXPECT_EQ(explanation->rect, (ui::Rect{64, 360, 896, 88}));
    EXPECT_EQ(explanation->tone, PageTone::muted);
}

// The restore button: only with a previous version and while not busy;
// the notes button beside the main one, or in its place without one.
TEST(UpdatePage, TheRestoreAndNotesButtonsAndTheMessage) {
    struct Case {
        Phase phase;
        bool previous;
        bool notes;
        bool restore_shown;
        std::optional<std::int32_t> notes_x;
    };
    // Idle and checking show no notes button even when the model has notes. Otherwise it stands at
    // 292, which is the main button's 64 + 220 and a gap of 8. The phase cast from 9 has no main
    // button, so the notes button takes x = 64. Available and the second installed row have no
    // previous version, hence no restore button.
    const Case cases[] = {
        {Phase::idle, true, true, true, std::nullopt}, {Phase::checking, true, true, false, std::nullopt},
        {Phase::up_to_date, true, true, true, 292},    {Phase::available, false, true, false, 292},
        {Phase::downloading, true, true, false, 292},  {Phase::installing, true, true, false, 292},
        {Phase::installed, true, true, true, 292},     {Phase::installed, false, false, false, std::nullopt},
        {Phase::failed, true, true, true, 292},        {static_cast<Phase>(9), true, true, true, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.phase));
        UpdateModel model = page_model(c.phase, TargetKind::updates_itself);
        if (c.previous) model.previous = "1.1.0";
        if (c.notes) model.status.notes = "https://example.invalid/notes";
        UpdateMenu page;
        page.layout(model);
        const PageWidget* restore = page_widget(page, UpdateMenu::kRestore);
        EXPECT_EQ(restore != nullptr, c.restore_shown);
        if (restore != nullptr) {
            EXPECT_EQ(restore->rect, (ui::Rect{64, 564, 440, 44}));
            EXPECT_EQ(restore->text, ui::tr("update.restore", {"1.1.0"}));
            EXPECT_TRUE(restore->enabled);
        }
        const PageWidget* notes = page_widget(page, UpdateMenu::kNotes);
        EXPECT_EQ(notes != nullptr, c.notes_x.has_value());
        if (notes != nullptr && c.notes_x) {
            EXPECT_EQ(notes->rect, (ui::Rect{*c.notes_x, 664, 220, 44}));
            EXPECT_EQ(notes->text, ui::tr("update.notes"));
            EXPECT_TRUE(notes->enabled);
        }
        EXPECT_EQ(paragraph_at_y(page, 560), nullptr) << "no message, no paragraph";
    }
    // The message stands to the right of the restore button's place: 64 + 440 and a gap of 8 give
    // 512, and 512 + 448 ends at 960, the same right edge as the full-width parts.
    UpdateModel model = page_model(Phase::idle, TargetKind::updates_itself);
    model.message = "The browser could not be opened.";
    UpdateMenu page;
    page.layout(model);
    const PageWidget* message = paragraph_at_y(page, 560);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->rect, (ui::Rect{512, 560, 448, 52}));
    EXPECT_EQ(message->text, model.message);
    EXPECT_EQ(message->tone, PageTone::warning);
}

TEST(UpdatePage, TheProblemAndKindTexts) {
    const std::pair<Problem, const char*> problems[] = {
        {Problem::none, nullptr},
        {Problem::offline, "update.problem_offline"},
        {Problem::no_release, "update.problem_no_release"},
        {Problem::not_genuine, "update.problem_not_genuine"},
        {Problem::newer_format, "update.problem_newer_format"},
        {Problem::no_package, "update.problem_no_package"},
        {Problem::damaged, "update.problem_damaged"},
        {Problem::install, "update.problem_install"},
        {Problem::no_https, "update.problem_no_https"},
        {static_cast<Problem>(9), nullptr},
    };
    // A null key stands for an empty text, expected for no problem and for the value cast from 9.
    for (const auto& [problem, key] : problems) {
        SCOPED_TRACE(static_cast<int>(problem));
        EXPECT_EQ(UpdateMenu::problem_text(problem), key ? ui::tr(key) : std::string());
        if (key) {
            // The comparison above would also hold if both sides were nothing but the key, so that
            // case is ruled out here.
            EXPECT_NE(ui::tr(key), key) << "the catalogue has the text";
        }
        // In the failed phase the state text is the problem's text and nothing else, so a failure
        // with Problem::none leaves it empty.
        UpdateModel failed = page_model(Phase::failed, TargetKind::updates_itself);
        failed.status.problem = problem;
        EXPECT_EQ(UpdateMenu::state_text(failed), UpdateMenu::problem_text(problem));
    }
    const std::pair<TargetKind, const char*> kinds[] = {
        {TargetKind::updates_itself, nullptr},
        {TargetKind::not_packaged, "update.kind_not_packaged"},
        {TargetKind::translocated, "update.kind_translocated"},
        {TargetKind::read_only, "update.kind_read_only"},
        {static_cast<TargetKind>(4), nullptr},
    };
    for (const auto& [kind, key] : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(UpdateMenu::kind_text(kind), key ? ui::tr(key) : std::string());
        if (key) {
            EXPECT_NE(ui::tr(key), key);
        }
    }
}

// Installed has two meanings, told apart by the newest version: with one set, the update went in;
// with it empty, the previous version was restored. Available adds the hint about the release page
// for a copy that cannot update itself.
TEST(UpdatePage, TheStateTextOfEveryPhase) {
    struct Case {
        Phase phase;
        TargetKind kind;
        std::string latest;
        std::uint64_t total;
        std::string text;
    };
    const Case cases[] = {
        {Phase::idle, TargetKind::updates_itself, "", 0, ui::tr("update.state_idle")},
        {Phase::checking, TargetKind::updates_itself, "", 0, ui::tr("update.state_checking")},
        {Phase::up_to_date, TargetKind::updates_itself, "1.3.0", 0, ui::tr("update.state_up_to_date")},
        {Phase::available, TargetKind::updates_itself, "1.3.0", 0, "Version 1.3.0 is available."},
        {Phase::available, TargetKind::read_only, "1.3.0", 0,
         "Version 1.3.0 is available. Download it from the release page."},
        {Phase::downloading, TargetKind::updates_itself, "1.3.0", 0, "Downloading version 1.3.0 \x85"},
        {Phase::downloading, TargetKind::updates_itself, "1.3.0", 3145728,
         "Downloading version 1.3.0: 1.5 MB of 3.0 MB"},
        {Phase::installing, TargetKind::updates_itself, "1.3.0", 0, "Installing version 1.3.0 \x85"},
        {Phase::installed, TargetKind::updates_itself, "1.3.0", 0,
         "Version 1.3.0 is installed. Restart Tavrolan to use it."},
        {Phase::installed, TargetKind::updates_itself, "", 0, ui::tr("update.state_restored")},
        {static_cast<Phase>(8), TargetKind::updates_itself, "1.3.0", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UpdateModel model = page_model(c.phase, c.kind);
        model.status.latest = c.latest;
        // Every row has the same 1572864 bytes received, so the total alone decides the download
        // text. With a total of 0 no amounts are shown; with 3145728 it reads 1.5 MB of 3.0 MB.
        model.status.received = 1572864;
        model.status.total = c.total;
        EXPECT_EQ(UpdateMenu::state_text(model), c.text);
    }
    // The literal is split after \x93 because a hex escape takes every hex digit that follows, and
    // the C of "Check" would become part of it.
    EXPECT_EQ(ui::tr("update.state_idle"),
              "Click \x93"
              "Check now\x94 to look for a new version.")
        << "read into the fonts' encoding";
    EXPECT_EQ(ui::tr("update.state_restored"), "The previous version is back. Restart Tavrolan to use it.");
}

TEST(UpdatePage, MegabytesHaveOneDecimal) {
    const std::pair<unsigned long long, const char*> cases[] = {
        {0, "0.0 MB"},     {1572864, "1.5 MB"}, {1048576, "1.0 MB"},
        {52428, "0.0 MB"}, {104858, "0.1 MB"},  {~0ull, "17592186044416.0 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(UpdateMenu::megabytes(bytes), text) << bytes;
}

// A click on each id's widget gives the event of kind id - 1; a click
// elsewhere, or on a disabled button, gives none.
TEST(UpdatePage, ClicksBecomeEventsOfTheirIds) {
    struct Case {
        UpdateModel model;
        std::int32_t id;
    };
    // Despite its name this model is in the up_to_date phase: the idle phase shows no notes
    // button, and the rows for ids 5, 6, 8 and 9 need a page with notes, restore, check box and
    // back button together.
    UpdateModel idle = page_model(Phase::up_to_date, TargetKind::updates_itself);
    idle.status.notes = "https://example.invalid/notes";
    idle.previous = "1.1.0";
    UpdateModel available = page_model(Phase::available, TargetKind::updates_itself);
    UpdateModel by_hand = page_model(Phase::available, TargetKind::not_packaged);
    UpdateModel downloading = page_model(Phase::downloading, TargetKind::updates_itself);
    UpdateModel installed = page_model(Phase::installed, TargetKind::updates_itself);
    const Case cases[] = {{idle, 1}, {available, 2}, {downloading, 3}, {installed, 4}, {idle, 5},
                          {idle, 6}, {by_hand, 7},   {idle, 8},        {idle, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        UpdateMenu page;
        page.layout(c.model);
        const PageWidget* w = page_widget(page, c.id);
        ASSERT_NE(w, nullptr);
        const std::int32_t x = w->rect.x + w->rect.w / 2;
        const std::int32_t y = w->rect.y + w->rect.h / 2;
        // The press alone gives no event; it comes with the release over the same widget.
        EXPECT_EQ(page.mouse(c.model, x, y, true, ui::MouseButton::left), std::nullopt);
        const auto event = page.mouse(c.model, x, y, false, ui::MouseButton::left);
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->kind, static_cast<PageEvent::Kind>(c.id - 1));
    }
    UpdateMenu page;
    UpdateModel installing = page_model(Phase::installing, TargetKind::updates_itself);
    // While installing, the first point lies on the disabled back button (760 to 960 across), the
    // second on the disabled main button (64 to 284), and the third near the top, away from both.
    for (const auto& [x, y] : {std::pair{784, 686}, std::pair{100, 686}, std::pair{500, 60}}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(page.mouse(installing, x, y, true, ui::MouseButton::left), std::nullopt);
        EXPECT_EQ(page.mouse(installing, x, y, false, ui::MouseButton::left), std::nullopt)
            << "a disabled button or no button";
    }
}

}  // namespace
}  // namespace tavro::app
