/*
 * Turns a gadget layout into lines of text added to a CodBuilder. gad_gadget() writes its keys in
 * a fixed order, nearly all through numbers(), which joins the values and decides whether the line
 * is needed. Every value passes through gad_number(), so the special case for the smallest 32-bit
 * number holds everywhere.
 */
#include "tools/halvwrite/gad_writer.h"

#include <initializer_list>

namespace halvwrite {

namespace {

// With only_set, one value other than 0 keeps the whole line, zeros included: {0, 12} is written
// as "0, 12", while {0, 0} is dropped.
void numbers(CodBuilder& b, std::string_view key, std::initializer_list<std::int64_t> values,
             bool only_set = false) {
    std::string line(key);
    line += ": ";
    bool first = true;
    bool set = false;
    for (const std::int64_t v : values) {
        if (!first) line += ", ";
        line += gad_number(v);
        first = false;
        set = set || v != 0;
    }
    if (set || !only_set) b.line(line);
}

}  // namespace

std::string gad_number(std::int64_t value) {
    // Only this one value is special; numbers outside the 32-bit range are written as they are.
    if (value == INT32_MIN) return "-2147483647 - 1";
    return std::to_string(value);
}

void gad_include(CodBuilder& b, std::string_view name) {
    b.line("include \"" + std::string(name) + "\"");
}

void gad_constant(CodBuilder& b, std::string_view name, std::int32_t value) {
    b.line(std::string(name) + " = " + gad_number(value));
}

void gad_gadget(CodBuilder& b, std::int64_t number, const tavro::assets::Gadget& g, bool only_set) {
    b.object("GADGET", number);
    numbers(b, "Id", {g.id}, only_set);
    // A kind past the end of the name table is written as a number, even with only_set, since it
    // cannot be 0.
    if (g.kind < tavro::assets::kGadgetKindNames.size()) {
        if (g.kind != 0 || !only_set) b.set("Kind", {tavro::assets::kGadgetKindNames[g.kind]});
    } else {
        numbers(b, "Kind", {g.kind});
    }
    numbers(b, "Basenr", {g.base}, only_set);
    numbers(b, "Color", {g.colour[0], g.colour[1]}, only_set);
    const std::pair<const char*, bool> flags[] = {
        {"Reiheflg", g.row_flag},
        {"Flipflg", g.flip_flag},
        {"Noselflg", g.no_select},
        {"Selmoveflg", g.select_move},
        {"Menuflg", g.menu_flag},
        {"Baseflg", g.base_flag},
        {"Baseselflg", g.base_when_selected},
        {"Clipflg", g.clip_flag},
        {"Nodrawflg", g.no_draw},
        {"Rasterflg", g.raster_flag},
        {"Alphaflg", g.alpha_flag},
        {"Sliderflg", g.slider},
        {"Slidhorflg", g.slider_horizontal},
        {"Slidverflg", g.slider_vertical},
    };
    // Flags become 1 or 0, so with only_set a false flag leaves no line.
    for (const auto& [key, set] : flags) numbers(b, key, {set ? 1 : 0}, only_set);
    numbers(b, "Slidoffs", {g.slider_offset[0], g.slider_offset[1]}, only_set);
    numbers(b, "Slidsize", {g.slider_size[0], g.slider_size[1]}, only_set);
    numbers(b, "Posoffs", {g.position_offset[0], g.position_offset[1]}, only_set);
    numbers(b, "Pressoff", {g.press_step}, only_set);
    numbers(b, "Pos", {g.position[0], g.position[1]}, only_set);
    numbers(b, "Size", {g.size[0], g.size[1]}, only_set);
    numbers(b, "Blocknr", {g.block}, only_set);
    numbers(b, "Gfxnr", {g.graphic}, only_set);
    b.end_object();
}

}  // namespace halvwrite
