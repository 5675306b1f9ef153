/*
 * Connects the user's settings, the packages' sounds and music and the frame loop to one mixer,
 * whose output is pushed to the audio device. Settings pass through audible() and then apply(),
 * which hands them to effects, voices and music. Each frame lets those three act on the mixer
 * first and then mixes just enough to refill the queue. The music player exists only once the
 * device has been opened, so code touching it checks for null.
 */
#include "app/sound/game_sound.h"

#include <algorithm>
#include <cstdio>

#include "app/sound/output_queue.h"
#include "app/windows/message_table.h"
#include "assets/game_directory.h"
#include "audio/sample_table.h"
#include "halvkit/core/files.h"
#include "halvkit/platform/audio_output.h"

namespace tavro::app {

namespace ha = halvkit::audio;
namespace hc = halvkit::core;

// The members are built in the header's order, which puts the mixer and bank before the effects,
// and the effects before the voices that take them. The installation is held by reference and must
// outlive this object.
GameSound::GameSound(const assets::GameDirectory& installation, bool effects_allowed, bool music_allowed)
    : installation_(installation),
      mixer_(kRate, kVoices),
      bank_(installation),
      effects_(mixer_, bank_),
      voices_(mixer_, bank_, effects_, kSeed),
      effects_allowed_(effects_allowed),
      music_allowed_(music_allowed),
      messages_(&MessageTable::original()) {
    // If the file is missing or unreadable, the default settings stay.
    if (const auto file = installation_.resolve("Game.dat")) {
        if (const auto bytes = hc::read_file(*file); bytes.ok()) {
            const std::vector<std::uint8_t>& text = bytes.value();
            settings_ = audio::parse_audio_settings(
                std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        }
    }
    const audio::AudioSettings heard = audible();
    if (heard.effects || heard.music) open_device();
}

// Defined here, where AudioOutput is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
GameSound::~GameSound() = default;

// Works on a copy, so settings_ keeps what the user chose even where the program's start options
// mute it.
audio::AudioSettings GameSound::audible() const {
    audio::AudioSettings heard = settings_;
    if (!effects_allowed_) {
        // Without effects the program speaks no messages either; music and
        // the sound of videos stay.
        heard.effects = false;
        heard.speech[0] = false;
    }
    if (!music_allowed_) heard.music = false;
    return heard;
}

bool GameSound::make_music() {
    std::vector<std::string> tracks;
    std::vector<std::string> battle_tracks;
    audio::Music::scan(installation_, tracks, battle_tracks);
    // Read before the lists are moved into the player below. Package tracks do not count here.
    const bool found = !tracks.empty();
    // The old player is stopped before it is destroyed, since its successor plays through the same
    // mixer.
    if (music_) music_->stop();
    music_.reset();
    music_ = std::make_unique<audio::Music>(mixer_, bank_, std::move(tracks), std::move(battle_tracks), kSeed,
                                            package_music_);
    return found;
}

bool GameSound::plays_in_real_time() const {
    return output_ != nullptr && output_->real_time();
}

bool GameSound::open_device() {
    if (output_) return true;
    auto opened = halvkit::platform::AudioOutput::open(kRate);
    if (!opened.ok()) {
        std::fprintf(stderr, "no sound: %s\n", opened.error().message.c_str());
        return false;
    }
    output_ = std::move(opened).value();
    // The player must exist before apply(), which passes the settings on to it.
    const bool found = make_music();
    apply();
    if (!found && audible().music) std::fputs("no music: MUSIC8 is empty or missing\n", stderr);
    return true;
}

void GameSound::apply() {
    const audio::AudioSettings heard = audible();
    effects_.set_enabled(heard.effects);
    effects_.set_gain(audio::gain_of(heard.effect_volume));
    voices_.set_settings(heard);
    if (music_) music_->set_settings(heard);
}

void GameSound::set_settings(const audio::AudioSettings& settings) {
    settings_ = settings;
    const audio::AudioSettings heard = audible();
    // The device is opened only when something would be heard. If opening fails, apply() is
    // skipped, but the settings stay stored for the next attempt.
    if (output_ || (!heard.effects && !heard.music) || open_device()) apply();
}

void GameSound::set_package_sounds(std::span<const assets::PackageSound> sounds) {
    // An unchanged list returns early, which avoids decoding every file again.
    if (std::equal(sounds.begin(), sounds.end(), package_sounds_.begin(), package_sounds_.end())) return;
    package_sounds_.assign(sounds.begin(), sounds.end());
    std::vector<Sound> by_number;
    std::vector<Sound> replacements;
    for (const assets::PackageSound& sound : package_sounds_) {
        if (sound.number < audio::Effects::kFirstPackageSound) continue;
        const std::size_t index = sound.number - audio::Effects::kFirstPackageSound;
        // Slots follow the sound numbers: the third package number has index 2 and grows the list
        // to 3. The slot is made before decoding, so a file that fails may leave a null entry.
        if (by_number.size() <= index) by_number.resize(index + 1);
        auto decoded = audio::SoundBank::decode_file(sound.file);
        if (!decoded.ok()) {
            std::fprintf(stderr, "sounds.toml: %s: %s\n", sound.id.c_str(), decoded.error().message.c_str());
            continue;
        }
        by_number[index] = std::make_shared<const ha::Pcm>(std::move(decoded).value());
    }
    // A second pass, once all files are decoded. A sound that failed replaces nothing; when two
    // replace the same effect, the later one in the list wins.
    for (const assets::PackageSound& sound : package_sounds_) {
        if (sound.replaces.empty() || sound.number < audio::Effects::kFirstPackageSound) continue;
        const std::size_t index = sound.number - audio::Effects::kFirstPackageSound;
        if (index >= by_number.size() || !by_number[index]) continue;
        for (const std::uint16_t effect : audio::samples_named(sound.replaces)) {
            if (replacements.size() <= effect) replacements.resize(std::size_t{effect} + 1);
            replacements[effect] = by_number[index];
        }
    }
    effects_.set_package_sounds(std::move(by_number));
    effects_.set_sample_replacements(std::move(replacements));
}

void GameSound::set_package_music(std::vector<audio::MusicTrack> tracks) {
    if (tracks == package_music_) return;
    package_music_ = std::move(tracks);
    // Without a player the tracks are only stored; open_device hands them over when it makes one.
    if (!music_) return;
    make_music();
    apply();
}

void GameSound::set_messages(const MessageTable* messages) {
    // The table is not copied and must outlive its use here. Null returns to the built-in one, so
    // messages_ is never null.
    messages_ = messages != nullptr ? messages : &MessageTable::original();
}

// With the output closed there is no player to ask, so the list is put together from a fresh scan
// and the package tracks, leaving out battle tracks and titles already present.
std::vector<std::string> GameSound::tracks() const {
    if (music_) return music_->tracks();
    std::vector<std::string> tracks;
    std::vector<std::string> battle_tracks;
    audio::Music::scan(installation_, tracks, battle_tracks);
    for (const audio::MusicTrack& track : package_music_) {
        // A replacing track is heard under the name it replaces.
        if (track.battle || !track.replaces.empty()) continue;
        if (std::find(tracks.begin(), tracks.end(), track.title) == tracks.end())
            tracks.push_back(track.title);
    }
    return tracks;
}

std::string GameSound::playing() const {
    return music_ ? music_->playing() : std::string();
}

void GameSound::play_track(const std::string& name) {
    if (music_) music_->play(name);
}

void GameSound::test_effects() {
    if (output_ && audible().effects) effects_.request(kTestEffect, 0.0f, 0.0f);
}

void GameSound::set_video_check(std::function<bool(std::uint16_t)> check) {
    voices_.set_video_check(std::move(check));
}

void GameSound::mix_and_push(std::uint64_t frames) {
    if (frames == 0) return;
    // Two samples per frame for stereo: 2205 frames, 50 ms at 44100 Hz, need 4410 samples.
    mix_buffer_.resize(2 * frames);
    mixer_.mix(mix_buffer_.data(), frames);
    output_->push(mix_buffer_.data(), frames);
}

void GameSound::frame(std::uint64_t clock_ms, unsigned dt_ms) {
    if (!output_) return;
    // Effects, speech and music act before the mixing at the end, so what they start is heard in
    // this frame's samples. During a video only the effects are flushed.
    effects_.flush();
    if (!video_mode_) {
        voices_.update();
        if (music_) music_->update(clock_ms, dt_ms);
    }
    // The target carries over from frame to frame and is adjusted by the length of the last one.
    queue_target_ = next_queue_target(queue_target_, dt_ms);
    top_up(queue_target_);
}

void GameSound::top_up(std::uint32_t target_ms) {
    mix_and_push(frames_missing(target_frames(target_ms), output_->queued_frames()));
}

void GameSound::prefill() {
    if (output_) mix_and_push(prefill_frames(output_->queued_frames()));
}

std::uint64_t GameSound::queued_ms() const {
    return output_ ? queued_milliseconds(output_->queued_frames()) : 0;
}

void GameSound::start_video(std::vector<Sound> tracks) {
    for (const std::uint32_t id : video_voices_) mixer_.stop(id);
    video_voices_.clear();
    // Set even with the output closed, so video_mode() is right without sound.
    video_mode_ = true;
    if (!output_) return;
    if (music_) music_->stop();
    // Taken from settings_ and not audible(), which keeps a video's sound when effects are not
    // allowed.
    const float volume = audio::gain_of(settings_.effect_volume);
    for (Sound& track : tracks) {
        const std::uint32_t id = mixer_.play(std::move(track), {ha::Group::voices, volume, 0.0f, false});
        // An id of 0 stands for no voice, so there is nothing to stop later.
        if (id != 0) video_voices_.push_back(id);
    }
}

void GameSound::stop_video() {
    for (const std::uint32_t id : video_voices_) mixer_.stop(id);
    video_voices_.clear();
    // From the next frame() on, speech and music are updated again.
    video_mode_ = false;
}

}  // namespace tavro::app
