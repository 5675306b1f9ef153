/*
 * Exercises the setup texts and the key bindings without a window and prints the results.
 * show_setup_and_keys first prints the summaries of two setups in each language, then changes a
 * small set of bindings, writes it as keys.cfg text and reads that text back over the defaults.
 * Only the comparison of the bindings decides the return value; the setup texts are there to be
 * read.
 */
#include "tools/stage/setup_sample.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <string>

#include "app/input/map_input.h"
#include "app/startup/endless_setup.h"
#include "app/startup/setup_texts.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"
#include "ui/key_bindings.h"

namespace {

namespace tp = tavro::app;
namespace tu = tavro::ui;

void print_setup(const char* title, const tp::EndlessSetup& setup) {
    // The texts arrive in code page 1252, so they are converted to UTF-8 for the console; umlauts
    // in the German output would otherwise come out wrong.
    const auto line = [](const char* what, const std::string& text) {
        std::printf("    %-10s %s\n", what, halvkit::core::cp1252_to_utf8(text).c_str());
    };
    std::printf("  %s:\n", title);
    line("victory", tp::victory_summary(setup.rules.victory));
    line("balance", tp::balance_summary(setup.rules));
    line("disasters", tp::disasters_summary(setup.rules));
    line("bugs", tp::bugs_summary(setup.rules.bugs));
    line("islands", tp::islands_summary(setup));
    const std::string sentence = tp::victory_text(setup.rules.victory);
    // Without a victory sentence the line still says "(none)", which tells an empty text from a
    // missing line.
    line("sentence", sentence.empty() ? std::string("(none)") : sentence);
}

// Names a key by the character it gives in the current layout, with the last flag false.
tu::KeyChord by_code(SDL_Keycode key, bool ctrl = false, bool shift = false) {
    return tu::KeyChord{static_cast<std::int32_t>(key), ctrl, shift, false, false};
}
// Names a key by its position on the keyboard, with the last flag true. SDL_SCANCODE_W stays the
// same physical key when the layout puts another letter there.
tu::KeyChord by_place(SDL_Scancode place, bool ctrl = false) {
    return tu::KeyChord{static_cast<std::int32_t>(place), ctrl, false, false, true};
}

// Small but varied: two keys for one action, the same key with and without Ctrl for different
// actions, both ways of naming a key, and three contexts.
tu::KeyBindings small_defaults() {
    using tu::KeyAction;
    using tu::KeyContext;
    tu::KeyBindings b;
    b.bind(KeyContext::general, by_place(SDL_SCANCODE_W), KeyAction::scroll_up, 0);
    b.bind(KeyContext::general, by_code(SDLK_UP), KeyAction::scroll_up, 0);
    b.bind(KeyContext::general, by_code(SDLK_SPACE), KeyAction::jump_to_message, 0);
    b.bind(KeyContext::general, by_code(SDLK_F3), KeyAction::pause, 0);
    b.bind(KeyContext::general, by_place(SDL_SCANCODE_1, true), KeyAction::group_store, 0);
    b.bind(KeyContext::general, by_place(SDL_SCANCODE_1), KeyAction::group_recall, 0);
    b.bind(KeyContext::building, by_code(SDLK_R), KeyAction::rotate_building, 0);
    b.bind(KeyContext::units, by_code(SDLK_H), KeyAction::stop, 0);
    return b;
}

}  // namespace

bool show_setup_and_keys() {
    // Starts from the defaults and sets three goals: 10000 inhabitants, 2500000 in money and 90
    // minutes. The computers condition is switched off so that it does not add a fourth.
    tp::EndlessSetup three = tp::EndlessSetup::defaults(tp::SetupScope::endless);
    three.rules.victory.inhabitants = 10000;
    three.rules.victory.money = 2500000;
    three.rules.victory.minutes = 90;
    three.rules.victory.computers = false;
    for (const char* language : {"en", "de"}) {
        tu::set_language(language, {}, {});
        std::printf("Setup texts (%s):\n", language);
        print_setup("default endless game", tp::EndlessSetup::defaults(tp::SetupScope::endless));
        print_setup("three victory conditions", three);
    }
    // The loop ends with German set program-wide, so English is restored for whatever runs next.
    tu::set_language("en", {}, {});

    const tu::KeyBindings defaults = small_defaults();
    tu::KeyBindings changed = defaults;
    // The three changes differ in kind: Space is taken from jump_to_message for pause, Ctrl+Up is
    // bound to scroll_up, and stop loses its key in the units context.
    changed.bind(tu::KeyContext::general, by_code(SDLK_SPACE), tu::KeyAction::pause, 0);
    changed.bind(tu::KeyContext::general, by_code(SDLK_UP, true), tu::KeyAction::scroll_up, 0);
    changed.unbind(tu::KeyContext::units, tu::KeyAction::stop, 0);
    // The full defaults come first and the changes after them, so reading has to let the later
    // lines win to arrive at the changed keys.
    const std::string file = defaults.write_text(tp::key_name, true) +
                             "\n# Changed in the window of the keys\n" +
                             changed.write_changes(defaults, tp::key_name);
    std::printf("keys.cfg after three changes in the keys window:\n%s", file.c_str());

    tu::KeyBindings read_back = defaults;
    const auto problems = read_back.read_text(file, tp::key_from_name);
    // Compared in both directions: each set has to list no changes against the other. A problem
    // reported while reading also counts as a failure.
    const bool same = problems.empty() && read_back.write_changes(changed, tp::key_name).empty() &&
                      changed.write_changes(read_back, tp::key_name).empty();
    std::printf("keys.cfg read over the defaults: %s\n", same ? "the changed keys" : "OTHER KEYS");
    return same;
}
