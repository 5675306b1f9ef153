// The release keys and address come from the build's configuration as
// definitions of this file alone, so changing them rebuilds nothing else.
#include "app/update/update_target.h"

namespace tavro::app {

std::span<const ReleaseKey> release_keys() {
    static const std::vector<ReleaseKey> keys = decode_release_keys(TAVRO_RELEASE_KEYS);
    return keys;
}

std::string_view update_base() {
    return TAVRO_UPDATE_BASE;
}

}  // namespace tavro::app
