#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tavro::assets {

// A sound a content package brings in its "sounds.toml".
struct PackageSound {
    std::string id;              // "<package>:<name>"
    std::uint16_t number = 0;    // 1000 and up
    std::filesystem::path file;  // in the package's folder
    std::string replaces;        // a SAMPLES sound it stands in for, in lower case; empty for none
    friend bool operator==(const PackageSound&, const PackageSound&) = default;
};

// Whether the file's first four bytes are those of a WAVE ("RIFF"), Ogg
// Vorbis ("OggS") or FLAC ("fLaC") file; false for a file that cannot be
// read, is no regular file or is shorter. Reads only those four bytes.
bool is_sound_file(const std::filesystem::path& file);

}  // namespace tavro::assets
