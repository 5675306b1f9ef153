#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/startup/app_settings.h"

namespace tapp = tavro::app;

namespace {

// Only the one setting changes when a single line of the file is rewritten,
// the file then reads the new value, and writing the same line again changes
// nothing more.
template <typename Field, typename Value>
void check_set_line(std::string_view text, std::string_view key, std::string_view value, Field field,
                    const Value& expected) {
    const std::string changed = tapp::set_setting_line(text, key, value);
    if (changed.empty() || changed.back() != '\n') std::abort();
    if (tapp::set_setting_line(changed, key, value) != changed) std::abort();
    tapp::AppSettings before = tapp::parse_settings(text, tapp::AppSettings());
    tapp::AppSettings after = tapp::parse_settings(changed, tapp::AppSettings());
    if (field(after) != expected) std::abort();
    field(before) = expected;
    if (tapp::write_settings(before) != tapp::write_settings(after)) std::abort();
}

}  // namespace

// Reading never fails, and what was read is written back as it is: writing
// what the written text reads gives the same text again. The lines the
// program rewrites on their own (its player id, the game folder) land in any
// text it finds on disk.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string written = tapp::write_settings(tapp::parse_settings(text, tapp::AppSettings()));
    if (tapp::write_settings(tapp::parse_settings(written, tapp::AppSettings())) != written) std::abort();

    constexpr std::uint64_t kId = 0x0123456789abcdefu;
    check_set_line(
        text, "player_id", tapp::player_id_text(kId),
        [](tapp::AppSettings& s) -> std::uint64_t& { return s.player_id; }, kId);
    const std::string folder = "/games/Halvoria 1719";
    check_set_line(
        text, "game_folder", folder, [](tapp::AppSettings& s) -> std::string& { return s.game_folder; },
        folder);
    return 0;
}
