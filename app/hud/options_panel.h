#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/gadget_layout.h"
#include "assets/text_table.h"
#include "audio/audio_settings.h"
#include "ui/panel.h"

namespace tavro::app {

// What the options page shows and lets the player change; the game screen
// fills it and carries out the events the page gives.
struct OptionsModel {
    audio::AudioSettings audio;
    std::vector<std::string> tracks;  // in play-list order
    std::string playing;              // empty when no track plays
    // By slot number; slot 0 holds the last game.
    std::vector<std::string> slot_names;
    std::vector<std::uint8_t> slot_players;
    std::vector<std::string> slot_details;
    // Slots below it can be loaded but not saved.
    std::uint64_t first_savable = 0;
    bool fullscreen = false;
    bool mission_window = false;
};

// What the options page asks the game screen to do; the kind says which
// fields mean something.
struct OptionsEvent {
    enum Kind : std::uint8_t {
        save = 0,            // value the slot, text the name
        load = 1,            // value the slot
        quit = 2,            // asks first
        display_mode = 3,    // value 1 full screen, 0 window
        display_window = 4,  // opens the display window
        audio_changed = 5,   // value 1 while a volume slider moves
        play_track = 6,      // text the track
        test_effects = 7,
        mission_window = 8,
    };
    std::uint8_t kind = 0;
    std::uint64_t value = 0;
    std::string text;
    friend bool operator==(const OptionsEvent&, const OptionsEvent&) = default;
};

// DISK.GAD with two scroll buttons taken from the music page where its last
// row was, unless it has scroll buttons of its own.
assets::GadgetLayout disk_layout(assets::GadgetLayout disk, const assets::GadgetLayout& musik);
// HALV.GAD with room for an eighth speech switch and its label: the rows
// moved up, the background picture split in three. Unchanged unless it has
// the gadgets the change moves from.
assets::GadgetLayout halv_layout(assets::GadgetLayout halv);

// The options page of the interface: the start page, the save slots, the
// music and the speech and video switches, each over one of Halvoria's
// layouts. It edits the model and reports what must happen as events; it
// saves, loads and plays nothing itself.
class OptionsPanel {
public:
    enum Page : std::uint8_t { start = 0, save_slots = 1, music_page = 2, speech_page = 3 };
    static constexpr std::size_t kMostSlotRows = 12;
    static constexpr std::size_t kTrackRows = 6;
    static constexpr std::size_t kMostNameBytes = 18;

    OptionsPanel(assets::GadgetLayout option, assets::GadgetLayout disk, assets::GadgetLayout musik,
                 assets::GadgetLayout halv, const assets::TextTable* texts);

    ui::Panel main;
    ui::Panel slots;
    ui::Panel music;
    ui::Panel speech;
    const assets::TextTable* texts = nullptr;
    std::uint8_t page = start;
    // The save slot page.
    std::uint64_t selected_slot = 0;
    std::uint64_t first_slot = 0;
    std::uint64_t slot_rows = 0;
    std::uint64_t visible_rows = 0;
    std::int32_t scroll_down = 0;
    std::int32_t scroll_up = 0;
    bool editing = false;
    bool started_empty = false;
    std::string edit_name;
    bool name_pending = false;
    // The music page's first track row and a volume slider being moved.
    std::uint64_t first_track = 0;
    bool dragging = false;
    std::int32_t players_sprite = 507;

    void set_scale(double scale);
    // The panel of the sub-page shown.
    ui::Panel& panel();
    const ui::Panel& panel() const;
    // The options page was opened: its start page, no name being typed.
    void opened();
    void stop_editing() { editing = false; }
    // From a sub-page back to the start page; false on the start page.
    bool back();
    // Every frame before the sub-page is drawn.
    void refresh(const OptionsModel& model);
    // Coordinates relative to the interface's side region.
    std::vector<OptionsEvent> mouse(std::int32_t x, std::int32_t y, bool down, OptionsModel& model);
    // Rows towards the start for positive steps; true on the pages that scroll.
    bool wheel(std::int32_t steps, const OptionsModel& model);
    // The hovered gadget's help; `lines` are the bar's texts.
    std::optional<std::string> help(const std::vector<std::string>& lines, const OptionsModel& model) const;
    // The slot name being typed: Windows-1252 text, and the editing keys
    // (8 Backspace, 13 Return, 27 Escape).
    void type(std::string_view typed);
    std::optional<OptionsEvent> key(int code);
    // A line of a section of Halvoria's texts, empty when missing.
    std::string text(std::string_view section, std::size_t line) const;

private:
    // Construction.
    void set_up_slots();
    void split_speech_picture();
    void set_texts();
    // Each sub-page's frame, clicks and help.
    void refresh_start(const OptionsModel& model);
    void refresh_slots(const OptionsModel& model);
    void refresh_slot_row(std::uint64_t row, const OptionsModel& model);
    void refresh_music(const OptionsModel& model);
    void refresh_speech(const OptionsModel& model);
    void start_click(std::int32_t id, OptionsModel& model, std::vector<OptionsEvent>& out);
    void slot_click(std::int32_t id, const OptionsModel& model, std::vector<OptionsEvent>& out);
    void music_click(std::int32_t id, OptionsModel& model, std::vector<OptionsEvent>& out);
    void volume_slide(std::int32_t id, OptionsModel& model, std::vector<OptionsEvent>& out);
    void speech_click(std::int32_t id, OptionsModel& model, std::vector<OptionsEvent>& out);
    std::optional<std::string> start_help(std::int32_t id, const std::vector<std::string>& lines) const;
    std::optional<std::string> slot_help(std::int32_t id, const std::vector<std::string>& lines,
                                         const OptionsModel& model) const;
    std::optional<std::string> music_help(std::int32_t id, const std::vector<std::string>& lines,
                                          const OptionsModel& model) const;
    std::optional<std::string> speech_help(std::int32_t id, const std::vector<std::string>& lines,
                                           const OptionsModel& model) const;
    std::uint64_t last_first_slot(const OptionsModel& model) const;
    std::uint64_t last_first_track(const OptionsModel& model) const;
};

}  // namespace tavro::app
