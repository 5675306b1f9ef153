// Any text as the program's settings file. Reading never fails, and what was
// read is written back as it is: writing what the written text reads gives the
// same text again. The lines the program rewrites on their own (its player id,
// the game folder) land in any text it finds on disk, and only their setting
// changes: a text of even length has its player id line rewritten, one of odd
// length its game folder line, so a mutation that adds or drops a byte tries
// the other. The text is read once for both checks and the rewritten text's
// settings are compared before they are written: each input reads three texts
// and writes two, where it read six and wrote six, which was all its time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/startup/app_settings.h"

namespace tapp = tavro::app;

namespace {

const tapp::AppSettings& settings_fuzz_defaults() {
    static const tapp::AppSettings defaults;
    return defaults;
}

// Only the one setting changes when a single line of the file is rewritten,
// the file then reads the new value, and writing the same line again changes
// nothing more. `read` is what the text itself reads.
template <typename Field, typename Value>
void settings_fuzz_set_line(std::string_view text, const tapp::AppSettings& read, std::string_view key,
                            std::string_view value, Field field, const Value& expected) {
    const std::string changed = tapp::set_setting_line(text, key, value);
    if (changed.empty() || changed.back() != '\n') std::abort();
    if (tapp::set_setting_line(changed, key, value) != changed) std::abort();
    tapp::AppSettings after = tapp::parse_settings(changed, settings_fuzz_defaults());
    if (field(after) != expected) std::abort();
    tapp::AppSettings before = read;
    field(before) = expected;
    // Equal settings write the same text; only where they differ need the
    // written texts agree.
    if (!(before == after) && tapp::write_settings(before) != tapp::write_settings(after)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tapp::AppSettings read = tapp::parse_settings(text, settings_fuzz_defaults());
    const std::string written = tapp::write_settings(read);
    if (tapp::write_settings(tapp::parse_settings(written, settings_fuzz_defaults())) != written)
        std::abort();

    if (size % 2 == 0) {
        constexpr std::uint64_t kId = 0x0123456789abcdefu;
        settings_fuzz_set_line(
            text, read, "player_id", tapp::player_id_text(kId),
            [](tapp::AppSettings& s) -> std::uint64_t& { return s.player_id; }, kId);
    } else {
        const std::string folder = "/games/Halvoria 1719";
        settings_fuzz_set_line(
            text, read, "game_folder", folder,
            [](tapp::AppSettings& s) -> std::string& { return s.game_folder; }, folder);
    }
    return 0;
}
