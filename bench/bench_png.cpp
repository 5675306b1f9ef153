// decode_png of the kit beside libpng's simplified API (to 8-bit RGBA) on a
// 1024 × 1024 RGBA image and a 1024 × 1024 palette image, both written by
// libpng with its default (adaptive) row filters.
#include <malloc.h>
#include <png.h>

#include <random>
#include <vector>

#include "bench/compare.h"
#include "halvkit/core/png.h"

namespace {

constexpr std::uint32_t kSide = 1024;

std::vector<std::uint8_t> write_with_libpng(png_uint_32 format, const std::vector<std::uint8_t>& pixels,
                                            const std::vector<std::uint8_t>& colormap) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = format;
    image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 3);
    png_alloc_size_t size = 0;
    const void* map = colormap.empty() ? nullptr : colormap.data();
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map);
    std::vector<std::uint8_t> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, map)) return {};
    file.resize(size);
    return file;
}

// Smooth shapes with a little noise: photographs and painted interface
// images look like this more than like pure noise or flat colour.
const std::vector<std::uint8_t>& rgba_file() {
    static const std::vector<std::uint8_t> file = [] {
        std::mt19937 rng(1);
        std::vector<std::uint8_t> pixels(std::size_t{kSide} * kSide * 4);
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                std::uint8_t* p = pixels.data() + (std::size_t{y} * kSide + x) * 4;
                p[0] = static_cast<std::uint8_t>(x / 4 + rng() % 4);
                p[1] = static_cast<std::uint8_t>((x * y) >> 12);
                p[2] = static_cast<std::uint8_t>(y / 4 + rng() % 4);
                p[3] = static_cast<std::uint8_t>(((x / 64 + y / 64) % 2) ? 255 : 128 + x % 128);
            }
        }
        return write_with_libpng(PNG_FORMAT_RGBA, pixels, {});
    }();
    return file;
}

const std::vector<std::uint8_t>& palette_file() {
    static const std::vector<std::uint8_t> file = [] {
        std::mt19937 rng(2);
        std::vector<std::uint8_t> colormap(256 * 3);
        for (auto& c : colormap) c = static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> indices(std::size_t{kSide} * kSide);
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                indices[std::size_t{y} * kSide + x] =
                    static_cast<std::uint8_t>((x / 16 + y / 16 * 7 + rng() % 3) % 256);
            }
        }
        return write_with_libpng(PNG_FORMAT_RGB_COLORMAP, indices, colormap);
    }();
    return file;
}

void decode_kit(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    for (auto _ : state) {
        auto r = halvkit::core::decode_png(file);
        if (!r.ok()) state.SkipWithError(r.error().message.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide);
}

void decode_reference(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
            state.SkipWithError("libpng failed");
        image.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(pixels);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide);
}

void rgba_kit(benchmark::State& state) {
    decode_kit(state, rgba_file());
}
void rgba_reference(benchmark::State& state) {
    decode_reference(state, rgba_file());
}
void palette_kit(benchmark::State& state) {
    decode_kit(state, palette_file());
}
void palette_reference(benchmark::State& state) {
    decode_reference(state, palette_file());
}

}  // namespace

BENCHMARK(rgba_kit)->Name("decode_png_rgba_1024/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(rgba_reference)->Name("decode_png_rgba_1024/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(palette_kit)->Name("decode_png_palette_1024/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(palette_reference)->Name("decode_png_palette_1024/reference")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Freed memory stays in the process for the next iteration, for the kit
    // and the reference alike. Where first touches of fresh pages are slow
    // (virtual machines), they would otherwise swamp what is measured.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return tavro_bench::run_and_compare(argc, argv);
}
