#pragma once

#include <filesystem>

#include "assets/game_directory.h"
#include "halvkit/core/result.h"

// Draws every font of the installation in the sixteen text colours, accents
// repaired, into a PNG file: what the interface's texts will look like.
halvkit::core::Result<halvkit::core::Ok> write_text_sample(const tavro::assets::GameDirectory& directory,
                                                           const std::filesystem::path& png);
