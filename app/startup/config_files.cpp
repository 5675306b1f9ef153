/*
 * Turns settings and save slots into text and puts them on disk. The savers build the complete new
 * content first, then go through write_whole for the folder, the write and the log line. Changing
 * a single line is therefore a read, an edit in memory and a full rewrite.
 */
#include "app/startup/config_files.h"

#include <cstdio>
#include <span>
#include <string>
#include <system_error>

#include "halvkit/core/files.h"

namespace tavro::app {

namespace {

bool write_whole(const std::filesystem::path& file, std::string_view text, const char* log_prefix) {
    std::error_code ignored;
    // A failure here is left to the write below, which reports it. A bare file name has no parent
    // to create.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    const auto written = halvkit::core::write_file_atomic(file, bytes);
    if (!written.ok()) {
        std::fprintf(stderr, "%s: %s\n", log_prefix, written.error().message.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool save_settings_file(const std::filesystem::path& file, const AppSettings& settings) {
    return write_whole(file, write_settings(settings), "settings");
}

bool save_setting_line(const std::filesystem::path& file, std::string_view key, std::string_view value) {
    if (key.find('\n') != std::string_view::npos || value.find('\n') != std::string_view::npos) return false;
    std::string text;
    std::error_code error;
    // When exists() cannot tell, the file counts as there, so a failed read stops the call before
    // one line replaces the whole settings.
    if (std::filesystem::exists(file, error) || error) {
        const auto bytes = halvkit::core::read_file(file);
        if (!bytes.ok()) {
            std::fprintf(stderr, "settings: %s\n", bytes.error().message.c_str());
            return false;
        }
        text.assign(bytes.value().begin(), bytes.value().end());
    }
    return write_whole(file, set_setting_line(text, key, value), "settings");
}

bool save_slots_file(const std::filesystem::path& file, const SaveSlots& slots) {
    return write_whole(file, write_slots(slots), "slots");
}

}  // namespace tavro::app
