/*
 * Reads one frame with its payload from a byte reader, and turns a tag into four printable
 * characters.
 */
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
    const std::uint64_t start = in.position();
    const auto header = in.record<kFrameHeader>();
    if (!header) {
        return std::nullopt;
    }
    Frame frame;
    frame.tag = header->u32(0);
    frame.version = header->u16(4);
    frame.flags = header->u16(6);
    const auto payload = in.bytes(header->u32(8));
    if (!payload) {
        // The header has been consumed by now, so the reader is set back to where the frame began.
        in.seek(start);
        return std::nullopt;
    }
    // A span owns nothing: the bytes under the reader must outlive the frame.
    frame.payload = *payload;
    return frame;
}

}  // namespace tavro::sim::save
