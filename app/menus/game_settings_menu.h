#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/startup/endless_setup.h"
#include "halvkit/core/result.h"
#include "sim/generation/world_preview.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"

namespace tavro::app {

// Makes the preview of the world a setup gives, for an endless kind; gives up
// with the cancelled kind once the flag is set. Runs on worker threads.
using PreviewMaker = std::function<halvkit::core::Result<sim::WorldPreview>(
    EndlessSetup, std::uint8_t, std::shared_ptr<const std::atomic<bool>>)>;

// The choice of a slider at a position 0 to 1 of its track: the nearest of
// the item's choices, halves away from zero; 0 for fewer than two choices.
std::size_t slider_choice(SetupItem item, double position);

// The page on which a game's rules and world are read and changed before it
// starts: a main page and five sub-pages of rows, presets, tooltips and, on
// the island page, a picture of the world the settings make. The owner draws
// the form at its scale and passes pointer events in window pixels.
class GameSettingsMenu {
public:
    enum class Mode : std::uint8_t { start = 0, apply = 1, view = 2 };

    // A tooltip area in form units; its text is the key's with ".tip".
    struct Tip {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::string key;
    };

    // A horizontal strip of the world picture in picture units.
    struct Run {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::uint8_t colour = 0;
        friend bool operator==(const Run&, const Run&) = default;
    };

    // What a mouse step asks of the owner.
    enum Outcome : int { nothing = 0, confirmed = 1, left = 2 };

    static constexpr std::uint8_t kMainPage = 0;
    static constexpr std::uint8_t kVictoryPage = 1;
    static constexpr std::uint8_t kBugsPage = 2;
    static constexpr std::uint8_t kIslandPage = 3;
    static constexpr std::uint8_t kDisastersPage = 4;
    static constexpr std::uint8_t kBalancePage = 5;

    // Widget ids; an item's row control is kFirstItem plus the item.
    static constexpr std::int32_t kOriginal = 50;
    static constexpr std::int32_t kDefaults = 51;
    static constexpr std::int32_t kBack = 52;
    static constexpr std::int32_t kStart = 53;
    static constexpr std::int32_t kVictoryRow = 54;
    static constexpr std::int32_t kVictoryOff = 55;
    static constexpr std::int32_t kBugsRow = 56;
    static constexpr std::int32_t kBugsOriginal = 57;
    static constexpr std::int32_t kBugsFixed = 58;
    static constexpr std::int32_t kIslandRow = 59;
    static constexpr std::int32_t kReroll = 60;
    static constexpr std::int32_t kDisastersRow = 61;
    static constexpr std::int32_t kDisastersOriginal = 62;
    static constexpr std::int32_t kBalanceRow = 63;
    static constexpr std::int32_t kBalanceOriginal = 64;
    static constexpr std::int32_t kBalanceOn = 65;
    static constexpr std::int32_t kFirstItem = 100;

    explicit GameSettingsMenu(ui::FormStyle style = {});
    // Sets the flag of a preview under way and waits for its worker.
    ~GameSettingsMenu();
    GameSettingsMenu(const GameSettingsMenu&) = delete;
    GameSettingsMenu& operator=(const GameSettingsMenu&) = delete;

    ui::Form form;
    std::uint32_t font_index = 0;
    const ui::Font* font = nullptr;
    EndlessSetup setup;
    SetupScope scope = SetupScope::endless;
    Mode mode = Mode::start;
    std::uint8_t page = kMainPage;
    std::string message;
    std::vector<Tip> tips;
    std::array<std::int32_t, 2> pointer{};
    bool pointer_seen = false;
    std::string hovered_tip;
    std::chrono::steady_clock::time_point hovered_since{};
    std::int64_t tooltip_delay_ms = 500;
    bool tooltip_suppressed = false;
    std::string tooltip_key;
    PreviewMaker preview_maker;
    std::array<std::uint8_t, 8> preview_colours{};
    std::uint8_t level = 0;
    bool may_reroll = true;
    std::string requested_key;
    std::optional<std::future<halvkit::core::Result<sim::WorldPreview>>> pending;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::optional<sim::WorldPreview> preview;
    std::string preview_error;
    std::vector<Run> runs;
    std::int32_t picture_width = 0;
    std::int32_t picture_height = 0;
    // The tooltip step's time; tests set their own.
    std::function<std::chrono::steady_clock::time_point()> clock;
    // One 32-bit draw for new world seeds; the system's random device unless
    // tests set their own.
    std::function<std::uint32_t()> random_draw;

    void open(const EndlessSetup& new_setup, SetupScope new_scope, Mode new_mode);
    std::vector<ui::DrawItem> draw(const ui::Fonts& fonts);
    void layout();
    int mouse(int x, int y, bool pressed, ui::MouseButton button);
    bool back();
    void layout_tooltip();
    EndlessSetup keep_decided(EndlessSetup preset) const;
    void set_preview_maker(PreviewMaker maker) { preview_maker = std::move(maker); }

    // The world preview of the island page.
    void update_preview();
    void layout_preview(int x, int y);
    void picture(const sim::WorldPreview& world);
    void wait_preview();
    std::uint64_t new_seed() const;

private:
    void layout_title();
    std::int32_t text_width(std::string_view text) const;
    std::int32_t label_width() const;
    void add_tip(ui::Rect rect, std::string_view key);
    void layout_item(SetupItem item, std::int32_t x, std::int32_t r, std::int32_t w);
    void layout_page_row(std::string_view key, std::int32_t id, std::int32_t x, std::int32_t r,
                         std::int32_t w);
    void layout_main_rows(std::int32_t& y, std::int32_t w);
    void layout_hint(std::int32_t y);
    void layout_preset(std::int32_t id, std::int32_t x, std::string_view key, bool pressed);
    void layout_buttons();
    int act(std::int32_t id);
    void choose_item(std::int32_t id);
};

}  // namespace tavro::app
