#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "ui/format_text.h"

// The input is a format, a zero byte, then arguments: a kind byte (0 integer,
// 1 real, 2 text) and eight bytes of value, or for a text a length byte and
// its bytes. Whatever they hold, each placeholder adds at most one argument's
// text or 63 characters.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string_view format = input.substr(0, zero);
    std::vector<tavro::ui::FormatArg> args;
    std::size_t longest = 63;
    std::size_t at = zero == std::string_view::npos ? size : zero + 1;
    while (at < size && args.size() < 16) {
        const std::uint8_t kind = data[at++] % 3;
        if (kind == 2) {
            if (at >= size) break;
            const std::size_t wanted = data[at++];
            const std::size_t length = std::min(wanted, size - at);
            args.emplace_back(input.substr(at, length));
            longest = std::max(longest, length);
            at += length;
            continue;
        }
        if (size - at < 8) break;
        std::uint64_t bits = 0;
        std::memcpy(&bits, data + at, 8);
        at += 8;
        if (kind == 0) {
            args.emplace_back(static_cast<long long>(bits));
        } else {
            double real = 0;
            std::memcpy(&real, &bits, 8);
            args.emplace_back(real);
        }
    }
    const std::string text = tavro::ui::format_text(format, args);
    std::size_t percents = 0;
    for (const char c : format) percents += c == '%' ? 1 : 0;
    if (text.size() > format.size() + percents * longest) std::abort();
    return 0;
}
