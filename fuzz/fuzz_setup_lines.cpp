#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/startup/setup_lines.h"

namespace tapp = tavro::app;

namespace {

std::string read_and_write(std::string_view text) {
    tapp::EndlessSetup setup = tapp::EndlessSetup::defaults(tapp::SetupScope::multiplayer);
    tapp::read_setup(setup, text, "");
    return tapp::write_setup(setup, "");
}

}  // namespace

// A lobby's setup text from another machine: whatever it holds, writing what
// was read is a fixed point.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string written = read_and_write(std::string_view(reinterpret_cast<const char*>(data), size));
    if (read_and_write(written) != written) std::abort();
    return 0;
}
