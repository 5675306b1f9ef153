#pragma once

// The cities: every city with its stock, settings, residents, supplies,
// upgrade slots and clocks, and four small sections of one more value per
// city each (trade sums, material-lock clock, population mark, give-up
// count), keyed by the city's island index and number.

#include <vector>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

void write_cities(Writer& out, const World& world);
// Cities with only the fields the section carries; the others stay a
// default City's.
std::vector<City> read_cities(Reader& in);

void write_city_state(Writer& out, const World& world);
std::vector<Decoded::CityStats> read_city_state(Reader& in);

void write_material_clocks(Writer& out, const World& world);
std::vector<Decoded::MaterialClock> read_material_clocks(Reader& in);

void write_population_marks(Writer& out, const World& world);
std::vector<Decoded::PopulationMark> read_population_marks(Reader& in);

// Written only when some city has ships that gave up on it; then every city.
bool has_give_up_counts(const World& world);
void write_give_up_counts(Writer& out, const World& world);
std::vector<Decoded::GiveUpCount> read_give_up_counts(Reader& in);

}  // namespace tavro::sim::save
