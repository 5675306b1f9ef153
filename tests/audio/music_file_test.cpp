/*
 * Feeds small music.toml texts to apply_music_file and compares the two lists it fills: the tracks
 * kept and the warnings. Sound files written to a temporary folder stand behind the texts, because
 * a track is kept only if its path leads to a file that passes as a sound. The first test runs a
 * table of single texts, the second tries malformed paths, and the third passes the same two lists
 * through two calls to show how packages share titles.
 */
#include "audio/music_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/audio/sound_fixture.h"
#include "tests/support/temp_folder.h"

namespace tavro::audio {
namespace {

namespace fs = std::filesystem;

// Two packages' folders with a few sound files and a text file.
struct Packages {
    // Must stay declared before the two paths below: members are initialised in declaration order,
    // and both paths are built from this folder's path.
    tavro_test::TempFolder folder{"music_file"};
    fs::path one = folder.path / "one";
    fs::path two = folder.path / "two";

    // Both packages get files of the same names, so in an expected track only the folder part of
    // the path tells which package it came from.
    Packages() {
        for (const fs::path& package : {one, two}) {
            tavro_test::sound::write(package / "songs" / "calm.wav", tavro_test::sound::tone_file(100));
            tavro_test::sound::write(package / "storm.wav", tavro_test::sound::tone_file(100));
        }
        // The name ends in .wav but the content is plain text, so the case that uses it shows that
        // the extension alone does not make a sound file.
        const std::string text = "not a sound";
        tavro_test::sound::write(one / "notes.wav", std::vector<std::uint8_t>(text.begin(), text.end()));
        const std::string riff =
            "RIFF\x10\x00\x00\x00"
            "AVI LIST";
        tavro_test::sound::write(one / "clip.wav", std::vector<std::uint8_t>(riff.begin(), riff.end()));
    }
};

// Every problem of a package's music file as its warning, and the tracks
// that are kept.
TEST(MusicFile, WarningsAndTracks) {
    const Packages packages;
    const struct {
        const char* what;
        std::string text;
        // Compared whole and in order, except that a single warning ending in a space stands for
        // the start of a longer message.
        std::vector<std::string> warnings;
        // The values are the title, the full path, whether it is a battle track, and the title it
        // replaces, empty for a track that replaces nothing.
        std::vector<MusicTrack> tracks;
    } cases[] = {
        {"nothing", "", {}, {}},
        {"a file alone is a peace track titled by its table",
         "[calm_waters]\nfile = \"songs/calm.wav\"\n",
         {},
         {{"calm_waters", packages.one / "songs/calm.wav", false, ""}}},
        {"every field",
         "[storm]\nfile = \"storm.wav\"\ntitle = \"The Storm\"\nbattle = true\n",
         {},
         {{"The Storm", packages.one / "storm.wav", true, ""}}},
        {"a replacing track",
         "[x]\nfile = \"storm.wav\"\nreplaces = \"Harbour\"\n",
         {},
         {{"x", packages.one / "storm.wav", false, "Harbour"}}},
        {"a file that does not parse", "[a]\nfile = \n", {"one/music.toml line 2: "}, {}},
        {"no file", "[empty]\n", {"one/music.toml line 1: [empty] needs a 'file'"}, {}},
        {"fields before the first table make a track without a title",
         "file = \"storm.wav\"\n",
         {},
         {{"", packages.one / "storm.wav", false, ""}}},
        {"a battle value in quotes drops the track",
         "[a]\nfile = \"storm.wav\"\nbattle = \"yes\"\n",
         {"one/music.toml line 3: 'battle' is true or false"},
         {}},
        {"an unknown key only warns",
         "[a]\nfile = \"storm.wav\"\nloudness = 3\n",
         {"one/music.toml line 3: 'loudness' is no field of a track and is passed over"},
         {{"a", packages.one / "storm.wav", false, ""}}},
        {"a title of 65 bytes",
         "[a]\nfile = \"storm.wav\"\ntitle = \"" + std::string(65, 't') + "\"\n",
         {"one/music.toml line 3: 'title' is a text of 1 to 64 bytes"},
         {}},
        {"a title of 64 bytes and a long table name",
         "[" + std::string(100, 'n') + "]\nfile = \"storm.wav\"\ntitle = \"" + std::string(64, 't') + "\"\n",
         {},
         {{std::string(64, 't'), packages.one / "storm.wav", false, ""}}},
        {"an empty title",
         "[a]\nfile = \"storm.wav\"\ntitle = \"\"\n",
         {"one/music.toml line 3: 'title' is a text of 1 to 64 bytes"},
         {}},
        {"a replaces of 65 bytes",
         "[a]\nfile = \"storm.wav\"\nreplaces = \"" + std::string(65, 'r') + "\"\n",
         {"one/music.toml line 3: 'replaces' is the title of a MUSIC8 track, 1 to 64 bytes"},
         {}},
        {"a number for a file",
         "[a]\nfile = 3\n",
         {"one/music.toml line 2: 'file' is the path of a sound file in the package, folders split by '/'"},
         {}},
        {"a missing file",
         "[a]\nfile = \"songs/none.wav\"\n",
         {"one/music.toml line 1: songs/none.wav is missing or no WAV, Ogg Vorbis or FLAC file"},
         {}},
        {"a text file",
         "[a]\nfile = \"notes.wav\"\n",
         {"one/music.toml line 1: notes.wav is missing or no WAV, Ogg Vorbis or FLAC file"},
         {}},
        {"a folder",
         "[a]\nfile = \"songs\"\n",
         {"one/music.toml line 1: songs is missing or no WAV, Ogg Vorbis or FLAC file"},
         {}},
        {"a RIFF file of another kind passes here",
         "[a]\nfile = \"clip.wav\"\n",
         {},
         {{"a", packages.one / "clip.wav", false, ""}}},
        {"two tracks of one title",
         "[a]\nfile = \"storm.wav\"\n[b]\nfile = \"storm.wav\"\ntitle = \"a\"\n[A]\nfile = \"storm.wav\"\n",
         {"one/music.toml line 3: a track is called \"a\" already; this one is passed over"},
         {{"a", packages.one / "storm.wav", false, ""}, {"A", packages.one / "storm.wav", false, ""}}},
        {"two replacing one track",
         "[a]\nfile = \"storm.wav\"\nreplaces = \"Harbour\"\n[b]\nfile = \"songs/calm.wav\"\nreplaces = "
         "\"harbour\"\n",
         {},
         {{"a", packages.one / "storm.wav", false, "Harbour"},
          {"b", packages.one / "songs/calm.wav", false, "harbour"}}},
        {"several problems, in order, the rest still read",
         "[a]\nfile = \"../storm.wav\"\ntitle = 5\nfoo = 1\n[b]\nfile = \"storm.wav\"\n",
         {"one/music.toml line 2: 'file' is the path of a sound file in the package, folders split by '/'",
          "one/music.toml line 3: 'title' is a text of 1 to 64 bytes",
          "one/music.toml line 4: 'foo' is no field of a track and is passed over"},
         {{"b", packages.one / "storm.wav", false, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh lists for each case, since apply_music_file adds to what it is given and an
        // earlier case's titles would count as taken.
        std::vector<MusicTrack> tracks;
        std::vector<std::string> warnings;
        apply_music_file(tracks, "one", packages.one, c.text, warnings);
        // Only the text that does not parse takes this branch; the rest of its message is left
        // open. The size is checked first because some cases expect no warning and have no element
        // 0.
        if (c.warnings.size() == 1 && c.warnings[0].back() == ' ') {
            // An assertion rather than an expectation, because the next line reads element 0. A
            // failure here ends the whole test, not just this case.
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].rfind("one/music.toml line 2: ", 0), 0u) << warnings[0];
        } else {
            EXPECT_EQ(warnings, c.warnings);
        }
        EXPECT_EQ(tracks, c.tracks);
    }
}

// Refused paths: a leading slash, a "..", a backslash, an empty part.
TEST(MusicFile, PathsThatLeaveThePackageAreRefused) {
    const Packages packages;
    // Apart from their form these paths would mostly lead to files that exist:
    // "songs/../storm.wav" resolves to storm.wav inside the package and is refused all the same.
    // The four backslashes are two in the TOML text and one in the parsed path.
    for (const char* file : {"/storm.wav", "songs/../storm.wav", "songs\\\\calm.wav", "songs//calm.wav"}) {
        SCOPED_TRACE(file);
        std::vector<MusicTrack> tracks;
        std::vector<std::string> warnings;
        apply_music_file(tracks, "one", packages.one, "[a]\nfile = \"" + std::string(file) + "\"\n",
                         warnings);
        EXPECT_TRUE(tracks.empty());
        EXPECT_EQ(warnings, (std::vector<std::string>{
                                "one/music.toml line 2: 'file' is the path of a sound file in the package, "
                                "folders split by '/'"}));
    }
}

// One list for all packages: a title taken by an earlier package is refused,
// one that differs in case is not.
TEST(MusicFile, TitlesAcrossPackages) {
    const Packages packages;
    // Both calls below get these same lists; the second can only see the title "Storm" as taken
    // because the first left its track here.
    std::vector<MusicTrack> tracks;
    std::vector<std::string> warnings;
    apply_music_file(tracks, "one", packages.one, "[Storm]\nfile = \"storm.wav\"\n", warnings);
    // Three outcomes in one text: "Storm" is taken by package one, "storm" differs in case and is
    // kept, and "r" is kept because naming "Storm" as the track to replace does not claim that
    // title.
    apply_music_file(
        tracks, "two", packages.two,
        "[Storm]\nfile = \"storm.wav\"\n[storm]\nfile = \"storm.wav\"\n[r]\nfile = \"storm.wav\"\n"
        "replaces = \"Storm\"\n",
        warnings);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "two/music.toml line 1: a track is called \"Storm\" already; this one is passed over"}));
    // The first "Storm" keeps its path in package one, and later tracks follow in the order they
    // were read.
    EXPECT_EQ(tracks, (std::vector<MusicTrack>{{"Storm", packages.one / "storm.wav", false, ""},
                                               {"storm", packages.two / "storm.wav", false, ""},
                                               {"r", packages.two / "storm.wav", false, "Storm"}}));
}

}  // namespace
}  // namespace tavro::audio
