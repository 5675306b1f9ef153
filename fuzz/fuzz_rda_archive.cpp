#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/rda_archive.h"

// Every entry the directory lists can be asked for: plain ones read exactly
// their size from inside the archive, the others are refused.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto r = tavro::assets::RdaArchive::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!r.ok()) return 0;
    const auto& archive = r.value();
    if (archive.entries.size() > size / tavro::assets::kRdaEntrySize) std::abort();
    for (const auto& entry : archive.entries) {
        if (archive.find(entry.name) == nullptr) std::abort();
        if (entry.plain && (entry.offset > size || entry.stored_size > size - entry.offset)) std::abort();
        auto read = archive.read(entry.name);
        const auto* found = archive.find(entry.name);
        if (read.ok()) {
            if (!found->plain || read.value().size() != found->size) std::abort();
        } else if (found->plain) {
            std::abort();
        }
    }
    return 0;
}
