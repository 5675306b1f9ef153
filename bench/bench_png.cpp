// decode_png of the kit beside libpng's row API (png_read_row with the
// transforms to 8-bit RGBA), to the same RGBA pixels, on
// - four 2048 × 2048 images written the way encoders in the field write
//   them, by the tests' own PNG writer at zlib level 6: RGBA 8, RGB 16 and
//   grey 8 with every row filter, mostly Paeth and average, and a palette
//   image with unfiltered rows, as encoders leave palette rows;
// - two 1024 × 1024 images written by libpng itself with its adaptive row
//   filters (RGBA and palette).
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/compare.h"
#include "halvkit/core/png.h"
#include "tests/support/libpng_oracle.h"
#include "tests/support/png_writer.h"

namespace {

namespace tl = tavro_test::libpng;
namespace tpng = tavro_test::png;

struct Image {
    std::string name;
    std::uint32_t side = 0;
    std::vector<std::uint8_t> file;
};

// Made in main, before any timing starts.
std::vector<Image>& images() {
    static std::vector<Image> all;
    return all;
}

// Smooth shading with soft edges and a little noise in every sample: the
// low bits of photographs and painted images are never flat.
std::uint32_t shade(std::uint32_t x, std::uint32_t y, unsigned channel, std::mt19937& rng) {
    const std::uint32_t base = x * (2 + channel) / 9 + y * (3 + channel) / 11 + ((x / 96 + y / 80) % 3) * 37;
    const std::uint32_t folded = base % 512 < 256 ? base % 512 : 511 - base % 512;
    return std::min<std::uint32_t>(255, folded + rng() % 6);
}

// Mostly Paeth and average, some up and sub, few unfiltered rows.
const std::vector<int> kFieldFilters = {4, 3, 4, 3, 4, 2, 3, 4, 1, 4, 3, 4, 0, 4, 3, 2, 4, 3, 1, 4};

Image field_image(const char* name, std::uint8_t colour_type, std::uint8_t depth) {
    constexpr std::uint32_t kSide = 2048;
    std::mt19937 rng(colour_type * 100u + depth);
    tpng::Raw raw = tpng::blank(kSide, kSide, depth, colour_type);
    const unsigned channels = tpng::channels_of(colour_type);
    tpng::Options options;
    options.level = 6;
    if (colour_type == 3) {
        for (int i = 0; i < 256 * 3; ++i) options.plte.push_back(static_cast<std::uint8_t>(rng()));
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                raw.set(y, x, (x / 16 + y / 16 * 7 + rng() % 3) % 256);
            }
        }
    } else {
        options.pattern = kFieldFilters;
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                for (unsigned c = 0; c < channels; ++c) {
                    std::uint32_t v = shade(x, y, c, rng);
                    // Alpha: opaque but for soft shapes.
                    if (c == 3) v = ((x / 128 + y / 128) % 3 == 0) ? v : 255;
                    if (depth == 16) v = v << 8 | rng() % 256;
                    raw.set(y, std::size_t{x} * channels + c, v);
                }
            }
        }
    }
    return {name, kSide, tpng::make_png(raw, options)};
}

// libpng's own writer with its default, adaptive row filters.
std::vector<std::uint8_t> libpng_write(std::uint32_t side, bool palette, std::vector<png_bytep>& rows,
                                       const std::vector<png_color>& colours) {
    std::vector<std::uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, tl::quiet_error, tl::quiet);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, tl::write_to_memory, tl::flush_nothing);
    png_set_IHDR(png, info, side, side, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

Image libpng_image(const char* name, bool palette) {
    constexpr std::uint32_t kSide = 1024;
    std::mt19937 rng(palette ? 2 : 1);
    const std::size_t channels = palette ? 1 : 4;
    std::vector<std::uint8_t> pixels(std::size_t{kSide} * kSide * channels);
    std::vector<png_bytep> rows;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        rows.push_back(pixels.data() + std::size_t{y} * kSide * channels);
        for (std::uint32_t x = 0; x < kSide; ++x) {
            std::uint8_t* p = rows.back() + x * channels;
            if (palette) {
                p[0] = static_cast<std::uint8_t>((x / 16 + y / 16 * 7 + rng() % 3) % 256);
            } else {
                for (unsigned c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(shade(x, y, c, rng));
                p[3] = static_cast<std::uint8_t>(((x / 64 + y / 64) % 2) ? 255 : 128 + x % 128);
            }
        }
    }
    std::vector<png_color> colours(256);
    for (png_color& c : colours) {
        c = {static_cast<png_byte>(rng()), static_cast<png_byte>(rng()), static_cast<png_byte>(rng())};
    }
    return {name, kSide, libpng_write(kSide, palette, rows, colours)};
}

void decode_kit(benchmark::State& state, const Image& image) {
    for (auto _ : state) {
        auto r = halvkit::core::decode_png(image.file);
        if (!r.ok()) state.SkipWithError(r.error().message.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * image.side * image.side);
}

void decode_reference(benchmark::State& state, const Image& image) {
    for (auto _ : state) {
        tl::Decoded decoded;
        if (!tl::libpng_decode(image.file, decoded)) state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(decoded.pixels);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * image.side * image.side);
}

}  // namespace

int main(int argc, char** argv) {
    images().push_back(field_image("decode_png_rgba8_2048", 6, 8));
    images().push_back(field_image("decode_png_rgb16_2048", 2, 16));
    images().push_back(field_image("decode_png_grey8_2048", 0, 8));
    images().push_back(field_image("decode_png_palette_2048", 3, 8));
    images().push_back(libpng_image("decode_png_rgba_libpng_1024", false));
    images().push_back(libpng_image("decode_png_palette_libpng_1024", true));
    for (const Image& image : images()) {
        // Both sides decode the same file to the same pixels, or nothing is measured.
        tl::Decoded reference;
        auto kit = halvkit::core::decode_png(image.file);
        if (!tl::libpng_decode(image.file, reference) || !kit.ok() ||
            kit.value().pixels != reference.pixels) {
            std::fprintf(stderr, "%s: the kit and libpng disagree\n", image.name.c_str());
            return 1;
        }
        benchmark::RegisterBenchmark((image.name + "/kit").c_str(), decode_kit, image)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((image.name + "/reference").c_str(), decode_reference, image)
            ->Unit(benchmark::kMillisecond);
    }
    return tavro_bench::run_and_compare(argc, argv);
}
