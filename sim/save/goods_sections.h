#pragma once

// The packages' goods of a game with the ware numbers they had, so that a
// loaded game trades the same wares, and their pictures in a section of
// their own that an older reader may pass over.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/goods.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

void write_goods(Writer& out, const assets::Goods& goods);
// A default Goods that took back every good read; a good it refuses marks
// the reader failed, and the others are still offered.
assets::Goods read_goods(Reader& in);

// Whether a package good has a picture to record.
bool has_good_pictures(const assets::Goods& goods);
void write_good_pictures(Writer& out, const assets::Goods& goods);
// A picture of 3 to 129 bytes with a ':'; the ware numbers are matched when
// the goods are applied.
std::vector<std::pair<std::uint8_t, std::string>> read_good_pictures(Reader& in);

}  // namespace tavro::sim::save
