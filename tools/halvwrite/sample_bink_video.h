#pragma once

#include <cstdint>
#include <filesystem>

#include "halvkit/core/result.h"
#include "tools/halvwrite/bink_writer.h"

namespace halvwrite {

// The sample installation's Bink video (there is no Smacker file of its
// number): three seconds of coloured blocks whose lowest row scrolls, with a
// mono DCT track carrying a tone.
inline constexpr std::uint16_t kSampleBinkVideo = 12;
inline constexpr const char* kSampleBinkPath = "VideoSMK/12.Bk2";
// Coefficient 320 of the track's 1024: 320 / 2048 of 22050 Hz.
inline constexpr double kSampleBinkHz = 22050.0 * 320 / 2048;

const BinkClip& sample_bink_clip();

halvkit::core::Result<halvkit::core::Ok> write_sample_bink_video(const std::filesystem::path& root);

}  // namespace halvwrite
