#include "tools/halvwrite/gad_writer.h"

#include <initializer_list>

namespace halvwrite {

namespace {

void numbers(CodBuilder& b, std::string_view key, std::initializer_list<std::int64_t> values) {
    std::string line(key);
    line += ": ";
    bool first = true;
    for (const std::int64_t v : values) {
        if (!first) line += ", ";
        line += gad_number(v);
        first = false;
    }
    b.line(line);
}

}  // namespace

std::string gad_number(std::int64_t value) {
    if (value == INT32_MIN) return "-2147483647 - 1";
    return std::to_string(value);
}

void gad_include(CodBuilder& b, std::string_view name) {
    b.line("include \"" + std::string(name) + "\"");
}

void gad_constant(CodBuilder& b, std::string_view name, std::int32_t value) {
    b.line(std::string(name) + " = " + gad_number(value));
}

void gad_gadget(CodBuilder& b, std::int64_t number, const tavro::assets::Gadget& g) {
    b.object("GADGET", number);
    numbers(b, "Id", {g.id});
    if (g.kind < tavro::assets::kGadgetKindNames.size()) {
        b.set("Kind", {tavro::assets::kGadgetKindNames[g.kind]});
    } else {
        numbers(b, "Kind", {g.kind});
    }
    numbers(b, "Basenr", {g.base});
    numbers(b, "Color", {g.colour[0], g.colour[1]});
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
    for (const auto& [key, set] : flags) numbers(b, key, {set ? 1 : 0});
    numbers(b, "Slidoffs", {g.slider_offset[0], g.slider_offset[1]});
    numbers(b, "Slidsize", {g.slider_size[0], g.slider_size[1]});
    numbers(b, "Posoffs", {g.position_offset[0], g.position_offset[1]});
    numbers(b, "Pressoff", {g.press_step});
    numbers(b, "Pos", {g.position[0], g.position[1]});
    numbers(b, "Size", {g.size[0], g.size[1]});
    numbers(b, "Blocknr", {g.block});
    numbers(b, "Gfxnr", {g.graphic});
    b.end_object();
}

}  // namespace halvwrite
