#pragma once

// libpng, the oracle the kit's PNG decoder is checked and measured against:
// reads any PNG to 8-bit RGBA by expanding palettes, low depths and tRNS,
// keeping the high byte of 16-bit samples; and the callbacks its writer needs
// to write into memory.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavro_test::libpng {

struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

inline void read_from_memory(png_structp png, png_bytep out, png_size_t n) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->size - reader->pos < n) png_error(png, "read past the end");
    std::memcpy(out, reader->data + reader->pos, n);
    reader->pos += n;
}

// Appends to the std::vector<std::uint8_t> given as the io pointer.
inline void write_to_memory(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

inline void flush_nothing(png_structp) {}

inline void quiet(png_structp, png_const_charp) {}

inline void quiet_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

struct Decoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

inline bool libpng_decode(const std::vector<std::uint8_t>& file, Decoded& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{file.data(), file.size(), 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, read_from_memory);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{image.width} * 4) png_error(png, "not RGBA");
    image.pixels.assign(std::size_t{image.width} * image.height * 4, 0);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < image.height; ++y) {
            png_read_row(png, image.pixels.data() + std::size_t{y} * image.width * 4, nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace tavro_test::libpng
