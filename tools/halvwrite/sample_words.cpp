/*
 * Fills text lines that have no wording yet with English sample words. The words lie in constant
 * tables of two forms: pairs of line number and words where a section is named with gaps, and
 * plain arrays where the place in the array is the line number. add_sample_words passes each table
 * with a section's name to name_lines or name_all, which look the section up and hand the words on
 * to name_line. That function writes only to a line that exists and that unnamed reports as open,
 * so wording already present is kept. No sections or lines are added, so they have to exist
 * beforehand.
 */
#include "tools/halvwrite/sample_words.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "halvkit/core/text_encoding.h"

namespace halvwrite {

namespace {

using Line = std::pair<std::size_t, std::string_view>;

// clang-format off
// The build menu's buttons, by category and place.
constexpr std::string_view kMilitary[] = {
    "Watch tower", "Fortress tower", "City wall", "City gate", "Castle", "Fortress", "Citadel", "Barracks",
    "Drill ground", "Armoury"};
constexpr Line kRoads[] = {
    {1, "Square"}, {2, "Wall"}, {3, "Tower"}, {4, "Dirt track"}, {5, "Bridge"}, {6, "Paved square"},
    {7, "Stone gate"}};
constexpr Line kMines[] = {{0, "Ore mine"}, {2, "Gold mine"}, {3, "Deep ore mine"}};
constexpr Line kDemolish[] = {{1, "Remove roads"}, {2, "Remove fields"}};
constexpr Line kWorkshops[] = {
    {2, "Bakery"}, {3, "Butcher"}, {4, "Tobacconist"}, {6, "Dye works"}, {8, "Goldsmith"},
    {9, "Ore smelter"}, {10, "Toolmaker"}, {12, "Swordsmith"}, {13, "Gunsmith"},
    {14, "Cannon foundry"}, {15, "Stonemason"}};
constexpr Line kFarms[] = {
    {2, "Hunter's hut"}, {3, "Cattle farm"}, {6, "Spice plantation"}, {7, "Sugar cane plantation"},
    {8, "Cotton plantation"}, {9, "Winery"}, {10, "Cocoa plantation"}, {11, "Grain farm"},
    {12, "Tobacco field"}, {13, "Spice field"}, {14, "Sugar cane field"}, {15, "Cotton field"}, {16, "Vineyard"},
    {17, "Cocoa field"}, {18, "Pasture"}};
constexpr Line kHarbour[] = {
    {1, "Warehouse II"}, {2, "Warehouse III"}, {3, "Warehouse IV"}, {5, "Shipyard"}, {6, "Large shipyard"},
    {7, "Harbour wall"}};
constexpr Line kPublic[] = {
    {2, "Chapel"}, {3, "Tavern"}, {4, "School"}, {5, "Bathhouse"}, {6, "Doctor"}, {7, "Church"},
    {8, "University"}, {9, "Theatre"}, {10, "Gallows"}, {11, "Fire station"}, {12, "Marketplace"},
    {13, "Cathedral"}, {14, "Palace"}, {15, "Triumphal arch"}};

// Pieces of landscape that the status line names.
constexpr std::string_view kLandscape[] = {
    "Native village", "Native hut", "Native house", "Jetty", "Chieftain's house",
    "Ruin", "Collapsed wall", "Abandoned hut", "Rubble", "Burnt ground", "Rocks",
    "Surf", "Reef", "Wreck", "Crater", "Field edge", "Monument"};
constexpr Line kFigureKinds[] = {{0, "Unit"}, {5, "Pioneer"}, {6, "Scout"}, {7, "Warrior"}};
// Names a single line, and still has the pair form so that name_lines can take it like the other
// tables with numbers.
constexpr Line kWares[] = {{0, "Empty"}};

// The help lines of the bars and panels.
constexpr Line kBar[] = {
    {0, "The map: left click selects, right click gives orders"},
    {1, "The overview map: click to look there"},
    {2, "Turn the view left"},
    {3, "Turn the view right"},
    {4, "Zoom in"},
    {5, "Zoom out"},
    {6, "Build"},
    {7, "Units"},
    {8, "Information"},
    {9, "Options"},
    {10, "The ship's name: click to rename it"},
    {11, "The city's name: click to rename it"},
    {31, "Building materials needed"},
    {32, "Nothing may be built here"},
    {33, "Not enough money"},
    {34, "Not enough building materials"},
    {35, "Stop selling this good"},
    {36, "Stop buying this good"},
    {37, "Lower the selling price"},
    {38, "Lower the buying price"},
    {39, "Raise the selling price"},
    {40, "Raise the buying price"},
    {41, "Choose a good to sell"},
    {42, "Choose a good to buy"},
    {43, "Set the selling price"},
    {44, "Set the buying price"},
    {45, "Buy goods"},
    {46, "Sell goods"},
    {47, "Barter goods from the natives"},
    {48, "Give goods to the natives"},
    {49, "One ton at a time"},
    {50, "Five tons at a time"},
    {51, "Ten tons at a time"},
    {52, "Everything at once"},
    {53, "The residents of the house"},
    {54, "The residents' class"},
    {55, "Lower taxes"},
    {56, "Raise taxes"},
    {57, "Set the tax rate"},
    {58, "This class's tax rate"},
    {59, "What the residents consume"},
    {60, "What the residents need to advance"},
    {61, "Wood for the upgrade"},
    {62, "No marketplace in reach"},
    {63, "No chapel in reach"},
    {64, "No tavern in reach"},
    {65, "No school in reach"},
    {66, "No bathhouse in reach"},
    {67, "No doctor in reach"},
    {68, "No church in reach"},
    {69, "No theatre in reach"},
    {70, "Without a marketplace the house does not grow"},
    {71, "Without a chapel the house does not grow"},
    {72, "Without a tavern the house does not grow"},
    {73, "Without a school the house does not grow"},
    {74, "Without a bathhouse the house does not grow"},
    {75, "Without a doctor the house does not grow"},
    {76, "Without a church the house does not grow"},
    {77, "Without a theatre the house does not grow"},
    {78, "The house is growing"},
    {79, "The house stays as it is"},
    {80, "The house is shrinking"},
    {81, "The dwelling"},
    {82, "Train soldiers of this kind"},
    {83, "The troops' upkeep"},
    {84, "Dismiss the unit"},
    {85, "Stop training"},
    {86, "Start training"},
    {87, "Order the building"},
    {88, "Stop building"},
    {89, "Hold"},
    {90, "Cannons"},
    {91, "Speed"},
    {92, "Cloth for the sails"},
    {93, "Wood for the hull"},
    {94, "The ship being built"},
    {95, "Small trading ship"},
    {96, "Large trading ship"},
    {97, "Small warship"},
    {98, "Large warship"},
    {99, "The shipyard is working: click to stop it"},
    {100, "The shipyard is idle: click to start it"},
    {101, "The building time"},
    {102, "The building costs"},
    {103, "Repair the ship"},
    {104, "Negotiate with the pirates"},
    {105, "Offer the ship for sale"},
    {106, "Withdraw the offer"},
    {107, "Another player's ship"},
    {108, "Trade"},
    {109, "Edit the trade route"},
    {110, "The route is running: click to stop it"},
    {111, "The route is stopped: click to start it"},
    {116, "Lower the price"},
    {117, "Raise the price"},
    {118, "The price markup"},
    {120, "Mount a cannon"},
    {122, "Found a warehouse"},
    {123, "Transfer goods"},
    {124, "Scatter"},
    {125, "Explore the island"},
    {128, "Stop all"},
    {146, "The business's output"},
    {147, "The business is working: click to stop it"},
    {148, "The business is stopped: click to start it"},
    {149, "The cart fetches raw materials: click to park it"},
    {150, "The cart is parked: click to send it out"},
    {151, "Goods for sale"},
    {152, "Goods to buy"},
    {153, "The stock"},
    {154, "Building materials free: click to lock them"},
    {155, "Building materials locked: click to free them"},
    {156, "No trading cart on the island"},
    {157, "The island's trading cart"},
    {158, "Load a good"},
    {159, "Load everything"},
    {160, "Unload a good"},
    {161, "Food"},
    {162, "Raw materials"},
    {163, "Finished goods"},
    {164, "Weapons"},
    {165, "Scroll the list"},
    {166, "Transfer"},
    {167, "Trade"},
    {168, "Route"},
    {169, "Stop"},
    {170, "Continue the game"},
    {171, "New game"},
    {172, "Load a game"},
    {173, "Save the game"},
    {174, "Quit the game"},
    {175, "A free save slot"},
    {176, "The players of this saved game"},
    {177, "Saved games"},
    {178, "Music"},
    {179, "Speech and videos"},
    {180, "Screen"},
    {181, "Show the mission's goal"},
    {182, "Scroll the list"},
    {183, "Music quieter"},
    {184, "Music louder"},
    {185, "Sounds quieter"},
    {186, "Sounds louder"},
    {187, "Speech quieter"},
    {188, "Speech louder"},
    {189, "The tracks in order"},
    {190, "The tracks shuffled"},
    {191, "Repeat one track"},
    {192, "Music on: click to turn it off"},
    {193, "Music off: click to turn it on"},
    {194, "Sounds on: click to turn them off"},
    {195, "Sounds off: click to turn them on"},
    {196, "Play this track"},
    {197, "Track on: click to skip it"},
    {198, "Track skipped: click to include it"},
    {208, "Offer a tribute"},
    {216, "Treaties"},
    {217, "The players' scores"},
    {228, "Chosen: click to unchoose"},
    {229, "Not chosen: click to choose"},
    {230, "Videos on: click to turn them off"},
    {231, "Videos off: click to turn them on"},
    {232, "Videos in a window"},
    {233, "Videos full screen"},
    {234, "Message spoken: click to silence it"},
    {235, "Message silent: click to have it spoken"},
    {236, "Speech on: click to turn it off"},
    {237, "Speech off: click to turn it on"},
    {238, "Scuttle the ship"}};

// The game's own lines: the residents' classes, labels of the panels and
// the notes over the buildings.
constexpr Line kGame[] = {
    {1, "Yield"}, {3, "Pioneers"}, {4, "Settlers"}, {5, "Citizens"}, {6, "Merchants"},
    {7, "Aristocrats"}, {9, "Stock"}, {12, "Workers"}, {13, "Utilisation"}, {14, "Output"},
    {16, "Demand"}, {17, "Storage full"}, {20, "Raw material missing"}, {32, "Save"}, {33, "Load"},
    {34, "Quit"}, {38, "Overview"}, {44, "Selling price:"}, {52, "Load and unload"},
    {56, "No trade"}, {57, "Stock keeping"}, {66, "Turnover"}, {71, "Soldiers"}, {72, "Military"},
    {77, "In training"}, {79, "Tribute"}, {82, "Score"}};

// The messages of the bar.
constexpr std::string_view kMessages[] = {
    "A new ship has been launched.", "A ship is under attack!", "A ship has sunk.",
    "Pirates have been sighted.", "There is a fire in the city!", "The plague has broken out!",
    "A robber is on the loose.", "A volcano has erupted!", "A drought plagues the island.",
    "The residents are unhappy.", "The residents are leaving the city.", "The city has grown.",
    "A house has advanced.", "Food is running short.", "Cloth is running short.",
    "Building materials are running short.", "The storehouse is full.", "A business lacks raw materials.",
    "The treasury is empty!", "A trade treaty is offered.", "A trade treaty has been made.",
    "The trade treaty has been ended.", "Peace is offered.", "Peace has been made.",
    "War has been declared!", "A tribute has been paid.", "Natives are attacking!",
    "A warehouse is under attack!", "A city has been conquered.", "A city has been lost.",
    "Soldiers have been trained.", "A tower is under attack!", "A building has been destroyed.",
    "A ship is for sale.", "A ship has been sold.", "A free trader has arrived.",
    "A treasure has been found!", "A new island has been discovered.", "The island has been explored.",
    "Ore has been found.", "Gold has been found.", "The ship has reached its destination.",
    "The trade route is broken.", "The ship is fully loaded.", "The shipyard has finished a ship.",
    "A monument has been raised.", "The citizens are holding a feast.", "The taxes are too high.",
    "A player has given up.", "A player has left the game.", "The mission is accomplished!",
    "The mission has failed.", "The game has been saved.", "The game has been loaded.",
    "A message has arrived.", "The enemy is advancing!", "The fire brigade puts out the fire.",
    "The doctor has beaten the plague.", "The harvest has withered.", "A storm is gathering.",
    "The warehouse is empty.", "A new city has been founded.", "A rival's city has grown.", "The people cheer.", "The people want more.", "A market is wanted.", "A chapel is wanted.", "A tavern is wanted.", "A school is wanted.", "A bath house is wanted.", "A theatre is wanted.", "The people starve!", "Settlers have moved in.", "Citizens have moved in.", "Merchants have moved in.", "Aristocrats have moved in.", "A doctor is wanted.", "A university is wanted.", "The treasure map is found.", "A pirate ship is near.", "The mine is exhausted.", "A castle is wanted.", "The fields are dry.", "The fields grow again.", "An alliance is offered.", "An alliance is made.", "The alliance has ended.", "An ally asks for help.", "Your envoy is back.", "A founding is allowed.", "A founding is refused.", "A founding is questioned.", "A ship is damaged.", "The cannons are ready.", "A fort has fallen.", "A rival has been defeated.", "The rival is out of the game.", "A triumphal arch may be built.", "A palace may be built.", "A cathedral may be built.", "The game is over.", "A rival is bankrupt.", "The weather is changing.", "The lava has cooled.", "A volcano is rumbling.", "The natives are friendly.", "The natives trade with you.", "Red has fulfilled the task.", "Blue has fulfilled the task.", "Yellow has fulfilled the task.", "White has fulfilled the task.", "The mission is near."};

// Names for new cities and ships.
constexpr std::string_view kCities[] = {
    "Northport", "Lindenby", "Falconridge", "Seaborough", "Ravenstone", "Gullhaven", "Oakwood", "Sandy Bay",
    "Highcliff", "Bramford", "Craneford", "Wavesend", "Stonehaven", "Greenwick", "Eastersand",
    "Fishbrook", "Dunmore", "Lightmoor", "Firhill", "Cliffstead", "Anchor Sound", "Meadowhall",
    "Saltcombe", "Bridgeford"};
constexpr std::string_view kShips[] = {
    "Albatross", "Sea Eagle", "Gull", "Dolphin", "North Wind", "Morning Star", "Wave Rider", "Storm Petrel",
    "Cormorant", "Starfish", "Hope", "Fortuna", "Mermaid", "Golden Stag", "Swallow", "Walrus",
    "Pelican", "Silver Arrow", "Sunset", "Breeze", "Kingfisher", "Seahorse", "Compass", "Sea Lion"};

// The campaigns' missions, five to a campaign.
constexpr Line kCampaigns[] = {
    {0, "New Land"}, {1, "The First Harvest"}, {2, "Stormy Seas"}, {3, "The Trade Route"},
    {4, "The Great City"}, {7, "The Lighthouse"}, {8, "The Fleet"}, {9, "The End of the Coast"},
    {10, "Into the Island Realm"}, {11, "The Spice Islands"}, {12, "The Pact"}, {13, "Treason"},
    {14, "The Crown of the Islands"}, {15, "Among Pirates"}, {16, "The Hideout"}, {17, "The Hunt"},
    {18, "The Last Harbour"}, {19, "Free Seas"}, {20, "The Volcano"}, {21, "Ash and Embers"},
    {22, "A New Beginning"}, {23, "The Fire Island"}, {24, "Calm after the Storm"}, {25, "The Emperor Calls"},
    {26, "The Siege"}, {27, "The Relief"}, {28, "The Battle at the Reef"}, {29, "The Peace"}};

// The tutorial's pages, six lines each: discovering and founding a
// warehouse, settling, trading, a sea battle and a land battle.
constexpr std::string_view kTutor[] = {
    "Welcome, captain!", "In this chapter you discover an island", "and found your first warehouse there.",
    "Your ship is ready,", "loaded with wood, tools and money.", "Click the arrow to begin.",

    "Select your ship with the left mouse button.", "Then click with the right mouse button",
    "on the sea off the island to the east.", "The ship sails to the place", "you clicked.",
    "Wait until it reaches the coast.",

    "The ship lies off the island.", "Before you build, you should know",
    "what grows and lies on the island.", "Click the Explore button.",
    "The ship then sails round the island", "and reports what it has found.",

    "There is no ore on this island.", "Without ore you will later lack iron", "for tools and weapons.",
    "Sail on to the next island", "and explore it too.", "The small map helps you search.",

    "This island has ore and good land.", "A warehouse is worth it here.", "Click Found a warehouse and choose",
    "a place on the coast.", "The status line shows what it costs.",
    "A click on the coast places the warehouse.",

    "Your warehouse stands.", "Now the cargo must go ashore.", "Sail the ship close to the warehouse.",
    "Only a ship at the warehouse can", "load and unload goods.", "Then select the ship again.",

    "The ship lies at the warehouse.", "Click the Transfer button.", "A page opens with the",
    "ship's cargo and the stock", "of the warehouse.", "From there you bring the goods ashore.",

    "Click a good in the hold", "to bring it into the warehouse.", "You need wood and tools",
    "for the first buildings.", "Unload everything until", "the hold is empty.",

    "Well done!", "You have discovered an island", "and founded your first warehouse.",
    "In the next chapter you build", "a small settlement.", "Click Next when you are ready.",

    "Every settlement begins with wood.", "Open the build menu and choose", "the forester among the farms.",
    "Place it near the warehouse,", "where many trees stand.", "The forester cuts wood for you.",

    "Your settlers need food.", "In the harbour menu you find the fisher's hut.", "Build it on the coast",
    "so the fisher can go out.", "Fish is the first food", "of your residents.",

    "Forester and fisher must be able", "to bring their goods to the warehouse.", "Choose the road in the roads menu",
    "and drag it with the mouse button held", "from the warehouse to both buildings.",
    "Only connected businesses deliver.",

    "Now you need residents.", "In the menu of public buildings build", "at least four houses.",
    "Place them near the warehouse", "so the market reaches them.", "Settlers move in by themselves.",

    "Your first settlers have moved in.", "Switch to the information page",
    "and click one of the houses.", "There you see how many people", "live in it and what they lack.",
    "Contented residents pay taxes.",

    "Your settlers want clothes.", "For cloth you first need wool.", "Among the farms build a sheep farm",
    "on open grassland.", "The sheep need a lot of room", "around the farm.",

    "The weaver weaves cloth from wool.", "You find it in the workshops menu.", "Place it between the sheep farm",
    "and the warehouse.", "The weaver fetches the wool itself", "and delivers the cloth to the stock.",

    "The weaver has no road yet.", "Connect it by a road", "to the warehouse.",
    "Without a road neither wool", "nor cloth gets anywhere.", "The road may also run round houses.",

    "Last of all the settlement needs", "a marketplace.", "Build it in the menu of public buildings",
    "right among the houses.", "From the market the residents fetch", "everything that is in stock.",

    "Excellent!", "Your settlement grows and thrives.", "Houses, farms and workshops",
    "work together.", "In the next chapter you learn", "to trade with other cities.",

    "Trade needs a treaty.", "On the information page open", "the treaties.",
    "There offer your neighbour a", "trade treaty.", "Then wait for the answer.",

    "The trade treaty holds.", "Now your ships may", "trade in the neighbour's harbour.",
    "Select your ship and sail", "with the right mouse button", "to your warehouse.",

    "Load goods to sell.", "At the warehouse Transfer opens", "the stock.",
    "Take cloth and tools on board,", "the neighbours need them.", "Keep enough for your city.",

    "The cargo is on board.", "Now sail to the neighbour's city.", "You know the neighbour's warehouse",
    "by its flag.", "Moor close to the warehouse", "so you can trade.",

    "You have reached the neighbour.", "Look at the market:", "click the warehouse to see",
    "what the neighbour buys and sells.", "The prices stand beside", "the goods.",

    "Click Trade", "to open the trading page.", "Choose a good from your",
    "hold and sell it.", "Every click sells an", "amount at the price shown.",

    "Now you buy.", "The neighbour offers goods", "that you lack.",
    "Click a good on offer", "to take it on board.", "Mind your money.",

    "The trade is done.", "Sail back with the new cargo", "to your warehouse",
    "and unload it there.", "So cities exchange what", "each makes best.",

    "Very good!", "You have made your first trade", "with a neighbour.", "On trade routes ships",
    "will later do this by themselves.", "In the next chapter you fight.",

    "Pirates threaten your coast.", "Time to lead your fleet.", "You have several warships.",
    "The more cannons a ship carries,", "the harder it fires.", "Click Next to begin.",

    "First select your large warship.", "Click it with the left mouse button.", "The page on the right shows",
    "its state and its cannons.", "A damaged ship", "sails more slowly.",

    "A warship fights", "only with cannons on board.", "If you have cannons in the hold,",
    "you can mount them.", "Every mounted cannon", "strengthens the broadside.",

    "Attack the pirate ship.", "Click with the right mouse button", "on the enemy ship.",
    "Your ship sails up", "and fires as soon as it is close enough.", "Keep an eye on its state.",

    "A ship alone is vulnerable.", "Select your other ships", "and send them too",
    "against the enemy.", "Several ships at once", "decide the battle.",

    "Ships can guard a coast.", "Select a ship and click", "the Patrol button.",
    "The ship then sails between", "two points to and fro", "and attacks enemies by itself.",

    "Now click on the map", "the far point of the patrol.", "The ship at once begins",
    "to sail the course.", "A click on Stop", "ends the patrol.",

    "Victory at sea!", "The pirates are driven off", "and your coast is safe.",
    "Repair damaged ships", "in your shipyard.", "In the last chapter you fight on land.",

    "An enemy has landed soldiers", "on an island.", "Your troops wait on a ship.",
    "Soldiers, horsemen and cannons", "each fight differently.", "Click Next to begin.",

    "Select the ship with the troops", "and sail it to the coast", "near the enemy.",
    "Look for a beach", "where you can land.", "Keep away from enemy towers.",

    "The ship lies at the coast.", "Click a unit in the hold", "to put it ashore.",
    "Put all troops ashore", "before you attack.", "On land they gather on the beach.",

    "Select several units at once:", "drag a frame round them", "with the left mouse button held.",
    "All units in the frame", "then obey together.", "The page on the right shows the group.",

    "Horsemen are fast.", "Select only the horsemen", "and with the right mouse button attack",
    "the enemy cannons.", "Cannons defend themselves badly", "against a fast attack.",

    "Now the foot soldiers follow.", "Select soldiers and musketeers", "and attack the enemy",
    "soldiers.", "Musketeers shoot from afar,", "soldiers fight man to man.",

    "The enemy is beaten!", "You have mastered every chapter", "of the tutorial.",
    "Now you know building, trading", "and fighting.", "Good luck in the New World!"};

// The tutorial's speech bubbles, two lines each.
constexpr std::string_view kBubbles[] = {
    "Welcome!", "Here you learn the first steps.",
    "This is the map.", "Everything happens here.",
    "On the right is the control bar.", "From there you reach everything.",
    "The build page", "Here you choose buildings.",
    "You do not need this page", "in this chapter.",
    "The information page", "shows what you have selected.",
    "Explore", "shows what the island offers.",
    "Found a warehouse", "places your first building.",
    "Transfer", "opens the warehouse's stock.",
    "The overview map", "shows the whole world.",
    "The roads menu", "for roads and squares.",
    "The status line", "explains what you point at.",
    "Your money", "is shown at the top left.",
    "The workshops menu", "for workshops.",
    "The farms menu", "for fields and animals.",
    "The harbour menu", "for fishers and shipyards.",
    "Public buildings", "for houses and the market.",
    "Click your ship", "to select it.",
    "Right click on the sea:", "the ship sails there.",
    "No ore here!", "Sail to the next island.",
    "Click a good", "to unload it.",
    "Click a good in the stock", "to load it.",
    "With the right mouse button", "you give orders.",
    "Build the forester", "here.",
    "Build the fisher's hut", "here.",
    "Drag a road", "to the warehouse.",
    "Build four houses", "here.",
    "Click a house", "to look at it.",
    "Build the sheep farm", "here.",
    "This is how", "your residents are.",
    "Build the weaver", "here.",
    "Build the marketplace", "here.",
    "Click the map", "to place the building.",
    "You lack wood!", "Build a forester first.",
    "Turn", "turns the building.",
    "Demolish", "removes a building.",
    "The stock", "shows your goods.",
    "Sail close", "to the warehouse.",
    "Chapter done!", "Click Next.",
    "The status line", "names the building costs.",
    "The treaties", "with your neighbours.",
    "Click the neighbour's", "warehouse.",
    "Offer a trade treaty", "here.",
    "These goods", "the neighbours need.",
    "Scroll here", "through the goods.",
    "Sail to the", "neighbour's city.",
    "Trade", "opens the trading page.",
    "Sail back", "to your warehouse.",
    "Sell your goods", "here.",
    "Buy from the", "neighbour here.",
    "Fight on!", "The enemy is wavering.",
    "Send the other ships", "into the fight too.",
    "Let the other ships", "guard the coast.",
    "Patrol", "guards a course.",
    "Click the far point", "of the patrol.",
    "Sail to the coast", "near the enemy.",
    "Put the troops", "ashore.",
    "Drag a frame", "round your troops.",
    "Select only", "the horsemen.",
    "Horsemen, attack", "the cannons!",
    "Foot soldiers, attack", "the soldiers!",
    "Select the large", "warship.",
    "Mount the cannons", "on the ship.",
    "Here we go!", "Click the arrow."};
// clang-format on

// A line the writers left to be named: empty, or its section and number.
bool unnamed(const TextSection& section, std::size_t line) {
    // Indexes without a check of its own, so the caller has to make sure that line is below the
    // number of lines. name_line does that before it calls. The reference saves a copy of the
    // text, which is only compared here.
    const std::string& text = section.lines[line];
    return text.empty() || text == section.name + " " + std::to_string(line);
}

// The one place where a text is changed. The first words to reach an open line win: once they are
// written, the line no longer counts as unnamed and a later call for it does nothing. The words
// come as UTF-8 and are stored in Windows-1252, where a letter such as é takes one byte, E9,
// instead of two. For plain ASCII, the bytes are the same in both.
void name_line(TextSection& section, std::size_t line, std::string_view words) {
    // The order of the two tests matters: the range check comes first, and && stops there for a
    // line past the end, so unnamed never indexes outside the vector. Such words are dropped
    // without a message and the section does not grow.
    if (line < section.lines.size() && unnamed(section, line))
        section.lines[line] = halvkit::core::utf8_to_cp1252(words);
}

// For tables of pairs. The number in each pair picks the line, so a table may have gaps, begin
// anywhere and stand in any order. The span only refers to the table and copies nothing, which is
// fine here because the tables are constants that live as long as the program.
void name_lines(std::vector<TextSection>& sections, const std::string& name, std::span<const Line> lines) {
    // The pointer is looked up once and used for the whole table. That holds because the loop
    // changes only the texts of lines and never adds or removes a section while the pointer is in
    // use.
    TextSection* section = find_section(sections, name);
    // A section that is not found is no error: its table is skipped as a whole, and
    // add_sample_words goes on with the next one. A misspelt section name would therefore show
    // only in lines that stay unnamed.
    if (section == nullptr) return;
    // If a table listed the same number twice, the first entry would stay, since the second finds
    // the line already named. The numbers are not checked here; one that is too high for the
    // section is dropped in name_line.
    for (const auto& [line, words] : lines) name_line(*section, line, words);
}

// For tables that name lines from 0 on without a gap. There is no way to leave a line out: an
// empty string in the middle would not skip its line but replace a placeholder there with an empty
// text. A table that needs gaps belongs in the pair form and goes to name_lines.
void name_all(std::vector<TextSection>& sections, const std::string& name,
              std::span<const std::string_view> lines) {
    // Same lookup as in name_lines, with the same outcome for a section that is not there: nothing
    // is written and nothing is reported.
    TextSection* section = find_section(sections, name);
    if (section == nullptr) return;
    // The table's length sets the loop, not the section's. If the section is shorter, the surplus
    // words are dropped: with eight lines in MILITAR, "Drill ground" at 8 and "Armoury" at 9 would
    // go nowhere. If it is longer, the lines behind the table keep their text.
    for (std::size_t line = 0; line < lines.size(); ++line) name_line(*section, line, lines[line]);
}

}  // namespace

// Changes the sections in place and returns nothing, so a caller cannot tell how many lines were
// filled. Wording that should take precedence over the samples has to be in the sections before
// this call. A second call on the same sections changes nothing, because the lines named by the
// first no longer count as open. Each call below names a different section, so their order has no
// effect on the result. A new table has to go to the function that fits its form.
void add_sample_words(std::vector<TextSection>& sections) {
    name_lines(sections, "WARE", kWares);
    name_all(sections, "MILITAR", kMilitary);
    name_lines(sections, "STRASSE", kRoads);
    name_lines(sections, "BERGWERK", kMines);
    name_lines(sections, "ABRISS", kDemolish);
    name_lines(sections, "HANDWERK", kWorkshops);
    name_lines(sections, "FARM", kFarms);
    name_lines(sections, "HAFEN", kHarbour);
    name_lines(sections, "DIVERS", kPublic);
    name_all(sections, "LANDSCHAFT", kLandscape);
    name_lines(sections, "FIGKIND", kFigureKinds);
    // The numbers run to 238 with wide gaps, such as 12 to 30 and 129 to 145. Related lines keep a
    // fixed distance: "No tavern in reach" is 64 and "Without a tavern the house does not grow" is
    // 72, eight further on, as for the other seven buildings from 62 to 69. A switch has its two
    // states on neighbouring lines, such as 192 for music on and 193 for music off. Some words
    // occur twice on purpose of their numbers, like "Trade" at 108 and 167, and each line is
    // filled separately.
    name_lines(sections, "LEISTE", kBar);
    name_lines(sections, "GAME", kGame);
    name_all(sections, "MELDUNG", kMessages);
    name_all(sections, "STAEDTE", kCities);
    name_all(sections, "SHIPS", kShips);
    name_lines(sections, "KAMPAGNE", kCampaigns);
    name_all(sections, "TUTOR", kTutor);
    name_all(sections, "BUBBLES", kBubbles);
}

}  // namespace halvwrite
