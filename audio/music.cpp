/*
 * Background music runs as a small state machine driven by update: wait for a decoding track, end
 * battle mode after a quiet spell, advance a fade, and once nothing plays, pick and start the next
 * track. Files are decoded on a separate thread, and the result is taken up by a later update.
 * Shots switch battle mode on and fade the current track, so the next choice comes from the battle
 * tracks. The history of started names steers the choices away from recent repeats. The enabled
 * flags run parallel to the peace tracks, index by index.
 */
#include "audio/music.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <thread>

#include "assets/game_directory.h"
#include "audio/sound_bank.h"
#include "audio/uniform_index.h"
#include "halvkit/audio/mixer.h"
#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"

namespace tavro::audio {

namespace fs = std::filesystem;
namespace ha = halvkit::audio;
namespace hc = halvkit::core;

namespace {

constexpr std::uint64_t kBattleChoiceMs = 10000;  // battle tracks are chosen this long after a shot
constexpr std::uint64_t kBattleEndMs = 25000;     // battle mode ends this long after the last one
constexpr std::uint32_t kBattleDraws = 20;
constexpr double kShotReach = 1000.0;  // pixels from the middle of the screen
constexpr std::int64_t kSilent = -8000;
constexpr std::int64_t kFadeSteps = 42;  // the fade falls to silence in 128000 / 42 ms
constexpr std::int64_t kFadeScale = 128000;

// The bytes are compared unsigned, so UTF-8 names beyond ASCII sort after the ASCII ones whether
// or not char is signed.
bool lowered_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(hc::ascii_lower(x)) <
               static_cast<unsigned char>(hc::ascii_lower(y));
    });
}

bool is_battle_name(std::string_view name) {
    constexpr std::string_view kFight = "fight";
    return name.size() >= kFight.size() && hc::equal_ascii_folded(name.substr(0, kFight.size()), kFight);
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

const std::string* first_folded(const std::vector<std::string>& names, std::string_view name) {
    for (const std::string& n : names) {
        if (hc::equal_ascii_folded(n, name)) return &n;
    }
    return nullptr;
}

}  // namespace

Music::Music(ha::Mixer& mixer, SoundBank& bank, std::vector<std::string> tracks,
             std::vector<std::string> battle_tracks, std::uint32_t seed,
             std::vector<MusicTrack> package_tracks)
    : mixer_(mixer),
      bank_(bank),
      tracks_(std::move(tracks)),
      battle_tracks_(std::move(battle_tracks)),
      random_(seed) {
    // Package tracks must be merged before the flags are sized, since a merge can lengthen tracks_
    // and each peace track needs its own flag.
    merge_package_tracks(std::move(package_tracks));
    enabled_.assign(tracks_.size(), true);
}

void Music::scan(const assets::GameDirectory& installation, std::vector<std::string>& tracks,
                 std::vector<std::string>& battle_tracks) {
    // Both lists are emptied first, so a missing folder leaves them empty rather than stale.
    tracks.clear();
    battle_tracks.clear();
    const auto folder = installation.resolve("MUSIC8");
    std::error_code error;
    if (!folder || !fs::is_directory(*folder, error)) return;
    fs::directory_iterator it(*folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string file = hc::path_to_utf8(it->path().filename());
        // Five characters is the shortest name with something before the extension, such as
        // "a.wav".
        if (file.size() < 5 || !hc::equal_ascii_folded(file.substr(file.size() - 4), ".wav")) continue;
        std::string name = file.substr(0, file.size() - 4);
        (is_battle_name(name) ? battle_tracks : tracks).push_back(std::move(name));
    }
    // Directory order is unspecified; sorting gives the in-order playback and the track indices a
    // stable meaning.
    std::stable_sort(tracks.begin(), tracks.end(), lowered_less);
    std::stable_sort(battle_tracks.begin(), battle_tracks.end(), lowered_less);
}

void Music::merge_package_tracks(std::vector<MusicTrack> package_tracks) {
    for (MusicTrack& track : package_tracks) {
        if (!track.replaces.empty()) {
            const std::string* name = first_folded(tracks_, track.replaces);
            if (name == nullptr) name = first_folded(battle_tracks_, track.replaces);
            if (name == nullptr) {
                std::fprintf(stderr, "music: no track of MUSIC8 is called \"%s\"\n", track.replaces.c_str());
                continue;
            }
            // Keyed by the name as listed, not as the package spells it, because file_of looks it
            // up by exact match. A later package replacing the same track wins.
            replaced_[*name] = track.file;
            continue;
        }
        // Titles added earlier in this loop are in these lists too, so a second package track with
        // the same title is also refused.
        if (contains(tracks_, track.title) || contains(battle_tracks_, track.title)) {
            std::fprintf(stderr, "music: a track of MUSIC8 is called \"%s\" already\n", track.title.c_str());
            continue;
        }
        (track.battle ? battle_tracks_ : tracks_).push_back(track.title);
        package_tracks_.push_back(std::move(track));
    }
}

float Music::volume() const {
    return gain_of(settings_.music_volume);
}

void Music::silence() {
    mixer_.stop(channel_);
    channel_ = 0;
    current_.clear();
}

void Music::set_settings(const AudioSettings& settings) {
    settings_ = settings;
    const std::vector<std::string>& disabled = settings_.disabled_songs;
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        enabled_[i] = first_folded(disabled, tracks_[i]) == nullptr;
    }
    const bool current_disabled = !current_.empty() && first_folded(disabled, current_) != nullptr;
    if (!settings_.music) {
        // A track still decoding would start after the switch; it is dropped.
        loading_.reset();
        silence();
        fading_ = false;
    } else if (current_disabled && !battle_) {
        // In battle mode a disabled name does not cut the music off, as the flags govern only the
        // peace tracks.
        silence();
        fading_ = false;
    } else if (!fading_) {
        // During a fade the volume is left alone: advance_fade works it out afresh from the new
        // settings at the next update.
        mixer_.set_volume(channel_, volume(), 0.0f);
    }
}

void Music::start_fade() {
    if (!fading_ && mixer_.playing(channel_)) {
        fading_ = true;
        fade_ms_ = 0;
    }
}

void Music::shot(float x, float y, float width, float height, std::uint64_t now_ms) {
    const double across = std::fabs(static_cast<double>(x)) * width / 2.0;
    const double down = std::fabs(static_cast<double>(y)) * height / 2.0;
    // An approximation of the straight-line distance without a square root. In a 1600 by 900 view,
    // x 0.5 and y 1 give 400 and 450 pixels, so 450 + 400 / 4 = 550, within reach.
    const double distance = std::max(across, down) + std::min(across, down) / 4.0;
    // Not-a-number places never count.
    if (!(distance <= kShotReach) || battle_tracks_.empty()) return;
    last_shot_ms_ = now_ms;
    // Only the first shot starts the fade; later ones just renew the time, which keeps battle mode
    // going.
    if (!battle_) {
        battle_ = true;
        start_fade();
    }
}

std::optional<std::string> Music::pick_battle(std::uint64_t now_ms) {
    // A clock that is behind the last shot counts as no time passed, since the unsigned difference
    // would wrap to a huge value.
    const std::uint64_t since = now_ms > last_shot_ms_ ? now_ms - last_shot_ms_ : 0;
    // Between 10 and 25 seconds after the last shot battle mode is still on, but nothing is chosen
    // here and pick falls through to the peace tracks.
    if (!battle_ || since > kBattleChoiceMs || battle_tracks_.empty()) return std::nullopt;
    const auto count = static_cast<std::uint32_t>(battle_tracks_.size());
    for (std::uint32_t draw = 0; draw < kBattleDraws; ++draw) {
        const std::string& drawn = battle_tracks_[uniform_index(random_, count)];
        // A draw equal to the track started last is drawn again. A single battle track is accepted
        // at once, as it could only repeat.
        if (count == 1 || history_.empty() || drawn != history_.back()) return drawn;
    }
    return battle_tracks_.front();
}

std::optional<std::string> Music::pick_peace() {
    const auto set = static_cast<std::size_t>(std::count(enabled_.begin(), enabled_.end(), true));
    if (set == 0) return std::nullopt;
    if (settings_.random_music) {
        // At most half of the enabled tracks are barred as recent, so some remain to choose from:
        // with 5 enabled and a long enough history, the last 2 names are barred, leaving at least
        // 3.
        const std::size_t recent = std::min({set / 2, history_.size(), kHistory});
        const auto last = history_.end() - static_cast<std::ptrdiff_t>(recent);
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < tracks_.size(); ++i) {
            if (enabled_[i] && std::find(last, history_.end(), tracks_[i]) == history_.end()) {
                candidates.push_back(i);
            }
        }
        if (candidates.empty()) return std::nullopt;
        const std::size_t chosen =
            candidates[uniform_index(random_, static_cast<std::uint32_t>(candidates.size()))];
        last_index_ = chosen;
        return tracks_[chosen];
    }
    // In-order play goes on after the last chosen index and wraps round, passing over disabled
    // tracks. With 4 tracks and last index 2, it tries 3, 0, 1, 2, so a lone enabled track
    // repeats.
    const std::size_t from = last_index_ ? *last_index_ + 1 : 0;
    for (std::size_t step = 0; step < tracks_.size(); ++step) {
        const std::size_t i = (from + step) % tracks_.size();
        if (enabled_[i]) {
            last_index_ = i;
            return tracks_[i];
        }
    }
    return std::nullopt;
}

std::optional<std::string> Music::pick(std::uint64_t now_ms) {
    if (auto battle = pick_battle(now_ms)) return battle;
    return pick_peace();
}

std::optional<fs::path> Music::file_of(const std::string& name) const {
    for (const MusicTrack& track : package_tracks_) {
        if (track.title == name) return track.file;
    }
    if (const auto it = replaced_.find(name); it != replaced_.end()) return it->second;
    return bank_.find("MUSIC8/" + name + ".wav");
}

void Music::start(const std::string& name) {
    // The name enters the history before its file is found or decoded, so a track that fails
    // counts as recent as well and the next pick tends to move on.
    history_.push_back(name);
    if (history_.size() > kHistory) history_.erase(history_.begin());
    const std::optional<fs::path> file = file_of(name);
    if (!file) return;
    // The task owns a copy of the path and touches no member, so the detached thread may outlive
    // this object. Dropping the future of a packaged task does not block either, which lets
    // loading_ be reset in mid-decode.
    std::packaged_task<hc::Result<ha::Pcm>()> task([path = *file] { return SoundBank::decode_file(path); });
    Loading loading{name, task.get_future()};
    try {
        std::thread(std::move(task)).detach();
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "music: %s\n", error.what());
        loading_.reset();
        return;
    }
    loading_ = std::move(loading);
}

void Music::take_loaded(bool wait) {
    if (!loading_) return;
    // A zero wait merely polls, keeping update from stalling the frame; with wait set, get() below
    // blocks until the decode ends.
    if (!wait && loading_->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    Loading loading = std::move(*loading_);
    loading_.reset();
    hc::Result<ha::Pcm> result = loading.result.get();
    if (!result.ok()) {
        std::fprintf(stderr, "music: %s\n", result.error().message.c_str());
        return;
    }
    auto sound = std::make_shared<const ha::Pcm>(std::move(result).value());
    // The volume is read now rather than when decoding began, so a change made meanwhile takes
    // effect.
    channel_ = mixer_.play(std::move(sound), {ha::Group::music, volume(), 0.0f, false});
    current_ = std::move(loading.name);
}

void Music::finish_loading() {
    take_loaded(true);
}

void Music::end_battle_after_quiet(std::uint64_t now_ms) {
    // The test for an earlier clock comes before the subtraction, which would otherwise wrap and
    // end the battle at once.
    if (!battle_ || now_ms < last_shot_ms_ || now_ms - last_shot_ms_ < kBattleEndMs) return;
    battle_ = false;
    last_shot_ms_ = now_ms;
    start_fade();
}

bool Music::advance_fade(std::uint32_t frame_ms) {
    if (!fading_) return false;
    const std::int64_t grown = std::int64_t{fade_ms_} + frame_ms;
    // The sum is made in 64 bits and capped, so a very long frame cannot overflow the fade time.
    fade_ms_ =
        static_cast<std::int32_t>(std::min<std::int64_t>(grown, std::numeric_limits<std::int32_t>::max()));
    const std::int64_t v = settings_.music_volume;
    // Falls in a straight line from the set volume to silence. From -1000, after 1000 ms: 7000 *
    // 1000 * 42 / 128000 is 2296, so the level is -3296; silence comes at 3048 ms.
    const std::int64_t level = v - (v - kSilent) * fade_ms_ * kFadeSteps / kFadeScale;
    if (level > kSilent && mixer_.playing(channel_)) {
        mixer_.set_volume(channel_, gain_of(static_cast<std::int32_t>(level)), 0.0f);
        return true;
    }
    // Reached when the level hits silence or the track ends by itself. Returning false lets the
    // same update go on to pick the next track.
    silence();
    fading_ = false;
    return false;
}

void Music::update(std::uint64_t now_ms, std::uint32_t frame_ms) {
    if (loading_) {
        take_loaded(false);
        // While a track is decoding nothing else may run, or a second one would be picked because
        // no voice plays yet.
        if (loading_) return;
    }
    end_battle_after_quiet(now_ms);
    if (advance_fade(frame_ms)) return;
    if (mixer_.playing(channel_)) return;
    channel_ = 0;
    current_.clear();
    if (!settings_.music) return;
    if (const auto name = pick(now_ms)) start(*name);
}

void Music::play(const std::string& name) {
    if (!settings_.music) return;
    // Only peace tracks can be asked for by name, in any case; a disabled one is played too.
    const auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const std::string& track) {
        return hc::equal_ascii_folded(track, name);
    });
    if (it == tracks_.end()) return;
    const std::string listed = *it;
    loading_.reset();
    silence();
    fading_ = false;
    battle_ = false;
    // In-order play then continues from the track asked for.
    last_index_ = static_cast<std::size_t>(it - tracks_.begin());
    start(listed);
}

void Music::stop() {
    loading_.reset();
    silence();
    fading_ = false;
}

void Music::fade_out() {
    start_fade();
}

std::string Music::playing() const {
    // current_ keeps its name until the next update after a track ends, so the mixer is asked
    // first.
    return mixer_.playing(channel_) ? current_ : std::string();
}

std::optional<std::string> Music::loading() const {
    if (!loading_) return std::nullopt;
    return loading_->name;
}

}  // namespace tavro::audio
