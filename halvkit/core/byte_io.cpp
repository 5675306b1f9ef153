#include "halvkit/core/byte_io.h"

namespace halvkit::core {

void ByteWriter::i64(std::int64_t v) {
    put(static_cast<std::uint64_t>(v), 8);
}

void ByteWriter::string(std::string_view text) {
    u32(static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

}  // namespace halvkit::core
