#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/text_wrap.h"

// The first bytes choose the width and the font's advances, the rest is the
// text. Wrapping ends, and every line fits unless it is a single byte; the
// other layout functions end too and stay within their bounds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace tu = tavro::ui;
    if (size < 4) return 0;
    const std::uint32_t width = data[0] == 255 ? tu::kUnlimitedWidth : data[0] % 61;
    tu::Font font;
    font.glyphs.resize(data[1] % (tu::Font::kMaxGlyphs + 1));
    for (std::size_t k = 0; k < font.glyphs.size(); ++k) {
        font.glyphs[k].advance = static_cast<std::uint32_t>((k * data[2]) % (data[3] % 9 + 1));
    }
    font.scale = 1.0 + data[3] / 64.0;
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);

    for (const std::string& line : tu::wrap_text(font, text, width)) {
        for (const char c : line) {
            if (static_cast<unsigned char>(c) < 32) std::abort();
        }
        if (width < tu::kUnlimitedWidth && line.size() > 1 && font.width(line) > width) std::abort();
    }
    std::size_t bytes = 0;
    for (const std::string& line : tu::wrap_lines(&font, text, width)) bytes += line.size();
    if (bytes > text.size()) std::abort();
    (void)tu::wrap_lines(nullptr, text, width * 2.5);
    const std::string cut = tu::fit_text(&font, text, width, false);
    if (cut.size() > text.size() + 3) std::abort();
    const std::string end = tu::fit_text(nullptr, text, width * 3.0, true);
    if (end.size() > text.size() || text.substr(text.size() - end.size()) != end) std::abort();
    (void)tu::text_bottom(&font, data[0], data[1]);
    return 0;
}
