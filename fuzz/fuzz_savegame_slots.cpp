#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/savegame_slots.h"

namespace ta = tavro::assets;

// Every slot found is in range, names its own file and a name without quotes
// or line feeds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const ta::SavegameSlot& slot : ta::parse_savegame_slots(text)) {
        if (slot.number >= ta::kSavegameSlots) std::abort();
        if (slot.file != ta::savegame_file(slot.number)) std::abort();
        if (slot.name.find_first_of("\"\n") != std::string::npos) std::abort();
    }
    return 0;
}
