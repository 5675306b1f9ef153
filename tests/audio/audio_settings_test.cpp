/*
 * Checks how lines of sound settings become an AudioSettings and how a volume in hundredths of a
 * decibel becomes a linear factor. The parser cases compare whole structs with the defaults plus
 * the expected changes, so a line that alters a field it should not touch fails too. The sample
 * installation's Game.dat then goes through the same parser.
 */
#include "audio/audio_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "halvkit/core/files.h"
#include "tests/sim/sample_world.h"

namespace tavro::audio {
namespace {

TEST(GameDatSound, LinesByTheirKeys) {
    struct Case {
        const char* text;
        std::function<void(AudioSettings&)> change;  // from the defaults
    };
    // Volumes are held between -4000 and 0, and the two numbers of a line are taken separately:
    // after "-300, -200" the line "-5000, abc" sets the first to -4000 and leaves the second at
    // -200. A line with one number changes nothing. For Speach and Video a true flag switches the
    // entry off. True is 1 or "true" in either case, even in quotes; "yes" and "01" count as
    // false. "Musik:" with nothing behind it is ignored, whereas one blank after the colon already
    // makes it false.
    const Case cases[] = {
        {"  volume:-1500, 200",
         [](AudioSettings& s) {
             s.music_volume = -1500;
             s.effect_volume = 0;
         }},
        {"Volume: -5000, abc", [](AudioSettings& s) { s.music_volume = -4000; }},
        {"Volume: -300, -200\nVolume: -5000, abc",
         [](AudioSettings& s) {
             s.music_volume = -4000;
             s.effect_volume = -200;
         }},
        {"Volume: 12x, 0", [](AudioSettings&) {}},
        {"Volume: -100, -7000",
         [](AudioSettings& s) {
             s.music_volume = -100;
             s.effect_volume = -4000;
         }},
        {"Volume: 99999999999, -5", [](AudioSettings& s) { s.effect_volume = -5; }},
        {"Volume: -20", [](AudioSettings&) {}},
        {"Speach: 3, 1", [](AudioSettings& s) { s.speech[3] = false; }},
        {"Speach: 3, 1\nSpeach: 3, 0", [](AudioSettings&) {}},
        {"Speach: 3, 1\nSpeach: 3, no", [](AudioSettings&) {}},
        {"Speach: 0, TRUE", [](AudioSettings& s) { s.speech[0] = false; }},
        {"Speach: 9, 1\nSpeach: -1, 1\nSpeach: 8", [](AudioSettings&) {}},
        {"Video: 8, 1\r\nVideo: 2, 1\r\n", [](AudioSettings& s) { s.video[8] = s.video[2] = false; }},
        {"Musik: 0\nMusik :1", [](AudioSettings& s) { s.music = false; }},
        {"Musik: 0\nMUSIK:TRUE", [](AudioSettings&) {}},
        {"Musik: 1\nMusik: 0", [](AudioSettings& s) { s.music = false; }},
        {"Musik: 0\nMusik: \"true\"", [](AudioSettings&) {}},
        {"Musik: 0\nMusik:", [](AudioSettings& s) { s.music = false; }},
        {"Musik:", [](AudioSettings&) {}},
        {"Musik: ", [](AudioSettings& s) { s.music = false; }},
        {"Musik: yes", [](AudioSettings& s) { s.music = false; }},
        {"Musik: 01", [](AudioSettings& s) { s.music = false; }},
        {"Musikbox: 0\nMusi: 0", [](AudioSettings&) {}},
        {"\t\tSamples: 0\r\n\tRandom: false\r\n",
         [](AudioSettings& s) { s.effects = s.random_music = false; }},
        {"Random: 0,", [](AudioSettings& s) { s.random_music = false; }},
        {"", [](AudioSettings&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AudioSettings wanted;
        c.change(wanted);
        EXPECT_EQ(parse_audio_settings(c.text), wanted);
    }
}

TEST(GameDatSound, SampleInstallationReadsAsWritten) {
    const auto path = sim::sample::Installation::get().directory.resolve("Game.dat");
    ASSERT_TRUE(path.has_value());
    auto bytes = halvkit::core::read_file(*path);
    ASSERT_TRUE(bytes.ok());
    const AudioSettings read = parse_audio_settings(std::string(bytes.value().begin(), bytes.value().end()));
    AudioSettings wanted;
    // Fields not named here have to come out of the file at their defaults.
    wanted.random_music = false;
    wanted.music_volume = -1200;
    wanted.effect_volume = -300;
    wanted.speech[5] = false;
    wanted.video[2] = false;
    EXPECT_EQ(read, wanted);
}

TEST(GainOf, HundredthsOfADecibel) {
    // The factor is 10 to the power of value / 2000: -1000 gives 10^-0.5, about 0.3162. Values
    // above 0 do not amplify.
    EXPECT_EQ(gain_of(0), 1.0f);
    EXPECT_EQ(gain_of(500), 1.0f);
    EXPECT_NEAR(gain_of(-600), 0.501f, 0.001f);
    EXPECT_NEAR(gain_of(-1000), 0.3162f, 0.0001f);
    EXPECT_NEAR(gain_of(-2000), 0.1f, 1e-6f);
    EXPECT_NEAR(gain_of(-4000), 0.01f, 1e-7f);
    EXPECT_GT(gain_of(-7999), 0.0f);
    EXPECT_NEAR(gain_of(-7999), 0.0001f, 0.000001f);
    // From -8000 down the result is exactly zero, where the formula would still give 0.0001; -7999
    // is the last step that can be heard as a factor above zero.
    EXPECT_EQ(gain_of(-8000), 0.0f);
    EXPECT_EQ(gain_of(-9000), 0.0f);
}

}  // namespace
}  // namespace tavro::audio
