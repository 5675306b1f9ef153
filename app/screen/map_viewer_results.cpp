/*
 * Carries what a running game reports to the places where it takes effect: sound, video, the high
 * scores, the campaign progress, the log and the on-screen notices. Output of the presenter goes
 * through show_notices, which picks the handler by the type each variant holds. Output of the
 * scripts goes through apply_script_output, which shows the notes first and then announces the
 * messages. Scores and progress are recorded under the same identity, taken from results_identity.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/screen/high_score_record.h"
#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/platform/clock.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

// The sound plays the announcement; a video it asks for goes to the video
// controller once, with the announcement's tracks.
void sound_announcement(GameSound& sound, VideoController* video, const Announcement& notice) {
    sound.message(notice.message, notice.place, notice.banner, notice.text, notice.view_check);
    audio::Voices& voices = sound.voices();
    if (!voices.video_pending) return;
    // Cleared before the controller is checked, so without a controller the request is dropped and
    // does not come up again with the next announcement.
    voices.video_pending = false;
    if (video) video->request(voices.pending_video, notice.video_tracks, false, false, false);
}

// Every note to the log; a failure also as the notice of its package,
// which replaces that package's earlier one.
void show_script_notes(EventPresenter& presenter, const std::vector<script::ScriptNote>& notes) {
    for (const script::ScriptNote& note : notes) {
        std::fprintf(stderr, "script %s: %s\n", note.package.c_str(), note.text.c_str());
        if (!note.error) continue;
        // The log line above keeps the note's own bytes, while the notice needs cp1252. A note
        // from "scenario" has its own wording; for other packages the name is put in front, as in
        // "name: text".
        const std::string text =
            note.package == "scenario"
                ? ui::tr("error.scenario_script", {hc::utf8_to_cp1252(note.text)})
                : ui::tr("error.script", {hc::utf8_to_cp1252(note.package + ": " + note.text)});
        presenter.notify(text, "error.script " + note.package, halvkit::platform::ticks_ms());
    }
}

// The banner of the player a message is about; none for nobody (255) or a
// player the game does not have.
std::optional<std::uint8_t> banner_of(const sim::World& world, std::uint8_t about) {
    // The index is checked before the player is read. The colour check keeps the cast below from
    // wrapping: 256 would become banner 0, another player's colour.
    if (about >= world.players.size() || world.players[about].colour > 255) return std::nullopt;
    return static_cast<std::uint8_t>(world.players[about].colour);
}

}  // namespace

sim::GameIdentity MapViewer::results_identity() const {
    // The seam, when set, replaces the game's own identity for both the scores and the progress.
    if (seams.game_identity) return seams.game_identity();
    return game_identity();
}

std::size_t MapViewer::humans() const {
    return humans_in(state->world);
}

void MapViewer::update_high_scores(std::uint8_t player) {
    const auto playcol = note_texts.sections.find("PLAYCOL");
    // Stands in for a missing PLAYCOL section, and as a named local it lives until the recording
    // call has returned.
    const std::vector<std::string> none;
    const ResultsContext context{
        state->world,  buildings,      directory,
        data_folder(), campaign_texts, playcol == note_texts.sections.end() ? none : playcol->second};
    record_high_scores(context, results_identity(), player);
}

void MapViewer::record_progress() {
    // A copy taken before the call, so the callback records the part as it stood here even if the
    // world changes meanwhile. With no part, the callback leaves the progress as it is.
    const std::optional<sim::World::CampaignPart> part = state->world.campaign_part;
    record_campaign_progress(state->world, local_player, results_identity(), data_folder(), video.get(),
                             [this, &part](assets::CampaignProgress& progress) {
                                 if (part) record_campaign_part(progress, *part);
                             });
}

void MapViewer::show_notices(const std::vector<PresenterOutput>& notices) {
    // Told the count before anything is handled, and also when the list is empty.
    if (seams.notices_shown) seams.notices_shown(notices.size());
    for (const PresenterOutput& notice : notices) {
        if (const auto* said = std::get_if<Announcement>(&notice)) {
            if (sound) sound_announcement(*sound, video.get(), *said);
        } else if (const auto* shown = std::get_if<DirectVideo>(&notice)) {
            if (video) video->request(shown->video, 0, false, false, false);
        } else if (const auto* result = std::get_if<ScoreUpdate>(&notice)) {
            update_high_scores(result->player);
            // Progress is written only by the update that ends the game, after that update's
            // scores.
            if (result->game_over) record_progress();
        }
    }
}

void MapViewer::apply_script_output() {
    if (!state || !state->scripts) return;
    show_script_notes(presenter, state->scripts->take_notes());
    for (const script::ScriptMessage& message : state->scripts->take_messages()) {
        // 255 addresses everyone; a message for another player is neither logged nor announced
        // here.
        if (message.player != 255 && message.player != local_player) continue;
        // Filled completely before fields is built from it, so no string moves while a field may
        // refer to it. Both loops keep the order of message.values, so index i pairs a name with
        // its own value.
        std::vector<std::string> values;
        values.reserve(message.values.size());
        for (const auto& value : message.values) values.push_back(hc::utf8_to_cp1252(value.second));
        MessageTable::Fields fields;
        for (std::size_t i = 0; i < values.size(); ++i)
            fields.emplace_back(message.values[i].first, values[i]);
        if (const auto index = messages.find(message.id)) {
            // The log keeps what the player was told, as it keeps the game's own events.
            const std::string text = messages.text(*index, ui::current_language(), fields);
            std::fprintf(stderr, "script: message \"%s\": %s\n", message.id.c_str(),
                         hc::cp1252_to_utf8(text).c_str());
        }
        // The banner comes from the player the message is about, not the one it is sent to. When
        // announce returns false, the id is reported in the log and as a notice with a key of its
        // own, so different unknown ids do not replace each other.
        if (announce(message.id, fields, std::nullopt, banner_of(state->world, message.about))) continue;
        std::fprintf(stderr, "script: no message \"%s\" (messages.toml)\n", message.id.c_str());
        presenter.notify(ui::tr("error.script_message", {hc::utf8_to_cp1252(message.id)}),
                         "error.script_message " + message.id, halvkit::platform::ticks_ms());
    }
}

}  // namespace tavro::app
