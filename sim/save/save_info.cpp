#include "sim/save/save_info.h"

namespace tavro::sim {

halvkit::core::Result<SaveInfo> save_info(std::span<const std::uint8_t>, std::uint64_t) {
    return halvkit::core::Error{halvkit::core::ErrorKind::unsupported,
                                "savegame: this version cannot read savegames yet"};
}

halvkit::core::Result<SaveInfo> save_info(std::span<const std::uint8_t> file) {
    return save_info(file, file.size());
}

}  // namespace tavro::sim
