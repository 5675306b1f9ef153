#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/update/update_target.h"
#include "app/update/updater.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"

namespace tavro::app {

// What the update page and the main menu's update button show.
struct UpdateModel {
    std::string version;  // the running program's
    Updater::Status status;
    UpdateTarget::Kind kind = UpdateTarget::Kind::not_packaged;
    bool check_at_start = false;
    std::optional<std::string> previous;  // the version the last update kept, while the page is shown
    std::string message;
    friend bool operator==(const UpdateModel&, const UpdateModel&) = default;
};

// The update page of the main menu. It lays its form out anew from the model
// before every draw and every mouse call; a button's form id is its event's
// kind plus one.
class UpdateMenu {
public:
    struct Event {
        enum class Kind : std::uint8_t {
            check_now = 0,
            install = 1,
            cancel = 2,
            restart = 3,
            toggle_check_at_start = 4,
            open_notes = 5,
            open_release_page = 6,
            restore_previous = 7,
            back = 8,
        };
        Kind kind = Kind::check_now;
        friend bool operator==(const Event&, const Event&) = default;
    };

    static constexpr std::int32_t kCheckNow = 1;
    static constexpr std::int32_t kInstall = 2;
    static constexpr std::int32_t kCancel = 3;
    static constexpr std::int32_t kRestart = 4;
    static constexpr std::int32_t kCheckAtStart = 5;
    static constexpr std::int32_t kNotes = 6;
    static constexpr std::int32_t kReleasePage = 7;
    static constexpr std::int32_t kRestore = 8;
    static constexpr std::int32_t kBack = 9;

    explicit UpdateMenu(ui::FormStyle style = {}) : form(style) {}

    ui::Form form;

    // Bytes as mebibytes with one decimal: "1.5 MB".
    static std::string megabytes(unsigned long long bytes);
    // The page's texts (Windows-1252); empty where a value has none.
    static std::string problem_text(Updater::Problem problem);
    static std::string kind_text(UpdateTarget::Kind kind);
    static std::string state_text(const UpdateModel& model);

    void layout(const UpdateModel& model);
    std::vector<ui::DrawItem> draw(const UpdateModel& model, const ui::Fonts& fonts);
    std::optional<Event> mouse(const UpdateModel& model, std::int32_t x, std::int32_t y, bool down,
                               ui::MouseButton button);

private:
    // The page's main button for the phase and kind; false when the phase
    // has none.
    bool main_button(const UpdateModel& model);
};

}  // namespace tavro::app
