#include "sim/save/frame.h"

namespace tavro::sim::save {

std::string tag_name(std::uint32_t tag) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(tag >> (8 * i));
        name.push_back(c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '?');
    }
    return name;
}

std::optional<Frame> read_frame(halvkit::core::ByteReader& in) {
    if (in.remaining() < kFrameHeader) {
        return std::nullopt;
    }
    const std::uint64_t start = in.pos;
    Frame frame;
    frame.tag = *in.u32();
    frame.version = *in.u16();
    frame.flags = *in.u16();
    const std::uint32_t length = *in.u32();
    if (length > in.remaining()) {
        in.pos = start;
        return std::nullopt;
    }
    frame.payload = std::span<const std::uint8_t>(in.data + in.pos, length);
    in.pos += length;
    return frame;
}

}  // namespace tavro::sim::save
