/*
 * Fills a directory tree in the constructor of `PackageFolder` and deletes it in the destructor,
 * so the object has to outlive every read of its files. The tree's name joins the target's name
 * and the process number, which keeps targets running side by side apart. `holds` then judges the
 * paths a reader hands back, and `labelled`, which needs no folder, judges its warnings.
 */
#pragma once

// The package folder the fuzz targets of package data files read against,
// written once per process and removed at its exit: the sample package
// harbour's files, and PNG and sound files of the sizes and first bytes the
// readers' cases name.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "halvkit/core/files.h"
#include "tools/halvwrite/png_file.h"
#include "tools/halvwrite/sample_packages.h"
#include "tools/halvwrite/wave_writer.h"

namespace tavro_fuzz {

struct PackageFolder {
    std::filesystem::path folder;

    explicit PackageFolder(std::string_view target)
        : folder(std::filesystem::temp_directory_path() /
                 ("tavro_" + std::string(target) + "_" + std::to_string(::getpid())) / "pack") {
        std::error_code ignored;
        // A directory with a picture's name: a reader asking for it meets a path that exists but
        // is no regular file.
        std::filesystem::create_directories(folder / "gfx" / "folder.png", ignored);
        for (const halvwrite::PackageFileBytes& file : halvwrite::sample_harbour_files())
            put(file.path, file.bytes);
        for (const halvwrite::PackageFileBytes& file : halvwrite::sample_banners_files())
            put(file.path, file.bytes);
        const halvwrite::PngColour grey = {128, 128, 128, 255};
        put("gfx/walls.png", halvwrite::solid_png(256, 96, grey));
        put("gfx/walls_medium.png", halvwrite::solid_png(96, 48, grey));
        put("gfx/walls_small.png", halvwrite::solid_png(64, 24, grey));
        put("gfx/tiny.png", halvwrite::solid_png(50, 20, grey));
        put("gfx/short_flag.png", halvwrite::solid_png(112, 12, grey));
        put("gfx/dots.png", halvwrite::solid_png(16384, 2, grey));
        put("icons/big.png", halvwrite::solid_png(256, 256, grey));
        put("icons/wide.png", halvwrite::solid_png(257, 10, grey));
        put("s/boom.wav", halvwrite::wave_pcm16(8000, 1, std::vector<std::int16_t>(8, 100)));
        // Three bytes, one short of the four-byte "RIFF" tag.
        put("s/short.wav", text("RIF"));
        put("s/song.ogg", text("OggS"));
        put("s/song.flac", text("fLaC"));
        // A RIFF container whose type at bytes 8 to 11 is "AVI " where a sound file has "WAVE".
        put("s/video.avi", text("RIFFxxxxAVI "));
        put("notes.txt", text("no picture, no sound"));
    }
    ~PackageFolder() {
        std::error_code ignored;
        // The parent goes too, since "pack" lies inside the folder named for this process. With an
        // error code the removal reports failures without throwing out of the destructor.
        std::filesystem::remove_all(folder.parent_path(), ignored);
    }
    // A copy's destructor would delete the files while the other object still names them.
    PackageFolder(const PackageFolder&) = delete;
    PackageFolder& operator=(const PackageFolder&) = delete;

    // Whether a path a reader kept lies inside the folder.
    bool holds(const std::filesystem::path& file) const {
        // The closing slash keeps a sibling such as "pack2" from matching "pack". Normalising
        // resolves ".." in the text alone: "pack/../a.png" falls outside, while symbolic links are
        // not followed.
        const std::string inside = folder.string() + "/";
        return file.lexically_normal().string().rfind(inside, 0) == 0;
    }

private:
    static std::vector<std::uint8_t> text(std::string_view bytes) {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    void put(std::string_view path, const std::vector<std::uint8_t>& bytes) const {
        const std::filesystem::path file = folder / path;
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        // Going on without a file would quietly change what the readers are tested on.
        if (!halvkit::core::write_file(file, bytes).ok()) std::abort();
    }
};

// Every warning starts with the file's label and a blank.
inline bool labelled(const std::vector<std::string>& warnings, std::string_view label) {
    for (const std::string& warning : warnings) {
        // The length test comes first, so that `warning[label.size()]` exists. With the label
        // "pack", "pack x" passes and "packs x" does not; an empty list passes.
        if (warning.size() <= label.size() || warning.compare(0, label.size(), label) != 0 ||
            warning[label.size()] != ' ') {
            return false;
        }
    }
    return true;
}

}  // namespace tavro_fuzz
