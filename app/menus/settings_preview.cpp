#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "app/menus/game_settings_menu.h"
#include "app/startup/setup_lines.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;
using Menu = GameSettingsMenu;

// The area the picture is centred in, inside the panel's margin.
constexpr std::uint64_t kPictureArea[2] = {440, 320};
constexpr std::int32_t kPreviewMargin = 12;

// A tile class's rank in a cell: beaches (2) win over ground (3), so that a
// coast stays visible at any scale. The map swaps 2 and 3 and so is its own
// inverse; classes a maker should never give count as sea.
std::uint8_t preview_rank(std::uint8_t tile) {
    const std::uint8_t swapped =
        static_cast<std::uint8_t>(tile ^ static_cast<std::uint8_t>((tile >> 1) == 1));
    return tile > 6 ? 0 : swapped;
}

// Step 1 of the poll: a finished request's result, taken without waiting.
void take_finished_request(Menu& menu) {
    if (!menu.pending) return;
    if (menu.pending->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    auto result = menu.pending->get();
    menu.pending.reset();
    if (result.ok()) {
        menu.preview = std::move(result).value();
        menu.preview_error.clear();
        menu.picture(*menu.preview);
    } else if (result.error().kind == hc::ErrorKind::cancelled) {
        // Asked again for the settings as they are now; the old picture stays.
        menu.requested_key.clear();
    } else {
        menu.preview.reset();
        menu.preview_error = result.error().message;
        menu.runs.clear();
        menu.picture_width = 0;
        menu.picture_height = 0;
    }
}

// What a preview depends on: the settings, the seed, the level and whether
// the world is generated.
std::string preview_key(const Menu& menu) {
    std::string key = write_setup(menu.setup, "endless.");
    key += std::to_string(menu.setup.world_seed);
    key += '/';
    key += std::to_string(menu.level);
    key += menu.setup.own_world != 0 ? "/own" : "/original";
    return key;
}

// Step 2 of the poll: one request per key, at most one under way; a request
// whose key is out of date is told to give up.
void request_preview(Menu& menu, std::string key) {
    if (menu.pending) {
        if (key != menu.requested_key && menu.cancel) menu.cancel->exchange(true);
        return;
    }
    if (key == menu.requested_key) return;
    menu.requested_key = std::move(key);
    menu.cancel = std::make_shared<std::atomic<bool>>(false);
    // The worker owns everything it reads, so the menu may change meanwhile.
    menu.pending = std::async(
        std::launch::async,
        [maker = menu.preview_maker, setup = menu.setup, level = menu.level,
         flag = std::shared_ptr<const std::atomic<bool>>(menu.cancel)] { return maker(setup, level, flag); });
}

// The first tile and one past the last one that cell `cell` of `cells`
// covers along a side of `tiles` tiles: at least one, never past the side.
std::pair<std::uint64_t, std::uint64_t> cell_span(std::uint64_t cell, std::uint64_t cells,
                                                  std::uint64_t tiles) {
    const std::uint64_t first = cell * tiles / cells;
    const std::uint64_t end = std::clamp((cell + 1) * tiles / cells, first + 1, tiles);
    return {first, end};
}

// Picture step 2: the cells of 2 × 2 units that fit the area at the scale of
// the tighter side, worked out in whole numbers so that the tighter side
// fills it exactly.
std::pair<std::uint64_t, std::uint64_t> picture_cells(std::uint64_t width, std::uint64_t height) {
    std::uint64_t scaled_width = kPictureArea[0];
    std::uint64_t scaled_height = kPictureArea[1];
    if (kPictureArea[0] * height <= kPictureArea[1] * width)
        scaled_height = height * kPictureArea[0] / width;
    else
        scaled_width = width * kPictureArea[1] / height;
    return {std::max<std::uint64_t>(scaled_width / 2, 1), std::max<std::uint64_t>(scaled_height / 2, 1)};
}

// Picture step 3 for one row of cells: the highest rank of each cell. The
// band's tile rows are first folded column by column into one row of ranks,
// a loop over whole rows that the compiler vectorises, then each cell takes
// the highest of its columns.
void cell_row_ranks(const std::uint8_t* tiles, std::uint64_t width, std::uint64_t first_row,
                    std::uint64_t end_row,
                    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& columns,
                    std::vector<std::uint8_t>& band, std::vector<std::uint8_t>& ranks) {
    std::fill(band.begin(), band.end(), std::uint8_t{0});
    std::uint8_t* out = band.data();
    for (std::uint64_t row = first_row; row < end_row; ++row) {
        const std::uint8_t* in = tiles + row * width;
        for (std::uint64_t x = 0; x < width; ++x) out[x] = std::max(out[x], preview_rank(in[x]));
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto [first, end] = columns[c];
        ranks[c] = *std::max_element(band.begin() + static_cast<std::ptrdiff_t>(first),
                                     band.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

// Picture step 4: a row of cells as runs of equal colour.
void add_row_runs(Menu& menu, std::int32_t y, const std::vector<std::uint8_t>& ranks) {
    std::size_t first = 0;
    for (std::size_t c = 1; c <= ranks.size(); ++c) {
        if (c < ranks.size() && ranks[c] == ranks[first]) continue;
        // The rank map is its own inverse: the rank names the class.
        const std::uint8_t colour = menu.preview_colours[preview_rank(ranks[first])];
        menu.runs.push_back(Menu::Run{static_cast<std::int32_t>(2 * first), y,
                                      static_cast<std::int32_t>(2 * (c - first)), colour});
        first = c;
    }
}

// Picture step 5: a mark of 7 × 7 units around each start place, cut at the
// picture's edges. A place off the world (a maker's fault) gets none.
void add_start_marks(Menu& menu, const sim::WorldPreview& world) {
    const std::uint8_t colour = menu.preview_colours.back();
    const auto picture_width = static_cast<std::uint64_t>(menu.picture_width);
    const auto picture_height = static_cast<std::uint64_t>(menu.picture_height);
    for (const sim::WorldPreview::Start& start : world.starts) {
        if (start.x >= world.width || start.y >= world.height) continue;
        const auto px = static_cast<std::int32_t>(start.x * picture_width / world.width);
        const auto py = static_cast<std::int32_t>(start.y * picture_height / world.height);
        const std::int32_t left = std::max(px - 3, 0);
        const std::int32_t width = std::min(menu.picture_width - left, 7);
        for (std::int32_t row = std::max(py - 3, 0); row <= py + 3 && row < menu.picture_height; ++row)
            menu.runs.push_back(Menu::Run{left, row, width, colour});
    }
}

// The seed as the player reads it: a world number in multiplayer, where
// seeds stay below 100000, and hexadecimal elsewhere.
std::string seed_text(std::uint64_t seed, SetupScope scope) {
    if (scope == SetupScope::multiplayer) return std::to_string(seed);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[seed & 15]);
        seed >>= 4;
    } while (seed != 0);
    return text;
}

// Layout step 4's text.
std::string status_text(const Menu& menu) {
    if (!menu.preview_maker) return {};
    if (menu.pending) return ui::tr("setup.preview.busy");
    if (!menu.preview_error.empty())
        return ui::tr("setup.preview.failed", {hc::utf8_to_cp1252(menu.preview_error)});
    if (!menu.preview) return {};
    const std::uint64_t tiles =
        std::max<std::uint64_t>(std::uint64_t{menu.preview->width} * menu.preview->height, 1);
    const std::uint64_t share = (menu.preview->land * 100 + tiles / 2) / tiles;
    return ui::tr("setup.preview.stats", {std::to_string(menu.preview->islands), std::to_string(share)});
}

}  // namespace

GameSettingsMenu::~GameSettingsMenu() {
    if (!pending) return;
    if (cancel) cancel->exchange(true);
    pending->wait();
}

void GameSettingsMenu::update_preview() {
    take_finished_request(*this);
    if (!preview_maker || page != kIslandPage) return;
    request_preview(*this, preview_key(*this));
}

void GameSettingsMenu::layout_preview(int x, int y) {
    form.panel(ui::Rect{x, y, 464, 430});
    update_preview();
    if (preview && picture_width > 0) {
        const std::int32_t left = x + kPreviewMargin + (440 - picture_width) / 2;
        const std::int32_t top = y + kPreviewMargin + (320 - picture_height) / 2;
        for (const Run& run : runs)
            form.swatch(ui::Rect{left + run.x, top + run.y, run.width, run.y + 2 > picture_height ? 1 : 2},
                        run.colour);
    }
    const auto status_tone = preview_error.empty() ? ui::Form::Tone::normal : ui::Form::Tone::warning;
    form.label(ui::Rect{x + 12, y + 340, 440, 26}, status_text(*this), ui::Align::left, status_tone);
    form.label(ui::Rect{x + 12, y + 374, 240, 44},
               ui::tr("setup.preview.seed", {seed_text(setup.world_seed, scope)}), ui::Align::left,
               ui::Form::Tone::muted);
    const ui::Rect reroll{x + 262, y + 374, 190, 44};
    tips.push_back(Tip{reroll.x, reroll.y, reroll.w, reroll.h, "setup.preview.reroll"});
    form.button(kReroll, reroll, ui::tr("setup.preview.reroll"), mode != Mode::view && may_reroll, false);
}

void GameSettingsMenu::picture(const sim::WorldPreview& world) {
    runs.clear();
    picture_width = 0;
    picture_height = 0;
    const std::uint64_t width = world.width;
    const std::uint64_t height = world.height;
    if (width == 0 || height == 0) return;
    // A maker's short tile list gives no picture rather than a read past it.
    if (world.tiles.size() < width * height) return;
    const auto [cells_across, cells_down] = picture_cells(width, height);
    picture_width = static_cast<std::int32_t>(2 * cells_across);
    picture_height = static_cast<std::int32_t>(2 * cells_down);

    std::vector<std::pair<std::uint64_t, std::uint64_t>> columns(cells_across);
    for (std::uint64_t c = 0; c < cells_across; ++c) columns[c] = cell_span(c, cells_across, width);
    std::vector<std::uint8_t> band(width);
    std::vector<std::uint8_t> ranks(cells_across);
    const auto* tiles = reinterpret_cast<const std::uint8_t*>(world.tiles.data());
    for (std::uint64_t r = 0; r < cells_down; ++r) {
        const auto [first_row, end_row] = cell_span(r, cells_down, height);
        cell_row_ranks(tiles, width, first_row, end_row, columns, band, ranks);
        add_row_runs(*this, static_cast<std::int32_t>(2 * r), ranks);
    }
    add_start_marks(*this, world);
}

void GameSettingsMenu::wait_preview() {
    update_preview();
    while (pending) {
        pending->wait();
        const bool unasked = cancel && !cancel->load();
        take_finished_request(*this);
        // A maker that gives up although nobody asked it to would be asked
        // again for ever.
        if (unasked && requested_key.empty()) return;
        update_preview();
    }
}

std::uint64_t GameSettingsMenu::new_seed() const {
    if (scope == SetupScope::multiplayer) return random_draw() % 100000;
    const std::uint64_t upper = random_draw();
    return upper << 32 | random_draw();
}

}  // namespace tavro::app
