#include "app/update/update_menu.h"

#include "ui/catalogue.h"

namespace tavro::app {

void UpdateMenu::layout(const UpdateModel&) {
    form.clear();
    form.panel(ui::Rect{40, 40, 944, 688});
    form.label(ui::Rect{64, 54, 896, 40}, ui::tr("update.title"), ui::Align::left, ui::Form::Tone::highlight);
    form.button(kBack, ui::Rect{760, 664, 200, 44}, ui::tr("update.back"), true, false);
}

std::vector<ui::DrawItem> UpdateMenu::draw(const UpdateModel& model, const ui::Fonts& fonts) {
    layout(model);
    return form.draw(fonts);
}

std::optional<UpdateMenu::Event> UpdateMenu::mouse(const UpdateModel& model, std::int32_t x, std::int32_t y,
                                                   bool down, ui::MouseButton button) {
    layout(model);
    const std::optional<std::int32_t> id = form.mouse(x, y, down, button);
    if (!id || *id < 1 || *id > kBack) return std::nullopt;
    return Event{static_cast<Event::Kind>(*id - 1)};
}

}  // namespace tavro::app
