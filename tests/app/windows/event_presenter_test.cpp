#include "app/windows/event_presenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using tavro::app::EventPresenter;
using tavro::sim::GameOutcome;

struct Expect {
    GameOutcome outcome;
    std::uint64_t delay;
    std::uint64_t now;
};
struct Poll {
    std::uint64_t now;
    bool hold;
    bool paused;
    std::optional<GameOutcome> due;
};

// The countdown to the end screen counts real time, not while paused; a
// video seen during it makes the screen follow the video at once; the first
// expectation of a game wins, and the outcome is reported once.
TEST(EndScreenCountdown, Table) {
    const struct {
        std::string name;
        bool shown;
        std::vector<Expect> expects;
        std::vector<Poll> polls;
    } cases[] = {
        {"a victory after 5000 ms, once",
         false,
         {{0, 5000, 1000}},
         {{3000, false, false, std::nullopt},
          {5999, false, false, std::nullopt},
          {6000, false, false, 0},
          {9000, false, false, std::nullopt}}},
        {"late polls still report", false, {{1, 500, 0}}, {{100000, false, false, 1}}},
        {"paused holds the countdown",
         false,
         {{1, 500, 0}},
         {{400, false, true, std::nullopt},
          {800, false, false, std::nullopt},
          {899, false, false, std::nullopt},
          {900, false, false, 1}}},
        {"a video ends the wait once it is over",
         false,
         {{0, 5000, 0}},
         {{100, true, false, std::nullopt}, {200000, true, false, std::nullopt}, {200001, false, true, 0}}},
        {"a clock that went back counts nothing",
         false,
         {{0, 500, 1000}},
         {{900, false, false, std::nullopt}, {1399, false, false, std::nullopt}, {1400, false, false, 0}}},
        {"the first expectation wins",
         false,
         {{0, 5000, 0}, {1, 500, 0}},
         {{500, false, false, std::nullopt}, {5000, false, false, 0}}},
        {"none after the end screen was shown",
         true,
         {{1, 500, 0}},
         {{500, false, false, std::nullopt}, {100000, true, false, std::nullopt}}},
        {"nothing expected, nothing due", false, {}, {{0, false, false, std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventPresenter presenter([](const tavro::sim::Player&, std::uint8_t) { return std::string(); });
        presenter.end_screen_shown = c.shown;
        for (const Expect& e : c.expects) presenter.expect_end_screen(e.outcome, e.delay, e.now);
        for (const Poll& p : c.polls) {
            SCOPED_TRACE(p.now);
            EXPECT_EQ(presenter.end_screen_due(p.now, p.hold, p.paused), p.due);
        }
    }
}

}  // namespace
