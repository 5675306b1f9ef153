#pragma once

// A computer town kept in order: a computer city with nothing but its
// Kontor runs for one game minute; prints each task the computer ran and
// each order it gave with what became of it (each trade setting its Kontor
// changed among them), then the roads, plaza, survey
// and sweep it shows. With TAVRO_AI_LOG set the tasks' own lines go to
// standard error. False when the town was not laid out, surveyed and swept.
bool show_town_upkeep();
