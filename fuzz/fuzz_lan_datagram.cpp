// Any bytes as a LAN search and as a LAN answer: an answer that is accepted
// is exactly what writing it again gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "net/lan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavro::net;
    const std::span<const std::uint8_t> input(data, size);
    const std::optional<std::uint32_t> nonce = decode_search(input);
    if (nonce && size < 12) std::abort();
    const auto answer = decode_answer(input);
    if (!answer) return 0;
    const std::vector<std::uint8_t> bytes = encode_answer(answer->first, answer->second);
    if (!std::equal(bytes.begin(), bytes.end(), input.begin(), input.end())) std::abort();
    return 0;
}
