/*
 * Decides how a game message is presented and plays queued speech one piece at a time. message
 * tries a video first, then a sound or a speech number put into a free slot, and falls back to the
 * chime. update starts the next waiting slot once the channel in current_ has gone quiet. The
 * slots form a ring beginning at head_, which moves past each slot as it is emptied, so speech is
 * heard in the order it was queued. Video and speech draws share one seeded engine, so the order
 * of calls affects what is drawn.
 */
#include "audio/voices.h"

#include <string>

#include "audio/effects.h"
#include "audio/sound_bank.h"
#include "audio/uniform_index.h"
#include "halvkit/audio/mixer.h"

namespace tavro::audio {

namespace ha = halvkit::audio;

namespace {

// With its switch off, a message of this category makes no sound at all; other categories with
// speech off still get the chime.
constexpr std::uint8_t kSwitchedOffCategory = 8;

// A category's switch; categories above 8 have none and count as on.
bool category_on(const std::array<bool, 9>& switches, std::uint8_t category) {
    return category >= switches.size() || switches[category];
}

}  // namespace

Voices::Voices(ha::Mixer& mixer, SoundBank& bank, Effects& effects, std::uint32_t seed)
    : mixer_(mixer), bank_(bank), effects_(effects), random_(seed) {}

// Plays nothing itself: it leaves the drawn number in pending_video, raises video_pending and
// returns true so that message adds no sound. Element 0 of the switches is tested for every
// category, beside the category's own.
bool Voices::show_video(const MessagePlayback& playback, bool on_screen) {
    if (!settings_.video[0] || !category_on(settings_.video, playback.category)) return false;
    if (playback.video_count == 0 || !video_check_) return false;
    bool chance = false;
    // True for one draw in four, when the two lowest bits are both zero. It matters only for an
    // on-screen message without kVideoAlways.
    if ((playback.flags & MessagePlayback::kVideoSometimes) != 0) chance = (random_() & 3u) == 0;
    if (on_screen && (playback.flags & MessagePlayback::kVideoAlways) == 0 && !chance) return false;
    const std::uint32_t k = uniform_index(random_, playback.video_count);
    const auto video = static_cast<std::uint16_t>(playback.video + k);
    // Only the drawn video is checked. If it is unavailable no other is tried, and message goes on
    // to speech.
    if (!video_check_(video)) return false;
    pending_video = video;
    video_pending = true;
    return true;
}

bool Voices::speech_wanted(const MessagePlayback& playback, bool on_screen) const {
    return settings_.speech[0] && category_on(settings_.speech, playback.category) &&
           (!on_screen || (playback.flags & MessagePlayback::kQuietOnScreen) == 0);
}

std::uint16_t Voices::message(const MessagePlayback& playback, bool on_screen) {
    if (playback.category == kSwitchedOffCategory && !settings_.speech[kSwitchedOffCategory]) {
        return playback.flags;
    }
    if (show_video(playback, on_screen)) return playback.flags;
    if (speech_wanted(playback, on_screen)) {
        if (playback.sound) {
            // A full queue refuses the sound, and the chime stands in for it.
            if (!queue(playback.sound)) effects_.request(kChime, 0.0f, 0.0f);
            return playback.flags;
        }
        if (playback.speech_count > 0) {
            if (Slot* slot = free_slot()) {
                // Only the number is stored; the file is read in update when its turn comes.
                slot->speech = draw_speech(playback.speech, playback.speech_count);
                return playback.flags;
            }
        }
    }
    effects_.request(kChime, 0.0f, 0.0f);
    return playback.flags;
}

std::uint16_t Voices::message(std::uint16_t number, bool on_screen) {
    const MessagePlayback* row = message_audio(number);
    return row ? message(*row, on_screen) : 0;
}

bool Voices::speak(std::uint16_t speech, std::uint8_t count) {
    if (count == 0 || !settings_.speech[0]) return false;
    return queue(speech, count);
}

bool Voices::queue(std::uint16_t speech, std::uint8_t count) {
    if (count == 0) return false;
    Slot* slot = free_slot();
    if (slot == nullptr) return false;
    slot->speech = draw_speech(speech, count);
    return true;
}

bool Voices::queue(Sound sound) {
    Slot* slot = free_slot();
    if (slot == nullptr || !sound) return false;
    slot->sound = std::move(sound);
    return true;
}

Voices::Slot* Voices::free_slot() {
    // Searching from head_ puts a new entry behind those already waiting, even after the ring has
    // wrapped.
    for (std::size_t i = 0; i < kSlots; ++i) {
        Slot& slot = slots_[(head_ + i) % kSlots];
        if (slot.free()) return &slot;
    }
    return nullptr;
}

std::uint16_t Voices::draw_speech(std::uint16_t speech, std::uint8_t count) {
    // Variants lie two numbers apart: speech 100 with a count of 3 gives 100, 102 or 104.
    return static_cast<std::uint16_t>(speech + 2u * uniform_index(random_, count));
}

Voices::Sound Voices::sound_of(const Slot& slot) const {
    if (slot.sound) return slot.sound;
    return bank_.load("Speech8/" + std::to_string(slot.speech) + ".wav");
}

void Voices::update() {
    if (current_ != 0 && mixer_.playing(current_)) return;
    current_ = 0;
    // Fixed for the whole loop, because head_ changes inside it.
    const std::size_t start = head_;
    for (std::size_t i = 0; i < kSlots; ++i) {
        const std::size_t index = (start + i) % kSlots;
        Slot& slot = slots_[index];
        if (slot.free()) continue;
        Sound sound = sound_of(slot);
        // Emptied before the sound is checked, so a file that cannot be loaded is skipped and does
        // not block the entries behind it.
        slot = Slot{};
        head_ = (index + 1) % kSlots;
        if (!sound) continue;
        // Speech three quarters as far down as the effects.
        const std::int32_t e = settings_.effect_volume;
        // An effect volume of -1000 gives -1000 + 250 = -750 for speech.
        current_ = mixer_.play(std::move(sound), {ha::Group::voices, gain_of(e - e / 4), 0.0f, false});
        return;
    }
}

void Voices::stop_all() {
    // The waiting slots are cleared as well, or the next update would start one of them. head_ may
    // stay where it is, since an empty ring can begin anywhere.
    for (Slot& slot : slots_) slot = Slot{};
    mixer_.stop(current_);
    current_ = 0;
}

std::size_t Voices::waiting() const {
    std::size_t count = 0;
    for (const Slot& slot : slots_) count += slot.free() ? 0 : 1;
    return count;
}

}  // namespace tavro::audio
