/*
 * Keeps the build menu as categories of button rows, starts it from a fixed table and lets
 * packages change it through TOML files. load_build_menu_mods copies a base menu and runs
 * apply_build_menu_package for one package after the other, so a later package works on what the
 * earlier ones left. Each table there is read into a Request by read_entry and then carried out by
 * remove_building or place. The result takes effect once it is handed to set_build_menu, which
 * replaces the shared menu behind build_menu. Buttons are addressed by a running index over a
 * category's rows, which button_at and index_of translate.
 */
#include "ui/build_menu.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "assets/data_file_frame.h"
#include "assets/original_names.h"
#include "halvkit/core/data_file.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "ui/interface_sprites.h"

namespace tavro::ui {

namespace hc = halvkit::core;

namespace {

// One category in the short form of the table below. make_original expands it into a BuildCategory
// and finds each button's sprite and name line by counting.
struct CategoryRows {
    std::uint32_t id;
    const char* section;
    bool tools;
    // Sprite offset of the first button; the others follow in reading order. HAFEN starts at 63
    // and has 8 buttons, so it takes 63 to 70 and DIVERS starts at 71.
    std::uint32_t first_sprite;
    std::vector<std::vector<std::uint32_t>> rows;
};

// Pictures and names hang on the order of the ids: inserting or moving one shifts the sprite and
// the text line of those after it in the same category.
BuildMenuDefinition make_original() {
    // clang-format off
    const std::vector<CategoryRows> table = {
        {31001, "MILITAR", false, 5, {{22521, 21404, 21405}, {22501, 20304, 20305, 20303}, {20311, 20313, 20315}}},
        {31002, "STRASSE", false, 15, {{20411, 20401, 21601, 21603}, {20421, 20422, 20423, 20424}}},
        {31003, "BERGWERK", false, 23, {{22407, 22401, 22403, 22405}}},
        {31004, "ABRISS", true, 0, {}},
        {31005, "HANDWERK", false, 27, {{20507, 20511, 20501, 20503}, {20525, 20519, 20505, 20531},
                                         {20513, 20509, 20521, 20515}, {20533, 20517, 20529, 20527}}},
        {31006, "FARM", false, 44, {{22003, 22001, 21303}, {21503, 21301, 21515, 21513},
                                     {21507, 21335, 21501, 21341}, {21517, 21343, 21511, 21339},
                                     {21505, 21331, 21509, 21337}}},
        {31007, "HAFEN", false, 63, {{22101, 22103, 22105, 22107}, {21075, 21073, 22115, 22111}}},
        {31008, "DIVERS", false, 71, {{20605, 20809, 20803, 20805}, {20801, 20807, 20817, 20821},
                                       {20819, 20813, 20815, 20811}, {20831, 20841, 20851, 20853}}},
    };
    // clang-format on
    BuildMenuDefinition menu;
    // Has to match the id of a category in the table, here FARM.
    menu.first_category = 31006;
    // HANDWERK's 16 sprites end at 42 and FARM's begin at 44, so 43 belongs to no building.
    menu.locked_sprite = 43;
    for (const CategoryRows& source : table) {
        BuildCategory category;
        category.id = source.id;
        category.tools = source.tools;
        category.section = source.section;
        std::uint32_t index = 0;
        for (const auto& ids : source.rows) {
            std::vector<BuildButton>& row = category.rows.emplace_back();
            for (const std::uint32_t building : ids) {
                row.push_back(BuildButton{
                    building, source.first_sprite + index, static_cast<std::int32_t>(index), {}, {}});
                ++index;
            }
        }
        menu.categories.push_back(std::move(category));
    }
    return menu;
}

// The one changeable menu behind build_menu and set_build_menu. It is made on first use, so it
// does not depend on the order in which static data of other sources is set up.
BuildMenuDefinition& current_menu() {
    static BuildMenuDefinition menu = original_build_menu();
    return menu;
}

// Takes the building out of every category that holds it. Asking for one that is not in the menu
// is no error.
void remove_building(BuildMenuDefinition& menu, std::uint32_t building) {
    for (BuildCategory& category : menu.categories) {
        for (auto& row : category.rows) {
            std::erase_if(row, [&](const BuildButton& button) { return button.building == building; });
        }
        // Dropping emptied rows keeps the row numbers without gaps; the rows after them move up by
        // one. place counts on this when it looks at the last row.
        std::erase_if(category.rows, [](const std::vector<BuildButton>& row) { return row.empty(); });
    }
}

// Upper bound for numbers from a file. What stays within it fits std::uint32_t as well as
// std::int32_t, so the casts in read_entry lose nothing.
constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();

// What one table of the file asks for.
struct Request {
    // Set by 'id' or by 'building'; when a table has both, the later entry counts.
    std::optional<std::uint32_t> building;
    std::optional<std::uint32_t> category;
    // Row and position count from 1. Left out, place picks the end of the category.
    std::optional<std::int64_t> row;
    std::optional<std::int64_t> position;
    // An icon is either a sprite offset or the name of a package icon, depending on the type of
    // the value.
    std::optional<std::uint32_t> icon_number;
    std::optional<std::string> icon_text;
    std::optional<std::string> name;
    bool remove = false;
};

// Null when the value is no integer, is negative or exceeds kLargest. Otherwise the pointer leads
// into the value itself and lasts no longer than it.
const std::int64_t* number_of(const hc::DataValue& value) {
    const auto* number = std::get_if<std::int64_t>(&value);
    return number != nullptr && *number >= 0 && *number <= kLargest ? number : nullptr;
}

// Reads one entry into the request; the message on a wrong value, or none.
std::optional<std::string> read_entry(Request& request, const hc::DataEntry& entry,
                                      std::span<const assets::OwnBuilding> own_buildings,
                                      std::vector<std::string>& warnings, const std::string& prefix) {
    const std::string& key = entry.key;
    const hc::DataValue& value = entry.value;
    // Zero passes here even for 'row' and 'position'; place turns it down because it knows the
    // range that fits the menu.
    const std::string number_message = "is a number from 0";
    if (key == "id" || key == "category" || key == "row" || key == "position") {
        const std::int64_t* number = number_of(value);
        if (number == nullptr) return number_message;
        if (key == "id") request.building = static_cast<std::uint32_t>(*number);
        if (key == "category") request.category = static_cast<std::uint32_t>(*number);
        if (key == "row") request.row = *number;
        if (key == "position") request.position = *number;
    } else if (key == "building") {
        const auto* text = std::get_if<std::string>(&value);
        if (text == nullptr) return "is a string, the id of a building";
        // Buildings of packages are looked up first, so one of them wins over an original building
        // that the same text would name.
        if (const assets::OwnBuilding* own = assets::find_own_building(own_buildings, *text)) {
            request.building = own->building;
        } else if (const auto id = assets::original_building_id(*text)) {
            request.building = *id;
        } else {
            return "names no building (halvoria:<number or name> or <package>:<name>)";
        }
    } else if (key == "icon") {
        if (const auto* text = std::get_if<std::string>(&value)) {
            // The icon must be known by the time the menu file is read, so the package icons have
            // to be loaded before the build menus.
            if (!package_icon_sprite(*text))
                return "names no icon of a package (icons.toml, <package>:<name>)";
            request.icon_text = *text;
        } else if (const std::int64_t* number = number_of(value)) {
            request.icon_number = static_cast<std::uint32_t>(*number);
        } else {
            return number_message;
        }
    } else if (key == "name") {
        const auto* text = std::get_if<std::string>(&value);
        if (text == nullptr) return "is a string";
        // Button names are kept in Windows-1252, while the text of the file is UTF-8.
        request.name = hc::utf8_to_cp1252(*text);
    } else if (key == "remove") {
        const auto* flag = std::get_if<bool>(&value);
        if (flag == nullptr) return "is true or false";
        request.remove = *flag;
    } else {
        // An unknown key gives a warning but no message to the caller, so the rest of the table
        // still applies.
        warnings.push_back(prefix + "'" + key + "' is no field of the build menu and is passed over");
    }
    return std::nullopt;
}

// Places the requested button; the message when it cannot be placed.
std::optional<std::string> place(BuildMenuDefinition& menu, const Request& request,
                                 const assets::BuildingTable& buildings) {
    // The caller must have made sure that a building is set.
    const std::uint32_t building = *request.building;
    if (buildings.by_id(building) == nullptr) {
        return "haeuser.cod has no HAUS with Id " + std::to_string(building);
    }
    if (!request.category) return "names no category ('category', the button of BAU.GAD)";

    // All changes go into a copy that replaces the menu in the last step. Each early return below
    // therefore leaves the menu untouched, even after the button has been taken out or a row
    // added.
    BuildMenuDefinition copy = menu;
    std::optional<BuildButton> existing;
    // The old button is looked up before it is removed, so that a table which merely moves a
    // building can leave out icon and name.
    for (const BuildCategory& category : copy.categories) {
        if (const auto index = category.index_of(building)) {
            existing = *category.button_at(*index);
            break;
        }
    }
    BuildButton button = existing.value_or(BuildButton{building, 0, -1, {}, {}});
    // Removing first means the row numbers, the free places and the limits below are those of the
    // menu without this building.
    remove_building(copy, building);

    // Points into the copy, which gains and loses no category from here on, so the pointer stays
    // valid.
    BuildCategory* target = nullptr;
    for (BuildCategory& category : copy.categories) {
        if (category.id == *request.category && !category.tools) target = &category;
    }
    if (target == nullptr)
        return "there is no category " + std::to_string(*request.category) + " with buildings";

    // sprite() prefers a package icon to the offset, so a number has to clear the old icon to
    // show.
    if (request.icon_number) {
        button.sprite_offset = *request.icon_number;
        button.icon.clear();
    } else if (request.icon_text) {
        // The offset stays as it was and is the fallback in sprite(); for a new building it is 0.
        button.icon = *request.icon_text;
    } else if (!existing) {
        return std::string("a building new to the menu needs an 'icon'");
    }
    if (request.name) {
        button.name = *request.name;
        // With -1, name() returns the button's own name instead of a line of the text section.
        button.name_index = -1;
    } else if (!existing) {
        return std::string("a building new to the menu needs a 'name'");
    }

    const auto rows = static_cast<std::int64_t>(target->rows.size());
    std::int64_t row = 1;
    if (request.row) {
        row = *request.row;
    } else if (rows > 0) {
        // The last row while it has room, else a new one. BERGWERK has one row of 4: a new
        // building goes to row 2, but moving 22401 inside the category leaves 3 buttons, so it
        // stays in row 1.
        row = target->rows.back().size() < kMaxRowButtons ? rows : rows + 1;
    }
    // A category with 2 rows takes rows 1 to 3. One with 6 rows takes 1 to 6, so the default of 7
    // after a full last row is refused here.
    if (row < 1 || row > rows + 1 || row > static_cast<std::int64_t>(kMaxMenuRows)) {
        return "row " + std::to_string(row) + ": the category has " + std::to_string(rows) +
               " rows, one past the last starts a new one, at most " + std::to_string(kMaxMenuRows);
    }
    if (row == rows + 1) target->rows.emplace_back();
    std::vector<BuildButton>& buttons = target->rows[static_cast<std::size_t>(row - 1)];
    if (buttons.size() >= kMaxRowButtons) {
        return "row " + std::to_string(row) + " is full (" + std::to_string(kMaxRowButtons) + " buildings)";
    }
    const auto size = static_cast<std::int64_t>(buttons.size());
    // Without a position the button goes behind the last one. In a new row the size is 0, so 1 is
    // the one position that fits.
    const std::int64_t position = request.position.value_or(size + 1);
    if (position < 1 || position > size + 1) {
        return "position " + std::to_string(position) + ": the row has " + std::to_string(size) +
               " buildings";
    }
    // Position 2 in a row of three puts the button before the old second one, which becomes the
    // third.
    buttons.insert(buttons.begin() + (position - 1), std::move(button));
    menu = std::move(copy);
    return std::nullopt;
}

}  // namespace

std::int32_t BuildButton::sprite(std::int32_t base) const {
    if (!icon.empty()) {
        // The icon is looked up again at each call. If it is no longer known, the picture at the
        // sprite offset is shown instead.
        if (const auto number = package_icon_sprite(icon)) return *number;
    }
    return static_cast<std::int32_t>(static_cast<std::int64_t>(base) + sprite_offset);
}

std::size_t BuildCategory::size() const {
    std::size_t count = 0;
    for (const auto& row : rows) count += row.size();
    return count;
}

// Walks the rows and takes off the size of each one passed. In FARM, index 3 skips the first row
// of 3 and becomes 0 in the second, which is 21503. Past the end the result is null; the pointer
// ends with the next change to the rows.
const BuildButton* BuildCategory::button_at(std::size_t index) const {
    for (const auto& row : rows) {
        if (index < row.size()) return &row[index];
        index -= row.size();
    }
    return nullptr;
}

std::optional<std::uint32_t> BuildCategory::at(std::size_t index) const {
    const BuildButton* button = button_at(index);
    if (button == nullptr) return std::nullopt;
    return button->building;
}

// The reverse of button_at: counts buttons row by row up to the first one with this building.
std::optional<std::size_t> BuildCategory::index_of(std::uint32_t building) const {
    std::size_t index = 0;
    for (const auto& row : rows) {
        for (const BuildButton& button : row) {
            if (button.building == building) return index;
            ++index;
        }
    }
    return std::nullopt;
}

// An index past the last button, or a line that the given texts lack, yields an empty name instead
// of failing.
std::string BuildCategory::name(std::size_t index, const std::vector<std::string>& section_texts) const {
    const BuildButton* button = button_at(index);
    if (button == nullptr) return {};
    if (button->name_index < 0) return button->name;
    const auto line = static_cast<std::size_t>(button->name_index);
    return line < section_texts.size() ? section_texts[line] : std::string();
}

const BuildCategory* BuildMenuDefinition::category(std::int32_t id) const {
    for (const BuildCategory& c : categories) {
        // Compared in 64 bits, so a negative id matches no category instead of turning into a
        // large unsigned number.
        if (static_cast<std::int64_t>(c.id) == id) return &c;
    }
    return nullptr;
}

const BuildCategory* BuildMenuDefinition::category_of(std::uint32_t building) const {
    for (const BuildCategory& c : categories) {
        if (c.index_of(building)) return &c;
    }
    return nullptr;
}

const BuildMenuDefinition& original_build_menu() {
    static const BuildMenuDefinition menu = make_original();
    return menu;
}

const BuildMenuDefinition& build_menu() {
    return current_menu();
}

// Overwrites the shared object in place: a reference from build_menu then shows the new menu, but
// pointers to its categories or buttons are no longer valid.
void set_build_menu(BuildMenuDefinition menu) {
    current_menu() = std::move(menu);
}

BuildMenuDefinition load_build_menu_mods(const BuildMenuDefinition& base,
                                         std::span<const assets::ModPackage> packages,
                                         const assets::BuildingTable& buildings,
                                         std::vector<std::string>& warnings,
                                         std::span<const assets::OwnBuilding> own_buildings) {
    BuildMenuDefinition menu = base;
    for (const assets::ModPackage& package : packages) {
        auto bytes = hc::read_file(package.folder / "build_menu.toml");
        // A package without the file is the normal case, so a failed read passes without a
        // warning.
        if (!bytes.ok()) continue;
        const std::string text(bytes.value().begin(), bytes.value().end());
        auto applied = apply_build_menu_package(menu, package.id, text, buildings, warnings, own_buildings);
        // A file that cannot be parsed costs just this package its changes; the next ones still
        // apply.
        if (!applied.ok()) warnings.push_back(applied.error().message);
    }
    return menu;
}

hc::Result<hc::Ok> apply_build_menu_package(BuildMenuDefinition& menu, std::string_view package,
                                            std::string_view text, const assets::BuildingTable& buildings,
                                            std::vector<std::string>& warnings,
                                            std::span<const assets::OwnBuilding> own_buildings) {
    const std::string label = std::string(package) + "/build_menu.toml";
    auto parsed = hc::parse_data_file(text);
    // Returns before the first table is applied, so the menu is still unchanged. The label tells
    // which package the message is about.
    if (!parsed.ok()) return hc::Error{parsed.error().kind, label + " " + parsed.error().message};

    for (const hc::DataTable& table : parsed.value()) {
        if (table.line == 0 && table.name.empty()) {
            if (!table.entries.empty()) {
                warnings.push_back(assets::line_of(label, table.entries.front().line) +
                                   "fields before the first [building] belong to none and are passed over");
            }
            continue;
        }
        const std::string passed_over = "; [" + table.name + "] is passed over";
        Request request;
        // Carries the outcome out of the inner loop, whose break ends the entries but not the
        // table. The first wrong value drops the whole table, so a half-read request is not
        // carried out.
        bool wrong = false;
        for (const hc::DataEntry& entry : table.entries) {
            const std::string prefix = assets::line_of(label, entry.line);
            if (auto message = read_entry(request, entry, own_buildings, warnings, prefix)) {
                warnings.push_back(prefix + "'" + entry.key + "' " + *message + passed_over);
                wrong = true;
                break;
            }
        }
        if (wrong) continue;

        const std::string prefix = assets::line_of(label, table.line);
        if (!request.building) {
            warnings.push_back(prefix + "names no building ('id')" + passed_over);
            continue;
        }
        // Comes before place, so a removal needs no category, icon or name. Other fields of the
        // table are still checked above but have no effect.
        if (request.remove) {
            remove_building(menu, *request.building);
            continue;
        }
        if (auto message = place(menu, request, buildings))
            warnings.push_back(prefix + *message + passed_over);
    }
    // Success means that the file was parsed; tables passed over show up in the warnings alone.
    return hc::Ok{};
}

}  // namespace tavro::ui
