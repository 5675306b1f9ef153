/*
 * Checks how the sounds of a content package are accepted: which relative paths may be used, which
 * files count as sounds, and how the text of a sounds.toml becomes numbered entries and warnings.
 * The helper functions are tested directly, while the tests of the whole file go through a fixture
 * that builds a package on disk and parses a text against it. The list of sounds belongs to each
 * test and can be handed to several reads, which is how duplicates and the limit are checked
 * across packages. Warnings are compared as whole strings, so a changed word or line number fails
 * here.
 */
#include "assets/package_sounds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/data_file_frame.h"
#include "assets/package_path.h"
#include "halvkit/core/files.h"
#include "tests/support/package_builder.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tavro::assets::is_sound_file;
using tavro::assets::safe_package_path;

// The length limit counts bytes: 255 pass and 256 do not. Dots matter only when they are a whole
// part, so "..a/b.." passes while "./a.wav" and "music/../a.wav" do not, even though the latter
// would still end inside the folder. Empty parts are refused too, whether at the start, in the
// middle or at the end.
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
    // Each character stands between two good letters, as in "a*b", so nothing but that character
    // can cause the refusal.
    for (const char bad : {'"', '*', ':', '<', '>', '?', '\\', '|'}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(safe_package_path(std::string("a") + bad + "b"));
    }
}

// The file name and the bytes after the fourth have no say: a RIFF file that holds AVI data
// passes, and so does a file of exactly the four bytes "fLaC". The comparison is exact in case, so
// "riff" fails.
TEST(PackageSounds, ASoundFileIsKnownByItsFirstFourBytes) {
    tavro_test::TempFolder folder("package_sounds");
    // Runs while the table below is being filled, so each row makes its own file and keeps its
    // path. EXPECT is used because an ASSERT cannot return from a lambda that has a result.
    const auto write = [&](const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(halvkit::core::write_file(folder.path / name,
                                              std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
                        .ok());
        return folder.path / name;
    };
    // A folder with a sound's file name must give false like a missing file.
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

namespace sounds_file {

using Lines = std::vector<std::string>;
using tavro::assets::PackageSound;

// The order of the members matters: pk is built from temp.path, and members are initialised in the
// order of their declaration.
struct Folder {
    tavro_test::TempFolder temp{"package_sounds_file"};
    tavro_test::PackageBuilder pk{"pk", temp.path / "pk"};

    // Besides good sounds, the package gets files that each fail in one way: one too short for the
    // four bytes, a picture named .wav and a folder named .wav.
    Folder() {
        pk.wav("s/boom.wav")
            .bytes("s/short.wav", "RIF")
            .png("s/picture.wav", 4, 4)
            .bytes("s/video.avi", "RIFFxxxxAVI ");
        pk.bytes("s/song.ogg", "OggS\2").bytes("s/song.flac", "fLaC");
        fs::create_directories(pk.folder / "s/folder.wav");
    }

    // The warnings start empty on each call, but the sounds are added to the caller's list.
    // Another package name changes who the text belongs to, while the files are still looked up in
    // the same folder.
    Lines read(std::vector<PackageSound>& sounds, std::string_view text,
               std::string_view package = "pk") const {
        Lines warnings;
        tavro::assets::apply_sounds_file(sounds, package, pk.folder, text, warnings);
        return warnings;
    }
};

// Numbers follow the order in the text. An unknown field costs a warning but not the sound, and
// the name in 'replaces' is stored in lower case, so "Boom_2" becomes "boom_2".
TEST(SoundsFile, SoundsAreNumberedFrom1000) {
    const Folder folder;
    std::vector<PackageSound> sounds;
    EXPECT_EQ(folder.read(sounds,
                          "[boom]\nfile = \"s/boom.wav\"\nreplaces = \"Boom_2\"\n"
                          "[song]\nfile = \"s/song.ogg\"\nvolume = 3\n[flac]\nfile = \"s/song.flac\"\n"),
              Lines{"pk/sounds.toml line 6: 'volume' is no field of a sound and is passed over"});
    EXPECT_EQ(sounds, (std::vector<PackageSound>{{"pk:boom", 1000, folder.pk.folder / "s/boom.wav", "boom_2"},
                                                 {"pk:song", 1001, folder.pk.folder / "s/song.ogg", ""},
                                                 {"pk:flac", 1002, folder.pk.folder / "s/song.flac", ""}}));
    // The result points into the caller's vector, so anything that makes the vector grow can leave
    // it dangling. The search is exact in case.
    EXPECT_EQ(tavro::assets::find_package_sound(sounds, "pk:song"), &sounds[1]);
    EXPECT_EQ(tavro::assets::find_package_sound(sounds, "pk:Song"), nullptr);
    // The first pk:boom came from the earlier read, so duplicates are found against the whole list
    // and not just within one text.
    EXPECT_EQ(folder.read(sounds, "[boom]\nfile = \"s/boom.wav\"\n"),
              Lines{"pk/sounds.toml line 1: pk:boom is declared twice; the second is passed over"});
}

TEST(SoundsFile, RefusedSounds) {
    const Folder folder;
    const std::string samples = "is the name of a sound file of SAMPLES without \".wav\"";
    const std::string path = "is the path of a sound file in the package, folders split by '/'";
    const std::string missing = " is missing or no WAV, Ogg Vorbis or FLAC file";
    // The limit of 'replaces' is met by 64 letters and passed by 65. In the backslash case the C++
    // literal puts two backslashes into the text, which TOML reads as one.
    const struct {
        std::string text;
        Lines warnings;
        std::string replaces;  // of the sound taken; "-" for none taken
    } cases[] = {
        {"[a]\nfile = \"s/boom.wav\"\nreplaces = \"" + std::string(64, 'Q') + "\"\n",
         {},
         std::string(64, 'q')},
        {"[a]\nfile = \"s/boom.wav\"\nreplaces = \"" + std::string(65, 'q') + "\"\n",
         {"pk/sounds.toml line 3: 'replaces' " + samples},
         "-"},
        {"[a]\nfile = \"s/boom.wav\"\nreplaces = \"boom.wav\"\n",
         {"pk/sounds.toml line 3: 'replaces' " + samples},
         "-"},
        {"[a]\nfile = \"s/boom.wav\"\nreplaces = \"boom-2\"\n",
         {"pk/sounds.toml line 3: 'replaces' " + samples},
         "-"},
        {"[a]\nfile = \"s/boom.wav\"\nreplaces = \"\"\n",
         {"pk/sounds.toml line 3: 'replaces' " + samples},
         "-"},
        {"[a]\nfile = \"s/boom.wav\"\nreplaces = 2\n", {"pk/sounds.toml line 3: 'replaces' " + samples}, "-"},
        {"[a]\nreplaces = \"boom\"\n", {"pk/sounds.toml line 1: pk:a needs a 'file'"}, "-"},
        {"[a]\n", {"pk/sounds.toml line 1: pk:a needs a 'file'"}, "-"},
        {"[a]\nfile = \"s/none.wav\"\n", {"pk/sounds.toml line 1: s/none.wav" + missing}, "-"},
        {"[a]\nfile = \"s/folder.wav\"\n", {"pk/sounds.toml line 1: s/folder.wav" + missing}, "-"},
        {"[a]\nfile = \"s/short.wav\"\n", {"pk/sounds.toml line 1: s/short.wav" + missing}, "-"},
        {"[a]\nfile = \"s/picture.wav\"\n", {"pk/sounds.toml line 1: s/picture.wav" + missing}, "-"},
        {"[a]\nfile = \"s/video.avi\"\n", {}, ""},
        {"[a]\nfile = \"../pk/s/boom.wav\"\nreplaces = \"boom\"\n",
         {"pk/sounds.toml line 2: 'file' " + path},
         "-"},
        {"[a]\nfile = \"/s/boom.wav\"\n", {"pk/sounds.toml line 2: 'file' " + path}, "-"},
        {"[a]\nfile = \"s\\\\boom.wav\"\n", {"pk/sounds.toml line 2: 'file' " + path}, "-"},
        {"[a]\nfile = 7\n", {"pk/sounds.toml line 2: 'file' " + path}, "-"},
        {"[a]\nfile = false\n", {"pk/sounds.toml line 2: 'file' " + path}, "-"},
        {"[A]\nfile = \"s/boom.wav\"\n",
         {"pk/sounds.toml line 1: [A]: a sound's name holds only lower case letters, digits and '_'"},
         "-"},
        {"file = \"s/boom.wav\"\n",
         {"pk/sounds.toml line 0: []: a sound's name holds only lower case letters, digits and '_'"},
         "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<PackageSound> sounds;
        EXPECT_EQ(folder.read(sounds, c.text), c.warnings);
        // An empty string already means a sound that replaces nothing, so a refused table needs a
        // mark of its own. "-" is free for this because a hyphen is not accepted in 'replaces'.
        if (c.replaces == "-") {
            EXPECT_TRUE(sounds.empty());
        } else {
            ASSERT_EQ(sounds.size(), 1u);
            EXPECT_EQ(sounds[0].replaces, c.replaces);
        }
    }
}

TEST(SoundsFile, AtTheLimitTheRestOfTheFileIsPassedOver) {
    const Folder folder;
    std::vector<PackageSound> sounds;
    std::string text;
    // The tables may share one file, since only their names must differ. The last number is 1000 +
    // 1023 = 2023.
    for (int i = 0; i < 1024; ++i) text += "[s" + std::to_string(i) + "]\nfile = \"s/boom.wav\"\n";
    EXPECT_EQ(folder.read(sounds, text), Lines{});
    ASSERT_EQ(sounds.size(), 1024u);
    EXPECT_EQ(sounds.back().number, 2023);
    // A table with a fault still gets its warning before the limit is met.
    EXPECT_EQ(
        folder.read(
            sounds,
            "[Bad]\nfile = 1\n[x]\nfile = \"s/boom.wav\"\n[y]\nfile = 3\n[z]\nfile = \"s/boom.wav\"\n",
            "late"),
        (Lines{"late/sounds.toml line 1: [Bad]: a sound's name holds only lower case letters, digits and '_'",
               "late/sounds.toml line 3: the packages have at most 1024 sounds together; the rest are passed "
               "over"}));
    // The limit counts the sounds of all packages in the list, and each further file that meets it
    // gets its own single warning. In the read before, [y] has a bad 'file' but stays silent
    // because reading stopped at [x].
    EXPECT_EQ(
        folder.read(sounds, "[w]\nfile = \"s/boom.wav\"\n", "later"),
        Lines{"later/sounds.toml line 1: the packages have at most 1024 sounds together; the rest are passed "
              "over"});
    EXPECT_EQ(sounds.size(), 1024u);
}

}  // namespace sounds_file

}  // namespace
