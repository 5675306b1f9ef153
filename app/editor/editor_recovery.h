#pragma once

#include <filesystem>

#include "app/editor/editor_files.h"

namespace tavro::app {

// The note beside a recovery file: its path with the extension ".txt".
std::filesystem::path recovery_note(const std::filesystem::path& recovery_file);

// The note of a recovery file: its first line, the map's origin path, in
// `name`; the rest, its shown name, in `group`. A missing, unreadable or
// overlong note gives two empty texts.
EditorFile read_recovery_note(const std::filesystem::path& recovery_file);

}  // namespace tavro::app
