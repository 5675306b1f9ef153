#include "audio/game_sound.h"

namespace tavro::app {

GameSound::GameSound(const assets::GameDirectory&, bool effects_allowed, bool music_allowed)
    : effects_allowed_(effects_allowed), music_allowed_(music_allowed) {}

}  // namespace tavro::app
