// Any bytes as a network message: whatever decodes is exactly what encoding
// it gives back, and the packets that carry it join to it again. A Turn read
// into one kept from the inputs before reads the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "net/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavro::net;
    const std::span<const std::uint8_t> input(data, size);
    const std::optional<Message> message = decode(input);
    static Turn kept;
    const bool read = decode(input, kept);
    const Turn* turn = message ? std::get_if<Turn>(&*message) : nullptr;
    if (read != (turn != nullptr) || (turn != nullptr && !(kept == *turn))) std::abort();
    if (!message) return 0;
    const std::vector<std::uint8_t> bytes = encode(*message);
    if (!std::equal(bytes.begin(), bytes.end(), input.begin(), input.end())) std::abort();
    const std::vector<std::vector<std::uint8_t>> out = packets(bytes);
    if (out.size() == 1) {
        if (out[0] != bytes) std::abort();
        return 0;
    }
    std::vector<std::uint8_t> joined;
    for (const auto& packet : out) {
        const std::optional<Message> piece = decode(packet);
        if (!piece || !std::holds_alternative<Part>(*piece)) std::abort();
        const Part& part = std::get<Part>(*piece);
        if (part.total != bytes.size()) std::abort();
        joined.insert(joined.end(), part.bytes.begin(), part.bytes.end());
    }
    if (joined != bytes) std::abort();
    return 0;
}
