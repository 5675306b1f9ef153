#include "app/windows/event_presenter.h"

#include <algorithm>
#include <cstdio>

namespace tavro::app {

EventPresenter::EventPresenter(PlayerLabel label) : label_(std::move(label)) {}

void EventPresenter::notify(std::string text, std::string_view log, std::uint64_t now) {
    notice_ = std::move(text);
    notice_until_ = now + kNoticeMs;
    if (!log.empty()) std::fprintf(stderr, "notice: %.*s\n", static_cast<int>(log.size()), log.data());
}

void EventPresenter::expect_end_screen(sim::GameOutcome outcome, std::uint64_t delay_ms,
                                       std::uint64_t now_ms) {
    if (pending_end || end_screen_shown) return;
    pending_end = PendingEnd{outcome, delay_ms, now_ms, false};
}

std::optional<sim::GameOutcome> EventPresenter::end_screen_due(std::uint64_t now_ms, bool hold, bool paused) {
    if (!pending_end) return std::nullopt;
    PendingEnd& end = *pending_end;
    const std::uint64_t before = end.last_ms;
    end.last_ms = now_ms;
    if (hold) {
        end.skip = true;
        return std::nullopt;
    }
    if (!paused) {
        const std::uint64_t passed = now_ms > before ? now_ms - before : 0;
        end.remaining_ms -= std::min(passed, end.remaining_ms);
    }
    if (!end.skip && end.remaining_ms != 0) return std::nullopt;
    const sim::GameOutcome outcome = end.outcome;
    pending_end.reset();
    return outcome;
}

}  // namespace tavro::app
