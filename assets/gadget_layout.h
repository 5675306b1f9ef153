#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::assets {

struct GameDirectory;

// One rectangle of an interface window, as a layout file describes it.
struct Gadget {
    std::int32_t id = 0;
    std::uint8_t kind = 0;  // 0 to 10, see kGadgetKindNames; 0 counts as absent
    std::int32_t base = 0;
    std::array<std::int32_t, 2> colour{};  // normal, pressed or selected
    bool row_flag = false;
    bool flip_flag = false;
    bool no_select = false;
    bool select_move = false;
    bool menu_flag = false;
    bool base_flag = false;
    bool base_when_selected = false;
    bool clip_flag = false;
    bool no_draw = false;
    bool raster_flag = false;
    bool alpha_flag = false;
    bool slider = false;
    bool slider_horizontal = false;
    bool slider_vertical = false;
    std::array<std::int16_t, 2> slider_offset{};
    std::array<std::int16_t, 2> slider_size{};
    std::array<std::int16_t, 2> position_offset{};
    std::int32_t press_step = 0;
    std::array<std::int32_t, 2> position{};
    std::array<std::int32_t, 2> size{};
    std::int32_t block = 0;
    std::int32_t graphic = 0;

    bool operator==(const Gadget&) const = default;
};

// The kind names every layout file may use, by value.
inline constexpr std::array<std::string_view, 11> kGadgetKindNames = {
    "GAD_UNUSED", "GAD_NIX",   "GAD_GFX",  "GAD_GFXRAST", "GAD_GFXFILL", "GAD_TEXTL",
    "GAD_TEXTZ",  "GAD_TEXTR", "GAD_FILL", "GAD_BALKEN",  "GAD_TEXTFL"};

// Limits of one layout. The include limits keep a file that includes itself
// many times from growing without end: the nesting stops at the fifth level,
// a level stops once its text passes kMaxIncludeLevelText, and one expansion
// handles at most kMaxIncludeLines include lines and reads through at most
// kMaxIncludedText bytes of included files in all. Included files hold the
// constants that layouts share, a few hundred bytes each, and a layout
// includes a few of them; 64 KiB is many times that, yet keeps a file that
// includes itself from handing the reader a megabyte to parse.
inline constexpr std::size_t kMaxGadgets = 4096;
inline constexpr int kMaxIncludeDepth = 4;
inline constexpr std::size_t kMaxIncludeLevelText = 1048576;
inline constexpr std::size_t kMaxIncludeLines = 4096;
inline constexpr std::size_t kMaxIncludedText = 65536;
inline constexpr std::size_t kMaxLayoutWarnings = 1000;

// A layout file read: gadgets by record number, the file's named constants and
// what was wrong with it. Reading never fails on the content.
struct GadgetLayout {
    std::vector<Gadget> gadgets;        // index = record number; unused numbers hold kind 0
    std::vector<std::string> warnings;  // includes, then the language's diagnostics, then gadgets
    // By name, in byte order: a menu copies its layouts whole when it is
    // made, and one block copies in a step where a tree took a node a name.
    std::vector<std::pair<std::string, std::int32_t>> constants;

    // The first gadget of that id whose kind is not 0.
    const Gadget* find(int id) const;
    std::optional<std::size_t> index_of(int id) const;
    std::optional<std::int32_t> constant(std::string_view name) const;
};

// Gives the text of an included file by its name as written, or nothing.
using IncludeFetch = std::function<std::optional<std::string>(std::string_view)>;

// The text with each include line replaced by the expanded text of the file
// it names and one newline, `depth` levels below the main file (0); includes
// that are missing, nested too deeply or too large are dropped with a warning.
std::string expand_includes(std::string_view text, const IncludeFetch& fetch,
                            std::vector<std::string>& warnings, int depth);

// Parses a layout text; `fetch` is asked once per included name.
GadgetLayout parse_gad(std::string_view text, const IncludeFetch& fetch);

// Reads "GADDATA/" + name of the installation; included files are found in
// the same folder, case-insensitively, and only there.
halvkit::core::Result<GadgetLayout> load_gad(const GameDirectory& directory, std::string_view name);

}  // namespace tavro::assets
