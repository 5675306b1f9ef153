/*
 * Turns mouse steps on the build page into a Choice for the caller and, on refresh, writes the
 * current building into the page's gadgets. A press on a category selects it and opens a popup;
 * while that is open, mouse steps go to it first and reach the page only once a press on its
 * background has closed it. The selected category, the tool and the index remembered per category
 * are the state that both the answers and the title come from. Mouse steps change that state but
 * not the title, costs or picture, so these follow at the next refresh.
 */
#include "app/hud/build_panel.h"

#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "assets/goods.h"
#include "assets/text_table.h"
#include "halvkit/core/saturate.h"
#include "ui/build_popup.h"
#include "ui/catalogue.h"
#include "ui/interface_sprites.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

// Category buttons are recognised by this id range alone, and the menu's category ids are used
// directly as gadget ids.
constexpr std::int32_t kFirstCategory = 31001;
constexpr std::int32_t kLastCategory = 31008;
constexpr std::int32_t kRotateLeft = 31021;
constexpr std::int32_t kRotateRight = 31022;
constexpr std::int32_t kPlantFields = 31023;
constexpr std::int32_t kPicture = 31031;
constexpr std::int32_t kPictureFrame = 31032;
constexpr std::int32_t kTitle = 31033;
constexpr std::int32_t kFirstCost = 31041;
// A second gadget for each cost, hidden and shown together with the one at the same offset from
// kFirstCost.
constexpr std::int32_t kFirstCostExtra = 31051;
constexpr std::int32_t kCosts = 6;
constexpr std::int32_t kSecondInput = 31061;
constexpr std::int32_t kFirstInput = 31064;
constexpr std::int32_t kProduct = 31067;
constexpr std::int32_t kLastChain = 31068;
// Popup events count as buttons when their id lies less than this far above ui::kPopupButton;
// other ids are ignored.
constexpr std::int64_t kPopupButtons = 1000;
// The picture's box, which a picture is centred in.
constexpr std::int64_t kPictureWidth = 160;
constexpr std::int64_t kPictureHeight = 110;
// How far a shorter chain moves left.
constexpr std::int32_t kOneInputShift = 36;
constexpr std::int32_t kProducerShift = 73;
constexpr int kPictureSheet = 3;

// Halvoria's production kinds that the chain shows.
constexpr std::int32_t kWorkshop = 1;
constexpr std::int32_t kFirstProducer = 2;  // plantation
constexpr std::int32_t kLastProducer = 6;   // fishery

// An empty function means no restriction: every building is allowed.
bool allows(const BuildPanel::Available& available, std::uint32_t building) {
    return !available || available(building);
}

BuildPanel::Choice choice_of(BuildPanel::Choice::Kind kind, std::uint32_t building = 0,
                             std::int32_t amount = 0) {
    return BuildPanel::Choice{kind, building, amount};
}

struct ToolButton {
    BuildPanel::Tool tool;
    const char* label;
    const char* icon;
};

// tool_name indexes this table by the Tool's number, and tool_choice checks numbers against its
// size, so the entries must stay in the enum's order without gaps.
constexpr ToolButton kToolButtons[] = {
    {BuildPanel::Tool::demolish, "build.tool.demolish", "tavrolan:demolish"},
    {BuildPanel::Tool::copy, "build.tool.copy", "tavrolan:copy"},
    {BuildPanel::Tool::blueprint, "build.tool.blueprint", "tavrolan:blueprint"},
    {BuildPanel::Tool::move, "build.tool.move", "tavrolan:move"},
    {BuildPanel::Tool::templates, "build.tool.templates", "tavrolan:templates"},
};
// The first row holds this many tools, the second the rest.
constexpr std::size_t kFirstToolRow = 4;

}  // namespace

// The panel copies the gadgets before they are moved into the layout, which relies on panel being
// declared ahead of layout in the class. The menu and the text table are only referred to, so they
// must outlive the panel.
BuildPanel::BuildPanel(assets::GadgetLayout gadgets, const ui::BuildMenuDefinition& build_menu,
                       const assets::TextTable* text_table)
    : panel(gadgets, 1.0), layout(std::move(gadgets)), menu(build_menu), texts(text_table) {
    category = menu.first_category;
    // The defaults in the header stay in force when the layout doesn't define the constant.
    building_sprite_base = layout.constant("GFXBAUHAUS").value_or(building_sprite_base);
    ware_sprite_base = layout.constant("GFXWARE").value_or(ware_sprite_base);
    panel.set_selected(category, true);
}

void BuildPanel::set_scale(double scale) {
    panel.scale = scale;
    // An open popup is a panel with its own scale, so it has to be changed along with the page.
    if (popup) popup->scale = scale;
}

std::string BuildPanel::name_of(const ui::BuildCategory& of, std::size_t index) const {
    static const std::vector<std::string> kNone;
    return of.name(index, texts != nullptr ? texts->section(of.section) : kNone);
}

std::string BuildPanel::tool_name(Tool which) const {
    // The name its button in the tools' category has, without making the
    // category: the title asks for it at every refresh.
    const auto index = static_cast<std::size_t>(which);
    if (index >= std::size(kToolButtons)) return {};
    if (kToolButtons[index].tool == Tool::demolish && texts != nullptr) {
        const std::vector<std::string>& lines = texts->section("ABRISS");
        if (!lines.empty()) return lines.front();
    }
    return ui::tr(kToolButtons[index].label);
}

// The first lookup goes to the page's copy, the result is the untouched gadget. Null when the page
// has no such id, which callers must check.
const assets::Gadget* BuildPanel::original(std::int32_t id) const {
    // The page's copy holds the same gadgets in the same places, moved about
    // but never renumbered, so its hashed Ids give the place in the layout
    // without a walk over it.
    const assets::Gadget* shown = panel.find(id);
    if (shown == nullptr) return nullptr;
    return &layout.gadgets[static_cast<std::size_t>(shown - panel.layout().gadgets.data())];
}

// The tool keeps its value while a building category is selected, so comparing it alone isn't
// enough: the tools' category must be selected too.
bool BuildPanel::tool_shown(Tool which) const {
    const ui::BuildCategory* shown = selected_category();
    return shown != nullptr && shown->tools && tool == which;
}

const ui::BuildCategory* BuildPanel::selected_category() const {
    return category == 0 ? nullptr : menu.category(category);
}

// The old button is released before the id changes, because the category field is the only record
// of which button is lit.
void BuildPanel::select_category(std::int32_t id) {
    panel.set_selected(category, false);
    category = id;
    panel.set_selected(category, true);
}

void BuildPanel::show_tool(Tool shown) {
    const auto found = std::find_if(menu.categories.begin(), menu.categories.end(),
                                    [](const ui::BuildCategory& c) { return c.tools; });
    // A menu without a tools' category leaves popup, category and tool as they were.
    if (found == menu.categories.end()) return;
    popup.reset();
    select_category(hc::clamp_i32(found->id));
    tool = shown;
}

// Builds the tools as an ordinary category, so that open_popup and name_of can treat them like
// buildings. Each button carries its Tool number where others carry a building id, and tool_choice
// casts it back.
ui::BuildCategory BuildPanel::tools_category(std::int32_t id) const {
    ui::BuildCategory made;
    made.id = static_cast<std::uint32_t>(std::max(id, 0));
    made.tools = true;
    made.section = "ABRISS";
    made.rows.resize(2);
    const bool named = texts != nullptr && !texts->section(made.section).empty();
    for (std::size_t k = 0; k < std::size(kToolButtons); ++k) {
        const ToolButton& t = kToolButtons[k];
        ui::BuildButton button{static_cast<std::uint32_t>(t.tool), 0, -1, ui::tr(t.label), t.icon};
        // The demolish button takes the first line of its text section when there is one, the same
        // line tool_name reads, so title and popup agree.
        if (t.tool == Tool::demolish && named) button.name_index = 0;
        made.rows[k < kFirstToolRow ? 0 : 1].push_back(std::move(button));
    }
    return made;
}

// Answers the category's remembered building, or else the first allowed one, which then becomes
// the remembered one. With index 3 remembered but not allowed and 2 the first allowed, 2 is stored
// and stays even if 3 is allowed again later. That is why the method isn't const.
std::optional<std::uint32_t> BuildPanel::current(const Available& available) {
    const ui::BuildCategory* shown = selected_category();
    if (shown == nullptr || shown->tools) return std::nullopt;
    std::uint64_t& index = chosen[category];
    // The bound is checked because the menu may have been replaced by one with a shorter category
    // since the index was stored. A category not used yet starts at 0.
    if (index < shown->size()) {
        const std::optional<std::uint32_t> remembered = shown->at(static_cast<std::size_t>(index));
        if (remembered && allows(available, *remembered)) return remembered;
    }
    for (std::size_t i = 0; i < shown->size(); ++i) {
        const std::optional<std::uint32_t> building = shown->at(i);
        if (building && allows(available, *building)) {
            index = i;
            return building;
        }
    }
    return std::nullopt;
}

// Tells what the page now stands for after a change of category. The other two tools have no
// lasting state of their own: they fall through to current, which answers nothing for the tools'
// category, so the result is Kind::nothing.
BuildPanel::Choice BuildPanel::shown_action(const Available& available) {
    const ui::BuildCategory* shown = selected_category();
    if (shown != nullptr && shown->tools) {
        switch (tool) {
            case Tool::demolish:
                return choice_of(Choice::Kind::demolish);
            case Tool::copy:
                return choice_of(Choice::Kind::copy);
            case Tool::move:
                return choice_of(Choice::Kind::move);
            default:
                break;
        }
    }
    if (const std::optional<std::uint32_t> building = current(available))
        return choice_of(Choice::Kind::building, *building);
    return choice_of(Choice::Kind::nothing);
}

bool BuildPanel::deselect() {
    if (category == 0) return false;
    popup.reset();
    panel.set_selected(category, false);
    // Kept so that reselect can bring the same category back. The early return above protects it:
    // a second deselect would otherwise overwrite it with 0.
    previous_category = category;
    category = 0;
    return true;
}

// Does nothing while a category is selected, or when the menu in use no longer has the earlier
// one.
void BuildPanel::reselect() {
    if (category == 0 && previous_category != 0 && menu.category(previous_category) != nullptr)
        select_category(previous_category);
}

// Selects a building from outside the page by storing its index as the category's remembered
// choice, without asking whether it is allowed; current makes that check when it is read. False
// means the menu has no such building, and nothing has changed.
bool BuildPanel::show(std::uint32_t building) {
    const ui::BuildCategory* holder = menu.category_of(building);
    if (holder == nullptr) return false;
    popup.reset();
    select_category(hc::clamp_i32(holder->id));
    last_building_category = category;
    chosen[category] = holder->index_of(building).value_or(0);
    return true;
}

void BuildPanel::open_popup(const ui::BuildCategory& of, const Available& available, std::int32_t x,
                            std::int32_t y) {
    // One flag per button, in the order of the category's indexes, so the popup can mark the
    // buttons that may not be chosen.
    std::vector<bool> bits(of.size());
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const std::optional<std::uint32_t> building = of.at(i);
        bits[i] = building && allows(available, *building);
    }
    const assets::Gadget* own = original(hc::clamp_i32(of.id));
    if (own == nullptr) return;
    // The popup hangs from the top of the category column, at the pressed
    // button's x.
    assets::Gadget anchor = *own;
    // Takes the smallest y of the category gadgets: with buttons at y 40, 80 and 120, a popup
    // hangs from 40 whichever was pressed. The places come from the original layout, not from the
    // page's copy.
    for (const ui::BuildCategory& c : menu.categories) {
        if (const assets::Gadget* g = original(hc::clamp_i32(c.id)))
            anchor.position[1] = std::min(anchor.position[1], g->position[1]);
    }
    popup.emplace(ui::build_popup(of, bits, anchor, building_sprite_base, menu.locked_sprite), panel.scale);
    ui::show_popup_patches(*popup);
    popup_category = hc::clamp_i32(of.id);
    // The press that opened the popup goes on in it: releasing over one of
    // its buttons chooses that button, and never clicks the category.
    (void)popup->mouse(x, y, true);
    panel.forget_press();
}

// With a popup open, the step ends there unless it was a press on the popup's background. Such a
// press closes the popup and goes on to the page in the same step, so a single press can close one
// category's popup and open another's.
std::optional<BuildPanel::Choice> BuildPanel::mouse(std::int32_t x, std::int32_t y, bool down,
                                                    const Available& available, bool& consumed) {
    consumed = false;
    std::optional<Choice> result;
    if (popup) {
        consumed = true;
        if (popup_mouse(x, y, down, available, result)) return result;
        // The closing press counts as consumed only if the page itself takes it, so a press beside
        // the page is left to the caller.
        consumed = false;
    }
    return page_mouse(x, y, down, available, consumed);
}

// True means the step is finished, with or without a result; false means the popup was closed and
// the page should see the same step.
bool BuildPanel::popup_mouse(std::int32_t x, std::int32_t y, bool down, const Available& available,
                             std::optional<Choice>& result) {
    bool background = false;
    for (const ui::PanelEvent& event : popup->mouse(x, y, down)) {
        if (event.kind == ui::PanelEvent::Kind::press && event.id == ui::kPopupCatcher) {
            background = true;
            continue;
        }
        const std::int64_t index = std::int64_t{event.id} - ui::kPopupButton;
        if (event.kind != ui::PanelEvent::Kind::click || index < 0 || index >= kPopupButtons) continue;
        result = popup_choice(static_cast<std::size_t>(index), available);
        // A click on a button closes the popup even when the choice was refused and the result is
        // empty.
        popup.reset();
        return true;
    }
    if (!background) return true;
    popup.reset();
    return false;
}

// The category is looked up again by id and the building checked again, since the menu and what is
// allowed may have changed while the popup was open.
std::optional<BuildPanel::Choice> BuildPanel::popup_choice(std::size_t index, const Available& available) {
    const ui::BuildCategory* from = menu.category(popup_category);
    if (from == nullptr) return std::nullopt;
    if (from->tools) return tool_choice(index);
    const std::optional<std::uint32_t> building = from->at(index);
    if (!building || !allows(available, *building)) return std::nullopt;
    chosen[popup_category] = index;
    last_building_category = popup_category;
    return choice_of(Choice::Kind::building, *building);
}

// Reads the number from the stored tools category, which must be the one the popup was built from.
std::optional<BuildPanel::Choice> BuildPanel::tool_choice(std::size_t index) {
    const std::optional<std::uint32_t> number = tools.at(index);
    if (!number || *number >= std::size(kToolButtons)) return std::nullopt;
    switch (static_cast<Tool>(*number)) {
        case Tool::templates:
            // Templates are placed through the copy tool, so that is the one left active, while
            // the answer still tells the caller that templates were asked for.
            tool = Tool::copy;
            return choice_of(Choice::Kind::templates);
        case Tool::move:
            if (!moving_allowed) return std::nullopt;
            tool = Tool::move;
            return choice_of(Choice::Kind::move);
        case Tool::blueprint:
            // Planning blueprints of a copied layout keeps the copy tool;
            // otherwise the page goes back to the buildings.
            if (tool != Tool::copy) {
                // No building category was used yet, or the menu has lost it: the first one that
                // isn't for tools stands in. If there is none, 0 keeps the page where it is.
                if (menu.category(last_building_category) == nullptr) {
                    const auto first = std::find_if(menu.categories.begin(), menu.categories.end(),
                                                    [](const ui::BuildCategory& c) { return !c.tools; });
                    last_building_category = first != menu.categories.end() ? hc::clamp_i32(first->id) : 0;
                }
                if (last_building_category != 0) select_category(last_building_category);
            }
            return choice_of(Choice::Kind::blueprint);
        case Tool::demolish:
            tool = Tool::demolish;
            return choice_of(Choice::Kind::demolish);
        case Tool::copy:
            tool = Tool::copy;
            return choice_of(Choice::Kind::copy);
    }
    return std::nullopt;
}

// Consumed is set by any event and also by mere hovering, so steps over the page's gadgets don't
// pass to what lies beneath. If one step brings several answers, the last one stands.
std::optional<BuildPanel::Choice> BuildPanel::page_mouse(std::int32_t x, std::int32_t y, bool down,
                                                         const Available& available, bool& consumed) {
    std::optional<Choice> result;
    for (const ui::PanelEvent& event : panel.mouse(x, y, down)) {
        consumed = true;
        if (event.kind == ui::PanelEvent::Kind::click) {
            if (event.id == kRotateLeft || event.id == kRotateRight)
                result = choice_of(Choice::Kind::rotate, 0, event.id == kRotateLeft ? -1 : 1);
            if (event.id == kPlantFields)
                result = choice_of(Choice::Kind::build_flag, 0, panel.selected(kPlantFields) ? 1 : 0);
        } else if (event.kind == ui::PanelEvent::Kind::press && event.id >= kFirstCategory &&
                   event.id <= kLastCategory) {
            // Remembered before press_category overwrites it. Pressing the category already
            // selected only opens its popup again and gives no answer, so the tool in hand isn't
            // taken up anew.
            const std::int32_t before = category;
            press_category(event.id, available, x, y);
            if (event.id != before) result = shown_action(available);
        }
    }
    if (panel.hovered()) consumed = true;
    return result;
}

void BuildPanel::press_category(std::int32_t id, const Available& available, std::int32_t x, std::int32_t y) {
    select_category(id);
    const ui::BuildCategory* pressed = menu.category(id);
    if (pressed == nullptr) return;
    if (pressed->tools) {
        // Rebuilt at every press and kept as a member, because popup_choice and help go on reading
        // it while the popup is open.
        tools = tools_category(id);
        // Moving is shown as locked when the rule forbids it; tool_choice refuses it as well.
        const Available tool_allowed = [this](std::uint32_t number) {
            return number != static_cast<std::uint32_t>(Tool::move) || moving_allowed;
        };
        open_popup(tools, tool_allowed, x, y);
        return;
    }
    last_building_category = id;
    open_popup(*pressed, available, x, y);
}

// An open popup hides the page's own help: its buttons answer their names, and anything else in it
// answers nothing. Otherwise the hovered gadget is mapped to a number in the given lines.
std::optional<std::string> BuildPanel::help(const std::vector<std::string>& lines) const {
    if (popup) {
        const std::optional<std::int32_t> hovered = popup->hovered();
        if (!hovered) return std::nullopt;
        const std::int64_t index = std::int64_t{*hovered} - ui::kPopupButton;
        if (index < 0 || index >= kPopupButtons) return std::nullopt;
        const ui::BuildCategory* from = menu.category(popup_category);
        if (from == nullptr) return std::nullopt;
        return name_of(from->tools ? tools : *from, static_cast<std::size_t>(index));
    }
    const std::optional<std::int32_t> hovered = panel.hovered();
    if (!hovered) return std::nullopt;
    std::int64_t line = -1;
    const std::int32_t id = *hovered;
    if (id >= kFirstCategory && id <= kLastCategory) {
        line = id - 30978;
    } else {
        switch (id) {
            case kRotateLeft:
                line = 13;
                break;
            case kRotateRight:
                line = 14;
                break;
            case kPlantFields:
                line = panel.selected(kPlantFields) ? 16 : 15;
                break;
            case kPictureFrame:
                line = 12;
                break;
            case kFirstCost:
                line = 17;
                break;
            case kFirstCost + 1:
                line = 18;
                break;
            case kFirstCost + 2:
                line = 19;
                break;
            // The fourth and fifth costs take their lines in swapped order, 21 before 20.
            case kFirstCost + 3:
                line = 21;
                break;
            case kFirstCost + 4:
                line = 20;
                break;
            case kFirstCost + 5:
                line = 22;
                break;
            default:
                break;
        }
    }
    // A list too short for the line gives no help instead of reading past its end.
    if (line < 0 || static_cast<std::uint64_t>(line) >= lines.size()) return std::nullopt;
    return lines[static_cast<std::size_t>(line)];
}

// Safe to repeat at every change, as it sets each gadget's visibility anew. It may also move the
// remembered choice, through current.
void BuildPanel::refresh(const assets::BuildingTable& buildings, const Available& available,
                         std::uint8_t rotation, const SpriteSize& sprite_size, const assets::Goods& goods) {
    const std::optional<std::uint32_t> shown = current(available);
    const assets::BuildingType* type = shown ? buildings.by_id(*shown) : nullptr;
    // Comes before the return for a missing building, because the tools' category has a title but
    // no building.
    refresh_title(type);
    const bool has = type != nullptr;
    for (std::int32_t k = 0; k < kCosts; ++k) {
        panel.set_hidden(kFirstCost + k, !has);
        panel.set_hidden(kFirstCostExtra + k, !has);
    }
    panel.set_hidden(kPicture, !has);
    panel.set_hidden(kPictureFrame, !has);
    // The whole chain is hidden first and refresh_chain shows what the building needs, so nothing
    // remains from the one shown before.
    for (std::int32_t id = kSecondInput; id <= kLastChain; ++id) panel.set_hidden(id, true);
    if (!has) return;
    refresh_costs(*type);
    refresh_picture(*type, rotation, sprite_size);
    refresh_chain(*type, goods);
}

// The title is a tool's name or a building's; with neither, the gadget is hidden. The blueprint
// wording applies to buildings and to the copy tool, not to the other tools.
void BuildPanel::refresh_title(const assets::BuildingType* type) {
    const ui::BuildCategory* shown = selected_category();
    std::optional<std::string> name;
    bool planned = false;
    if (shown != nullptr && shown->tools) {
        name = tool_name(tool);
        planned = tool == Tool::copy;
    } else if (shown != nullptr && type != nullptr) {
        name = name_of(*shown, shown->index_of(type->id).value_or(0));
        planned = true;
    }
    if (!name) {
        panel.set_hidden(kTitle, true);
        return;
    }
    panel.set_text(kTitle, blueprint_mode && planned ? ui::tr("build.blueprint.title", {*name}) : *name);
    panel.set_hidden(kTitle, false);
}

void BuildPanel::refresh_costs(const assets::BuildingType& type) {
    const std::uint32_t materials[] = {type.cost_tools, type.cost_wood, type.cost_bricks, type.cost_cannons};
    // Materials are kept in 1/32 units, so 96 shows as 3; money below is already whole.
    for (std::int32_t k = 0; k < 4; ++k) panel.set_text(kFirstCost + k, std::to_string(materials[k] / 32));
    panel.set_text(kFirstCost + 4, std::to_string(type.cost_money));
    // Only the first running cost is shown, and a negative one as 0.
    panel.set_text(kFirstCost + 5, std::to_string(std::max(type.running_costs[0], 0)));
}

void BuildPanel::refresh_picture(const assets::BuildingType& type, std::uint8_t rotation,
                                 const SpriteSize& sprite_size) {
    // Rotations are consecutive sprites after build_gfx: with rotation 2 the sprite is build_gfx +
    // 2. A building without rotations keeps its single picture whatever the tool's rotation is.
    const std::int64_t turned = type.rotations > 0 ? rotation & 3 : 0;
    const std::int32_t sprite = hc::clamp_i32(std::int64_t{type.build_gfx} + turned);
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (sprite_size) {
        if (const auto size = sprite_size(kPictureSheet, sprite)) {
            // A picture of 64 by 50 is moved by 48 and 30; one wider than the box gets a negative
            // offset and sticks out evenly. With an unknown size the offset stays 0.
            x = hc::clamp_i32((kPictureWidth - size->first) / 2);
            y = hc::clamp_i32((kPictureHeight - size->second) / 2);
        }
    }
    for (const std::int32_t id : {kPictureFrame, kPicture}) {
        panel.set_graphic(id, sprite, 0, std::nullopt);
        panel.set_offset(id, x, y);
    }
}

// Workshops show their inputs and the product, producers the product alone, and other kinds or
// buildings without a ware show nothing.
void BuildPanel::refresh_chain(const assets::BuildingType& type, const assets::Goods& goods) {
    if (type.ware == 0) return;
    if (type.production_kind == kWorkshop) {
        // Without a second input its three gadgets stay hidden, and the remaining groups move left
        // by 36 to stay in balance.
        const std::int32_t shift = type.work_ware == 0 ? kOneInputShift : 0;
        if (type.work_ware != 0) show_group(kSecondInput, 3, 0, type.work_ware, goods);
        if (type.raw != 0) show_group(kFirstInput, 3, shift, type.raw, goods);
        show_group(kProduct, 2, shift, type.ware, goods);
    } else if (type.production_kind >= kFirstProducer && type.production_kind <= kLastProducer) {
        show_group(kProduct, 2, kProducerShift, type.ware, goods);
    }
}

// Offsets are worked out from the original layout, never from the page's moved copy. A place of
// 100 with a shift of 36 becomes 64 at every refresh, where reading the page's copy would move it
// further left each time.
void BuildPanel::show_group(std::int32_t first, std::int32_t count, std::int32_t left, std::uint32_t good,
                            const assets::Goods& goods) {
    for (std::int32_t id = first; id < first + count; ++id) {
        const assets::Gadget* g = original(id);
        if (g == nullptr) continue;
        panel.set_hidden(id, false);
        panel.set_offset(id, hc::clamp_i32(std::int64_t{g->position_offset[0]} - left),
                         g->position_offset[1]);
    }
    panel.set_graphic(first, ui::ware_sprite(ware_sprite_base, goods, good), 0, std::nullopt);
}

}  // namespace tavro::app
