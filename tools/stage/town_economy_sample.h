#pragma once

// A computer town's switches, shedding, lock and walls: a computer city deep
// in debt runs for two game minutes, then for one more with its money back;
// a computer city at war with the person runs for three. Prints each
// production switch, demolition, material lock and wall or gate order the
// computer gave with what became of it. With TAVRO_AI_LOG set the
// decisions' own lines go to standard error. False when the indebted city
// did not switch, shed and lock and free again, or the walls did not go up.
bool show_town_economy();
