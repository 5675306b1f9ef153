// Stands in for the program until it has a start-up of its own: it runs the
// furthest stage that exists and says what that is.
#include <cstdio>
#include <string_view>

#include "halvkit/core/checksums.h"
#include "halvkit/core/random.h"

int main() {
    halvkit::core::Random random;
    random.seed(42, 54);
    constexpr std::string_view probe = "Tavrolan";
    const auto crc = halvkit::core::crc32(
        {reinterpret_cast<const std::uint8_t*>(probe.data()), probe.size()});
    std::printf("Tavrolan: only the engine kit's core is built so far (files, texts, byte buffers, "
                "checksums, random numbers: crc32 %08x, first draw %08x); nothing to play yet\n",
                crc, random.next());
    return 0;
}
