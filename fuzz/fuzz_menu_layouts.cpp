// The main menu over its four gadget layouts, BASE.GAD, HOST.GAD,
// MISSION.GAD and FARBWAHL.GAD. The first byte chooses, by its value mod 14,
// the one page an input opens (see kUnits); the lowest four bits of the
// second say which of the four layouts, in that order, come from the bytes
// after it, parted by NUL bytes (the last runs to the end); the others are
// the sample's, read once. Its fifth bit chooses the clicks, at the gadgets'
// centres or at a grid, and its sixth which half of them. A part that is
// empty, or missing because the input has fewer NULs, stands for a layout
// that could not be read, so the menu meets absent panels too. The bits and
// the layouts' order are those of tests/app/menus/menu_layouts_input.h,
// which the seeds' test writes by.
//
// The menu lives over a small installation written once per process: the
// sample's interface sheets and fonts, a tutorial of three chapters, an
// endless game of two levels, a campaign of three parts (two of them open),
// a scenario named otherwise than its file with high scores and a long text,
// numbered and plain scenarios enough to scroll the list, an own savegame
// scenario and a progress file; it also has savegame slots, mods and an
// update on offer. Its scenario list is read from there once. The pages:
// the main page, both lists, the mission page of the tutorial, the endless
// game, the campaign, that scenario and the own one, the colour page with
// and without the name edited, the settings page of both kinds, the mods and
// update pages. The page is opened and put on a small software surface at a
// quarter of the menu's size, of which SDL writes only a corner's pixels; a
// layout's page is then wheeled, clicked at the centre of each gadget
// wherever the layout put it or at a coarse grid with both buttons (drawn
// again when a click changed the page, which is then put back), typed into,
// keyed and left with back; the pages made of forms alone, which the layouts
// do not reach, only get the clicks that lead out of them. After every
// drawing the menu's numbers keep their ranges: the list's first row, the
// text's scroll, the high scores' page, the mods list's first row and the
// name's length.
//
// One page an input: all fourteen were 54 inputs a second, each page's work
// is the same whichever others were opened before it, and the input picks
// the page. The sample's layouts for the pages an input does not rewrite:
// reading 12 KB of layout text again was a third of an input's time, and
// the layouts' text itself is the gadget reader's to explore (it has its
// own target). A corner's pixels: SDL's blending and scaling of the whole
// page, uninstrumented and none of the menu's or renderer's own work, were
// a seventh of an input; the renderer still culls, makes and asks SDL for
// every item over the whole surface, and SDL still clips and runs every
// command. Centres on one pixel clicked once: a mutated layout leaves many
// gadgets unplaced at the corner, and looking each up among all the
// gadgets, then clicking, was a third of an input's instructions. The
// menu is made anew for each input, as a menu kept would carry one input's
// state into the next, with the sample's layouts copied for it; the lists,
// the slots, the mods and the update it shows are lent to it and taken
// back, copied again only where the input changed them, and the gadgets
// and pixels already clicked are flags, not trees: the copies and a tree
// node a click were allocations, which the sanitizer makes dear, and the
// same for every input.
//
// The seeds (MenuLayoutsFuzzSeeds in
// tests/app/menus/menu_layouts_seeds_test.cpp) are each page with its own
// layout from the bytes, and the sample's four layouts from the bytes, with
// and without the colour page's. A layout's gadgets stand in one block, each
// begun by its number, which reads as the sample's files do: the two lines
// of a block of each gadget's own were a fifth of the lines an input read,
// and the gadget reader's own target explores the forms a text may take.
// What an input still costs is mostly reading its layouts (a quarter) and
// drawing and clicking the page (a fifth), each of which the menu must do,
// and libFuzzer's counting of the code it met (near a third).

#include <SDL3/SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/menus/main_menu.h"
#include "assets/building_table.h"
#include "assets/campaign_progress.h"
#include "assets/gadget_layout.h"
#include "assets/scenario_chunks.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/untraced.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/save/savegame.h"
#include "sim/world/scenario_info.h"
#include "sim/world/world.h"
#include "tests/app/menus/menu_layouts_input.h"
#include "tests/render/sdl/interface_frame.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sample_menus.h"
#include "tools/halvwrite/scenario_records.h"
#include "tools/halvwrite/score_writer.h"

namespace fuzz_menu_layouts_parts {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace tp = tavro::app;
namespace input_bits = tavro_test::menu_layouts_input;
using Page = tp::MainMenu::Page;

// The menu is drawn at a quarter of its 1024 × 768, so that the whole of it
// lands on the surface and stays cheap to draw.
constexpr double kScale = 0.25;
constexpr int kWidth = 256;
constexpr int kHeight = 192;
// Clicks every 32 pixels of the surface (128 of the menu's) besides those
// at the gadgets and widgets, of which at most this many a page.
constexpr int kGridStep = 32;
constexpr std::size_t kMostTargetClicks = 96;
// Drawings after clicks that changed the page, per page opened.
constexpr int kMostChangeDrawings = 8;

void write_bytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    if (!halvkit::core::write_file(file, bytes).ok()) std::abort();
}

void write_text(const fs::path& file, const std::string& text) {
    write_bytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void write_scenario(const fs::path& file, const std::string& name, std::uint32_t mission,
                    std::uint32_t campaign = 255, const std::string& briefing = {}) {
    ta::ScenarioHeader header;
    header.mission_number = mission;
    header.campaign = campaign;
    header.ranking = 1;
    halvwrite::ChunkFileWriter out;
    out.add("NAME", halvwrite::name_payload(name));
    halvwrite::add_scenario_header(out, header);
    if (!briefing.empty()) {
        ta::MissionRecord record;
        record.text = briefing;
        out.add("AUFTRAG4", halvwrite::mission_record(record));
    }
    write_bytes(file, out.bytes);
}

std::string high_scores(std::size_t count) {
    std::vector<halvwrite::HighScoreLine> lines;
    for (std::size_t i = 0; i < count; ++i) {
        // Every fifth name empty: such a row is hidden.
        const std::string name = i % 5 == 4 ? std::string() : "Player " + std::to_string(i + 1);
        lines.push_back({static_cast<std::int64_t>(i), name, static_cast<std::int64_t>(5000 - 300 * i),
                         static_cast<std::int64_t>(i % 7), 0});
    }
    return halvwrite::high_score_text(lines);
}

std::vector<std::uint8_t> own_savegame() {
    tavro::sim::World world(24, 24);
    world.players.emplace_back().name = "Ann";
    tavro::sim::ScenarioInfo info;
    info.names = {{"en", "Bay"}};
    info.briefings = {{"en", "A quiet bay to settle."}};
    info.difficulty = 3;
    world.scenario_info = std::move(info);
    auto bytes =
        tavro::sim::write_game(world, ta::BuildingTable{}, nullptr, tavro::sim::SaveOptions{false, false});
    if (!bytes.ok()) std::abort();
    return std::move(bytes).value();
}

ta::TextTable menu_texts() {
    ta::TextTable table;
    std::vector<std::string>& game = table.sections["GAME"];
    game.resize(89);
    game[81] = "Your name and colour";
    game[85] = "----Missions----";
    game[86] = "----Campaigns----";
    game[87] = "----Scenarios----";
    game[88] = "----Multiplayer----";
    table.sections["TUTORKIND"] = {"Discover", "Settle", "Trade", "Sea battle", "Land battle"};
    table.sections["ENDLESSKIND"] = {"Easy", "Medium", "Hard", "Very hard"};
    std::vector<std::string>& campaigns = table.sections["KAMPAGNE"];
    campaigns.resize(20);
    campaigns[15] = "Landing";
    campaigns[16] = "The fort";
    return table;
}

struct MenuStage {
    // On disk, not in memory as the interface target keeps its files: this
    // installation is written once and the inputs only read it, which was no
    // faster from memory.
    tavro_test::render::InterfaceFiles files{"tavro_fuzz_menu_layouts"};
    ta::TextTable texts = menu_texts();
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::optional<tavro::render::SdlUiRenderer> ui;
    tp::SaveSlots slots;
    tp::ModsModel mods;
    tp::UpdateModel update;
    // BASE.GAD, HOST.GAD, MISSION.GAD and FARBWAHL.GAD of the sample.
    std::array<ta::GadgetLayout, 4> sample_layouts;
    // The list and progress the menu reads from the installation, read by
    // the first input: they are the same for every input.
    std::optional<std::vector<tp::MenuScenario>> scenarios;
    ta::CampaignProgress progress;
    // Copies of the lists above that each input's menu takes and gives back,
    // copied again only where an input changed them: copied for every menu,
    // they were dozens of allocations an input.
    struct Lists {
        std::vector<tp::MenuScenario> scenarios;
        ta::CampaignProgress progress;
        tp::SaveSlots slots;
        tp::ModsModel mods;
        tp::UpdateModel update;
    } lent;

    MenuStage() {
        write_installation();
        surface = SDL_CreateSurface(kWidth, kHeight, SDL_PIXELFORMAT_RGBA32);
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (renderer == nullptr) std::abort();
        // SDL writes the pixels of a corner only: the renderer still culls and
        // asks for every item over the whole surface, but SDL's blending and
        // scaling of the others, uninstrumented and a seventh of an input,
        // are clipped away.
        const SDL_Rect corner{0, 0, kWidth / 8, kHeight / 8};
        if (!SDL_SetRenderViewport(renderer, &corner)) std::abort();
        ui.emplace(renderer, files.directory, files.palette, tavro::ui::ArtSize::art1024, true);
        for (std::size_t s = 0; s < 20; ++s)
            slots.set(s, s % 3 == 2 ? std::string() : "Slot " + std::to_string(s), 1);
        for (int m = 0; m < 13; ++m) {
            tp::ModsModel::Entry entry;
            entry.id = "mod" + std::to_string(m);
            entry.path = (files.folder / "mods" / entry.id).string();
            entry.name = "Mod " + std::to_string(m);
            entry.version = "1.0";
            entry.description = "A package.";
            entry.state = static_cast<std::uint8_t>(m % 4);
            entry.turned_on = m % 2 == 0;
            entry.adoptable = m == 3;
            if (m % 4 == 2) entry.problem = entry.short_problem = "broken";
            mods.entries.push_back(std::move(entry));
        }
        update.version = "1.0";
        update.status.phase = tp::Updater::Phase::available;
        update.status.latest = "1.1";
        lent.slots = slots;
        lent.mods = mods;
        lent.update = update;
        const std::vector<halvwrite::SampleLayout> written = halvwrite::sample_menu_layouts();
        for (std::size_t k = 0; k < input_bits::kMenuLayoutNames.size(); ++k) {
            const auto found = std::find_if(written.begin(), written.end(), [&](const auto& layout) {
                return layout.name == input_bits::kMenuLayoutNames[k];
            });
            if (found == written.end()) std::abort();
            sample_layouts[k] = ta::parse_gad(found->text, [](std::string_view) { return std::nullopt; });
        }
    }
    ~MenuStage() {
        ui.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    MenuStage(const MenuStage&) = delete;
    MenuStage& operator=(const MenuStage&) = delete;

    // Hands the menu the lists, read from the installation by the first.
    void lend(tp::MainMenu& menu) {
        menu.slots = std::move(lent.slots);
        menu.mods = std::move(lent.mods);
        menu.update = std::move(lent.update);
        if (!scenarios) {
            menu.load_scenarios();
            scenarios = menu.scenarios;
            progress = menu.progress;
            return;
        }
        menu.scenarios = std::move(lent.scenarios);
        menu.progress = std::move(lent.progress);
    }

    // Takes the lists back from the menu, copied anew where it changed them.
    void take_back(tp::MainMenu& menu) {
        lent.scenarios = std::move(menu.scenarios);
        lent.progress = std::move(menu.progress);
        lent.slots = std::move(menu.slots);
        lent.mods = std::move(menu.mods);
        lent.update = std::move(menu.update);
        if (!unchanged(lent.scenarios, *scenarios)) lent.scenarios = *scenarios;
        if (!unchanged(lent.progress, progress)) lent.progress = progress;
        if (!same_slots(lent.slots, slots)) lent.slots = slots;
        if (!unchanged(lent.mods.entries, mods.entries) || lent.mods.message != mods.message)
            lent.mods = mods;
        if (!unchanged(lent.update, update)) lent.update = update;
    }

    // Whole-list comparisons, untraced: they follow the lists, not the input.
    template <typename T>
    HALVKIT_UNTRACED static bool unchanged(const T& taken, const T& kept) {
        return taken == kept;
    }
    // The slots' metas are compared by presence alone: the stage's have none.
    HALVKIT_UNTRACED static bool same_slots(const tp::SaveSlots& taken, const tp::SaveSlots& kept) {
        const auto none = [](const tp::SaveSlots& s) {
            return std::none_of(s.metas.begin(), s.metas.end(), [](const auto& m) { return m.has_value(); });
        };
        return taken.names == kept.names && taken.humans == kept.humans &&
               taken.metas.size() == kept.metas.size() && none(taken) && none(kept);
    }

    fs::path szenes() const { return files.folder / "Szenes"; }
    fs::path own_folder() const { return files.folder / "own"; }
    fs::path progress_file() const { return files.folder / "progress.cfg"; }

    void write_installation() {
        for (int c = 0; c < 3; ++c)
            write_scenario(szenes() / ("Tutorial" + std::to_string(c) + ".szs"), "Tutorial", 0);
        for (int l = 0; l < 2; ++l)
            write_scenario(szenes() / ("Endless" + std::to_string(l) + ".szs"), "Endless", 1);
        for (int p = 0; p < 3; ++p)
            write_scenario(szenes() / ("Coast" + std::to_string(p) + ".szs"), "Coast", 255, 3);
        // Missions 2 to 5; the progress file opens the first three.
        const std::array<const char*, 4> numbered = {"Harbour", "Lagoon", "Reef", "Shoal"};
        for (std::uint32_t n = 0; n < numbered.size(); ++n)
            write_scenario(szenes() / (std::string(numbered[n]) + ".szs"), numbered[n], n + 2);
        for (const char* plain : {"Cape", "Delta", "Fjord"})
            write_scenario(szenes() / (std::string(plain) + ".szs"), plain, 255);
        std::string long_text;
        for (int line = 0; line < 24; ++line)
            long_text += "A line of the briefing that wraps across the page. ";
        write_scenario(szenes() / "Lone.szs", "Lonely isle", 255, 255, long_text);
        write_text(szenes() / "Lonely isle.hss", high_scores(12));
        write_bytes(own_folder() / "Cove.tavro", own_savegame());
        write_scenario(own_folder() / "Isle.szs", "Isle", 255);
        ta::CampaignProgress progress;
        progress.numbered = 4;
        progress.campaigns[3] = 2;
        write_text(progress_file(), ta::write_progress(progress));
    }

    // The menu's drawing, put on the surface where asked: the renderer's
    // blits cost the most, so each page is put there once an input.
    void draw(tp::MainMenu& menu, bool on_surface = false) {
        const std::vector<tavro::ui::DrawItem> items = menu.draw(ui->fonts(kScale));
        if (on_surface) {
            ui->draw(items, 0, 0, kScale);
            // SDL keeps the commands until they are presented; kept, they grew
            // with every input, and an input that frees less than it takes has
            // libFuzzer run it again and search the heap for leaks.
            SDL_RenderPresent(renderer);
            ui->next_frame();
        }
        check(menu);
    }

    // What the menu promises whatever its layouts say.
    static void check(const tp::MainMenu& menu) {
        const std::size_t rows = menu.list_mode == 1 ? menu.slots.names.size() : menu.scenarios.size();
        const std::uint64_t last = rows > tp::MainMenu::kListRows ? rows - tp::MainMenu::kListRows : 0;
        if (menu.page == Page::games && menu.list_top > last) std::abort();
        if (menu.page == Page::mission &&
            (menu.text_scroll < 0 || menu.text_scroll > std::max(menu.text_max_scroll, 0)))
            std::abort();
        if (menu.score_top >= 12) std::abort();
        if (menu.player_name.size() > tp::MainMenu::kNameBytes) std::abort();
        const std::size_t mods = menu.mods.entries.size();
        const std::uint64_t last_mods = mods > tp::MainMenu::kModsRows ? mods - tp::MainMenu::kModsRows : 0;
        if (menu.page == Page::mods && menu.mods_menu.first_row > last_mods) std::abort();
    }
};

std::optional<ta::GadgetLayout> layout_part(std::string_view& input) {
    const std::size_t end = input.find(input_bits::kLayoutEnd);
    const std::string_view part = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    if (part.empty()) return std::nullopt;
    return ta::parse_gad(part, [](std::string_view) { return std::optional<std::string>(); });
}

// The ways a page is opened: each page, the lists in both modes, the colour
// page with the name edited and not, the settings page of both kinds.
enum class Opening : std::uint8_t {
    main,
    scenarios,
    savegames,
    mission,
    colour,
    colour_editing,
    endless_settings,
    scenario_settings,
    mods,
    updates
};
// The pages an input may open, each with the mission list's entry it
// selects (the tutorial, the endless game, the campaign, the scenario with
// its scores and text and the own savegame) where it opens the mission page.
struct Unit {
    Opening opening;
    std::string_view entry;
};
constexpr std::array<Unit, 14> kUnits = {{{Opening::main, {}},
                                          {Opening::scenarios, {}},
                                          {Opening::savegames, {}},
                                          {Opening::mission, "Tutorial"},
                                          {Opening::mission, "Endless"},
                                          {Opening::mission, "Coast"},
                                          {Opening::mission, "Lone"},
                                          {Opening::mission, "Bay"},
                                          {Opening::colour, {}},
                                          {Opening::colour_editing, {}},
                                          {Opening::endless_settings, {}},
                                          {Opening::scenario_settings, {}},
                                          {Opening::mods, {}},
                                          {Opening::updates, {}}}};

void open_page(tp::MainMenu& menu, Opening opening, std::uint64_t entry) {
    menu.open();
    switch (opening) {
        case Opening::main:
            return;
        case Opening::scenarios:
        case Opening::savegames:
            // The list was loaded with the menu (and again by a click on the
            // games button).
            menu.list_mode = opening == Opening::savegames ? 1 : 0;
            menu.list_top = 0;
            menu.page = Page::games;
            return;
        case Opening::mission:
            menu.select_scenario(entry);
            menu.page = Page::mission;
            return;
        case Opening::colour:
        case Opening::colour_editing:
            menu.page = Page::colour;
            menu.player_name = "Ann";
            menu.editing_name = opening == Opening::colour_editing;
            menu.replace_name = menu.editing_name;
            return;
        case Opening::endless_settings:
            menu.settings_menu.open(menu.endless_setup, tp::SetupScope::endless,
                                    tp::GameSettingsMenu::Mode::start);
            menu.page = Page::settings;
            return;
        case Opening::scenario_settings:
            menu.settings_menu.open(menu.scenario_setup, tp::SetupScope::scenario,
                                    tp::GameSettingsMenu::Mode::start);
            menu.page = Page::settings;
            return;
        case Opening::mods:
            menu.page = Page::mods;
            return;
        case Opening::updates:
            menu.page = Page::updates;
            return;
    }
}

// The pages made of forms alone, which the layouts do not reach.
bool own_form(Page page) {
    return page == Page::settings || page == Page::mods || page == Page::updates;
}

// A press and a release; a click that changed the page is drawn (a few
// times a page) and the page put back, so the clicks stay on their page.
void click(MenuStage& stage, tp::MainMenu& menu, Page page, int x, int y, tavro::ui::MouseButton button,
           int& drawings) {
    (void)menu.mouse(x, y, true, button);
    (void)menu.mouse(x, y, false, button);
    if (menu.page == page) return;
    if (drawings < kMostChangeDrawings && !own_form(menu.page)) {
        stage.draw(menu);
        ++drawings;
    }
    menu.page = page;
}

// The form of the page shown, where it has one: the main page's own
// buttons and the pages made of forms.
const tavro::ui::Form* page_form(const tp::MainMenu& menu) {
    switch (menu.page) {
        case Page::main:
            return &menu.buttons;
        case Page::settings:
            return &menu.settings_menu.form;
        case Page::mods:
            return &menu.mods_menu.form;
        case Page::updates:
            return &menu.update_menu.form;
        default:
            return nullptr;
    }
}

void add_centre(std::vector<std::pair<int, int>>& centres, double x, double y, double scale) {
    if (centres.size() >= kMostTargetClicks) return;
    const double px = x * scale;
    const double py = y * scale;
    if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) return;
    centres.emplace_back(static_cast<int>(px), static_cast<int>(py));
}

// The gadget of the page's panel a click there meets; none off the panel.
std::optional<std::size_t> gadget_at(const tp::MainMenu& menu, int x, int y) {
    const tavro::ui::Panel* shown = menu.panel();
    if (shown == nullptr) return std::nullopt;
    return shown->hit(static_cast<std::int32_t>(x / kScale), static_cast<std::int32_t>(y / kScale));
}

// Clicks either at the centre of every other one of the first gadgets of
// the page's layout (the odd ones or the even ones), wherever the layout put
// them, and of its form's widgets, or, where `grid` asks, at every other row
// of a coarse grid over the menu, one click a gadget, and with the right
// button at a few of its points: the input chooses, as all of them together
// were most of its time. The pages made of forms, which the
// layouts do not reach, get only the clicks that lead out of them: the
// settings page's start and back, the mods and update pages' buttons.
void click_page(MenuStage& stage, tp::MainMenu& menu, bool grid, bool odd) {
    const Page page = menu.page;
    const bool form_page = own_form(page);
    int drawings = 0;
    // Each gadget is clicked once: a click that meets one met before (a
    // centre under another gadget, a grid point) adds nothing but time.
    // Flags by gadget rather than a tree: a node allocated for each click
    // was dear under the sanitizer.
    std::vector<bool> clicked;
    const auto click_once = [&](int x, int y, tavro::ui::MouseButton button) {
        if (const auto met = gadget_at(menu, x, y)) {
            if (*met >= clicked.size()) clicked.resize(*met + 1, false);
            if (clicked[*met]) return;
            clicked[*met] = true;
        }
        click(stage, menu, page, x, y, button, drawings);
    };
    if (grid && !form_page) {
        for (int y = kGridStep / 2 + (odd ? kGridStep : 0); y < kHeight; y += 2 * kGridStep) {
            for (int x = kGridStep / 2; x < kWidth; x += kGridStep) {
                click_once(x, y, tavro::ui::MouseButton::left);
                if ((x / kGridStep + y / kGridStep) % 4 == 0)
                    click(stage, menu, page, x, y, tavro::ui::MouseButton::right, drawings);
            }
        }
        return;
    }
    // The places are taken first: a click may change the page and its panel.
    std::vector<std::pair<int, int>> centres;
    if (const tavro::ui::Panel* shown = menu.panel(); shown != nullptr && !form_page) {
        const std::vector<ta::Gadget>& gadgets = shown->layout().gadgets;
        for (std::size_t k = odd ? 1 : 0; k < gadgets.size(); k += 2) {
            const ta::Gadget& g = gadgets[k];
            add_centre(centres, g.position[0] + g.size[0] / 2.0, g.position[1] + g.size[1] / 2.0, kScale);
        }
    }
    if (const tavro::ui::Form* form = page_form(menu)) {
        for (const tavro::ui::Form::Widget& w : form->widgets) {
            if (page == Page::settings
                    ? w.id != tp::GameSettingsMenu::kStart && w.id != tp::GameSettingsMenu::kBack
                    : form_page && w.kind != tavro::ui::Form::Widget::Kind::button)
                continue;
            add_centre(centres, w.rect.x + w.rect.w / 2.0, w.rect.y + w.rect.h / 2.0, form->scale);
        }
    }
    // Centres that fall on one pixel are one click, met by the same gadget:
    // the gadgets a layout leaves unplaced and unsized all lie at the corner,
    // and looking each of them up among all the gadgets cost the most.
    std::vector<bool> placed(std::size_t{kWidth} * kHeight, false);
    for (const auto& [x, y] : centres) {
        const std::size_t at = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
        if (placed[at]) continue;
        placed[at] = true;
        click_once(x, y, tavro::ui::MouseButton::left);
    }
}

void type_and_key(tp::MainMenu& menu) {
    menu.type("Fred");
    (void)menu.key(1);
    menu.type("A name of twenty-five b");
    (void)menu.key(8);
    (void)menu.key(8);
    menu.type(std::string_view("\x01\x7f\xe9", 3));
    (void)menu.key(13);
    menu.editing_name = menu.page == Page::colour;
    (void)menu.key(1);
    (void)menu.key(8);
    (void)menu.key(13);
}

void exercise(MenuStage& stage, tp::MainMenu& menu, Opening opening, std::uint64_t entry, bool grid, bool odd,
              std::array<bool, 7>& on_surface) {
    open_page(menu, opening, entry);
    bool& shown = on_surface[static_cast<std::size_t>(menu.page)];
    stage.draw(menu, !shown);
    shown = true;
    if (own_form(menu.page)) {
        // Only the ways back to the layouts' pages.
        click_page(stage, menu, grid, odd);
        (void)menu.back();
        stage.draw(menu);
        return;
    }
    (void)menu.wheel(3);
    (void)menu.wheel(-1000000);
    (void)menu.wheel(2147483647);
    stage.draw(menu);
    click_page(stage, menu, grid, odd);
    stage.draw(menu);
    type_and_key(menu);
    stage.draw(menu);
    (void)menu.back();
    stage.draw(menu);
}

}  // namespace fuzz_menu_layouts_parts

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzz_menu_layouts_parts;
    static MenuStage stage;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto take_byte = [&input] {
        if (input.empty()) return std::uint8_t{0};
        const auto byte = static_cast<std::uint8_t>(input.front());
        input.remove_prefix(1);
        return byte;
    };
    const Unit& unit = kUnits[take_byte() % kUnits.size()];
    const std::uint8_t own = take_byte();
    const bool grid = (own & input_bits::kGridClicks) != 0;
    const bool odd = (own & input_bits::kOddClicks) != 0;
    std::array<std::optional<ta::GadgetLayout>, 4> layouts;
    for (std::size_t k = 0; k < layouts.size(); ++k)
        layouts[k] = (own & input_bits::carries(k)) != 0 ? layout_part(input) : stage.sample_layouts[k];
    tp::MainMenu menu(stage.files.directory, &stage.texts, std::move(layouts[0]), std::move(layouts[1]),
                      std::move(layouts[2]), std::move(layouts[3]));
    menu.seed_draw = [] { return 7u; };
    menu.settings_menu.random_draw = [] { return 11u; };
    menu.settings_menu.clock = [] { return std::chrono::steady_clock::time_point{}; };
    menu.progress_file = stage.progress_file();
    menu.own_folder = stage.own_folder();
    menu.set_scale(kScale);
    stage.lend(menu);
    std::array<bool, 7> on_surface{};
    if (unit.opening != Opening::mission) {
        exercise(stage, menu, unit.opening, 0, grid, odd, on_surface);
    } else {
        for (std::uint64_t entry = 0; entry < menu.scenarios.size(); ++entry) {
            const tp::MenuScenario& listed = menu.scenarios[entry];
            if (!listed.heading && listed.name == unit.entry)
                exercise(stage, menu, unit.opening, entry, grid, odd, on_surface);
        }
    }
    stage.take_back(menu);
    return 0;
}
