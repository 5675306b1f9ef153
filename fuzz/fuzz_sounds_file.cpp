#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_sounds.h"
#include "fuzz/package_folder.h"

namespace ta = tavro::assets;

// Any text over the package folder: sounds are numbered from 1000 in list
// order, start like sound files inside the folder, replace lower-case
// names, and reading the same text again adds nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder package("fuzz_sounds_file");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::PackageSound> sounds;
    std::vector<std::string> warnings;
    ta::apply_sounds_file(sounds, "pack", package.folder, text, warnings);
    if (!tavro_fuzz::labelled(warnings, "pack/sounds.toml")) std::abort();
    if (sounds.size() > ta::kMostPackageSounds) std::abort();
    std::set<std::string> ids;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const ta::PackageSound& sound = sounds[i];
        if (std::size_t{sound.number} != ta::kFirstPackageSound + i) std::abort();
        if (!ids.insert(sound.id).second) std::abort();
        if (!package.holds(sound.file) || !ta::is_sound_file(sound.file)) std::abort();
        if (sound.replaces.size() > 64) std::abort();
        for (const char c : sound.replaces) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) std::abort();
        }
    }

    const std::size_t kept = sounds.size();
    std::vector<std::string> again;
    ta::apply_sounds_file(sounds, "pack", package.folder, text, again);
    if (sounds.size() != kept) std::abort();
    return 0;
}
