/*
 * Holds the latest notice and its end time, kNoticeMs after now.
 */
#include "app/event_presenter.h"

#include <cstdio>

namespace tavro::app {

EventPresenter::EventPresenter(PlayerLabel label) : label_(std::move(label)) {}

void EventPresenter::notify(std::string text, std::string_view log, std::uint64_t now) {
    notice_ = std::move(text);
    notice_until_ = now + kNoticeMs;
    // The length is passed because a string_view need not end in a null.
    if (!log.empty()) std::fprintf(stderr, "notice: %.*s\n", static_cast<int>(log.size()), log.data());
}

}  // namespace tavro::app
