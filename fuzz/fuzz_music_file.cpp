/*
 * Feeds the fuzzer's bytes as text to apply_music_file twice, over a small folder on disk, and
 * aborts when a result breaks a rule. The first run fills an empty list, whose warnings and tracks
 * are checked one by one; the second starts from a copy of that list, and only its length is
 * compared. The folder is made at the first input and shared by the later ones, while the lists
 * are new for each.
 */
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "assets/package_sounds.h"
#include "audio/music_file.h"
#include "halvkit/core/files.h"

namespace tsound = tavro::audio;

namespace music_file_fuzz {

namespace fs = std::filesystem;

// A package folder of a few files, one per process, removed at exit.
struct Package {
    // The process id keeps fuzzers running side by side out of each other's folder.
    fs::path folder =
        fs::temp_directory_path() / ("tavro_fuzz_music_file_" + std::to_string(::getpid())) / "pack";
    Package() {
        std::error_code ignored;
        fs::create_directories(folder / "songs", ignored);
        const auto put = [this](const char* name, std::string_view bytes) {
            (void)halvkit::core::write_file(folder / name,
                                            std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        };
        put("a.wav", "RIFF\x04\x00\x00\x00WAVE");
        put("b.ogg", "OggS and more");
        put("songs/c.flac", "fLaC");
        put("notes.txt", "no sound");
        put("x", "RIF");
    }
    ~Package() {
        std::error_code ignored;
        // The parent goes too, as it is the folder that carries the process id.
        fs::remove_all(folder.parent_path(), ignored);
    }
};

}  // namespace music_file_fuzz

// Any text over the folder: the tracks kept name sound files inside the
// folder, added titles are unique, every warning names the file, and
// reading the same text again on the same list adds the replacing tracks
// alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const music_file_fuzz::Package package;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<tsound::MusicTrack> tracks;
    std::vector<std::string> warnings;
    tsound::apply_music_file(tracks, "pack", package.folder, text, warnings);
    for (const std::string& warning : warnings) {
        if (warning.rfind("pack/music.toml ", 0) != 0) std::abort();
    }
    // The closing slash keeps a sibling such as "pack2" from passing as inside; normalising first
    // turns "pack/songs/../../x" into a path outside.
    const std::string inside = package.folder.string() + "/";
    std::vector<std::string> titles;
    for (const tsound::MusicTrack& track : tracks) {
        if (track.file.lexically_normal().string().rfind(inside, 0) != 0) std::abort();
        if (!tavro::assets::is_sound_file(track.file)) std::abort();
        if (track.replaces.size() > 64) std::abort();
        if (track.replaces.empty()) titles.push_back(track.title);
    }
    // Sorted first, since adjacent_find sees equal titles only side by side.
    std::sort(titles.begin(), titles.end());
    if (std::adjacent_find(titles.begin(), titles.end()) != titles.end()) std::abort();

    std::vector<tsound::MusicTrack> again = tracks;
    std::vector<std::string> more;
    tsound::apply_music_file(again, "pack", package.folder, text, more);
    const auto replacing = std::count_if(tracks.begin(), tracks.end(),
                                         [](const tsound::MusicTrack& t) { return !t.replaces.empty(); });
    // Three tracks of which one replaces must give 3 + 1 = 4.
    if (again.size() != tracks.size() + static_cast<std::size_t>(replacing)) std::abort();
    return 0;
}
