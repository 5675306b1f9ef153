#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/outcome/game_outcome.h"
#include "sim/world/world.h"

namespace tavro::render {
struct BannerTable;
}

namespace tavro::sim {
struct CityEvent;
struct ShipEvent;
struct DisasterEvent;
struct ProductionEvent;
struct IslandEvent;
struct VolcanoEvent;
struct ConstructionEvent;
struct DiplomacyNotice;
struct GameEvent;
struct CommandResult;
}  // namespace tavro::sim

namespace tavro::app {

class MessageTable;

// One message to show: which, where, the banner of the player it concerns
// (the local player's when none) and how to play it.
struct Announcement {
    std::uint32_t message = 0;
    std::optional<std::pair<double, double>> place;  // world tiles
    std::optional<std::uint8_t> banner;
    std::uint8_t video_tracks = 0;  // the audio tracks of its video
    std::string text;               // in place of the message's own text when not empty
    bool view_check = true;         // the sound may speak less when the place is in view
};

// A video to play as it stands, without a message.
struct DirectVideo {
    std::uint16_t video = 0;
};

// A moment that enters the high scores: a player who dropped out, or the
// game's end (player 255, game over), which also counts for the campaigns.
struct ScoreUpdate {
    std::uint8_t player = 255;
    bool game_over = false;
};

// What the presenter hands the game screen, in order.
using PresenterOutput = std::variant<Announcement, DirectVideo, ScoreUpdate>;
using PresenterOutputs = std::vector<PresenterOutput>;

// Turns the game's events into what the local player (the viewer, 255 for
// none) is told, and writes an English line per noteworthy event to standard
// error. It never changes the World.
class EventPresenter {
public:
    using PlayerLabel = std::function<std::string(const sim::Player&, std::uint8_t)>;

    static constexpr std::uint64_t kNoticeMs = 4000;

    explicit EventPresenter(PlayerLabel label);

    void set_banners(const render::BannerTable* table) { banners_ = table; }
    void set_messages(const MessageTable* table) { messages_ = table; }
    void set_ware_names(std::vector<std::string> names) { ware_names_ = std::move(names); }

    // One batch of the simulation's events of a kind each.
    PresenterOutputs city_events(const sim::World& world, std::uint8_t viewer,
                                 const std::vector<sim::CityEvent>& events);
    PresenterOutputs ship_events(const sim::World& world, std::uint8_t viewer,
                                 const std::vector<sim::ShipEvent>& events) const;
    PresenterOutputs disaster_events(const sim::World& world, std::uint8_t viewer,
                                     const std::vector<sim::DisasterEvent>& events) const;
    PresenterOutputs production_events(const sim::World& world, std::uint8_t viewer,
                                       const std::vector<sim::ProductionEvent>& events) const;
    PresenterOutputs island_events(const sim::World& world, std::uint8_t viewer,
                                   const std::vector<sim::IslandEvent>& events) const;
    PresenterOutputs volcano_events(const sim::World& world, std::uint8_t viewer,
                                    const std::vector<sim::VolcanoEvent>& events) const;
    PresenterOutputs construction_events(const sim::World& world, std::uint8_t viewer,
                                         const std::vector<sim::ConstructionEvent>& events) const;
    PresenterOutputs diplomacy_notices(const sim::World& world, std::uint8_t viewer,
                                       const std::vector<sim::DiplomacyNotice>& events) const;
    PresenterOutputs game_events(const sim::World& world, std::uint8_t viewer,
                                 const std::vector<sim::GameEvent>& events, std::uint64_t now_ms);
    // Log lines only.
    void command_results(const std::vector<sim::CommandResult>& results) const;

    // The text that a rival whose banner is none of Halvoria's four
    // fulfilled the task.
    std::string rival_won_text(const sim::Player& player, std::string_view name) const;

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

    // The rivals' population milestones told: owner << 8 | milestone.
    std::vector<std::uint32_t> announced_rivals;
    // Whether wars and peace between two other players are told.
    bool rival_wars = true;
    // The viewer's defeats that showed one of the two alternating videos.
    int defeat_videos = 0;

    const std::string& notice() const { return notice_; }
    std::uint64_t notice_until() const { return notice_until_; }
    // The player's name for log lines; "player " and the number without a
    // label function.
    std::string label(const sim::Player& player, std::uint8_t index) const;

private:
    using Place = std::optional<std::pair<double, double>>;

    // A level's own message from the levels' table, else Halvoria's.
    std::optional<Announcement> level_announcement(const sim::World& world, std::uint8_t level,
                                                   const std::string& city, Place place) const;
    std::string good_name(const sim::World& world, std::uint8_t ware) const;
    // War or peace between two other players.
    std::optional<Announcement> rival_treaty(const sim::World& world, std::uint8_t viewer,
                                             const sim::DiplomacyNotice& notice) const;
    void game_over(const sim::World& world, std::uint8_t viewer, const sim::GameEvent& event,
                   const sim::Player* winner, const std::string& name, std::uint64_t now_ms,
                   PresenterOutputs& out);
    void defeated(const sim::World& world, std::uint8_t viewer, const sim::GameEvent& event,
                  const std::vector<sim::GameEvent>& batch, std::uint64_t now_ms, PresenterOutputs& out);

    PlayerLabel label_;
    const render::BannerTable* banners_ = nullptr;
    const MessageTable* messages_ = nullptr;
    std::vector<std::string> ware_names_;
    std::string notice_;
    std::uint64_t notice_until_ = 0;
};

}  // namespace tavro::app
