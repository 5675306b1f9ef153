#pragma once

// The game's own classes of inhabitants with their public-building needs,
// its unlock levels with their messages, and the players' reached levels
// from the 33rd on: what packages made of the tables of haeuser.cod.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

void write_classes(Writer& out, const World& world);
// None or more than eight classes, a class number above 4, inhabitants per
// house outside 1 to 255, or a need of food or of a ware that is no trade
// ware mark the reader failed. Their public buildings stay unset.
std::vector<assets::ResidentClass> read_classes(Reader& in);

// Whether a class has its own list of public buildings; the version is 2
// when an element needs more than 16 bits.
bool has_class_public_buildings(const World& world);
std::uint16_t class_public_buildings_version(const World& world);
void write_class_public_buildings(Writer& out, const World& world, std::uint16_t version);
// Class indexes above 7, more than eight elements, or an element that is 0
// or names the services no public building gives mark the reader failed.
std::vector<std::pair<std::uint8_t, std::vector<std::uint64_t>>> read_class_public_buildings(
    Reader& in, std::uint16_t version);

void write_levels(Writer& out, const World& world);
// None or more than 256 levels, a class above 7 or more than 10000000
// inhabitants mark the reader failed. Their messages stay unset.
std::vector<assets::InfraLevel> read_levels(Reader& in);

bool has_level_messages(const World& world);
void write_level_messages(Writer& out, const World& world);
// A message that is neither empty nor a reference of at most 130 bytes
// marks the reader failed.
std::vector<std::pair<std::uint8_t, std::string>> read_level_messages(Reader& in);

bool has_unlocks(const World& world);
void write_unlocks(Writer& out, const World& world);
std::vector<Decoded::UnlockedMore> read_unlocks(Reader& in);

}  // namespace tavro::sim::save
