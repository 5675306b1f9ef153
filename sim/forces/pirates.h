#pragma once

#include <cstdint>

namespace tavro::sim {

struct World;

// What the pirates ask of `payer` for peace; 0 means no deal.
std::uint32_t pirate_peace_price(const World& world, std::uint8_t pirates, std::uint8_t payer);
// What the pirates ask of `payer` to turn against `victim`.
std::uint32_t pirate_bribe_price(const World& world, std::uint8_t pirates, std::uint8_t payer,
                                 std::uint8_t victim);

// The pirates' periodic review of whom they keep peace with (every 5000 ms
// and after every deal): war with the settler players they dislike, peace
// with those they like, a lasting peace kept while it holds.
void pirates_reconsider(World& world);

}  // namespace tavro::sim
