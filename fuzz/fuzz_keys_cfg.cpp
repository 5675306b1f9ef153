#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/ui/key_fixtures.h"
#include "ui/key_bindings.h"

namespace tu = tavro::ui;

namespace {

using SlotChord =
    std::tuple<tu::KeyContext, tu::KeyAction, std::uint8_t, std::int32_t, bool, bool, bool, bool>;

// Each slot's chords, whatever the order of the bindings, as one sorted list:
// the same comparison as tavro_test::chords_by_slot, whose tree of sets took
// an allocation for every binding on both sides.
std::vector<SlotChord> slot_chords(const tu::KeyBindings& bindings) {
    std::vector<SlotChord> list;
    list.reserve(bindings.list().size());
    for (const tu::KeyBinding& b : bindings.list()) {
        list.emplace_back(b.context, b.action, b.number, b.chord.key, b.chord.ctrl, b.chord.shift,
                          b.chord.alt, b.chord.place);
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

}  // namespace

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
    if (slot_chords(again) != slot_chords(bindings)) std::abort();
    return 0;
}
