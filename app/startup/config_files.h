#pragma once

#include <filesystem>
#include <string_view>

#include "app/startup/app_settings.h"
#include "app/startup/save_slots.h"

// settings.cfg and slots.cfg are only ever replaced whole and atomically, so a
// failed write leaves the old file. Each function makes the file's folder when
// it is missing, logs a failure as "settings: " or "slots: " with its message
// and tells whether the file was written.
namespace tavro::app {

bool save_settings_file(const std::filesystem::path& file, const AppSettings& settings);

// Sets one line of the file, keeping every other. A missing file counts as
// empty; one that is there but cannot be read is left alone, and so is the
// file for a key or value holding a line feed.
bool save_setting_line(const std::filesystem::path& file, std::string_view key, std::string_view value);

bool save_slots_file(const std::filesystem::path& file, const SaveSlots& slots);

}  // namespace tavro::app
