#include "halvkit/video/bink.h"

namespace halvkit::video {

namespace {

core::Error bink_unplayable() {
    return core::Error{core::ErrorKind::unsupported, "Bink: this version cannot play Bink 2 videos"};
}

}  // namespace

Bink::Bink(Bink&&) noexcept = default;
Bink& Bink::operator=(Bink&&) noexcept = default;
Bink::~Bink() = default;

core::Result<Bink> Bink::open_file(const std::filesystem::path&) {
    return bink_unplayable();
}

core::Result<Bink> Bink::open(std::vector<std::uint8_t>) {
    return bink_unplayable();
}

core::Result<audio::Pcm> Bink::audio(std::size_t) const {
    return bink_unplayable();
}

core::Result<core::Ok> Bink::next() {
    return bink_unplayable();
}

void Bink::to_rgba(std::vector<std::uint8_t>& out) const {
    out.assign(std::size_t{width} * height * 4, 0);
}

}  // namespace halvkit::video
