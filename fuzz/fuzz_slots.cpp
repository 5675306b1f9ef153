#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/startup/save_slots.h"

namespace tapp = tavro::app;

// The lists stay of one length within their bounds, and writing what was
// read is a fixed point.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tapp::SaveSlots slots = tapp::parse_slots(text);
    const std::size_t length = slots.names.size();
    if (length < tapp::kFewestSlots || length > tapp::kMostSlots) std::abort();
    if (slots.humans.size() != length || slots.metas.size() != length) std::abort();
    const std::string written = tapp::write_slots(slots);
    if (tapp::write_slots(tapp::parse_slots(written)) != written) std::abort();
    return 0;
}
