#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The number of the first package sound, and how many sounds the packages
// bring together.
inline constexpr std::uint16_t kFirstPackageSound = 1000;
inline constexpr std::size_t kMostPackageSounds = 1024;

// Reads a package's "sounds.toml": each table declares a sound whose file
// starts like a sound file, appended under the next sound number. Never
// fails; each fault is a warning and costs its table, and at the limit the
// rest of the file is passed over with one warning.
void apply_sounds_file(std::vector<PackageSound>& sounds, std::string_view package,
                       const std::filesystem::path& folder, std::string_view text,
                       std::vector<std::string>& warnings);

// The first sound whose id is exactly `id`, or null.
const PackageSound* find_package_sound(std::span<const PackageSound> sounds, std::string_view id);

}  // namespace tavro::assets
