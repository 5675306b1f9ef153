#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/game_state.h"
#include "assets/island_file.h"
#include "assets/scenario_chunks.h"
#include "tools/halvwrite/output.h"
#include "tools/halvwrite/scenario_records.h"

namespace halvwrite {

// Building ids (minus 20000, as island tiles store them) of the tiles the
// sample islands are made of.
inline constexpr std::uint16_t kSampleSea = 101;  // open sea inside an island's rectangle
inline constexpr std::uint16_t kSampleGround = 1210;
inline constexpr std::uint16_t kSampleBeach = 1101;
inline constexpr std::uint16_t kSampleWarehouse = 2101;
inline constexpr std::uint16_t kSampleHouse = 2201;
inline constexpr std::uint16_t kSampleField = 1301;  // growing; ripe and withered follow
inline constexpr std::uint16_t kSampleFieldRipe = 1302;
inline constexpr std::uint16_t kSampleFieldWithered = 1303;
inline constexpr std::uint16_t kSampleRoad = 301;
inline constexpr std::uint16_t kSampleCoastOuter = 1102;
inline constexpr std::uint16_t kSampleCoastInner = 1104;
inline constexpr std::uint16_t kSampleChapel = 2301;
inline constexpr std::uint16_t kSampleFarm = 1311;  // the grain farm
// The town's works carry ids that the build menu lists, so that their panels
// and the build page name them from the menu's text sections.
inline constexpr std::uint16_t kSampleWeaver = 531;      // the workshop with a door
inline constexpr std::uint16_t kSampleDistillery = 519;  // makes spirits of the farm's grain
inline constexpr std::uint16_t kSampleMarket = 2111;
// Halvstad's shipyard, 3 x 1 tiles, on the north coast east of the castle,
// where a ship lies in reach of it and of the Kontor, its first tile at
// kSampleYardAt; and its castle, 3 x 3, on the north coast at kSampleCastleAt
// (island-local tiles).
inline constexpr std::uint16_t kSampleShipyard = 651;
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleYardAt{6, 0};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleCastleAt{3, 0};
// The goods the sample game trades, by the building ids of their wares.
inline constexpr std::uint16_t kSampleFood = 14;
inline constexpr std::uint16_t kSampleCloth = 19;
inline constexpr std::uint16_t kSampleTools = 22;
inline constexpr std::uint16_t kSampleSpices = 16;
// The pirates' player, the island-local tile of their hideout's Kontor and
// the side of the hideout's island.
inline constexpr std::uint8_t kSamplePirates = 2;
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleHideoutKontor{2, 1};
inline constexpr std::uint16_t kSampleHideoutSide = 8;
// The ships' figures: the small trader of the player, the larger one of the rival.
inline constexpr std::uint16_t kSampleSmallShip = 21;
inline constexpr std::uint16_t kSampleLargeShip = 23;
// The second island (number 2): Bertram's town Westhafen in its west, its
// Kontor and market on either side of a road that runs east to the Kontor of
// the natives' village; island-local tiles, and the cities' numbers there.
inline constexpr std::uint16_t kSampleSecondIslandWidth = 16;
inline constexpr std::pair<std::uint8_t, std::uint8_t> kWesthafenKontor{3, 1};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kWesthafenMarket{3, 4};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kVillageKontor{12, 3};
inline constexpr std::uint8_t kSampleVillageRoadRow = 3;
inline constexpr std::uint8_t kWesthafenCity = 0;
inline constexpr std::uint8_t kVillageCity = 1;
inline constexpr std::uint8_t kSampleNatives = 3;
// The village's castle (its id minus 20000), 3 x 3 south of the road, whose
// queue of three spear warriors (figure 33) the natives keep full.
inline constexpr std::uint16_t kSampleVillageCastle = 642;
inline constexpr std::pair<std::uint8_t, std::uint8_t> kVillageCastleAt{9, 4};
inline constexpr std::uint32_t kVillageCastleSlots = 3;
inline constexpr std::uint16_t kSampleWarrior = 33;
// What Westhafen pays for a ton of cloth and takes for a ton of tools (no
// more than half the tools' base price of 140, so a free trader buys them),
// and what its Kontor holds; the village's spices, and the goodwill it starts
// with toward each settler.
inline constexpr std::uint16_t kWesthafenClothPrice = 60;
inline constexpr std::uint16_t kWesthafenToolsPrice = 60;
inline constexpr std::uint16_t kWesthafenTools = 10 * 32;
inline constexpr std::uint16_t kWesthafenCloth = 4 * 32;
inline constexpr std::uint16_t kWesthafenBuysCloth = 20 * 32;
inline constexpr std::uint16_t kVillageSpices = 10 * 32;
inline constexpr std::uint32_t kVillageGoodwill = 200;
inline constexpr std::int32_t kBertramGold = 1000;
// Wellenreiter's route: 10 t of cloth from Halvstad to Westhafen, 5 t of
// tools back.
inline constexpr std::uint16_t kRouteCloth = 10 * 32;
inline constexpr std::uint16_t kRouteTools = 5 * 32;
// The kind of a saved target reference to a city.
inline constexpr std::uint32_t kCityRef = 53;

// Halvstad's further works and trade, for the side panels: a mine, a smithy
// that makes tools of ore and wood (two inputs, holding ore alone), a second
// distillery that stands stopped by the south coast; its Kontor sells cloth
// above 5 t and buys tools up to 30 t at set prices; Ilse's two trade carts
// by the Kontor and the market, the first with a two-stop route that does not
// run; and her damaged ship Kormoran resting off the north coast, in reach of the
// Kontor and the shipyard, with cloth, 1 t of cannons and a swordsman aboard.
// Town tiles are island-local, the ship's cell is a world cell. And a fourth
// island with a free Kontor site.
inline constexpr std::uint16_t kSampleMine = 2401;
inline constexpr std::uint16_t kSampleSmithy = 515;
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleMineAt{1, 3};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleSmithyAt{2, 3};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleStoppedStillAt{2, 10};
inline constexpr std::uint16_t kSampleSmithyOre = 2 * 32;
inline constexpr std::uint16_t kSampleStillGrain = 6 * 32;  // full: its carrier has nothing to fetch
inline constexpr std::uint16_t kHalvstadKeepsCloth = 5 * 32;
inline constexpr std::uint16_t kHalvstadClothPrice = 50;
inline constexpr std::uint16_t kHalvstadBuysTools = 30 * 32;
// More than half the tools' base price: a free trader sells its tools there.
inline constexpr std::uint16_t kHalvstadToolsPrice = 90;
inline constexpr std::uint16_t kSampleTradeCart = 37;     // TRADER1
inline constexpr std::uint16_t kSampleDamagedShipId = 3;  // as written: the World numbers it 4
inline constexpr std::uint16_t kSampleCartIds[2] = {4, 5};
inline constexpr std::pair<std::uint16_t, std::uint16_t> kSampleDamagedShipAt{24, 19};
inline constexpr std::uint16_t kSampleDamagedHitPoints = 55 * 32;  // 55 % of the large trader's 100 (× 32)
inline constexpr std::uint16_t kSampleDamagedCloth = 6 * 32;
inline constexpr std::uint16_t kSampleDamagedCannons = 2;  // mounted
// Bertram's second ship Moewe, an empty small trader, lies off Westhafen's
// island north of its Kontor (a world cell), numbered after the others;
// whichever of his ships his supply runs leave free patrols.
inline constexpr std::uint16_t kBertramSecondShipId = 14;
inline constexpr std::pair<std::uint16_t, std::uint16_t> kBertramSecondShipAt{63, 28};
// The fourth island, 6 x 6 with a bay in its south-east, owned by nobody:
// its number, far from the others', and the world cell of its top left.
inline constexpr std::uint16_t kSampleFreeIsland = 12;
inline constexpr std::pair<std::uint16_t, std::uint16_t> kSampleFreeIslandAt{6, 44};

// A small game: three islands with a coast round them, each with a bay of
// open sea that ships can enter, four players (a person, a computer player,
// the pirates and the natives), the town's city with a warehouse, a few
// houses, a chapel, grain fields, a farm, a weaver, a distillery and a short
// road net, Westhafen and the natives' village with its castle on the second
// island joined by a road, the pirates' hideout with a Kontor and 30 t of
// food on the third island, three ships (the person's Wellenreiter on its trade route between
// Halvstad and Westhafen, another of the person's with 10 t of cloth by the
// hideout), one mission, the island plan, the random table and the header
// numbers, the computer player far enough on for the pirates to come every
// 120 s; Halvstad's further works, trade list, carts and damaged ship and a
// free fourth island, the two treaty partners and the free traders, as
// above; `state` is what only the savegame carries.
struct SampleGame {
    std::string name;  // the NAME chunk, Windows-1252; none when empty
    std::vector<tavro::assets::Island> islands;
    std::vector<tavro::assets::PlayerRecord> players;
    std::vector<tavro::assets::MissionRecord> missions;
    std::vector<tavro::assets::ShipRecord> ships;
    std::vector<tavro::assets::TraderRecord> traders;
    tavro::assets::ScenarioPlan plan;
    tavro::assets::RandomTable random{};
    tavro::assets::ScenarioHeader header;
    tavro::assets::GameState state;

    // Copied, moved and destroyed in sample_game.cpp: inline, every file that
    // holds one would compile its members' copies and destructors again.
    SampleGame() = default;
    SampleGame(const SampleGame& other);
    SampleGame(SampleGame&& other) noexcept;
    SampleGame& operator=(const SampleGame& other);
    SampleGame& operator=(SampleGame&& other) noexcept;
    ~SampleGame();
};

// A square island (or one `height` tiles high) with a bay cut out of one
// side (x from bay_x0 to bay_x1, y from bay_y0 to bay_y1, inclusive), its
// cells there open sea. The land along the water is coast facing it: sides,
// outer corners and, round the bay, inner corners. `town_owner` below 7: the
// land is the territory of city 0 of that player, as a layer of the same
// pieces owned by it over the natural ground, which stays under the
// buildings; the buildings come in the last layer. The bay's sea belongs to
// nobody.
tavro::assets::Island make_island(std::uint16_t number, std::uint16_t side, std::uint16_t x, std::uint16_t y,
                                  std::uint8_t climate, int bay_x0, int bay_x1, int bay_y0, int bay_y1,
                                  unsigned town_owner = 7, std::uint16_t height = 0);
// The owner bits of a tile that nobody owns.
inline constexpr std::uint32_t kSampleNoOwner = tile_bits(7, 7);

SampleGame sample_game();
// The two computer players after the natives, each with a ship at sea: the
// first offers the person a trade treaty, the second is at war with her.
inline constexpr std::uint8_t kSampleTradeOffer = 4;
inline constexpr std::uint8_t kSampleAtWar = 5;
void add_treaty_partners(SampleGame& g);
// The free traders' player after them (no town, no ship: its ships come in
// at the map's edge), at peace with all but the pirates.
inline constexpr std::uint8_t kSampleFreeTraders = 6;
void add_free_traders(SampleGame& g);
// The same town a few game seconds sooner, as the sample scenario holds it:
// its walkers go out within the first three game seconds; mission 2, the
// first numbered scenario.
SampleGame sample_scenario_game();

// The chunk file of a game: islands, players, missions, ships, traders, the
// plan, the random table, the header numbers, then (with_state) the
// game-state chunks, closed by the checksum chunk.
Bytes game_bytes(const SampleGame& game, bool with_state);

// The sample game whose second island names an island template, number
// kSampleTemplateNumber at kSampleTemplatePath: the game keeps only that
// island's (empty) building layer, and the template file holds its header and
// ground. The number lies past the templates of its class, so the sample
// installation lacks the file.
inline constexpr std::uint16_t kSampleTemplateNumber = 49;
inline constexpr const char* kSampleTemplatePath = "Sued/lit49.scp";
SampleGame sample_game_on_template();
Bytes sample_island_template();

// The sample scenario (".szs") and savegame (".gam"), both saved from a
// running game.
Bytes sample_scenario();
Bytes sample_savegame();

// The skirmish: the sample game with a watch tower east of the warehouse
// and a clinic in the north-west corner of the town; three swordsmen and two
// musketeers of the person round the tower, and the pirates' four swordsmen
// and cannon on the island's north-east ground, within reach of the
// musketeers. Tiles are the town island's own.
inline constexpr std::uint16_t kSampleTower = 631;    // a 1 x 1 watch tower
inline constexpr std::uint16_t kSampleClinic = 2313;  // 2 x 2
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSkirmishTower{9, 5};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSkirmishClinic{1, 1};
inline constexpr std::uint16_t kSampleSwordsman = 1;
inline constexpr std::uint16_t kSampleMusketeer = 9;
inline constexpr std::uint16_t kSampleCannon = 13;
inline constexpr std::uint16_t kSampleTowerFigure = 39;
// The skirmish's town is larger than the sample's: 40, 40 and 70 residents
// of the first three classes, and its island reaches south to
// kSkirmishTownHeight rows, where a lane down the west joins the old town to
// a quarter of 27 houses along two streets, with a market and a clinic
// between them and a chapel at the first street's end, trees along its north
// and a wood on the south shore. Walkers from the houses reach each of the
// three 5 to 12 road tiles away.
inline constexpr std::uint16_t kSkirmishTownHeight = 24;
inline constexpr std::array<std::uint32_t, 5> kSkirmishResidents{40, 40, 70, 0, 0};
inline constexpr std::uint8_t kSkirmishStreets[2] = {14, 17};  // rows, from column 1 to 10
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSkirmishMarket{1, 15};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSkirmishQuarterClinic{9, 15};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSkirmishChapel{10, 13};
inline constexpr std::size_t kSkirmishHouses = 30;  // the old town's three and the quarter's
SampleGame skirmish_game();
Bytes skirmish_scenario();

// The person's land forces and patrol in the sample scenario: two swordsmen (one
// wounded to a third of its strength) and a musketeer on the town's ground,
// their record numbers from kSampleUnitIds on, and the ship "Wache" (record
// number kSamplePatrolShip) on a route between the two cells of kSamplePatrol.
inline constexpr std::uint16_t kSampleUnitIds = 100;
inline constexpr std::uint16_t kSampleWoundedHealth = 100;  // of 320
inline constexpr std::uint16_t kSamplePatrolShip = 12;
inline constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 2> kSamplePatrol{{{22, 17}, {30, 17}}};
void add_sample_units(SampleGame& game);
// The person's lone swordsman on the free island, far west of the town and
// so far left of the view that a new game opens with (record number
// kSampleOutpostUnit).
inline constexpr std::uint16_t kSampleOutpostUnit = kSampleUnitIds + 3;
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleOutpostAt{1, 1};
// Bertram's four swordsmen (his colour's figures, record numbers from
// kBertramUnitIds on) stand in a row north of Westhafen's Kontor, island-local tiles of
// the second island (number kSampleSecondIsland); his recruiting sends them to
// Westhafen's market.
inline constexpr std::uint8_t kSampleRival = 1;
inline constexpr std::uint16_t kSampleSecondIsland = 2;
inline constexpr std::uint16_t kBertramUnitIds = kSampleUnitIds + 4;
inline constexpr std::size_t kBertramSoldiers = 4;
inline constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, kBertramSoldiers> kBertramSoldiersAt{
    {{4, 0}, {5, 0}, {6, 0}, {7, 0}}};

// The sample scenario's grounds: a patch of stony ground on the town's east
// side, where grain does not grow, with two growing grain fields of the farm
// on it (its other fields stand on grass, where grain grows everywhere); a
// ripe tobacco field in the town's west, below the market, a crop of
// plantations that grows on part of the island; and a crater on the pirates'
// island, whose first eruption is an hour of game time away. Tiles are the
// islands' own.
inline constexpr std::uint16_t kSampleStonyGround = 1212;
inline constexpr std::uint16_t kSampleTobaccoField = 1321;                      // ripe
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleStonyFrom{9, 4};  // 2 x 2 tiles
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleStonyFields[2] = {{10, 4}, {10, 5}};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleTobaccoAt{1, 6};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSampleCraterAt{1, 3};  // 4 x 4
inline constexpr std::uint8_t kSampleGrain = 45;    // the crop of the farm's fields
inline constexpr std::uint8_t kSampleTobacco = 46;  // the tobacco field's
void add_sample_grounds(SampleGame& game);

// The tutorial's settling chapter (its tutorial flag set): one island of
// kTutorialIslandSide tiles, all of it the territory of the person's city
// "Neuland", which has nothing yet but its Kontor at kTutorialKontor, whose
// store holds wood, tools and bricks, and a road along kTutorialRoadRow east
// of it. Island-local tiles.
inline constexpr std::uint16_t kTutorialIslandSide = 16;
inline constexpr std::pair<std::uint8_t, std::uint8_t> kTutorialKontor{4, 4};
inline constexpr std::uint8_t kTutorialRoadRow = 5;
inline constexpr std::uint8_t kTutorialRoadFrom = 6;
inline constexpr std::uint8_t kTutorialRoadTo = 9;
inline constexpr const char* kTutorialScenarioPath = "Szenes/Tutorial1.szs";
SampleGame tutorial_settling_game();
Bytes tutorial_settling_scenario();

}  // namespace halvwrite
