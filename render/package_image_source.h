#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/package_icon.h"
#include "assets/package_images.h"
#include "render/sprite_source.h"

namespace tavro::render {

// A package's PNG sprite sheet cut into sprites for one zoom level. The PNG is
// read and decoded once, here; problems end up in `message`, never as a
// failure, and leave the sprites empty.
class PackageImageSource : public SpriteSource {
public:
    struct Sprite {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> pixels;
    };

    // A level without a file of its own is made by halving the next larger
    // level's sprites. In `flag` mode the sprites keep their whole cells so
    // that the frames of an animation line up.
    PackageImageSource(const assets::PackageImage& image, std::size_t zoom, bool flag);

    unsigned count() const override { return count_; }
    void size(unsigned index, unsigned& width, unsigned& height) const override;
    bool pixels(unsigned index, std::vector<std::uint8_t>& rgba) const override;

    const std::vector<Sprite>& sprites() const { return sprites_; }
    const std::string& message() const { return message_; }

private:
    unsigned count_ = 0;
    std::vector<Sprite> sprites_;  // empty when the image could not be cut
    std::string message_;
};

// An interface icon's pixels, reduced for a scale below 1.
struct IconPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    std::string message;  // empty on success
};

IconPixels package_icon_pixels(const assets::PackageIcon& icon, double scale);

}  // namespace tavro::render
