#pragma once

// Runs the land forces' campaign (a castle trains two swordsmen, they board
// a ship, land on a rival's island and attack its watch tower) on twins and
// prints the castle's timeline, the boarding, the landing and the declaration
// with their ticks, and whether the twins agree; false when a step fails or
// the twins part.
bool show_land_forces();
