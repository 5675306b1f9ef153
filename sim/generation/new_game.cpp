#include "sim/generation/new_game.h"

#include "sim/world/world.h"

namespace tavro::sim {

std::string endless_file(unsigned level, unsigned variant, bool multiplayer) {
    return "Szenes/Endlosspiel" + std::to_string(level) + std::to_string(variant) +
           (multiplayer ? ".szm" : ".szs");
}

std::uint32_t new_game_id(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                          std::uint32_t minute, std::uint32_t random) {
    const std::uint32_t date =
        ((day << 5) & 0x3FF) | (hour & 0x1F) | ((month << 10) & 0x3FFF) | ((year << 14) & 0x1FFFF);
    return (date << 14) | ((minute & 0x3F) << 8) | (random & 0xFF);
}

halvkit::core::Result<World> start_new_game(const assets::GameDirectory&, const assets::BuildingTable&,
                                            const assets::TextTable&, const NewGameOptions&,
                                            std::vector<std::string>*) {
    return halvkit::core::Error{halvkit::core::ErrorKind::unsupported,
                                "new game: this version cannot make new worlds yet"};
}

halvkit::core::Result<World> start_scenario(World world, const assets::GameDirectory&,
                                            const assets::BuildingTable&, const WorldStart&,
                                            std::vector<std::string>*) {
    return world;
}

}  // namespace tavro::sim
