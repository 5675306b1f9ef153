/*
 * Runs the options menu as four panels, of which `page` picks the one shown. `refresh` copies the
 * model into the shown panel; `mouse` goes the other way, changing the model in place and
 * returning events that tell the caller what to apply. The music page also keeps a scroll position
 * in `first_track` and the `dragging` flag, which joins the many steps of a slider drag to one
 * closing event. `help` picks the status text of the hovered gadget, often by the state of its
 * setting. The speech layout is rebuilt by `halv_layout` before its panel exists, to make room for
 * an eighth switch.
 */
#include "app/hud/options_panel.h"

#include <algorithm>
#include <array>
#include <utility>

#include "halvkit/core/saturate.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

// The start page.
constexpr std::int32_t kStartTitle = 47002;
// The three page buttons need consecutive ids, as `start_help` finds their texts by the distance
// from this one.
constexpr std::int32_t kOpenSlots = 47011;
constexpr std::int32_t kOpenMusic = 47012;
constexpr std::int32_t kOpenSpeech = 47013;
constexpr std::int32_t kDisplayButton = 47014;
constexpr std::int32_t kMissionSwitch = 47015;
constexpr std::int32_t kStartHidden = 47016;
constexpr std::int32_t kWindowed = 47021;
constexpr std::int32_t kFullscreen = 47022;
constexpr std::int32_t kDisplayButton2 = 47023;
constexpr std::int32_t kWindowLabel = 47031;
constexpr std::int32_t kFullscreenLabel = 47032;
constexpr std::int32_t kDisplayLabel = 47033;
// The save slot page's title and hidden gadget.
constexpr std::int32_t kSlotsTitle = 48002;
constexpr std::int32_t kSlotsHidden = 48014;
// The music page.
constexpr std::int32_t kMusicTitle = 49002;
constexpr std::int32_t kMusicText1 = 49025;
constexpr std::int32_t kMusicText2 = 49027;
constexpr std::int32_t kTracksDown = 49011;
constexpr std::int32_t kTracksUp = 49012;
// Six consecutive ids start here, up to `kEffectsSlider`; `music_help` maps them to six
// consecutive lines.
constexpr std::int32_t kMusicQuieter = 49013;
constexpr std::int32_t kMusicLouder = 49014;
constexpr std::int32_t kMusicSlider = 49015;
constexpr std::int32_t kEffectsQuieter = 49016;
constexpr std::int32_t kEffectsLouder = 49017;
constexpr std::int32_t kEffectsSlider = 49018;
// `music_help` counts on this id and the next two being consecutive as well.
constexpr std::int32_t kInOrder = 49021;
constexpr std::int32_t kRandomOrder = 49022;
constexpr std::int32_t kTestEffects = 49023;
constexpr std::int32_t kMusicOff = 49024;
constexpr std::int32_t kEffectsOff = 49026;
// The first row's id in each of the three track columns; row r adds r. The bases lie ten apart, so
// more than ten rows would make one column's ids run into the next.
constexpr std::int32_t kTrackSwitch = 49031;
constexpr std::int32_t kTrackName = 49041;
constexpr std::int32_t kTrackPlay = 49051;
// The speech and video page.
constexpr std::int32_t kSpeechBack = 66001;
constexpr std::int32_t kSpeechText1 = 66003;
constexpr std::int32_t kSpeechOff = 66004;
constexpr std::int32_t kSpeechPicture = 66005;
constexpr std::int32_t kSpeechText2 = 66007;
constexpr std::int32_t kVideosOff = 66008;
// Switches run from 66021 to 66028 and their labels from 66031 to 66038, in the same order, so one
// index serves both.
constexpr std::int32_t kSpeechSwitch = 66021;
constexpr std::int32_t kLastOldSwitch = 66027;
constexpr std::int32_t kRoutesSwitch = 66028;
constexpr std::int32_t kSpeechLabel = 66031;
constexpr std::int32_t kLastOldLabel = 66037;
constexpr std::int32_t kRoutesLabel = 66038;
// The three video switches are handled as a range from here to `kVideo7`.
constexpr std::int32_t kBothVideos = 66041;
constexpr std::int32_t kVideo5 = 66042;
constexpr std::int32_t kVideo7 = 66043;
constexpr std::int32_t kVideoLabel = 66051;
// Ids for the two extra pieces of the speech picture, which `halv_layout` inserts.
constexpr std::int32_t kPictureMiddle = 66091;
constexpr std::int32_t kPictureBottom = 66092;

// Volumes run from -4000 to 0, while slider positions run from 0 to 4000. Subtracting `kQuietest`
// converts one to the other: volume -1000 is position 3000. One click on a button moves by 50, so
// the full way takes 80 clicks.
constexpr std::int64_t kQuietest = -4000;
constexpr std::int32_t kVolumeRange = 4000;
constexpr std::int64_t kVolumeStep = 50;

// `first + count` is already outside. The difference is taken in 64 bits so that distant ids
// cannot overflow.
bool in_range(std::int32_t id, std::int32_t first, std::int64_t count) {
    return id >= first && std::int64_t{id} - first < count;
}

// A text list that is too short yields no help instead of an out-of-range read.
std::optional<std::string> line_of(const std::vector<std::string>& lines, std::size_t n) {
    if (n >= lines.size()) return std::nullopt;
    return lines[n];
}

// Sliders lie across unless the layout stands them up.
int slider_axis(const ui::Panel& panel, std::int32_t id) {
    const assets::Gadget* g = panel.layout().find(id);
    return g != nullptr && g->slider_vertical ? 1 : 0;
}

// Both ends are included, so passing one id twice moves that gadget alone. A negative `by` moves
// up.
void move_y(assets::GadgetLayout& layout, std::int32_t first, std::int32_t last, std::int64_t by) {
    for (assets::Gadget& g : layout.gadgets) {
        if (g.id >= first && g.id <= last) g.position[1] = hc::clamp_i32(std::int64_t{g.position[1]} + by);
    }
}

// Everything but the id and the height is taken over, including `base`, which `halv_layout` then
// has to correct in the copies too.
assets::Gadget copy_below(const assets::Gadget& model, std::int32_t id, std::int64_t by) {
    assets::Gadget copy = model;
    copy.id = id;
    copy.position[1] = hc::clamp_i32(std::int64_t{model.position[1]} + by);
    return copy;
}

void step_volume(std::int32_t& volume, std::int64_t by) {
    // A step beyond an end stops there: -20 plus 50 gives 0, not 30.
    volume = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{volume} + by, kQuietest, 0));
}

bool disabled_track(const audio::AudioSettings& audio, const std::string& name) {
    // The settings hold the names of switched-off tracks, so a name not listed counts as enabled
    // and tracks of equal name share one switch.
    return std::find(audio.disabled_songs.begin(), audio.disabled_songs.end(), name) !=
           audio.disabled_songs.end();
}

void enable_track(audio::AudioSettings& audio, const std::string& name) {
    // Removes every occurrence, so a name listed twice is enabled by one call.
    std::erase(audio.disabled_songs, name);
}

// `moving` is 1 during a slider drag and 0 for a finished change.
OptionsEvent audio_event(std::uint64_t moving = 0) {
    return OptionsEvent{OptionsEvent::audio_changed, moving, {}};
}

}  // namespace

assets::GadgetLayout halv_layout(assets::GadgetLayout halv) {
    const std::optional<std::size_t> picture = halv.index_of(kSpeechPicture);
    const assets::Gadget* last_switch = halv.find(kLastOldSwitch);
    const assets::Gadget* last_label = halv.find(kLastOldLabel);
    // Checked before anything is changed, so a layout lacking one of the four gadgets comes back
    // whole rather than half rebuilt.
    if (!picture || last_switch == nullptr || last_label == nullptr || halv.find(kSpeechBack) == nullptr)
        return halv;
    // The eighth switch and its label below the seventh, copied before anything moves.
    std::array<assets::Gadget, 2> added{copy_below(*last_switch, kRoutesSwitch, 13),
                                        copy_below(*last_label, kRoutesLabel, 13)};
    // The new switch is not among the moved ids: with the seventh at y 200, the eighth is set at
    // 213 and the seventh then rises to 188, which leaves them 25 apart. The label pair moves
    // likewise.
    move_y(halv, 66002, 66003, -4);
    move_y(halv, kSpeechBack, kSpeechBack, -12);
    move_y(halv, kSpeechSwitch, kLastOldSwitch, -12);
    move_y(halv, kSpeechLabel, kLastOldLabel, -12);
    move_y(halv, 66006, 66007, 7);
    // `base` refers to gadgets by their index in the list. Two gadgets go in right after the
    // picture, so references from that index on must grow by 2: with the picture at 4, a base of 7
    // becomes 9 and a base of 3 stays.
    const auto insertion = static_cast<std::int64_t>(*picture) + 1;
    const auto raise = [insertion](assets::Gadget& g) {
        if (g.base >= insertion) g.base = hc::clamp_i32(std::int64_t{g.base} + 2);
    };
    std::for_each(halv.gadgets.begin(), halv.gadgets.end(), raise);
    // The copies still carry the old `base` of their models and need the same correction.
    std::for_each(added.begin(), added.end(), raise);
    // Taken after the correction, so both parts inherit a valid `base`, and by value, since the
    // insertion may reallocate the list.
    const assets::Gadget model = halv.gadgets[*picture];
    const std::array<assets::Gadget, 2> parts{copy_below(model, kPictureMiddle, 13),
                                              copy_below(model, kPictureBottom, 7)};
    halv.gadgets.insert(halv.gadgets.begin() + insertion, parts.begin(), parts.end());
    // Appended at the end, where they shift no index.
    halv.gadgets.insert(halv.gadgets.end(), added.begin(), added.end());
    return halv;
}

OptionsPanel::OptionsPanel(assets::GadgetLayout option, assets::GadgetLayout disk, assets::GadgetLayout musik,
                           assets::GadgetLayout halv, const assets::TextTable* given)
    : main(std::move(option), 1.0),
      slots(disk_layout(std::move(disk), musik), 1.0),
      music(std::move(musik), 1.0),
      speech(halv_layout(std::move(halv)), 1.0),
      texts(given) {
    // `musik` is read for the slots layout and afterwards moved into `music`. Members are
    // initialised in the order of their declaration, so `slots` has to stay declared before
    // `music`.
    set_up_slots();
    split_speech_picture();
    set_texts();
    main.set_visible(kStartHidden, false);
    slots.set_visible(kSlotsHidden, false);
}

void OptionsPanel::split_speech_picture() {
    // The middle part is missing when `halv_layout` returned the layout unchanged; the picture
    // then stays in one piece.
    if (!speech.layout().find(kPictureMiddle)) return;
    // The three gadgets are copies with the same graphic, so each is given its own rows of it.
    speech.set_rows(kSpeechPicture, 52, 77);
    speech.set_rows(kPictureMiddle, 0, 4);
    speech.set_rows(kPictureBottom, 10, 35);
}

void OptionsPanel::set_texts() {
    main.set_text(kStartTitle, text("GAME", 25));
    slots.set_text(kSlotsTitle, text("GAME", 26));
    music.set_text(kMusicTitle, text("GAME", 27));
    music.set_text(kMusicText1, text("GAME", 30));
    music.set_text(kMusicText2, text("GAME", 31));
    speech.set_text(kSpeechText1, text("GAME", 28));
    speech.set_text(kSpeechText2, text("GAME", 29));
    // Seven labels only: the eighth switch takes its text from the catalogue in `refresh_speech`.
    for (std::int32_t k = 0; k < 7; ++k)
        speech.set_text(kSpeechLabel + k, text("SPEECHKIND", static_cast<std::size_t>(k)));
    for (std::int32_t k = 0; k < 3; ++k)
        speech.set_text(kVideoLabel + k, text("VIDEOKIND", static_cast<std::size_t>(k)));
}

// Missing texts, a short section or an unknown line all end in an empty string, so callers need no
// check.
std::string OptionsPanel::text(std::string_view section, std::size_t line) const {
    if (texts == nullptr) return {};
    const std::vector<std::string>& lines = texts->section(section);
    return line < lines.size() ? lines[line] : std::string{};
}

// Hidden pages are scaled too, so a change of page needs no further call.
void OptionsPanel::set_scale(double scale) {
    main.scale = scale;
    slots.scale = scale;
    music.scale = scale;
    speech.scale = scale;
}

ui::Panel& OptionsPanel::panel() {
    switch (page) {
        case save_slots:
            return slots;
        case music_page:
            return music;
        case speech_page:
            return speech;
        default:
            return main;
    }
}

const ui::Panel& OptionsPanel::panel() const {
    // The cast spares a second switch; the other overload only picks a member and changes nothing.
    return const_cast<OptionsPanel*>(this)->panel();
}

// Reopening the menu leads to the start page and drops a name being edited, while `first_track`
// keeps its place.
void OptionsPanel::opened() {
    page = start;
    editing = false;
    name_pending = false;
}

bool OptionsPanel::back() {
    // False tells the caller that there was no page to leave.
    if (page == start) return false;
    editing = false;
    name_pending = false;
    page = start;
    return true;
}

void OptionsPanel::refresh(const OptionsModel& model) {
    // Only the shown page is updated. The others keep old values until a refresh after they are
    // opened.
    switch (page) {
        case save_slots:
            refresh_slots(model);
            return;
        case music_page:
            refresh_music(model);
            return;
        case speech_page:
            refresh_speech(model);
            return;
        default:
            refresh_start(model);
            return;
    }
}

void OptionsPanel::refresh_start(const OptionsModel& model) {
    main.set_text(kWindowLabel, ui::tr("options.window"));
    main.set_text(kFullscreenLabel, ui::tr("options.fullscreen"));
    main.set_text(kDisplayLabel, ui::tr("options.display"));
    main.set_selected(kWindowed, !model.fullscreen);
    main.set_selected(kFullscreen, model.fullscreen);
    // This button only asks for the display window and has no state of its own to show.
    main.set_selected(kDisplayButton2, false);
    main.set_selected(kMissionSwitch, model.mission_window);
}

std::uint64_t OptionsPanel::last_first_track(const OptionsModel& model) const {
    const std::uint64_t count = model.tracks.size();
    // The comparison guards the unsigned subtraction, which would wrap to a huge number when all
    // tracks fit.
    return count > kTrackRows ? count - kTrackRows : 0;
}

void OptionsPanel::refresh_music(const OptionsModel& model) {
    // The track list may have become shorter since the last scroll; without this the rows would
    // start past its end.
    first_track = std::min(first_track, last_first_track(model));
    const std::uint64_t count = model.tracks.size();
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(kTrackRows); ++r) {
        const std::uint64_t t = first_track + static_cast<std::uint64_t>(r);
        const bool exists = t < count;
        music.set_visible(kTrackSwitch + r, exists);
        music.set_visible(kTrackName + r, exists);
        music.set_visible(kTrackPlay + r, exists);
        // Rows past the last track are hidden above and must not index `tracks`.
        if (!exists) continue;
        const std::string& name = model.tracks[t];
        music.set_text(kTrackName + r, name);
        music.set_selected(kTrackSwitch + r, !disabled_track(model.audio, name));
        // The play gadget is hidden except in the row whose name equals `model.playing`.
        music.set_hidden(kTrackPlay + r, name != model.playing);
    }
    // The same bounds that `music_click` tests, so an arrow is disabled just when a click on it
    // would do nothing.
    music.set_disabled(kTracksUp, first_track == 0);
    music.set_disabled(kTracksDown, first_track + kTrackRows >= count);
    // A slider in the player's hand is left alone, so that the model's value does not pull it away
    // during the drag.
    const std::optional<std::int32_t> held = music.held();
    if (held != kMusicSlider)
        music.set_slider(kMusicSlider, slider_axis(music, kMusicSlider),
                         std::int64_t{model.audio.music_volume} - kQuietest, kVolumeRange);
    if (held != kEffectsSlider)
        music.set_slider(kEffectsSlider, slider_axis(music, kEffectsSlider),
                         std::int64_t{model.audio.effect_volume} - kQuietest, kVolumeRange);
    music.set_selected(kInOrder, !model.audio.random_music);
    music.set_selected(kRandomOrder, model.audio.random_music);
    music.set_selected(kMusicOff, !model.audio.music);
    music.set_selected(kEffectsOff, !model.audio.effects);
}

void OptionsPanel::refresh_speech(const OptionsModel& model) {
    const audio::AudioSettings& a = model.audio;
    speech.set_text(kRoutesLabel, ui::tr("options.speech.routes"));
    // `speech[0]` switches speech as a whole, and the gadget is an "off" switch, hence the
    // negation.
    speech.set_selected(kSpeechOff, !a.speech[0]);
    for (std::int32_t i = 0; i < 8; ++i) {
        // Kind i sits at index i + 1 because index 0 is the main switch. The kinds go on showing
        // their own settings when speech is off, but are disabled.
        speech.set_selected(kSpeechSwitch + i, a.speech[static_cast<std::size_t>(i) + 1]);
        speech.set_disabled(kSpeechSwitch + i, !a.speech[0]);
    }
    speech.set_selected(kVideosOff, !a.video[0]);
    // One gadget stands for two settings and shows as on when either is.
    speech.set_selected(kBothVideos, a.video[1] || a.video[2]);
    speech.set_selected(kVideo5, a.video[5]);
    speech.set_selected(kVideo7, a.video[7]);
    for (std::int32_t id = kBothVideos; id <= kVideo7; ++id) speech.set_disabled(id, !a.video[0]);
}

std::vector<OptionsEvent> OptionsPanel::mouse(std::int32_t x, std::int32_t y, bool down,
                                              OptionsModel& model) {
    std::vector<OptionsEvent> out;
    // A click may change the page: the events belong to the page pressed.
    const std::uint8_t shown = page;
    // The panel is chosen once, before the loop, so a page change by an event does not switch
    // panels halfway.
    for (const ui::PanelEvent& event : panel().mouse(x, y, down)) {
        if (event.kind == ui::PanelEvent::Kind::slide) {
            if (shown == music_page) volume_slide(event.id, model, out);
            continue;
        }
        if (event.kind != ui::PanelEvent::Kind::click) continue;
        switch (shown) {
            case start:
                start_click(event.id, model, out);
                break;
            case save_slots:
                slot_click(event.id, model, out);
                break;
            case music_page:
                music_click(event.id, model, out);
                break;
            default:
                speech_click(event.id, model, out);
                break;
        }
    }
    // Checked even when the step brought no event, since letting go need not move the slider. An
    // empty `held` differs from both ids and so ends the drag.
    const std::optional<std::int32_t> held = music.held();
    if (dragging && held != kMusicSlider && held != kEffectsSlider) {
        // The settings are written once, when the slider is let go.
        dragging = false;
        out.push_back(audio_event(0));
    }
    return out;
}

void OptionsPanel::start_click(std::int32_t id, OptionsModel& model, std::vector<OptionsEvent>& out) {
    switch (id) {
        case kOpenSlots:
            page = save_slots;
            return;
        case kOpenMusic:
            page = music_page;
            return;
        case kOpenSpeech:
            page = speech_page;
            return;
        case kDisplayButton:
        case kDisplayButton2:
            out.push_back(OptionsEvent{OptionsEvent::display_window, 0, {}});
            return;
        case kMissionSwitch:
            model.mission_window = !model.mission_window;
            out.push_back(OptionsEvent{OptionsEvent::mission_window, 0, {}});
            return;
        case kWindowed:
        case kFullscreen:
            // The event is sent even if the clicked mode was already set; its value is 1 for
            // fullscreen.
            model.fullscreen = id == kFullscreen;
            out.push_back(OptionsEvent{OptionsEvent::display_mode, model.fullscreen ? 1u : 0u, {}});
            return;
        default:
            return;
    }
}

void OptionsPanel::music_click(std::int32_t id, OptionsModel& model, std::vector<OptionsEvent>& out) {
    audio::AudioSettings& a = model.audio;
    const std::uint64_t count = model.tracks.size();
    switch (id) {
        case kTracksDown:
            // Stops once the last track is in view, so `first_track` cannot pass
            // `last_first_track`.
            if (first_track + kTrackRows < count) ++first_track;
            return;
        case kTracksUp:
            if (first_track > 0) --first_track;
            return;
        case kMusicQuieter:
        case kMusicLouder:
            step_volume(a.music_volume, id == kMusicLouder ? kVolumeStep : -kVolumeStep);
            out.push_back(audio_event());
            return;
        case kEffectsQuieter:
        case kEffectsLouder:
            step_volume(a.effect_volume, id == kEffectsLouder ? kVolumeStep : -kVolumeStep);
            out.push_back(audio_event());
            return;
        case kInOrder:
        case kRandomOrder:
            a.random_music = id == kRandomOrder;
            out.push_back(audio_event());
            return;
        case kTestEffects:
            out.push_back(OptionsEvent{OptionsEvent::test_effects, 0, {}});
            return;
        case kMusicOff:
            a.music = !a.music;
            out.push_back(audio_event());
            return;
        case kEffectsOff:
            a.effects = !a.effects;
            out.push_back(audio_event());
            return;
        default:
            break;
    }
    // Turns a gadget id into a track index, or nothing if the id belongs to another column or its
    // row lies past the last track. With `first_track` 3, id 49033 in the switch column is row 2
    // and thus track 5.
    const auto row_of = [&](std::int32_t first) -> std::optional<std::uint64_t> {
        if (!in_range(id, first, static_cast<std::int64_t>(kTrackRows))) return std::nullopt;
        const std::uint64_t t = first_track + static_cast<std::uint64_t>(id - first);
        return t < count ? std::optional(t) : std::nullopt;
    };
    if (const std::optional<std::uint64_t> t = row_of(kTrackSwitch)) {
        const std::string& name = model.tracks[*t];
        // The switch toggles membership in the list of disabled names.
        if (disabled_track(a, name)) {
            enable_track(a, name);
        } else {
            a.disabled_songs.push_back(name);
        }
        out.push_back(audio_event());
    } else if (const std::optional<std::uint64_t> played = row_of(kTrackPlay)) {
        const std::string& name = model.tracks[*played];
        // Playing a switched-off track enables it as well. The settings event is queued before
        // `play_track`, so a caller working in order learns of the enabling first.
        enable_track(a, name);
        out.push_back(audio_event());
        out.push_back(OptionsEvent{OptionsEvent::play_track, 0, name});
    }
}

void OptionsPanel::volume_slide(std::int32_t id, OptionsModel& model, std::vector<OptionsEvent>& out) {
    if (id != kMusicSlider && id != kEffectsSlider) return;
    std::int32_t& volume = id == kMusicSlider ? model.audio.music_volume : model.audio.effect_volume;
    const std::int64_t p = music.slider(id, slider_axis(music, id), kVolumeRange);
    // Slide events without a real change are dropped, which keeps `dragging` false and sends no
    // event.
    if (p == std::int64_t{volume} - kQuietest) return;
    volume = static_cast<std::int32_t>(p + kQuietest);
    // Makes `mouse` send the closing event with value 0 once neither slider is held.
    dragging = true;
    out.push_back(audio_event(1));
}

void OptionsPanel::speech_click(std::int32_t id, OptionsModel& model, std::vector<OptionsEvent>& out) {
    audio::AudioSettings& a = model.audio;
    if (id == kSpeechOff) {
        a.speech[0] = !a.speech[0];
    } else if (in_range(id, kSpeechSwitch, 8)) {
        // A kind cannot be changed while speech is off, matching the disabled state set in
        // `refresh_speech`; no event is sent either.
        if (!a.speech[0]) return;
        const auto kind = static_cast<std::size_t>(id - kSpeechSwitch) + 1;
        a.speech[kind] = !a.speech[kind];
    } else if (id == kVideosOff) {
        a.video[0] = !a.video[0];
    } else if (id == kBothVideos) {
        if (!a.video[0]) return;
        // If either of the two is on, both go off; only when both are off do they go on. After a
        // click they agree, even if the settings came in different.
        const bool on = a.video[1] ? false : !a.video[2];
        a.video[1] = on;
        a.video[2] = on;
    } else if (id == kVideo5 || id == kVideo7) {
        if (!a.video[0]) return;
        const std::size_t kind = id == kVideo5 ? 5 : 7;
        a.video[kind] = !a.video[kind];
    } else {
        return;
    }
    // Reached only after a change, as the branches that ignore a click return early.
    out.push_back(audio_event());
}

bool OptionsPanel::wheel(std::int32_t steps, const OptionsModel& model) {
    const auto scrolled = [steps](std::uint64_t first, std::uint64_t last) {
        // Lists hold far fewer than 2^62 entries, so the sums stay in range.
        const std::int64_t moved = static_cast<std::int64_t>(first) - std::int64_t{steps};
        return static_cast<std::uint64_t>(
            std::clamp<std::int64_t>(moved, 0, static_cast<std::int64_t>(last)));
    };
    if (page == save_slots) {
        first_slot = scrolled(first_slot, last_first_slot(model));
        // True means that this page has a list to scroll, even if it was already at its end.
        return true;
    }
    if (page == music_page) {
        first_track = scrolled(first_track, last_first_track(model));
        return true;
    }
    return false;
}

std::optional<std::string> OptionsPanel::help(const std::vector<std::string>& lines,
                                              const OptionsModel& model) const {
    const std::optional<std::int32_t> hovered = panel().hovered();
    if (!hovered) return std::nullopt;
    switch (page) {
        case save_slots:
            return slot_help(*hovered, lines, model);
        case music_page:
            return music_help(*hovered, lines, model);
        case speech_page:
            return speech_help(*hovered, lines, model);
        default:
            return start_help(*hovered, lines);
    }
}

std::optional<std::string> OptionsPanel::start_help(std::int32_t id,
                                                    const std::vector<std::string>& lines) const {
    switch (id) {
        case kOpenSlots:
        case kOpenMusic:
        case kOpenSpeech:
            return line_of(lines, static_cast<std::size_t>(177 + (id - kOpenSlots)));
        case kDisplayButton:
        case kDisplayButton2:
            return ui::tr("display.title");
        case kMissionSwitch:
            return line_of(lines, 181);
        case kWindowed:
        case kFullscreen:
            return ui::tr("display.mode");
        default:
            return std::nullopt;
    }
}

std::optional<std::string> OptionsPanel::music_help(std::int32_t id, const std::vector<std::string>& lines,
                                                    const OptionsModel& model) const {
    if (id == kTracksDown || id == kTracksUp) return line_of(lines, 182);
    if (in_range(id, kMusicQuieter, 6))
        return line_of(lines, static_cast<std::size_t>(183 + (id - kMusicQuieter)));
    if (in_range(id, kInOrder, 3)) return line_of(lines, static_cast<std::size_t>(189 + (id - kInOrder)));
    // The text follows the present state, so a switch has one line for on and another for off.
    if (id == kMusicOff) return line_of(lines, model.audio.music ? 192 : 193);
    if (id == kEffectsOff) return line_of(lines, model.audio.effects ? 194 : 195);
    if (in_range(id, kTrackSwitch, static_cast<std::int64_t>(kTrackRows))) {
        const std::uint64_t t = first_track + static_cast<std::uint64_t>(id - kTrackSwitch);
        // The bound is tested before the name is read; a row without a track counts as switched
        // off.
        const bool enabled = t < model.tracks.size() && !disabled_track(model.audio, model.tracks[t]);
        return line_of(lines, enabled ? 197 : 198);
    }
    if (in_range(id, kTrackPlay, static_cast<std::int64_t>(kTrackRows))) return line_of(lines, 196);
    return std::nullopt;
}

std::optional<std::string> OptionsPanel::speech_help(std::int32_t id, const std::vector<std::string>& lines,
                                                     const OptionsModel& model) const {
    const audio::AudioSettings& a = model.audio;
    if (id == kSpeechOff) return line_of(lines, a.speech[0] ? 236 : 237);
    if (id == kVideosOff) return line_of(lines, a.video[0] ? 230 : 231);
    if (in_range(id, kSpeechSwitch, 8))
        return line_of(lines, a.speech[static_cast<std::size_t>(id - kSpeechSwitch) + 1] ? 234 : 235);
    // Asks the panel rather than the model, because the first of the three switches joins two
    // settings and `refresh_speech` has already combined them.
    if (in_range(id, kBothVideos, 3)) return line_of(lines, speech.selected(id) ? 228 : 229);
    return std::nullopt;
}

}  // namespace tavro::app
