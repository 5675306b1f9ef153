/*
 * Turns a BlueprintModel into the widgets of one window and mouse steps on them into a Result.
 * Both draw and mouse rebuild the form from the model first, so clicks are tested against the same
 * rectangles that are drawn and callers need no layout call of their own.
 */
#include "app/hud/blueprint_window.h"

#include <algorithm>

#include "ui/catalogue.h"

namespace tavro::app {
namespace {

// The fonts' non-breaking space.
constexpr char kNoBreak = static_cast<char>(160);

// Replaces only the spaces inside one part; bill_text adds its separators afterwards, so their
// ordinary spaces stay as the places where the line may wrap.
std::string unbroken(std::string text) {
    std::replace(text.begin(), text.end(), ' ', kNoBreak);
    return text;
}

// Whole tons (or cannons), rounded up, of an amount in 1/32 units.
std::string whole_units(std::uint32_t amount) {
    // Adding 31 before dividing rounds up: 32 gives 1 and 33 gives 2. The sum is made in 64 bits
    // so that amounts near the 32-bit limit don't wrap to 0.
    return std::to_string((std::uint64_t{amount} + 31) / 32);
}

}  // namespace

std::string BlueprintWindow::bill_text(const sim::BuildBill& bill) {
    // Gold is listed even when it is 0, and without the division by 32; materials of amount 0 are
    // left out.
    std::string text = unbroken(ui::tr("blueprint.cost.gold", {std::to_string(bill.money)}));
    const std::pair<std::uint32_t, const char*> parts[] = {{bill.tools, "blueprint.cost.tools"},
                                                           {bill.wood, "blueprint.cost.wood"},
                                                           {bill.bricks, "blueprint.cost.bricks"},
                                                           {bill.cannons, "blueprint.cost.cannons"}};
    for (const auto& [amount, key] : parts) {
        if (amount == 0) continue;
        text += ", " + unbroken(ui::tr(key, {whole_units(amount)}));
    }
    return text;
}

void BlueprintWindow::layout(const BlueprintModel& model) {
    using Tone = ui::Form::Tone;
    form.clear();
    form.panel({0, 0, kWidth, kHeight});
    form.label({16, 8, 248, 34}, ui::tr("blueprint.title"), ui::Align::left, Tone::highlight);
    form.button(1, {274, 8, 130, 34}, ui::tr("blueprint.close"), true, false);
    form.label({16, 48, 388, 28}, model.name, ui::Align::left, Tone::normal);
    form.paragraph({16, 78, 388, 44}, ui::tr("blueprint.cost") + ": " + bill_text(model.bill), Tone::muted,
                   22, {});
    form.button(2, {16, 126, 388, 34}, ui::tr("blueprint.build"), true, false);
    form.label({16, 172, 388, 28}, ui::tr("blueprint.city", {std::to_string(model.count), model.city}),
               ui::Align::left, Tone::normal);
    form.paragraph({16, 198, 388, 44}, bill_text(model.city_bill), Tone::muted, 22, {});
    form.button(3, {16, 246, 388, 34}, ui::tr("blueprint.build_city"), true, false);
    form.check(4, {16, 288, 388, 34}, ui::tr("blueprint.automatic"), model.automatic, true);
    form.button(5, {16, 336, 388, 34}, ui::tr("blueprint.remove"), true, false);
}

std::vector<ui::DrawItem> BlueprintWindow::draw(const BlueprintModel& model, const ui::Fonts& fonts) {
    layout(model);
    return form.draw(fonts);
}

BlueprintWindow::Result BlueprintWindow::mouse(std::int32_t x, std::int32_t y, bool pressed,
                                               const BlueprintModel& model) {
    layout(model);
    const std::optional<std::int32_t> clicked = form.mouse(x, y, pressed, ui::MouseButton::left);
    // The cast needs the ids given in layout to equal the Result values; a further button needs an
    // enumerator and a wider range here.
    if (!clicked || *clicked < 1 || *clicked > 5) return Result::none;
    return static_cast<Result>(*clicked);
}

}  // namespace tavro::app
