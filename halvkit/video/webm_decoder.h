#pragma once

// The decoder state behind a Webm, shared by its container and decoding
// files only.

#include <dav1d/dav1d.h>

#include <cstdint>
#include <vector>

#include "halvkit/video/webm.h"

namespace halvkit::video {

struct Webm::Decoder {
    Dav1dContext* context = nullptr;
    Dav1dPicture picture{};
    bool has_picture = false;
    std::vector<std::uint8_t> buffer;

    Decoder() = default;
    // The held picture goes back before the decoder closes.
    ~Decoder() {
        if (has_picture) dav1d_picture_unref(&picture);
        if (context != nullptr) dav1d_close(&context);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

}  // namespace halvkit::video
