// Any bytes as the head of an own savegame, the first four giving how much
// larger the whole file is: the save information reads only its head, agrees
// with the header's own check, and the scenario read from the longer limit
// never knows less than the save information.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "halvkit/core/byte_io.h"
#include "sim/save/save_info.h"
#include "sim/save/savegame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavro::sim;
    halvkit::core::ByteReader in(std::span<const std::uint8_t>(data, size));
    const std::uint32_t more = in.u32().value_or(0);
    const std::span<const std::uint8_t> head = in.all().subspan(in.position());
    const std::uint64_t file_size = head.size() + std::uint64_t{more};

    const auto info = save_info(head, file_size);
    const auto header = save::read_header(head, file_size);
    if (info.ok() != header.ok()) std::abort();
    const auto scenario = scenario_info_of(head, file_size);
    if (!info.ok()) {
        if (scenario) std::abort();
        return 0;
    }
    if (info.value().format >= 2 || info.value().raw_size > (std::uint64_t{1} << 30)) std::abort();
    const auto& meta = info.value().meta;
    if (meta && meta->scenario) {
        if (!scenario || meta->scenario->difficulty > 5 || scenario->difficulty > 5) std::abort();
        if (scenario->difficulty != meta->scenario->difficulty ||
            scenario->limits != meta->scenario->limits) {
            std::abort();
        }
    }
    return 0;
}
