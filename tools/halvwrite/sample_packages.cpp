/*
 * Makes the sample's mod packages in memory and writes them below a mods folder. Each list
 * function pairs paths relative to the package's root with finished bytes, drawn from manifest
 * texts, generated pictures, a generated sound, a Lua script and island files. Harbour and reefs
 * are written out as folders, lighthouse as a lone manifest, and banners is packed into a zip, so
 * that both forms of package occur. Folder names are added only when a list is written or packed,
 * which keeps the lists themselves free of them.
 */
#include "tools/halvwrite/sample_packages.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "halvkit/core/png.h"
#include "tools/halvwrite/png_file.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_templates.h"
#include "tools/halvwrite/wave_writer.h"
#include "tools/halvwrite/zip_writer.h"

namespace halvwrite {

namespace {

// The crates' colour, which nothing else of the sample shows, so that a
// picture tells where they are drawn.
constexpr PngColour kMagenta = {255, 0, 255, 255};

// Copies the characters as they are, with no terminating zero and no change of line ends.
Bytes text_file(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A grey anchor on a clear ground, 24 × 24: a ring, a shank with its stock,
// and arms curving up to two flukes, so that it shows tinted as a coat of arms.
Bytes anchor_png() {
    constexpr std::uint32_t kSide = 24;
    Bytes rgba(std::size_t{kSide} * kSide * 4, 0);
    // Sets one opaque grey pixel and ignores points outside the square. The buffer starts as
    // zeros, so whatever is not drawn stays fully transparent. A pixel's bytes start at (y * 24 +
    // x) * 4, which is 204 for x = 3, y = 2.
    const auto put = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= static_cast<int>(kSide) || y >= static_cast<int>(kSide)) return;
        const std::size_t at = (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4;
        rgba[at] = rgba[at + 1] = rgba[at + 2] = 200;
        rgba[at + 3] = 255;
    };
    for (int y = 1; y <= 5; ++y) {  // the ring
        for (int x = 9; x <= 14; ++x) {
            // Keeps just the border of the 6 × 5 field, leaving the ring hollow.
            if (y == 1 || y == 5 || x == 9 || x == 14) put(x, y);
        }
    }
    // Both corners belong to the block, so 11 to 12 by 6 to 20 is 2 wide and 15 high.
    const auto block = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) put(x, y);
        }
    };
    block(11, 6, 12, 20);            // the shank
    block(6, 8, 17, 9);              // the stock
    for (int x = 3; x <= 20; ++x) {  // the arms' curve
        // The distance to the nearer of the two middle columns, 11 and 12, which makes both halves
        // mirror each other. The curve climbs with its square: the middle lies at y = 20, while x
        // = 3 and x = 20 have dx = 8 and 64 / 12 = 5, so they lie at 15.
        const int dx = x < 12 ? 11 - x : x - 12;
        block(x, 20 - dx * dx / 12, x, 21 - dx * dx / 12);
    }
    // These overlap the ends of the arms in rows 15 and 16, so the flukes join the curve without a
    // gap.
    block(2, 13, 3, 16);  // the flukes
    block(20, 13, 21, 16);
    return halvkit::core::encode_png_rgba(kSide, kSide, rgba);
}

// Sprites of `width` × `height` in rows of `columns`, each run of
// `rows` rows in the next of the colours.
Bytes banded_png(std::uint32_t width, std::uint32_t height, std::uint32_t columns, std::uint32_t rows,
                 std::initializer_list<PngColour> colours) {
    const std::uint32_t image_width = width * columns;
    // Every colour gets a full run of `rows` sprite rows, so the height grows with the number of
    // colours. The marines come to 24 * 8 * 4 = 768 pixels high and 16 * 13 = 208 wide.
    const std::uint32_t image_height = height * rows * static_cast<std::uint32_t>(colours.size());
    Bytes rgba;
    rgba.reserve(std::size_t{image_width} * image_height * 4);
    for (std::uint32_t y = 0; y < image_height; ++y) {
        // Picks the band by whole division: with 24 * 8 = 192 pixel rows to a band, y = 191 still
        // has colour 0 and y = 192 has colour 1. As the image height is an exact multiple of the
        // band, the index never passes the last colour.
        const PngColour& colour = colours.begin()[y / (height * rows)];
        for (std::uint32_t x = 0; x < image_width; ++x) {
            rgba.insert(rgba.end(), colour.begin(), colour.end());
        }
    }
    return halvkit::core::encode_png_rgba(image_width, image_height, rgba);
}

// Half a second of a bell's tone, quietly.
Bytes bell_wav() {
    constexpr std::uint32_t kRate = 22050;
    // Half the sample rate is half a second: 11025 samples of 880 Hz on one channel.
    return wave_pcm16(kRate, 1, tone16(880.0, kRate, 1, kRate / 2, 0.25));
}

}  // namespace

// The sample's patrol sails between the two tiles, so both are open sea.
static_assert(kHarbourShipAt == kSamplePatrol[0] && kHarbourShipTo == kSamplePatrol[1]);

// Puts the Lua script together, with the ship's start and goal taken from the constants checked
// above, so script and patrol cannot drift apart. The script counts seconds in its state table and
// prints every second one. At second 2 it gives player 0 money, and at second 3 it adds a ship and
// sends it off, each only if that player exists.
std::string harbour_script() {
    // Gives the two coordinates as Lua arguments, so a tile (40, 12) becomes "40, 12".
    const auto tile = [](std::pair<std::uint16_t, std::uint16_t> at) {
        return std::to_string(at.first) + ", " + std::to_string(at.second);
    };
    return "state = {seconds = 0}\n"
           "\n"
           "function on_start()\n"
           "  print(\"the harbour opens\")\n"
           "  local first = game.player(0)\n"
           "  if first then\n"
           "    print(\"player 0 \" .. first.name .. \" has \" .. first.money)\n"
           "    game.message(\"welcome\", {name = first.name}, 0)\n"
           "  end\n"
           "end\n"
           "\n"
           "function on_second()\n"
           "  state.seconds = state.seconds + 1\n"
           "  if state.seconds % 2 == 0 then\n"
           "    print(state.seconds .. \" seconds\")\n"
           "  end\n"
           "  local first = game.player(0)\n"
           "  if first and state.seconds == 2 then\n"
           "    print(\"money \" .. first.money .. \" -> \" .. game.add_money(0, 500))\n"
           "  end\n"
           "  if first and state.seconds == 3 then\n"
           "    local before = #game.ships(0)\n"
           "    local ship = game.add_ship(0, \"halvoria:small_merchant_ship\", " +
           tile(kHarbourShipAt) +
           ")\n"
           "    if ship then\n"
           "      game.move_ship(ship, " +
           tile(kHarbourShipTo) +
           ")\n"
           "      print(\"ship \" .. ship .. \" added, ships \" .. before .. \" -> \" .. #game.ships(0))\n"
           "    end\n"
           "  end\n"
           "end\n";
}

std::vector<PackageFileBytes> sample_harbour_files() {
    // The script is generated and the map is the sample's own scenario under another name; the
    // other TOML and Lua files are constants. A file that one of the manifests names has to be
    // listed here under the same path to reach the package.
    return {
        {"mod.toml", text_file(kHarbourManifest)},
        {"graphics.toml", text_file(kHarbourGraphics)},
        {"icons.toml", text_file(kHarbourIcons)},
        {"sounds.toml", text_file(kHarbourSounds)},
        {"slots.toml", text_file(kHarbourSlots)},
        {"computers.toml", text_file(kHarbourComputers)},
        {"goods.toml", text_file(kHarbourGoods)},
        {"classes.toml", text_file(kHarbourClasses)},
        {"levels.toml", text_file(kHarbourLevels)},
        {"factions.toml", text_file(kHarbourFactions)},
        {"balance.toml", text_file(kHarbourBalance)},
        {"buildings.toml", text_file(kHarbourBuildings)},
        {"figures.toml", text_file(kHarbourFigures)},
        {"building_images.toml", text_file(kHarbourBuildingImages)},
        {"figure_images.toml", text_file(kHarbourFigureImages)},
        {"own_figures.toml", text_file(kHarbourOwnFigures)},
        {"own_buildings.toml", text_file(kHarbourOwnBuildings)},
        {"gfx/crates.png", solid_png(256, 128, kMagenta)},
        {"gfx/crates_medium.png", solid_png(128, 64, kMagenta)},
        {"gfx/sloop.png", solid_png(256, 32, {70, 110, 160, 255})},
        // The marines' four sets of 8 rows of 13 sprites, in the players' colours.
        {"gfx/marines.png",
         banded_png(16, 24, 13, 8,
                    {{200, 40, 40, 255}, {40, 60, 200, 255}, {220, 200, 40, 255}, {230, 230, 230, 255}})},
        {"gfx/pearl_hut.png", solid_png(64, 32, {150, 120, 80, 255})},
        {"icons/anchor.png", anchor_png()},
        {"icons/pearl.png", solid_png(16, 16, {240, 235, 220, 255})},
        {"sounds/bell.wav", bell_wav()},
        {"script.lua", text_file(harbour_script())},
        {"messages.toml", text_file(kHarbourMessages)},
        {"scenarios.toml", text_file(kHarbourScenarios)},
        {"bay.lua", text_file(kHarbourBayScript)},
        {"maps/bay.szm", sample_scenario()},
        {"campaigns.toml", text_file(kHarbourCampaigns)},
    };
}

// This list feeds the zip only; no banners folder is written beside it.
std::vector<PackageFileBytes> sample_banners_files() {
    return {
        {"mod.toml", text_file(kBannersManifest)},
        {"readme.txt", text_file("Banners fly from every quay of the harbour.\n")},
        {"graphics.toml", text_file(kBannersGraphics)},
        {"arms.toml", text_file(kBannersArms)},
        {"flags.toml", text_file(kBannersFlags)},
        {"interface.toml", text_file(kBannersInterface)},
        {"gfx/pennant.png", solid_png(128, 12, {210, 210, 210, 255})},
    };
}

// The two islands come from the public functions further down, so a caller of those gets the same
// construction as the package holds.
std::vector<PackageFileBytes> sample_reefs_files() {
    return {
        {"mod.toml", text_file(kReefsManifest)},
        {"climates.toml", text_file(kReefsClimates)},
        {"landscapes.toml", text_file(kReefsLandscapes)},
        {"islands.toml", text_file(kReefsIslands)},
        {"islands/atoll.scp", reefs_atoll()},
        {"islands/lagoon.scp", reefs_lagoon()},
    };
}

Bytes sample_banners_zip() {
    // The archive opens with an entry for the folder itself, and the files follow under the same
    // prefix.
    ZipArchive archive({zip_folder("banners/")});
    // The list is a temporary that lives as long as the loop, and the reference is not const so
    // that each file's bytes can be moved into the archive without a copy.
    for (PackageFileBytes& file : sample_banners_files()) {
        ZipArchiveEntry entry;
        entry.name = "banners/" + file.path;
        entry.data = std::move(file.bytes);
        archive.entries.push_back(std::move(entry));
    }
    // An entry outside the package's folder, of the kind macOS puts into its archives. Whoever
    // reads this zip meets two top folders and has to tell the package from the extra one.
    archive.entries.push_back(zip_file("__MACOSX/banners/._mod.toml", "resource fork"));
    return make_zip(archive);
}

namespace {

// A package island: a template island of that climate and size that names
// no template of the installation.
Bytes reefs_island(std::uint8_t climate, std::uint8_t size_class,
                   std::pair<std::uint16_t, std::uint16_t> size) {
    tavro::assets::Island island = template_island(climate, size_class, 0, size.first, size.second);
    // The island is built from a template first and cut loose from it afterwards; number and flag
    // are changed together so that the header agrees with itself.
    island.header.template_number = 0xFFFF;
    island.header.no_template = true;
    return template_file(island);
}

halvkit::core::Result<halvkit::core::Ok> write_package_folder(const std::filesystem::path& mods,
                                                              const std::string& folder,
                                                              const std::vector<PackageFileBytes>& files) {
    // Joins the folder and the relative path, so "islands/atoll.scp" of reefs ends up as
    // "reefs/islands/atoll.scp" below the mods folder.
    for (const PackageFileBytes& file : files) {
        HALVKIT_TRY(std::ignore, write_tree_file(mods, folder + "/" + file.path, file.bytes));
    }
    return halvkit::core::Ok{};
}

}  // namespace

Bytes reefs_atoll() {
    // Climate 0 and size class 1, where the lagoon has climate 1 and size class 2, so the package
    // covers two of each.
    return reefs_island(0, 1, kReefsAtollSize);
}

Bytes reefs_lagoon() {
    return reefs_island(1, 2, kReefsLagoonSize);
}

halvkit::core::Result<halvkit::core::Ok> write_sample_packages(const std::filesystem::path& mods) {
    HALVKIT_TRY(std::ignore, write_package_folder(mods, "harbour", sample_harbour_files()));
    // A package of nothing but its manifest, which is why it has no list function.
    HALVKIT_TRY(std::ignore, write_tree_file(mods, "lighthouse/mod.toml", as_bytes(kLighthouseManifest)));
    HALVKIT_TRY(std::ignore, write_package_folder(mods, "reefs", sample_reefs_files()));
    // The zip is a single file directly in the mods folder, and the result of writing it is the
    // result of the whole function.
    return write_tree_file(mods, "banners.zip", sample_banners_zip());
}

}  // namespace halvwrite
