#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "halvkit/audio/pcm.h"
#include "halvkit/core/result.h"

namespace tavro::assets {
struct GameDirectory;
}

namespace tavro::audio {

// Finds the installation's sound files by relative name ("SAMPLES/…",
// "Speech8/…", "MUSIC8/…"), decodes them and keeps the effects, so that each
// is read from disk once per run. Main thread only.
class SoundBank {
public:
    using Sound = std::shared_ptr<const halvkit::audio::Pcm>;

    explicit SoundBank(const assets::GameDirectory& installation) : installation_(installation) {}

    // Cached by the name with slashes for backslashes, in lower case; a name
    // that failed once stays failed. Empty when missing or undecodable.
    Sound get(std::string_view name);
    // Read and decoded afresh at every call (speech is heard once).
    Sound load(std::string_view name) const;
    std::optional<std::filesystem::path> find(std::string_view name) const;

    // Reads and decodes one file; a decoding error carries the path in front
    // of its message, a read error comes back as it is. Keeps no state, so
    // any thread may call it.
    static halvkit::core::Result<halvkit::audio::Pcm> decode_file(const std::filesystem::path& path);

private:
    const assets::GameDirectory& installation_;
    std::unordered_map<std::string, Sound> cache_;
};

}  // namespace tavro::audio
