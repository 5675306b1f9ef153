/*
 * Chooses writing or reading at compile time from the stream type and turns a refused read into a
 * failed stream; the body stays here, so another stream type needs its own instantiation below.
 */
#include "sim/save/target_io.h"

#include <type_traits>

namespace tavro::sim::save {

template <typename Stream, typename T>
void io_target(Stream& stream, T& target) {
    if constexpr (std::is_same_v<Stream, Writer>) {
        write_target(stream.out, target);
    } else {
        if (!read_target(stream.state.in, target)) stream.fail();
    }
}

template void io_target<Writer, const Target>(Writer& stream, const Target& target);
template void io_target<Reader, Target>(Reader& stream, Target& target);

}  // namespace tavro::sim::save
