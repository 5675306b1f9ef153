#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "audio/music_track.h"

namespace tavro::audio {

// Reads one package's "music.toml" (its id, its folder and the file's text):
// appends the tracks it accepts and a warning line for every problem; never
// fails and never stops at a bad entry.
void apply_music_file(std::vector<MusicTrack>& tracks, std::string_view package,
                      const std::filesystem::path& folder, std::string_view text,
                      std::vector<std::string>& warnings);

}  // namespace tavro::audio
