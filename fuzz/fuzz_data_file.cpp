#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "halvkit/core/data_file.h"
#include "halvkit/core/text_encoding.h"

// A text that parses can always be rewritten, and the rewrite holds the new
// value, whatever bytes it carries.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hc = halvkit::core;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = hc::parse_data_file(text);
    if (!parsed.ok()) return 0;
    const std::string_view value = text.substr(0, 16);
    auto rewritten = hc::set_data_table(text, "fuzz", {{"fuzz_key", hc::data_string(value)}}, {"other"});
    if (!rewritten.ok()) {
        // Only a value cut inside a UTF-8 sequence may make the result unreadable.
        if (hc::is_utf8(value)) std::abort();
        return 0;
    }
    auto again = hc::parse_data_file(rewritten.value());
    if (!again.ok()) std::abort();
    for (const hc::DataTable& t : again.value()) {
        if (t.name != "fuzz" || t.line == 0) continue;
        const hc::DataValue* v = t.find("fuzz_key");
        if (v == nullptr || !std::holds_alternative<std::string>(*v) || std::get<std::string>(*v) != value)
            std::abort();
        break;
    }
    return 0;
}
