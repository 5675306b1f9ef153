// A user's own content: a package in the mods folder brings a good, a farm
// with its picture, a chime and a scenario whose script greets the player
// and fills the warehouse; beside it two packages whose scripts run away.
// The menu's Mods page switches the package off and on again, its scenario
// starts from the games page, the greeting stands in the log and the message
// bar, the good in the goods window, and the sandbox stops the two runaway
// scripts while the game plays on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "tests/roads/road.h"
#include "tests/support/package_builder.h"
#include "tools/halvwrite/png_file.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/wave_writer.h"

namespace tavro_test::road {
namespace {

using road4_colour = std::array<std::uint8_t, 3>;

// The farm's picture and the good's, in colours that nothing of the sample
// shows, so that a screenshot tells where they are drawn.
constexpr road4_colour kRoad4Farm = {255, 255, 0};
constexpr road4_colour kRoad4Crocus = {230, 120, 20};

// The scenario's script: it greets the first player by the package's
// message, puts 25 t of saffron into that player's first city, builds the
// package's farm at the first tile of the town's island that takes it, and
// tells every twentieth second, so the log shows the game going on.
constexpr std::string_view kRoad4Script =
    "state = {seconds = 0}\n"
    "\n"
    "function on_start()\n"
    "  local first = game.player(0)\n"
    "  print(\"the coast opens for \" .. first.name)\n"
    "  game.message(\"greeting\", {name = first.name}, 0)\n"
    "  local city = game.cities(0)[1]\n"
    "  print(\"saffron: \" .. game.add_goods(city.island, city.city, \"saffron\", 25) .. \" t in \" .. "
    "city.name)\n"
    "  for y = 0, 15 do\n"
    "    for x = 0, 15 do\n"
    "      if game.build(0, city.island, \"saffron_farm\", x, y) == true then\n"
    "        print(\"saffron farm built at \" .. x .. \", \" .. y)\n"
    "        return\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "  print(\"no place for the saffron farm\")\n"
    "end\n"
    "\n"
    "function on_second()\n"
    "  state.seconds = state.seconds + 1\n"
    "  if state.seconds % 20 == 0 then print(state.seconds .. \" seconds on the coast\") end\n"
    "end\n";

// Half a second of a chime's tone, quietly, at a pitch between the sample's
// effects (up to 2325 Hz) and its speech (from 2500 Hz).
constexpr double kRoad4ChimeHz = 2410.0;
std::string road4_chime() {
    constexpr std::uint32_t kRate = 22050;
    const halvwrite::Bytes wave =
        halvwrite::wave_pcm16(kRate, 1, halvwrite::tone16(kRoad4ChimeHz, kRate, 1, kRate / 2, 0.25));
    return std::string(wave.begin(), wave.end());
}

std::string road4_png(std::uint32_t width, std::uint32_t height, road4_colour colour) {
    const halvwrite::Bytes png = halvwrite::solid_png(width, height, {colour[0], colour[1], colour[2], 255});
    return std::string(png.begin(), png.end());
}

// The mods folder as the user filled it: "saffron" with everything a package
// brings, "looper", whose script never ends its start, and "hoarder", whose
// script keeps every string it makes.
void road4_write_packages(const fs::path& mods) {
    const PackageBuilder saffron("saffron", mods / "saffron");
    saffron
        .text("mod.toml",
              "name = \"Saffron Coast\"\nversion = \"1.0\"\ndescription = \"Saffron fields on the coast\"\n")
        .text("goods.toml",
              "[saffron]\nprice = 90\nicon = \"halvoria:spices\"\npicture = \"saffron:crocus\"\nname.en = "
              "\"Saffron\"\n")
        .text("icons.toml", "[crocus]\nimage = \"icons/crocus.png\"\n")
        .bytes("icons/crocus.png", road4_png(16, 16, kRoad4Crocus))
        .text("graphics.toml", "[farm]\nimage = \"gfx/farm.png\"\nwidth = 64\nheight = 32\n")
        .bytes("gfx/farm.png", road4_png(64, 32, kRoad4Farm))
        .text(
            "own_buildings.toml",
            "[saffron_farm]\nlike = \"halvoria:20515\"\nware = \"saffron:saffron\"\ngfx = \"saffron:farm\"\n")
        .bytes("sounds/chime.wav", road4_chime())
        .text("messages.toml",
              "[greeting]\nicon = \"scroll\"\nsound = \"sounds/chime.wav\"\n"
              "text.en = \"Saffron blooms on the coast, {name}!\"\n")
        .text("scenarios.toml",
              "[coast]\nfile = \"maps/coast.szm\"\nscript = \"coast.lua\"\nname.en = \"The saffron coast\"\n"
              "briefing.en = \"Grow saffron on the coast.\"\nstars = 1\n")
        .text("coast.lua", kRoad4Script);
    const halvwrite::Bytes map = halvwrite::sample_scenario();
    saffron.bytes("maps/coast.szm", std::string(map.begin(), map.end()));

    PackageBuilder("looper", mods / "looper")
        .text("mod.toml", "name = \"Looper\"\nversion = \"1.0\"\n")
        .text("script.lua", "function on_start()\n  while true do end\nend\n");
    PackageBuilder("hoarder", mods / "hoarder")
        .text("mod.toml", "name = \"Hoarder\"\nversion = \"1.0\"\n")
        .text("script.lua",
              "hoard = {}\n"
              "function on_start()\n"
              "  local i = 0\n"
              "  while true do\n"
              "    i = i + 1\n"
              "    hoard[i] = string.rep(\"x\", 4096) .. i\n"
              "  end\n"
              "end\n");
}

// The pixels of the colour in the screenshot, within the rectangle.
std::size_t road4_pixels(const fs::path& shot, road4_colour colour, std::uint32_t x0, std::uint32_t y0,
                         std::uint32_t x1, std::uint32_t y1) {
    const auto bytes = halvkit::core::read_file(shot);
    EXPECT_TRUE(bytes.ok()) << shot;
    if (!bytes.ok()) return 0;
    const auto image = halvkit::core::decode_png(bytes.value());
    EXPECT_TRUE(image.ok()) << shot;
    if (!image.ok()) return 0;
    const halvkit::core::PngImage& png = image.value();
    std::size_t count = 0;
    for (std::uint32_t y = y0; y < y1 && y < png.height; ++y) {
        for (std::uint32_t x = x0; x < x1 && x < png.width; ++x) {
            const std::size_t at = (std::size_t{y} * png.width + x) * 4;
            if (png.pixels[at] == colour[0] && png.pixels[at + 1] == colour[1] &&
                png.pixels[at + 2] == colour[2])
                ++count;
        }
    }
    return count;
}

// The windows of the disk driver's capture that hold the tone clearly.
std::size_t road4_heard(const fs::path& capture, double hz) {
    EXPECT_TRUE(fs::exists(capture)) << capture;
    return tavro_test::road::tone_windows(tavro_test::road::captured_sound(capture), hz);
}

// Where `part` stands in the log after `from`, failing the test when nowhere.
std::size_t road4_after(const std::string& log, std::string_view part, std::size_t from) {
    const std::size_t at = log.find(part, from);
    EXPECT_NE(at, std::string::npos) << "no \"" << part << "\" after " << from << " in\n" << log;
    return at == std::string::npos ? from : at + part.size();
}

// The two runaway scripts are stopped each with the sandbox's reason, and
// the game runs all its frames to a clean end.
void road4_expect_stopped_and_on(const ChildResult& result, std::string_view frames) {
    EXPECT_EQ(result.exit_code, 0) << result.error;
    EXPECT_TRUE(has_line_with(result.error, "script looper: the script ran too long (more than "))
        << result.error;
    EXPECT_TRUE(has_line_with(result.error, "script hoarder: the script needs more than ")) << result.error;
    EXPECT_TRUE(has_line_with(result.error, std::string(frames) + " frames in ")) << result.error;
}

TEST(Road4, APackageOfTheModsFolderPlaysItsScenarioAndTheSandboxStopsRunawayScripts) {
    const User user("road4");
    road4_write_packages(user.data() / "mods");

    // The Mods page switches the package off; the settings keep it so.
    const ChildResult off =
        run(user,
            documented("build/play/app/tavrolan --game-dir build/play/sample-installation --menu --frames 20 "
                       "--screenshot road4-off.png --input \"move 215,763@5;down 215,763@6;up 215,763@7;move "
                       "195,281@11;down 195,281@12;up 195,281@13\""));
    EXPECT_EQ(off.exit_code, 0) << off.error;
    const std::size_t loaded = road4_after(off.error, "mods: package saffron 1.0\n", 0);
    road4_after(off.error, "mods: saffron: turned off; the package is not loaded\n", loaded);
    EXPECT_TRUE(fs::exists(user.work() / "road4-off.png"));

    // Next time it starts switched off; the page switches it on, the games
    // page starts its scenario, and the mouse rests on the newest message;
    // what the game plays goes to a file.
    const ChildResult on = run(
        user,
        documented(
            "SDL_AUDIO_DRIVER=disk SDL_AUDIO_DISK_OUTPUT_FILE=road4.raw build/play/app/tavrolan --game-dir "
            "build/play/sample-installation --menu --frames 90 "
            "--screenshot road4-message.png --input \"move 215,763@5;down 215,763@6;up 215,763@7;move "
            "195,281@11;down 195,281@12;up 195,281@13;move 1002,714@17;down 1002,714@18;up "
            "1002,714@19;move 640,191@23;down 640,191@24;up 640,191@25;wheel 711,416,-20@29;move "
            "711,617@33;down 711,617@34;up 711,617@35;move 982,729@39;down 982,729@40;up 982,729@41;move "
            "1038,741@45;down 1038,741@46;up 1038,741@47;move 20,780@55\""));
    std::size_t at = road4_after(on.error, "mods: saffron: turned off; the package is not loaded\n", 0);
    at = road4_after(on.error, "mods: saffron turned on\n", at);
    at = road4_after(on.error, "menu: started the package scenario saffron:coast\n", at);
    road4_after(on.error, "script saffron:coast: the coast opens for ", at);
    road4_after(on.error, "script: message \"saffron:greeting\": Saffron blooms on the coast, ", at);
    road4_after(on.error, "script saffron:coast: saffron: 25 t in ", at);
    road4_after(on.error, "script saffron:coast: saffron farm built at ", at);
    EXPECT_FALSE(has_line_with(on.error, "mods: saffron/")) << "no fault in the package's files\n"
                                                            << on.error;
    road4_expect_stopped_and_on(on, "90");
    // The greeting rang the package's chime.
    const std::size_t chime = road4_heard(user.work() / "road4.raw", kRoad4ChimeHz);
    EXPECT_GE(chime, 3u);
    // The farm stands in its picture on the town's island, left of the panel.
    const std::size_t farm = road4_pixels(user.work() / "road4-message.png", kRoad4Farm, 0, 0, 1010, 760);
    EXPECT_GT(farm, 500u);

    // Again, now at the highest speed for a game minute, so the warehouse's
    // saffron is counted; then the goods window (F2).
    const ChildResult goods = run(
        user,
        documented("build/play/app/tavrolan --game-dir build/play/sample-installation --menu --frames 600 "
                   "--screenshot road4-goods.png --input \"move 640,191@5;down 640,191@6;up 640,191@7;wheel "
                   "711,416,-20@11;move 711,617@15;down 711,617@16;up 711,617@17;move 982,729@21;down "
                   "982,729@22;up 982,729@23;move 1038,741@27;down 1038,741@28;up 1038,741@29;key 43@40;key "
                   "43@42;key 43@44;key 43@46;key 1073741883@580\""));
    at = road4_after(goods.error, "menu: started the package scenario saffron:coast\n", 0);
    at = road4_after(goods.error, "script saffron:coast: 20 seconds on the coast\n", at);
    road4_after(goods.error, "script saffron:coast: 60 seconds on the coast\n", at);
    road4_expect_stopped_and_on(goods, "600");
    // The saffron's picture in the goods window's rows.
    const std::size_t crocus =
        road4_pixels(user.work() / "road4-goods.png", kRoad4Crocus, 120, 160, 900, 700);
    EXPECT_GT(crocus, 300u);

    report(
        "road 4: the Mods page switched a package off and on, its scenario started from the menu, its "
        "script's greeting was logged, shown and rang (" +
        std::to_string(chime) + " windows of its chime), its farm was drawn (" + std::to_string(farm) +
        " px), its good stood in the goods window (" + std::to_string(crocus) +
        " px), and the sandbox stopped a looping and a hoarding script while the frames ran on");
}

}  // namespace
}  // namespace tavro_test::road
