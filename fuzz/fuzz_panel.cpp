// A gadget layout from the bytes up to the first NUL, then the rest as a
// script of panel calls: setters with extreme values, mouse steps at any
// scale (0, NaN and infinity among them), scrolling and slider reads; the
// panel drawn and its items drawn by the UI renderer on a software surface.
// The same bytes also make a build category whose popup is laid out, pressed
// and drawn.

#include <SDL3/SDL.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/gadget_layout.h"
#include "assets/game_directory.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tests/render/sdl/interface_frame.h"
#include "ui/build_popup.h"
#include "ui/panel.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace tu = tavro::ui;

constexpr double kInf = std::numeric_limits<double>::infinity();
// A scale is picked by one byte modulo ten, so the first entry, 0.0, is also what a script that
// has run out of bytes gives. The tiny and huge entries stay finite themselves, but a coordinate
// multiplied or divided by them can leave the range of an int.
const std::array<double, 10> kScales = {0.0, std::nan(""), kInf, -1.0, 0.5, 1.0, 1.875, 1e-300, 1e300, 3.0};
constexpr std::array<std::int32_t, 10> kValues = {0,
                                                  1,
                                                  -1,
                                                  7,
                                                  100,
                                                  32767,
                                                  -32768,
                                                  std::numeric_limits<std::int32_t>::max(),
                                                  std::numeric_limits<std::int32_t>::min(),
                                                  1000000000};

// A UI renderer over the sample's interface files on a small software surface.
struct Stage {
    // The interface files and the palette the renderer is built from; declared first, so they are
    // still there when the destructor body resets the renderer.
    tavro_test::render::InterfaceFiles files{"tavro_fuzz_panel"};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<tr::SdlUiRenderer> ui;

    Stage() {
        surface = SDL_CreateSurface(256, 192, SDL_PIXELFORMAT_RGBA32);
        // A failed surface gives a null renderer too, so the one test below covers both failures.
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (renderer == nullptr) std::abort();
        ui = std::make_unique<tr::SdlUiRenderer>(renderer, files.directory, files.palette,
                                                 tu::ArtSize::art1024, true);
    }
    ~Stage() {
        // The order matters: the UI renderer was given the SDL renderer and has to go while that
        // still exists. Left to the member's own destruction, it would go after this body, with
        // the SDL renderer already destroyed. The surface goes last because the software renderer
        // draws into it.
        ui.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

// The script's bytes, then zeros.
class Script {
public:
    // Keeps a view, not a copy, so the bytes must outlive the script.
    explicit Script(std::string_view bytes) : bytes_(bytes) {}
    bool more() const { return at_ < bytes_.size(); }
    // Past the end this gives 0 and stays where it is, so a caller need not ask more() before each
    // read, and a step cut short still completes with zeros.
    std::uint8_t byte() { return at_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[at_++]) : 0; }
    std::int32_t value() {
        const std::uint8_t b = byte();
        // Bytes below 200 pick from the table, 20 of them for each of the ten values: 13 gives
        // entry 3, which is 7. The 56 bytes from 200 up announce a free number in the next four
        // bytes.
        if (b < 200) return kValues[b % kValues.size()];
        std::uint32_t v = 0;
        // Highest byte first: 200, 0, 0, 1, 0 reads as 256. The shifting is done unsigned, so a
        // set top bit is no signed overflow; it becomes a negative number in the cast.
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        return static_cast<std::int32_t>(v);
    }
    double scale() { return kScales[byte() % kScales.size()]; }
    std::string text() {
        // The first byte asks for a length of up to 255, and what is left of the script caps it.
        const std::size_t n = std::min<std::size_t>(byte(), bytes_.size() - std::min(at_, bytes_.size()));
        std::string t(bytes_.substr(at_, n));
        at_ += n;
        return t;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A gadget's Id by its place, or any number.
std::int32_t id_of(Script& script, const tu::Panel& panel) {
    const std::uint8_t b = script.byte();
    const auto& gadgets = panel.layout().gadgets;
    // Half of the byte values aim at a gadget of the layout, so that the calls mostly have
    // something to act on. The others, and every byte when the layout has no gadgets, give a
    // number that may belong to no gadget.
    if (b < 128 && !gadgets.empty()) return gadgets[b % gadgets.size()].id;
    return script.value();
}

void check(const std::vector<tu::DrawItem>& items) {
    for (const tu::DrawItem& item : items) {
        if (static_cast<std::uint8_t>(item.kind) > 5) std::abort();
    }
}

void run_panel(Script& script, const ta::GadgetLayout& layout, Stage& stage) {
    tu::Panel panel(layout, script.scale());
    const tu::Fonts fonts = stage.ui->fonts(1.0);
    // The cap bounds the time of a long input. A step takes at least five bytes, whether or not
    // its call uses them all, so the operands sit in the same order for every call.
    for (int step = 0; step < 4096 && script.more(); ++step) {
        const std::uint8_t op = script.byte() % 24;
        const std::int32_t id = id_of(script, panel);
        const std::int32_t a = script.value();
        const std::int32_t b = script.value();
        const bool on = script.byte() % 2 != 0;
        switch (op) {
            case 0:
                panel.set_text(id, script.text());
                break;
            case 1:
                // An odd a passes b and an even one passes no value. Comparing with 0 rather than
                // 1 matters for negative numbers: -1 % 2 is -1.
                panel.set_fit(id, on, a % 2 != 0 ? std::optional(b) : std::nullopt);
                break;
            case 2:
                panel.set_selected(id, on);
                break;
            case 3:
                panel.set_hidden(id, on);
                break;
            case 4:
                panel.set_visible(id, on);
                break;
            case 5:
                panel.set_no_select(id, on);
                break;
            case 6:
                panel.set_hover_only(id, on);
                break;
            case 7:
                panel.set_disabled(id, on);
                break;
            case 8:
                panel.set_faded(id, on);
                break;
            case 9:
                panel.set_rows(id, a, b);
                break;
            case 10:
                panel.set_columns(id, a, b);
                break;
            case 11: {
                std::optional<tu::ColourTint> tint;
                if (on) {
                    tint.emplace();
                    // These bytes are read only when there is a tint, so the same script goes on
                    // at another place without one.
                    tint->colour = {script.byte(), script.byte(), script.byte(), 255};
                    tint->variant_step = script.value();
                    tint->variant_count = script.byte();
                    tint->own_variant = script.byte();
                    tint->reference_variant = script.byte();
                    if (script.byte() % 2 != 0) tint->shape_offset = script.value();
                }
                panel.set_graphic(id, a, b, tint);
                break;
            }
            case 12:
                panel.set_scroll(id, a);
                break;
            case 13:
                // The product is taken in 64 bits, where two 32-bit factors cannot overflow, and
                // so can lie far outside the 32-bit range. The mask keeps the second argument
                // within 0 to 3 even for a negative a: -1 & 3 is 3.
                panel.set_slider(id, a & 3, std::int64_t{b} * script.value(), script.value());
                break;
            case 14: {
                const std::int32_t got = panel.slider(id, b & 3, a);
                const auto index = panel.layout().index_of(id);
                // The result is only held to the range 0 to a where that range means something:
                // the id names a gadget, neither slider size is negative and a is not negative.
                // Other calls just have to return.
                const bool sized = index && panel.layout().gadgets[*index].slider_size[0] >= 0 &&
                                   panel.layout().gadgets[*index].slider_size[1] >= 0;
                // A knob stays on its track, so reading it back stays in the range.
                if (a >= 0 && sized && (got < 0 || got > a)) std::abort();
                break;
            }
            case 15:
                panel.set_offset(id, a, b);
                break;
            case 16:
                panel.set_position(id, a, b);
                break;
            case 17:
                panel.set_size(id, a, b);
                break;
            case 18:
                // Extreme row counts and sizes set by earlier steps must not turn the scroll limit
                // negative.
                if (panel.max_scroll(id, fonts) < 0) std::abort();
                panel.flow_rows(id);
                break;
            case 19:
            case 20:
            case 21:
                // Steps 19 and 20 pass true and 21 passes false, so the script can mix both in any
                // order, two to one.
                for (const tu::PanelEvent& e : panel.mouse(a, b, op != 21)) {
                    if (static_cast<std::uint8_t>(e.kind) > 2) std::abort();
                }
                break;
            case 22:
                // Written straight to the field between steps, so later mouse steps and draws meet
                // a scale other than the one the panel was made with.
                panel.scale = script.scale();
                break;
            default:
                check(panel.draw(fonts));
                break;
        }
    }
    const std::vector<tu::DrawItem> items = panel.draw(fonts);
    check(items);
    // The renderer sees the panel once per input, in the state the script left it. The remainders
    // run from -511 to 511, past both sides of the 256 by 192 surface. A script already used up
    // gives offsets 0 and scale 0.0.
    stage.ui->draw(items, script.value() % 512, script.value() % 512, script.scale());
    // The remainder keeps the sign, so places and widths run from -299 to 299 and a rectangle can
    // have a negative size.
    stage.ui->draw_widened(0, script.byte(), tu::Rect{script.value() % 300, 0, script.value() % 300, 40},
                           1.0);
    stage.ui->draw_lengthened(0, script.byte(), tu::Rect{0, script.value() % 300, 40, script.value() % 300},
                              1.0, script.value());
    // The stage lives on into the next input, so each input ends its own frame.
    stage.ui->next_frame();
}

// Works from its own script over the whole input, layout text included, so an input without a NUL
// still makes a popup.
void run_popup(std::string_view bytes) {
    Script script(bytes);
    tu::BuildCategory category;
    // Up to eight rows of up to six buttons, more than the six rows of four a popup lays out, so
    // the surplus is tried as well. The running n gives each button its own number across the
    // rows.
    const std::size_t rows = script.byte() % 9;
    std::uint32_t n = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        auto& row = category.rows.emplace_back();
        const std::size_t count = script.byte() % 7;
        for (std::size_t l = 0; l < count; ++l, ++n)
            row.push_back(tu::BuildButton{20000 + n, script.byte(), -1, {}, {}});
    }
    // The length, 0 to 63, is drawn apart from the buttons, so the list can be shorter or longer
    // than their count.
    std::vector<bool> available(script.byte() % 64);
    for (std::size_t i = 0; i < available.size(); ++i) available[i] = script.byte() % 2;
    ta::Gadget anchor;
    anchor.position = {script.value(), script.value()};
    const ta::GadgetLayout layout =
        tu::build_popup(category, available, anchor, script.value(), script.value());
    // A catcher, three edges twice, at most six strips twice and six patches,
    // and two gadgets per button of at most six rows of four.
    if (layout.gadgets.size() > 1 + 6 + 12 + 6 + 48) std::abort();
    tu::Panel panel(layout, script.scale());
    tu::show_popup_patches(panel);
    for (int i = 0; i < 64 && script.more(); ++i)
        panel.mouse(script.value(), script.value(), script.byte() % 2);
    // Drawn with empty fonts and only checked; these items do not go to the renderer.
    check(panel.draw({}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made at the first input and kept, as the files, surface and renderer do not depend on the
    // bytes.
    static Stage stage;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\0');
    const std::string_view text = input.substr(0, end);
    // Without a NUL the whole input is layout and the script is empty. The case needs its own
    // branch: npos + 1 wraps to 0, which would hand the layout's text over as the script.
    const std::string_view rest = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    // The callback answers nothing to whatever the parser asks it, so the layout depends on the
    // input alone.
    const ta::GadgetLayout layout = ta::parse_gad(text, [](std::string_view) { return std::nullopt; });
    Script script(rest);
    run_panel(script, layout, stage);
    run_popup(input);
    return 0;
}
