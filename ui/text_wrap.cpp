/*
 * Breaks and shortens text by measured width. wrap_text adds up glyph advances itself in font
 * pixels and knows control-byte breaks and soft hyphens; wrap_lines and fit_text work in UI units
 * and measure whole candidate strings through text_units, which divides the font's width by its
 * scale. Since each such measurement builds or slices a string and asks the font, those two look
 * for a cut by halving instead of going byte by byte, which relies on a longer piece never
 * measuring less than a shorter one. Nothing is kept between calls.
 */
#include "ui/text_wrap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavro::ui {

namespace {

// Pairs are read from left to right, so callers must step over both bytes after a hit: in "---"
// the first two are a pair and the third is an ordinary hyphen. `at` must lie inside the text.
bool is_soft_hyphen(std::string_view text, std::size_t at) {
    return text[at] == '-' && at + 1 < text.size() && text[at + 1] == '-';
}

// The word with its hyphen pairs left out.
void append_display_form(std::string& line, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (is_soft_hyphen(word, i)) {
            ++i;
            continue;
        }
        line.push_back(word[i]);
    }
}

// Glyph 0 belongs to byte 32, hence the subtraction. Byte 160, the no-break space of Latin-1,
// takes the width of a space; control bytes and bytes past the glyph list count as 0 wide.
std::uint64_t advance_of(const Font& font, unsigned char c) {
    if (c == 160) c = 32;
    const std::size_t k = static_cast<std::size_t>(c) - 32;
    return c >= 32 && k < font.glyphs.size() ? font.glyphs[k].advance : 0;
}

bool fits(const Font* font, std::string_view text, double width) {
    return text_units(font, text) <= width;
}

// The largest k ≤ word's length for which head + the first k bytes of the
// word fit, found by doubling then halving so that a long word costs about
// as much as the part that fits; 0 when not even one byte fits.
std::size_t longest_prefix(const Font* font, std::string_view head, std::string_view word, double width) {
    std::string probe(head);
    const auto fits_with = [&](std::size_t k) {
        probe.resize(head.size());
        probe.append(word.substr(0, k));
        return fits(font, probe, width);
    };
    std::size_t good = 0;
    // One past the longest candidate, so that when the whole word fits the gap is 1 and the
    // halving below is skipped.
    std::size_t bad = word.size() + 1;
    std::size_t step = 1;
    // With 10 bytes fitting out of 100 this tries 1, 3, 7 and 15; the halving then tries 11, 9 and
    // 10 and ends with 10.
    while (good < word.size()) {
        const std::size_t next = std::min(word.size(), good + step);
        if (!fits_with(next)) {
            bad = next;
            break;
        }
        good = next;
        step *= 2;
    }
    while (bad - good > 1) {
        const std::size_t middle = good + (bad - good) / 2;
        if (fits_with(middle)) {
            good = middle;
        } else {
            bad = middle;
        }
    }
    return good;
}

}  // namespace

double text_units(const Font* font, std::string_view text) {
    if (font == nullptr) return 9.0 * static_cast<double>(text.size());
    return static_cast<double>(font->width(text)) / font->scale;
}

std::vector<std::string> wrap_text(const Font& font, std::string_view text, std::uint32_t width) {
    std::vector<std::string> lines;
    const bool unlimited = width >= kUnlimitedWidth;
    const std::uint64_t space = advance_of(font, ' ');
    const std::uint64_t hyphen = advance_of(font, '-');
    const auto byte = [text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    // Room for the lines of ordinary prose up front: growing a long list
    // step by step costs more than the wrapping itself.
    if (!unlimited && width > 0) lines.reserve(std::min<std::size_t>(text.size() / 16 + 1, 1 << 20));
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::string line;
        std::uint64_t line_width = 0;
        while (pos < text.size()) {
            // A run at the very start still yields an empty line, while one at the end of the text
            // adds no line after it.
            if (byte(pos) < 32) {
                while (pos < text.size() && byte(pos) < 32) ++pos;
                break;
            }
            // A line that already ends in a hyphen takes the next word without a space: "well-
            // known" becomes "well-known".
            const bool separated = !line.empty() && line.back() != '-';
            const std::uint64_t base = line_width + (separated ? space : 0);

            // One pass over the word measures its display form, stopping as
            // soon as it is too wide, and notes the last soft hyphen whose
            // piece still fits. Widths only grow along the word, so nothing
            // past that point can fit.
            std::size_t end = pos;
            std::uint64_t shown = 0;
            std::size_t last_fitting_pair = kNone;
            std::uint64_t shown_at_pair = 0;
            bool too_wide = false;
            while (end < text.size() && byte(end) > 32) {
                if (is_soft_hyphen(text, end)) {
                    // The piece needs room for the hyphen shown at the break too. With every glyph
                    // 10 wide and a width of 60, "super--market" notes its pair at 50 + 10,
                    // overflows at the "a", and breaks into "super-" and "market".
                    if (base + shown + hyphen <= width) {
                        last_fitting_pair = end;
                        shown_at_pair = shown;
                    }
                    end += 2;
                    continue;
                }
                shown += advance_of(font, byte(end));
                ++end;
                if (!unlimited && base + shown > width) {
                    too_wide = true;
                    break;
                }
            }
            // The loop checks only after a measured byte. A second space in a row gives an empty
            // word, whose separating space alone may be too wide, and that is caught here.
            if (!unlimited && base + shown > width) too_wide = true;

            if (!too_wide) {
                if (separated) line.push_back(' ');
                append_display_form(line, text.substr(pos, end - pos));
                line_width = base + shown;
                pos = end;
                // One space is used up per word; further ones come back as empty words, which add
                // a space inside a line and nothing at its start.
                if (pos < text.size() && text[pos] == ' ') ++pos;
                continue;
            }
            if (!unlimited && last_fitting_pair != kNone) {
                if (separated) line.push_back(' ');
                append_display_form(line, text.substr(pos, last_fitting_pair - pos));
                line.push_back('-');
                line_width = base + shown_at_pair + hyphen;
                pos = last_fitting_pair + 2;
                break;
            }
            // The word is left unread at `pos` and starts the next line.
            if (!line.empty()) break;
            // Alone on its line and still too wide: as many raw bytes as fit,
            // and at least one, so that wrapping always ends.
            std::size_t cut = pos;
            std::uint64_t used = 0;
            while (cut < text.size() && byte(cut) > 32) {
                used += advance_of(font, byte(cut));
                if (used > width) break;
                ++cut;
            }
            cut = std::max(cut, pos + 1);
            line.assign(text.substr(pos, cut - pos));
            pos = cut;
            break;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> wrap_lines(const Font* font, std::string_view text, double width) {
    std::vector<std::string> lines;
    std::string line;
    // Tells a line that holds an empty word, as after a leading space, from no line at all.
    // Because of it an empty text gives one empty line, where wrap_text gives none.
    bool has_content = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = text.find(' ', start);
        std::string_view word =
            text.substr(start, space == std::string_view::npos ? text.npos : space - start);

        bool place = true;
        if (has_content) {
            std::string candidate = line + ' ';
            candidate.append(word);
            if (fits(font, candidate, width)) {
                line = std::move(candidate);
                place = false;
            } else {
                // A word that would fit on a line of its own moves there whole; only one too wide
                // even for that fills up the rest of this line first.
                if (!word.empty() && !fits(font, word, width)) {
                    const std::size_t k = longest_prefix(font, line + ' ', word, width);
                    if (k > 0) {
                        line.push_back(' ');
                        line.append(word.substr(0, k));
                        word.remove_prefix(k);
                    }
                }
                lines.push_back(std::move(line));
                line.clear();
                has_content = false;
            }
        }
        if (place) {
            while (!word.empty() && !fits(font, word, width)) {
                // At least one byte goes each round, or a width narrower than a glyph would loop
                // for ever.
                const std::size_t k = std::max<std::size_t>(1, longest_prefix(font, {}, word, width));
                lines.emplace_back(word.substr(0, k));
                word.remove_prefix(k);
            }
            line.assign(word);
            has_content = true;
        }
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    if (has_content) lines.push_back(std::move(line));
    return lines;
}

std::string fit_text(const Font* font, std::string_view text, double width, bool keep_end) {
    if (width >= text_units(font, text)) return std::string(text);
    if (!keep_end) {
        std::size_t good = 0;
        std::size_t bound = text.size();
        std::string probe;
        while (good < bound) {
            // Rounded up: with good 3 and bound 4 the middle must be 4, as 3 would leave both
            // unchanged for ever. When not even "..." fits, `good` stays 0 and the dots are
            // returned alone.
            const std::size_t middle = good + (bound - good + 1) / 2;
            probe.assign(text.substr(0, middle));
            probe.append("...");
            if (fits(font, probe, width)) {
                good = middle;
            } else {
                bound = middle - 1;
            }
        }
        std::string result(text.substr(0, good));
        result.append("...");
        return result;
    }
    if (width < 0) return {};
    // Only the bytes before the first control byte are measured; what follows them is returned
    // uncut.
    std::size_t end = 0;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 32) ++end;
    std::size_t low = 0;
    std::size_t high = end;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (fits(font, text.substr(middle, end - middle), width)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return std::string(text.substr(low));
}

std::int32_t text_bottom(const Font* font, std::int32_t top, std::int32_t height) {
    // 2 to the 32nd, more than the distance between any two 32-bit values, so clamping the offset
    // to it cannot change the clamped result.
    constexpr double kLimit = 4294967296.0;
    std::int64_t offset = 0;
    if (font != nullptr) {
        const double middle = font->ink_centre / font->scale + height * 0.5;
        // A broken font (scale 0, a NaN) must not turn into an undefined
        // conversion; the result is clamped below in any case.
        if (std::isfinite(middle)) offset = std::llround(std::clamp(middle, -kLimit, kLimit));
    } else {
        // A height of 30 gives an offset of 24; the 64-bit sum cannot overflow.
        offset = (std::int64_t{height} + 18) / 2;
    }
    const std::int64_t bottom = std::int64_t{top} + offset;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        bottom, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace tavro::ui
