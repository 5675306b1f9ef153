#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "halvkit/core/result.h"
#include "tools/halvwrite/output.h"

namespace halvwrite {

// The sample's content packages, as a user's mods folder holds them: the
// folder "harbour", the zip "banners.zip" (everything under one top folder,
// beside the resource folder one zip tool adds), which needs harbour, the
// folder "lighthouse", which needs a package that is not there, and the
// folder "reefs", which brings what new worlds are made of.
inline constexpr std::string_view kHarbourManifest =
    "name = \"Harbour\"\n"
    "version = \"1.0\"\n"
    "description = \"Quays and cranes for the sample's ports\"\n";
inline constexpr std::string_view kBannersManifest =
    "name = \"Banners\"\n"
    "version = \"2.1\"\n"
    "description = \"Flags over the harbour\"\n"
    "depends.harbour = \">=1.0\"\n";
inline constexpr std::string_view kLighthouseManifest =
    "name = \"Lighthouse\"\n"
    "version = \"0.3\"\n"
    "depends.tides = \">=2\"\n";

// Harbour's data files: an image of 16 crates of 64 × 32 (its large file
// 256 × 128, its medium one 128 × 64), as many as the sample's warehouse
// draws (2 × 2 tiles and three more views 4 sprites apart), in a magenta
// that nothing else of the sample shows; a sloop of 8 sprites of 32 × 32,
// as many as the sample's small merchant ship draws (8 directions, one
// sprite apart); marines of 16 × 24, four sets of the 104 sprites a
// swordsman of the sample draws (8 directions of 13 frames), one per player
// colour; a pearl diver's hut, the one sprite of the sample's one-tile
// smithy; two icons and a bell.
inline constexpr std::uint32_t kHarbourCrateSprites = 16;
inline constexpr std::uint32_t kHarbourSloopSprites = 8;
inline constexpr std::uint32_t kHarbourMarineSprites = 4 * 104;
inline constexpr std::uint32_t kHarbourPearlHutSprites = 1;
inline constexpr std::string_view kHarbourGraphics =
    "[crates]\n"
    "image = \"gfx/crates.png\"\n"
    "image_medium = \"gfx/crates_medium.png\"\n"
    "width = 64\n"
    "height = 32\n"
    "\n"
    "[sloop]\n"
    "image = \"gfx/sloop.png\"\n"
    "width = 32\n"
    "height = 32\n"
    "\n"
    "[marines]\n"
    "image = \"gfx/marines.png\"\n"
    "width = 16\n"
    "height = 24\n"
    "\n"
    "[pearl_hut]\n"
    "image = \"gfx/pearl_hut.png\"\n"
    "width = 64\n"
    "height = 32\n";
// The warehouse drawn as crates; the small merchant ship as a sloop without
// a shadow.
inline constexpr std::string_view kHarbourBuildingImages =
    "[\"halvoria:warehouse_1\"]\n"
    "image = \"harbour:crates\"\n";
inline constexpr std::string_view kHarbourFigureImages =
    "[\"halvoria:small_merchant_ship\"]\n"
    "image = \"harbour:sloop\"\n"
    "shadow = false\n";
// Marines, swordsmen of the harbour in coats of their own, and the clipper,
// a small merchant ship that rings a bell.
inline constexpr std::string_view kHarbourOwnFigures =
    "[marines]\n"
    "like = \"halvoria:swordsman\"\n"
    "image = \"harbour:marines\"\n"
    "icon = \"harbour:anchor\"\n"
    "name.en = \"Marines\"\n"
    "\n"
    "[clipper]\n"
    "like = \"halvoria:small_merchant_ship\"\n"
    "sound = \"harbour:bell\"\n"
    "name.en = \"Clipper\"\n";
// The pearl diver, a smithy (20515) in a hut of its own that brings up
// pearls, and the harbour chapel, a copy of the sample's chapel (22301) that
// is a public building of a kind of its own.
inline constexpr std::string_view kHarbourOwnBuildings =
    "[pearl_diver]\n"
    "like = \"halvoria:20515\"\n"
    "ware = \"harbour:pearls\"\n"
    "gfx = \"harbour:pearl_hut\"\n"
    "\n"
    "[harbour_chapel]\n"
    "like = \"halvoria:22301\"\n"
    "service = true\n";
inline constexpr std::string_view kHarbourIcons =
    "# The anchor takes the colour of whoever shows it.\n"
    "[anchor]\n"
    "image = \"icons/anchor.png\"\n"
    "tint = true\n"
    "\n"
    "[pearl]\n"
    "image = \"icons/pearl.png\"\n";
inline constexpr std::string_view kHarbourSounds =
    "[bell]\n"
    "file = \"sounds/bell.wav\"\n";

// Harbour's town plan for the computer players: a town keeps a stock of
// wood before it builds its second woodcutter and gets its fire brigade
// early; a new town fishes first, pioneers add a fire brigade, fishers
// search longer for a site and a bakery waits for money.
inline constexpr std::string_view kHarbourSlots =
    "[woodcutter]\n"
    "single_below_stock = 20\n"
    "\n"
    "[fire_brigade]\n"
    "min_houses = 4\n";
inline constexpr std::string_view kHarbourComputers =
    "[founded]\n"
    "order = \"market 1, fisher 2, woodcutter 1, houses 8\"\n"
    "\n"
    "[pioneers]\n"
    "append = \"fire_brigade 1\"\n"
    "\n"
    "[producer.fisher]\n"
    "attempts = 4\n"
    "\n"
    "[producer.bakery]\n"
    "wait = \"money\"\n";
// Harbour's script: it greets the opening, tells the first player's money
// and welcomes that player, and every other second says how many seconds it
// has been open, keeping the count in its saved state. At its second second
// it gives the first player 500 in money; at its third it puts a small
// merchant ship of the first player's on the sea off the town's north coast,
// kHarbourShipAt, and sends it further out to kHarbourShipTo (world tiles).
inline constexpr std::pair<std::uint16_t, std::uint16_t> kHarbourShipAt{22, 17};
inline constexpr std::pair<std::uint16_t, std::uint16_t> kHarbourShipTo{30, 17};
std::string harbour_script();
// Harbour's scenario "bay" (a copy of the sample scenario, with a script of
// its own) and the one-part campaign "voyage" that plays it.
inline constexpr std::string_view kHarbourScenarios =
    "[bay]\n"
    "file = \"maps/bay.szm\"\n"
    "script = \"bay.lua\"\n"
    "name.en = \"The bay\"\n"
    "name.de = \"Die Bucht\"\n"
    "briefing.en = \"Settle the bay and grow to 500 inhabitants.\"\n"
    "briefing.de = \"Besiedle die Bucht und wachse auf 500 Einwohner.\"\n"
    "stars = 2\n"
    "money = 5000\n"
    "goal.inhabitants = 500\n"
    "slot.1 = \"halvoria:settlers\"\n"
    "slot.2 = \"smugglers\"\n";
// The message that harbour's script posts when the game starts, and the one
// its levels give the market.
inline constexpr std::string_view kHarbourMessages =
    "[welcome]\n"
    "icon = \"scroll\"\n"
    "text.en = \"Welcome to the harbour, {name}!\"\n"
    "text.de = \"Willkommen im Hafen, {name}!\"\n"
    "\n"
    "[market_open]\n"
    "like = 62\n"
    "text.en = \"{city} opens its market to the sailors\"\n"
    "text.de = \"{city} öffnet den Seeleuten ihren Markt\"\n";
inline constexpr std::string_view kHarbourBayScript = "print(\"harbour:bay\")\n";
inline constexpr std::string_view kHarbourCampaigns =
    "[voyage]\n"
    "part.1 = \"bay\"\n"
    "carry.money = true\n"
    "name.en = \"The voyage\"\n"
    "name.de = \"Die Reise\"\n";
// Harbour's rules: pearls, the settlers renamed and sailors who want pearls,
// the market's level with a message of its own and a level of docks for the
// sailors, and smugglers in place of the pirates.
inline constexpr std::string_view kHarbourGoods =
    "[pearls]\n"
    "price = 120\n"
    "icon = \"halvoria:jewellery\"\n"
    "picture = \"harbour:pearl\"\n"
    "name.en = \"Pearls\"\n"
    "name.de = \"Perlen\"\n";
inline constexpr std::string_view kHarbourClasses =
    "[\"halvoria:settlers\"]\n"
    "name.en = \"Colonists\"\n"
    "\n"
    "[sailors]\n"
    "like = \"halvoria:settlers\"\n"
    "need.\"harbour:pearls\" = 500\n"
    "public = \"market, chapel | tavern\"\n"
    "name.en = \"Sailors\"\n";
inline constexpr std::string_view kHarbourLevels =
    "[\"halvoria:market\"]\n"
    "message = \"harbour:market_open\"\n"
    "\n"
    "[docks]\n"
    "class = \"harbour:sailors\"\n"
    "min_inhabitants = 50\n";
inline constexpr std::string_view kHarbourFactions =
    "[smugglers]\n"
    "behaviour = \"pirates\"\n"
    "name.en = \"Smugglers\"\n"
    "nests.min = 2\n"
    "replaces = \"halvoria:pirates\"\n";
// Harbour's balance: free traders hold more, castles train faster, pearl
// divers bring up two at a time and the clipper sails fast. The table
// [traders] is a slip of the pen that the game warns about, the sample's one
// faulty line.
inline constexpr std::string_view kHarbourBalance =
    "[trader]\n"
    "max_held = 80\n"
    "\n"
    "[castle]\n"
    "interval_seconds = 8\n"
    "\n"
    "[traders]\n"
    "max_buy = 20\n";
inline constexpr std::string_view kHarbourBuildings =
    "[\"harbour:pearl_diver\"]\n"
    "produce = 2\n";
inline constexpr std::string_view kHarbourFigures =
    "[\"harbour:clipper\"]\n"
    "speed = 600\n";

// Banners' data files: a pennant of 8 sprites of 16 × 12, the red banner's
// coat of arms and the blue banner's flag, and the tools sheet's sprite 12
// (15 in the re-released edition) drawn as harbour's anchor.
inline constexpr std::string_view kBannersGraphics =
    "[pennant]\n"
    "image = \"gfx/pennant.png\"\n"
    "width = 16\n"
    "height = 12\n";
inline constexpr std::string_view kBannersArms =
    "[\"halvoria:red\"]\n"
    "icon = \"harbour:anchor\"\n";
inline constexpr std::string_view kBannersFlags =
    "[\"halvoria:blue\"]\n"
    "image = \"banners:pennant\"\n"
    "tint = true\n";
inline constexpr std::string_view kBannersInterface =
    "[\"tools:12\"]\n"
    "icon = \"harbour:anchor\"\n"
    "keepsake = 15\n";

inline constexpr std::string_view kReefsManifest =
    "name = \"Reefs\"\n"
    "version = \"1.0\"\n"
    "description = \"Warm seas of atolls\"\n";
// Reefs' climate "warm": the south's, growing cocoa and sugar among palms on
// meadows of its own, and the climate of half the islands of an
// archipelago.
inline constexpr std::string_view kReefsClimates =
    "[warm]\n"
    "like = \"south\"\n"
    "name.en = \"Warm seas\"\n"
    "name.de = \"Warme See\"\n"
    "crops = \"cocoa, sugar\"\n"
    "forest = \"halvoria:palm_forest, halvoria:22804, halvoria:22806\"\n"
    "ground = \"halvoria:22702, halvoria:22722, halvoria:22728\"\n"
    "share.archipelago = 50\n";
// Reefs' landscape "atolls": an archipelago of smaller islands without lakes.
inline constexpr std::string_view kReefsLandscapes =
    "[atolls]\n"
    "like = \"archipelago\"\n"
    "max = 40\n"
    "lakes = 0\n"
    "title.en = \"Atolls\"\n"
    "title.de = \"Atolle\"\n";

// One file of a sample package: its path in the package and its bytes.
struct PackageFileBytes {
    std::string path;
    Bytes bytes;
};

// The files of harbour, of banners (as the zip holds them below its top
// folder) and of reefs, manifests first.
std::vector<PackageFileBytes> sample_harbour_files();
std::vector<PackageFileBytes> sample_banners_files();
std::vector<PackageFileBytes> sample_reefs_files();

// Reefs' islands: an atoll of the north, 36 x 36 tiles (size class 1), and a
// lagoon of the south, 44 x 44 (class 2), that asks for the package's warm
// climate.
inline constexpr std::string_view kReefsIslands =
    "[atoll]\n"
    "file = \"islands/atoll.scp\"\n"
    "climate = \"north\"\n"
    "name.en = \"Atoll\"\n"
    "name.de = \"Atoll\"\n"
    "\n"
    "[lagoon]\n"
    "file = \"islands/lagoon.scp\"\n"
    "climate = \"reefs:warm\"\n"
    "name.en = \"Lagoon\"\n"
    "name.de = \"Lagune\"\n";
inline constexpr std::pair<std::uint16_t, std::uint16_t> kReefsAtollSize{36, 36};
inline constexpr std::pair<std::uint16_t, std::uint16_t> kReefsLagoonSize{44, 44};
Bytes reefs_atoll();
Bytes reefs_lagoon();

// The bytes of banners.zip.
Bytes sample_banners_zip();

// Writes the four packages into the mods folder, made when missing.
halvkit::core::Result<halvkit::core::Ok> write_sample_packages(const std::filesystem::path& mods);

}  // namespace halvwrite
