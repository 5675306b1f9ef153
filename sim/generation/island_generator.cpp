#include "sim/generation/island_generator.h"

namespace tavro::sim {

halvkit::core::Result<GeneratedWorld> generate_islands(const assets::ChunkFile&, const assets::GameDirectory&,
                                                       const assets::BuildingTable&, const WorldStart&,
                                                       std::vector<std::string>*) {
    return halvkit::core::Error{halvkit::core::ErrorKind::unsupported,
                                "generating planned islands is not supported yet"};
}

}  // namespace tavro::sim
