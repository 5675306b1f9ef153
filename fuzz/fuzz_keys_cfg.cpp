#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/ui/key_fixtures.h"
#include "ui/key_bindings.h"

namespace tu = tavro::ui;

// A user's keys.cfg: whatever it holds, the bindings it leaves are written
// back as changes that, read over fresh defaults, give every slot the same
// keys again. The defaults are made once per process: an input pays for its
// own reading, the writing back and the second reading only.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tu::KeyBindings defaults = tavro_test::default_like_bindings();
    tu::KeyBindings bindings = defaults;
    (void)bindings.read_text(std::string_view(reinterpret_cast<const char*>(data), size),
                             tavro_test::test_key_from_name);

    tu::KeyBindings again = defaults;
    const auto problems = again.read_text(bindings.write_changes(defaults, tavro_test::test_key_name),
                                          tavro_test::test_key_from_name);
    if (!problems.empty()) std::abort();
    if (tavro_test::chords_by_slot(again) != tavro_test::chords_by_slot(bindings)) std::abort();
    return 0;
}
