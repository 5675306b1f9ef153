#pragma once

// Prints in English and German what the setup screens will say of the
// default endless setup and of one with three victory conditions, and the
// keys.cfg text the program writes after a few keys were changed; false
// when that text does not read back as the changed keys.
bool show_setup_and_keys();
