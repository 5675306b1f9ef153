#include "halvkit/video/webm.h"

namespace halvkit::video {

namespace {

core::Error webm_unplayable() {
    return core::Error{core::ErrorKind::unsupported, "WebM: this version cannot play WebM videos"};
}

}  // namespace

Webm::Webm(Webm&&) noexcept = default;
Webm& Webm::operator=(Webm&&) noexcept = default;
Webm::~Webm() = default;

core::Result<Webm> Webm::open_file(const std::filesystem::path&) {
    return webm_unplayable();
}

core::Result<Webm> Webm::open(std::vector<std::uint8_t>) {
    return webm_unplayable();
}

core::Result<audio::Pcm> Webm::audio(std::size_t) const {
    return webm_unplayable();
}

core::Result<core::Ok> Webm::next() {
    return webm_unplayable();
}

void Webm::to_rgba(std::vector<std::uint8_t>& out) const {
    out.assign(std::size_t{width} * height * 4, 0);
}

}  // namespace halvkit::video
