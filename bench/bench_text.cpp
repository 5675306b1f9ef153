// The interface's text work: a catalogue lookup among 2,000 keys, wrapping a
// mebibyte of prose and a 64 KiB word full of soft hyphens at 300 pixels, and
// drawing a 40-byte line in a 20-pixel font.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "bench/compare.h"
#include "tools/halvwrite/font_writer.h"
#include "ui/catalogue.h"
#include "ui/font.h"
#include "ui/text_wrap.h"

namespace {

namespace ta = tavro::assets;
namespace tu = tavro::ui;
namespace hw = halvwrite;

// The sample installation's 20-pixel font.
const tu::Font& font20() {
    // Built on the first call and kept for the process, so the benchmarks share one font and fetch
    // it before their timed loops.
    static const tu::Font font = [] {
        const hw::SampleFont& sample = hw::kSampleFonts[5];
        auto file = ta::ChunkFile::from_bytes(hw::font_file(hw::sample_font_glyphs(sample)));
        auto sheet = ta::SpriteSheet::from_chunk_file(std::move(file).value());
        tu::Font made = tu::Font::from_sheet(sheet.value()).value();
        made.fix_accents();
        return made;
    }();
    return font;
}

// Returns exactly the asked number of bytes, the same on every run so that timings compare; the
// last word may be cut short.
std::string prose(std::size_t bytes) {
    static const char* const kWords[] = {
        "the",  "island",  "merchants", "of",    "Halvoria", "traded", "cloth",  "tobacco", "and",  "spices",
        "with", "distant", "colonies,", "while", "pirates",  "waited", "beyond", "the",     "reef."};
    std::string text;
    // The loop can overshoot by at most 9 bytes, a nine-letter word and its separator added at one
    // byte short, so 16 spare bytes avoid a reallocation.
    text.reserve(bytes + 16);
    std::size_t n = 0;
    while (text.size() < bytes) {
        // Steps through the 19 words by sevens, with n / 3 shifting the pattern: n = 0, 1, 2, 3
        // picks words 0, 7, 14 and 22 % 19 = 3.
        text += kWords[(n * 7 + n / 3) % std::size(kWords)];
        text += ++n % 40 == 0 ? '\n' : ' ';
    }
    text.resize(bytes);
    return text;
}

void tr_hit(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavro_bench_text";
    std::filesystem::create_directories(folder);
    {
        // The inner scope closes the file, so its text is flushed before the catalogue is loaded.
        std::ofstream file(folder / "bench.lang", std::ios::binary);
        for (int i = 0; i < 2000; ++i)
            file << "bench.family" << i % 40 << ".key" << i << " = text number " << i << "\n";
    }
    tu::set_language("bench", folder, {});
    // Deleted before timing starts, so the timed lookups cannot include reading the file.
    std::filesystem::remove_all(folder);
    for (auto _ : state) {
        // This key exists because 1017 % 40 is 17, the family it was written under.
        benchmark::DoNotOptimize(tu::tr("bench.family17.key1017").size());
    }
    // The chosen language outlives this function, so it is set again for whatever runs next.
    tu::set_language("en", {}, {});
}
BENCHMARK(tr_hit);

void wrap_prose(benchmark::State& state) {
    const std::string text = prose(1 << 20);
    const tu::Font& font = font20();
    for (auto _ : state) {
        auto lines = tu::wrap_text(font, text, 300);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(wrap_prose)->Unit(benchmark::kMillisecond);

void wrap_soft_hyphen_word(benchmark::State& state) {
    std::string text;
    while (text.size() < (64u << 10)) text += "syl--la--ble--";
    // The 14-byte pattern overshoots to 65,548 bytes and is cut back to 65,536; it holds no space,
    // so the text stays one word.
    text.resize(64u << 10);
    const tu::Font& font = font20();
    for (auto _ : state) {
        auto lines = tu::wrap_text(font, text, 300);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(wrap_soft_hyphen_word)->Unit(benchmark::kMicrosecond);

void draw_line(benchmark::State& state) {
    const tu::Font& font = font20();
    const std::string text = "Cloth 24 t, spices 13 t, tobacco 5 t: ok";
    ta::IndexedImage image;
    // The text starts at x = 1, which leaves one spare column on each side.
    image.width = font.width(text) + 2;
    image.height = font.cell_height + font.extra_height;
    image.pixels.assign(std::size_t{image.width} * image.height, 0);
    image.opaque.assign(image.pixels.size(), 0);
    ta::Palette palette;
    for (int i = 0; i < 256; ++i)
        palette.colours[static_cast<std::size_t>(i)] = ta::Rgba{std::uint8_t(i), 0, 0, 255};
    const tu::RecolourTable table = tu::text_recolour(palette, 3);
    for (auto _ : state) {
        // The image is not cleared between iterations, so later ones draw over the same pixels.
        benchmark::DoNotOptimize(tu::draw_text(image, font, text, 1, static_cast<std::int32_t>(image.height),
                                               table, tu::Align::left));
        // Makes the compiler treat the pixel writes as seen, since only the return value is
        // consumed above.
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(draw_line)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
