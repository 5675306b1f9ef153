#pragma once

// Road 1's two commands as the README writes them; road 3 exports the game
// the first one keeps, road 9 plays its start again in a real window.
//
// The first one, in a 1024 x 768 window (the menu's own size, so the clicks
// name its points): the games page, the endless game, the name "Ann" and the
// third banner, a world of its own for three players (the map switched, the
// players one down from four), the start; three steps up to the highest
// speed (8 times, 128 game ms a frame), then after three game minutes pause
// (F3), quick save (F5), the save window (F10, its slots button), slot 1
// named "Road" with Return. The run ends paused, and keeps the game also as
// road1.tavro.
// The second one: the games page's savegame list, slot 1, then the save
// window with the pointer on slot 1, whose details show in the notice line.

#include <string_view>

namespace tavro_test::road {

inline constexpr std::string_view kRoad1NewWorld =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --menu --no-sound --no-videos "
    "--size 1024x768 --seed 7 --frames 1505 --input \"down 512,184@5;up 512,184@6;down 580,233@10;"
    "up 580,233@11;down 840,700@15;up 840,700@16;text Ann@20;key 13@24;down 334,320@28;up 334,320@29;"
    "down 882,127@33;up 882,127@34;rdown 882,183@38;rup 882,183@39;down 892,712@43;up 892,712@44;"
    "key 43@55;key 43@58;key 43@61;key 1073741884@1470;key 1073741886@1475;key 1073741891@1480;"
    "down 798,342@1485;up 798,342@1486;down 872,358@1490;up 872,358@1491;text Road@1495;key 13@1499\" "
    "--save road1.tavro";

inline constexpr std::string_view kRoad1Load =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --menu --no-sound --no-videos "
    "--size 1024x768 --frames 50 --input \"down 512,184@5;up 512,184@6;down 144,190@10;up 144,190@11;"
    "down 580,161@15;up 580,161@16;key 1073741891@25;down 798,342@30;up 798,342@31;move 872,358@36\" "
    "--screenshot road1-saves.png";

}  // namespace tavro_test::road
