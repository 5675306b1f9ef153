#pragma once

#include <filesystem>
#include <string>

namespace tavro::audio {

// One track of a package's "music.toml": added to the game's music as a new
// peace or battle track, or heard in place of a MUSIC8 track.
struct MusicTrack {
    std::string title;  // in the music lists; unused when it replaces
    std::filesystem::path file;
    bool battle = false;
    std::string replaces;  // empty, or the MUSIC8 track it stands in for
    friend bool operator==(const MusicTrack&, const MusicTrack&) = default;
};

}  // namespace tavro::audio
