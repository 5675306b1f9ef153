#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/startup/app_settings.h"

namespace tapp = tavro::app;

// Reading never fails, and what was read is written back as it is: writing
// what the written text reads gives the same text again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string written = tapp::write_settings(tapp::parse_settings(text, tapp::AppSettings()));
    if (tapp::write_settings(tapp::parse_settings(written, tapp::AppSettings())) != written) std::abort();
    return 0;
}
