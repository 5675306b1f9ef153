#include "sim/goods_statistics.h"

namespace tavro::sim {

// The goods ledgers keep no minutes until the statistics are written.
void close_goods_minute(World&, const assets::BuildingTable&, std::vector<CityEvent>*) {}

}  // namespace tavro::sim
