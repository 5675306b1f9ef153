#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "halvkit/core/result.h"
#include "tools/halvwrite/smacker_writer.h"

namespace halvwrite {

// One video of the sample installation.
struct SampleVideo {
    std::uint16_t number = 0;
    std::string path;  // as it lies in the installation, in mixed case
    SmackerClip clip;
};

// The tone of the intro's sound track.
inline constexpr double kSampleIntroHz = 3700;
inline constexpr std::uint16_t kSampleMessageVideo = 282;

// The two logos (8 and 9: one still picture each, one second), the intro
// (58: three seconds with a tone), the pause video (6), the credits (10) and
// the video of message 1 (282).
const std::vector<SampleVideo>& sample_videos();
const SampleVideo& sample_video(std::uint16_t number);

halvkit::core::Result<halvkit::core::Ok> write_sample_videos(const std::filesystem::path& root);

}  // namespace halvwrite
