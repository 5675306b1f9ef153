/*
 * Builds small interfaces from text instead of real game data. Gadget lists are turned into layout
 * text, the text is written into a folder shaped like an installation, and Hud::create reads it
 * back from there. HudFiles ties these steps together: a test changes its map of files first and
 * then calls create, as later changes reach no Hud already made.
 */
#include "tests/app/hud/hud_fixture.h"

#include <fstream>

#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/gad_writer.h"

namespace tavro_test::hud {

tavro::assets::Gadget gadget(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y,
                             std::int32_t w, std::int32_t h) {
    tavro::assets::Gadget g;
    g.id = id;
    g.kind = kind;
    g.position = {x, y};
    g.size = {w, h};
    return g;
}

const tavro::ui::Panel::State* state_of(const tavro::ui::Panel& panel, std::int32_t id) {
    // States and gadgets run in parallel, so the index of a gadget is also the index of its state.
    // The pointer leads into the panel and lasts no longer than its states do.
    const auto& gadgets = panel.layout().gadgets;
    for (std::size_t i = 0; i < gadgets.size(); ++i) {
        if (gadgets[i].id == id) return &panel.states[i];
    }
    return nullptr;
}

tavro::assets::Gadget hud_gadget(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y,
                                 std::int32_t w, std::int32_t h) {
    return tavro_test::hud::gadget(id, kind, x, y, w, h);
}

std::string layout_text(const GadgetList& gadgets, const std::map<std::string, std::int32_t>& constants) {
    halvwrite::CodBuilder b;
    // Constants are written ahead of the gadgets, in the map's order by name.
    for (const auto& [name, value] : constants) halvwrite::gad_constant(b, name, value);
    for (std::size_t i = 0; i < gadgets.size(); ++i)
        halvwrite::gad_gadget(b, static_cast<std::int64_t>(i), gadgets[i]);
    return b.text;
}

GadgetList control_gadgets() {
    GadgetList g;
    for (std::int32_t id = 30001; id <= 30006; ++id)
        g.push_back(hud_gadget(id, 2, 8 * (id - 30000), 8, 18, 18));
    // Index 4 is id 30005, as the list starts at 30001. The small button made by the loop is
    // replaced by the 176 x 176 area that the minimap takes.
    g[4] = hud_gadget(30005, 1, 40, 44, 176, 176);
    for (std::int32_t id = 30011; id <= 30015; ++id) {
        tavro::assets::Gadget tab = hud_gadget(id, 2, 60 * (id - 30011), 232, 18, 18);
        // The first four tabs carry the row flag and 30015 does not.
        tab.row_flag = id != 30015;
        g.push_back(tab);
    }
    return g;
}

GadgetList bar_gadgets() {
    return {hud_gadget(100001, 7, 0, 24, 0, 0), hud_gadget(100011, 2, 8, 4, 26, 26),
            hud_gadget(100012, 2, 38, 4, 26, 26), hud_gadget(100013, 2, 68, 4, 26, 26),
            hud_gadget(101001, 2, 400, 4, 26, 26)};
}

std::unique_ptr<tavro::app::Hud> hud_from_files(const std::filesystem::path& folder,
                                                const std::map<std::string, std::string>& files, bool sheet,
                                                SDL_Renderer* renderer, const tavro::assets::Palette& palette,
                                                const tavro::assets::TextTable* texts) {
    // Both folders are emptied first, so a layout erased from the map is really absent when a
    // folder is used again.
    std::filesystem::remove_all(folder / "GADDATA");
    std::filesystem::remove_all(folder / "TOOLGFX");
    std::filesystem::create_directories(folder / "GADDATA");
    std::filesystem::create_directories(folder / "TOOLGFX");
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before create reads it.
    for (const auto& [name, text] : files) std::ofstream(folder / "GADDATA" / name) << text;
    if (sheet) std::ofstream(folder / "TOOLGFX" / "TOOLS.BSH") << "not a sheet";
    tavro::assets::GameDirectory directory;
    directory.root = folder;
    return tavro::app::Hud::create(renderer, directory, palette, texts, false);
}

std::map<std::string, std::string> hud_layouts() {
    return {
        {"CTRL.GAD", layout_text(control_gadgets(), {{"GFXBAUMAT", 46}, {"GFXWARE", 192}})},
        {"LEIST.GAD", layout_text(bar_gadgets())},
        {"BASE.GAD", layout_text({hud_gadget(40001, 1, 0, 0, 1024, 768)})},
        {"HOST.GAD", layout_text({hud_gadget(41001, 1, 0, 0, 1024, 768)})},
    };
}

std::unique_ptr<tavro::app::Hud> HudFiles::create(const tavro::assets::TextTable* texts) {
    // No renderer is passed, so these Huds serve for layout and input and not for drawing.
    return hud_from_files(folder.path, files, sheet, nullptr, tavro::assets::Palette{}, texts);
}

}  // namespace tavro_test::hud
