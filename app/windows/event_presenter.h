#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/outcome/game_outcome.h"
#include "sim/world/world.h"

namespace tavro::render {
struct BannerTable;
}

namespace tavro::app {

class MessageTable;

// One message to show, with its map point and the banner of the player it
// concerns when it has them.
struct Announcement {
    std::size_t message = 0;
    std::string text;
    double x = 0.0;
    double y = 0.0;
    bool has_point = false;
    std::optional<std::uint8_t> banner;
    std::uint8_t tracks = 0;  // the audio tracks of its video
    bool flag = true;         // handed to the sound as it is
};

// A video to play as it stands, without a message.
struct DirectVideo {
    std::uint16_t video = 0;
};

// A moment that enters the high scores: a player's accomplished mission, or
// the game's end (player 255, game over), which also counts for the campaigns.
struct ScoreUpdate {
    std::uint8_t player = 255;
    bool game_over = false;
};

// What the presenter hands the game screen, in order.
using PresenterOutput = std::variant<Announcement, DirectVideo, ScoreUpdate>;

// Turns the game's events into what the player is told. It announces
// nothing yet; its notice line is the status line's.
class EventPresenter {
public:
    using PlayerLabel = std::function<std::string(const sim::Player&, std::uint8_t)>;

    static constexpr std::uint64_t kNoticeMs = 4000;

    explicit EventPresenter(PlayerLabel label);

    void set_banners(const render::BannerTable* table) { banners_ = table; }
    void set_messages(const MessageTable* table) { messages_ = table; }
    void set_ware_names(std::vector<std::string> names) { ware_names_ = std::move(names); }

    // Shows the text in the status line until `now` + 4000 ms and writes
    // "notice: " with the log text to standard error when there is one.
    void notify(std::string text, std::string_view log, std::uint64_t now);

    // The countdown from the end of a game to its end screen. Only the first
    // expectation of a game counts, and none once its end screen was shown.
    struct PendingEnd {
        sim::GameOutcome outcome = sim::kGameWon;
        std::uint64_t remaining_ms = 0;
        std::uint64_t last_ms = 0;
        bool skip = false;  // a video was seen: due as soon as none holds it
        friend bool operator==(const PendingEnd&, const PendingEnd&) = default;
    };
    void expect_end_screen(sim::GameOutcome outcome, std::uint64_t delay_ms, std::uint64_t now_ms);
    // The outcome once the countdown ran out, or at the first poll after a
    // video; real time counts, not while paused. Reported once.
    std::optional<sim::GameOutcome> end_screen_due(std::uint64_t now_ms, bool hold, bool paused);
    std::optional<PendingEnd> pending_end;
    bool end_screen_shown = false;

    const std::string& notice() const { return notice_; }
    std::uint64_t notice_until() const { return notice_until_; }
    std::string label(const sim::Player& player, std::uint8_t index) const { return label_(player, index); }

private:
    PlayerLabel label_;
    const render::BannerTable* banners_ = nullptr;
    const MessageTable* messages_ = nullptr;
    std::vector<std::string> ware_names_;
    std::string notice_;
    std::uint64_t notice_until_ = 0;
};

}  // namespace tavro::app
