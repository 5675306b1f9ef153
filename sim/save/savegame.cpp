#include "sim/save/savegame.h"

#include <algorithm>
#include <string_view>

#include "sim/world/world.h"

namespace tavro::sim {

namespace hc = halvkit::core;

namespace {

constexpr std::string_view kMagic = "TAVROLAN";
constexpr std::size_t kHeaderSize = 32;

hc::Error cannot_save() {
    return hc::Error{hc::ErrorKind::unsupported, "savegame: this version cannot save games yet"};
}

}  // namespace

bool is_tavrolan_save(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kHeaderSize && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

hc::Result<std::vector<std::uint8_t>> encode_game(const World&, const assets::BuildingTable&,
                                                  const Simulation*) {
    return cannot_save();
}

hc::Result<std::vector<std::uint8_t>> pack_game(const std::vector<std::uint8_t>&, const SaveOptions&) {
    return cannot_save();
}

hc::Result<std::vector<std::uint8_t>> write_game(const World& world, const assets::BuildingTable& buildings,
                                                 const Simulation* simulation, const SaveOptions& options) {
    HALVKIT_TRY(auto raw, encode_game(world, buildings, simulation));
    return pack_game(raw, options);
}

hc::Result<World> read_game(std::span<const std::uint8_t>, const assets::BuildingTable&,
                            std::vector<std::string>*, const assets::FigureTable*) {
    return hc::Error{hc::ErrorKind::unsupported, "savegame: this version cannot read savegames yet"};
}

hc::Result<std::vector<std::uint8_t>> write_savegame(const World&, const assets::BuildingTable&,
                                                     const Simulation&) {
    return cannot_save();
}

}  // namespace tavro::sim
