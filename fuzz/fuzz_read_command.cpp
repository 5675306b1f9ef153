// Any bytes as a message of orders: orders are read one after the other until
// the bytes end or a read fails. Whatever is read is exactly what writing the
// order gives back, reads again as an equal order and is sized to its bytes;
// appended to a list, one by one or all at once, the same bytes give the same
// orders.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/orders/command_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavro::sim;
    halvkit::core::ByteReader in(std::span<const std::uint8_t>(data, size));
    halvkit::core::ByteReader listed(std::span<const std::uint8_t>(data, size));
    std::vector<Command> orders;
    std::uint64_t end = 0;
    while (in.remaining() > 0) {
        const std::uint64_t start = in.position();
        const std::optional<Command> order = read_command(in);
        const bool appended = append_command(listed, orders);
        if (appended != order.has_value() ||
            (order && (!(orders.back() == *order) || listed.position() != in.position()))) {
            std::abort();
        }
        if (!order) {
            break;
        }
        const std::vector<std::uint8_t> bytes = encode_command(*order);
        if (in.position() <= start || bytes.size() != in.position() - start ||
            std::memcmp(bytes.data(), data + start, bytes.size()) != 0) {
            std::abort();
        }
        const std::optional<Command> again = decode_command(bytes);
        if (!again || !(*again == *order) || command_size(*order) != bytes.size()) {
            std::abort();
        }
        end = in.position();
    }
    // All at once: the same orders, and one more fails where reading them one
    // by one stopped.
    const auto count = static_cast<std::uint32_t>(orders.size());
    halvkit::core::ByteReader at_once(std::span<const std::uint8_t>(data, size));
    std::vector<Command> all;
    if (!append_commands(at_once, all, count) || !(all == orders) || at_once.position() != end) {
        std::abort();
    }
    halvkit::core::ByteReader past(std::span<const std::uint8_t>(data, size));
    if (append_commands(past, all, count + 1)) {
        std::abort();
    }
    return 0;
}
