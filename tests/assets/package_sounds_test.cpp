#include "assets/package_sounds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/data_file_frame.h"
#include "assets/package_path.h"
#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tavro::assets::is_sound_file;
using tavro::assets::safe_package_path;

TEST(PackagePath, OnlyPathsThatStayInTheFolderPass) {
    const struct {
        std::string text;
        bool safe;
    } cases[] = {
        {"music/harbour.ogg", true},
        {"a", true},
        {"songs/\xC3\xA9t\xC3\xA9.flac", true},  // bytes above 0x7F
        {"..a/b..", true},
        {std::string(255, 'x'), true},
        {std::string(256, 'x'), false},
        {"", false},
        {"/music/a.wav", false},
        {"music/", false},
        {"music//a.wav", false},
        {"./a.wav", false},
        {"music/../a.wav", false},
        {"..", false},
        {"music\\a.wav", false},
        {"c:a.wav", false},
        {"a\tb.wav", false},
        {std::string("a\0b", 3), false},
        {"a\x7F.wav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(safe_package_path(c.text), c.safe);
    }
    for (const char bad : {'"', '*', ':', '<', '>', '?', '\\', '|'}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(safe_package_path(std::string("a") + bad + "b"));
    }
}

TEST(PackageSounds, ASoundFileIsKnownByItsFirstFourBytes) {
    tavro_test::TempFolder folder("package_sounds");
    const auto write = [&](const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(halvkit::core::write_file(folder.path / name,
                                              std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
                        .ok());
        return folder.path / name;
    };
    fs::create_directories(folder.path / "folder.wav");
    const struct {
        const char* what;
        fs::path file;
        bool sound;
    } cases[] = {
        {"a WAVE file", write("a.wav", "RIFFxxxxWAVEfmt "), true},
        {"a RIFF file of another kind", write("b.wav", "RIFFxxxxAVI "), true},
        {"Ogg", write("c.ogg", "OggS\2"), true},
        {"FLAC", write("d.flac", "fLaC"), true},
        {"three bytes", write("e.wav", "RIF"), false},
        {"a PNG file", write("f.png", "\x89PNG\r\n\x1a\n"), false},
        {"lower case", write("g.wav", "riff...."), false},
        {"missing", folder.path / "none.wav", false},
        {"a folder", folder.path / "folder.wav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_sound_file(c.file), c.sound);
    }
}

TEST(DataFileFrame, LinePrefix) {
    EXPECT_EQ(tavro::assets::line_of("pack/music.toml", 12), "pack/music.toml line 12: ");
    EXPECT_EQ(tavro::assets::line_of("", 0), " line 0: ");
}

}  // namespace
