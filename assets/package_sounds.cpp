#include "assets/package_sounds.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "halvkit/core/files.h"

namespace tavro::assets {

bool is_sound_file(const std::filesystem::path& file) {
    constexpr std::size_t kMagic = 4;
    const auto head = halvkit::core::read_file_head(file, kMagic);
    if (!head.ok() || head.value().bytes.size() < kMagic) return false;
    const std::vector<std::uint8_t>& bytes = head.value().bytes;
    const std::string_view magic(reinterpret_cast<const char*>(bytes.data()), kMagic);
    constexpr std::array<std::string_view, 3> kMagics = {"RIFF", "OggS", "fLaC"};
    return std::find(kMagics.begin(), kMagics.end(), magic) != kMagics.end();
}

}  // namespace tavro::assets
