#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/load_order.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"

namespace tavro::app {

// What the mods page shows: the packages of the mods folder first, then
// those received from hosts, and the result of the last change.
struct ModsModel {
    struct Entry {
        enum State : std::uint8_t { on = 0, off = 1, broken = 2, received = 3 };

        std::string id;
        std::string path;  // the package's folder or zip file (a received one's cache folder)
        std::string name;  // the id when the package has none; this and the texts below in Windows-1252
        std::string version;
        std::string description;
        std::uint8_t state = on;
        bool turned_on = true;  // not in the settings' switched-off list
        std::string short_problem;
        std::string problem;
        bool adoptable = false;  // received, and the mods folder has nothing of its id
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::vector<Entry> entries;
    std::string message;
};

// The mods page of the main menu: a list of eleven rows with a check box per
// installed package, the selected package's problem and description, and
// the adopt and back buttons. It only shows the model and turns clicks into
// events; the game screen carries them out and refills the model.
class ModsMenu {
public:
    struct Event {
        enum Action : std::uint8_t { toggle = 0, adopt = 1, back = 2 };
        std::uint8_t action = toggle;
        std::uint64_t index = 0;
        friend bool operator==(const Event&, const Event&) = default;
    };

    static constexpr std::size_t kRows = 11;
    static constexpr std::int32_t kScrollUp = 1;
    static constexpr std::int32_t kScrollDown = 2;
    static constexpr std::int32_t kAdopt = 3;
    static constexpr std::int32_t kBack = 4;
    static constexpr std::int32_t kFirstRow = 100;
    static constexpr std::int32_t kFirstCheck = 200;

    explicit ModsMenu(ui::FormStyle style = {}) : form(style) {}

    ui::Form form;
    std::uint64_t first_row = 0;
    std::uint64_t selected_row = 0;
    bool has_selection = false;

    static std::string state_text(std::uint8_t state);
    static std::string short_problem_text(const assets::PackageProblem& problem);
    static std::string problem_text(const assets::PackageProblem& problem);

    void layout(const ModsModel& model);
    std::vector<ui::DrawItem> draw(const ModsModel& model, const ui::Fonts& fonts);
    std::optional<Event> mouse(const ModsModel& model, std::int32_t x, std::int32_t y, bool pressed,
                               ui::MouseButton button);

private:
    void clamp(std::size_t count);
    void layout_heads(std::size_t count);
    void layout_rows(const ModsModel& model);
    void layout_scroll(std::size_t count);
    void layout_details(const ModsModel& model);
    void layout_buttons(const ModsModel& model);
    std::optional<Event> select(std::uint64_t entry, std::size_t count, bool toggle);
};

}  // namespace tavro::app
