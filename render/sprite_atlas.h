#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "assets/sprite_sheet.h"
#include "halvkit/core/result.h"
#include "render/draw_command.h"

namespace tavro::render {

class SpriteSource;

// Where a sprite lies in the atlas; all zero for no image.
struct AtlasRect {
    std::uint16_t page = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    friend bool operator==(const AtlasRect&, const AtlasRect&) = default;
};

// A picture in memory: rows from the top, RGBA, no padding.
struct RgbaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// How `build` runs its packing threads. The starter is there so that a
// failing thread start can be tried; it may throw like std::thread does.
struct AtlasThreads {
    using Starter = std::function<std::thread(std::function<void()>)>;
    unsigned workers = 0;  // 0: the processors the process may run on; never more than 8
    Starter start;         // empty: std::thread
};

class SpriteAtlas;

// Work that follows each sprite while its pixels are at hand: `planned` once
// the rectangles are known (again whenever a sprite whose pixels were not
// produced made them change), then `written` from a packing thread after each
// sprite's pixels are on its page, for any number of sprites at once.
class AtlasObserver {
public:
    virtual ~AtlasObserver() = default;
    virtual void planned(const SpriteAtlas& atlas) = 0;
    virtual void written(const SpriteAtlas& atlas, std::uint32_t number) = 0;
};

// The sprites of an ordered list of sources packed onto square RGBA pages.
// Sprite k of source s has atlas number first_number[s] + k.
class SpriteAtlas {
public:
    static constexpr unsigned kMaxWorkers = 8;

    std::vector<AtlasRect> rects;
    std::vector<RgbaImage> pages;
    std::vector<std::uint32_t> first_number;
    AtlasRect empty{};
    std::uint32_t page_size = 0;
    std::int32_t max_width = 0;
    std::int32_t max_height = 0;

    // Fails with kind 3 for a bad page size or a sprite that does not fit, and
    // with kind 5 when `cancel` is set. An exception of a source or of a
    // thread start is thrown from here after every packing thread is joined.
    static halvkit::core::Result<SpriteAtlas> build(std::span<const SpriteSource* const> sources,
                                                    unsigned page_size, const std::atomic<bool>* cancel,
                                                    const AtlasThreads& threads = {},
                                                    AtlasObserver* observer = nullptr);
    static halvkit::core::Result<SpriteAtlas> build(std::span<const assets::SpriteSheet* const> sheets,
                                                    const assets::Palette& palette, unsigned page_size);
    static halvkit::core::Result<SpriteAtlas> build(const assets::SpriteSheet& sheet,
                                                    const assets::Palette& palette, unsigned page_size);

    const AtlasRect& rect(unsigned number) const { return number < rects.size() ? rects[number] : empty; }
    // After the pages went to the graphics card: sizes and rectangles stay.
    void drop_pixels();
};

// Draws the commands in order into `image`, whose top-left pixel is draw-list
// pixel (origin_x, origin_y): the in-memory reference of the screen.
void blit_draw_list(const std::vector<DrawCommand>& commands, const SpriteAtlas& atlas, RgbaImage& image,
                    int origin_x, int origin_y);

}  // namespace tavro::render
