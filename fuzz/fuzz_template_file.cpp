#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/windows/template_store.h"

namespace tapp = tavro::app;

// Reading never fails; a template read keeps its buildings when written and
// read again, and from then on writing what was read changes nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = tapp::read_template(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) return 0;
    const std::string once = tapp::write_template(*read);
    const auto again = tapp::read_template(once);
    if (!again || again->layout != read->layout) std::abort();
    const std::string twice = tapp::write_template(*again);
    const auto third = tapp::read_template(twice);
    if (!third || tapp::write_template(*third) != twice) std::abort();
    return 0;
}
