// The key bindings' work that grows with outside input or runs on every key
// press: reading a keys file of 1 MiB whose lines each bind another chord
// (goal: 50 ms; a look-up of the chord and the slot by scanning the list on
// every line would take seconds), the same size of lines that all take one
// chord from each other, and the action of a key press among 300 bindings
// (goal: 1 µs).
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/compare.h"
#include "ui/key_bindings.h"

namespace {

namespace tui = tavro::ui;

constexpr std::size_t kFileSize = 1024 * 1024;

// Keys named "K" and their number, so that any number of chords has names.
std::string key_name(std::int32_t key, bool) {
    return "K" + std::to_string(key);
}

std::optional<std::int32_t> key_from_name(std::string_view name, bool) {
    if (name.size() < 2 || name[0] != 'K') return std::nullopt;
    std::int32_t key = 0;
    const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), key);
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return key;
}

// Lines over every context, action and group number, the modifiers and
// places mixed; `same_key` binds one key on every line.
std::string keys_file(bool same_key) {
    static constexpr std::string_view kContexts[] = {"general", "building", "units", "editor"};
    static constexpr std::string_view kModifiers[] = {"", "Ctrl+", "Shift+", "Alt+", "Ctrl+Shift+"};
    std::string text = "# keys\n";
    for (std::uint32_t n = 0; text.size() < kFileSize; ++n) {
        const auto action = static_cast<tui::KeyAction>(n % tui::kKeyActionCount);
        text += kContexts[same_key ? 0 : n / 7 % 4];
        text += ' ';
        text += tui::KeyBindings::name(action);
        text += ' ';
        text += static_cast<char>('0' + n / 105 % 10);
        text += " = ";
        text += kModifiers[same_key ? 0 : n % 5];
        const std::string key = key_name(same_key ? 1 : static_cast<std::int32_t>(n), false);
        text += n % 3 == 0 && !same_key ? "[" + key + "]" : key;
        text += '\n';
    }
    return text;
}

void read_keys_file(benchmark::State& state, bool same_key) {
    const std::string text = keys_file(same_key);
    std::size_t bound = 0;
    for (auto _ : state) {
        tui::KeyBindings bindings;
        const auto problems = bindings.read_text(text, key_from_name);
        bound = bindings.list().size();
        benchmark::DoNotOptimize(problems.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["bindings"] = static_cast<double>(bound);
}

void find_pressed_among_300(benchmark::State& state) {
    tui::KeyBindings bindings;
    for (std::int32_t n = 0; n < 300; ++n) {
        const tui::KeyChord chord{n % 100, n % 3 == 1, n % 5 == 1, false, n % 2 == 0};
        bindings.bind(static_cast<tui::KeyContext>(n / 100), chord, static_cast<tui::KeyAction>(n % 105), 0);
    }
    // Presses found by place, by code, in the general context, and not at all.
    std::vector<tui::KeyPress> presses;
    for (std::int32_t n = 0; n < 256; ++n)
        presses.push_back({n % 130, (n * 7) % 130, n % 3 == 1, n % 5 == 1, false});
    std::size_t at = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto binding = bindings.find_pressed(tui::KeyContext::units, presses[at]);
        found += binding.has_value();
        at = (at + 1) % presses.size();
        benchmark::DoNotOptimize(binding);
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(read_keys_file, distinct_chords, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_keys_file, one_chord_taken_on, true)->Unit(benchmark::kMillisecond);
BENCHMARK(find_pressed_among_300)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
