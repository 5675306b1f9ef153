/*
 * Finds a readable name for a building type by trying sources from the most to the least specific.
 * With texts at hand, a house is named by the build menu's house button plus its class of
 * inhabitants, and other types by the first related record that the menu names. When that gives
 * nothing, or there are no texts, the name is put together from a word for the record's kind and
 * its id, or from the id alone. The result is therefore never a silent gap: each source signals
 * failure by an empty string and the next one takes over.
 */
#include "app/editor/building_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/building_table.h"
#include "assets/resident_classes.h"
#include "assets/text_table.h"
#include "sim/construction/builder.h"
#include "sim/towns/growth.h"
#include "ui/build_menu.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

// The button of the build menu that stands for every house.
constexpr std::uint32_t kHouseButton = 20605;
constexpr std::int32_t kPiratesHouse = 31;
// Section "GAME" names the first five classes from entry 3 on.
constexpr std::uint8_t kLastNamedClass = 4;
constexpr std::size_t kFirstClassEntry = 3;

struct KindKey {
    std::int32_t kind;
    std::string_view key;
};

// The first matching entry wins, and kind_key answers kind 33 before it searches here. The array's
// size is part of its type, so it has to grow with each added row; a size too large would leave
// entries of kind 0 with an empty key.
constexpr std::array<KindKey, 28> kKindKeys = {{
    {1, "editor.prop.kind.road"},    {13, "editor.prop.kind.road"},  {18, "editor.prop.kind.road"},
    {3, "editor.prop.kind.wall"},    {4, "editor.prop.kind.wall"},   {5, "editor.prop.kind.wall"},
    {6, "editor.prop.kind.wall"},    {7, "editor.prop.kind.wall"},   {10, "editor.prop.kind.forest"},
    {11, "editor.prop.kind.ground"}, {12, "editor.prop.kind.ruin"},  {29, "editor.prop.kind.ruin"},
    {15, "editor.prop.kind.rock"},   {16, "editor.prop.kind.river"}, {17, "editor.prop.kind.river"},
    {22, "editor.prop.kind.river"},  {19, "editor.prop.kind.sea"},   {20, "editor.prop.kind.sea"},
    {21, "editor.prop.kind.sea"},    {23, "editor.prop.kind.beach"}, {24, "editor.prop.kind.beach"},
    {25, "editor.prop.kind.beach"},  {26, "editor.prop.kind.beach"}, {27, "editor.prop.kind.beach"},
    {30, "editor.prop.kind.pier"},   {36, "editor.prop.kind.pier"},  {31, "editor.prop.kind.slope"},
    {32, "editor.prop.kind.slope"},
}};

std::string_view kind_key(const assets::BuildingType& type) {
    if (type.kind == 33) return "editor.prop.kind.slope";
    for (const KindKey& entry : kKindKeys) {
        if (entry.kind == type.kind) return entry.key;
    }
    // Reached only by kinds the table above does not list, so a listed kind takes precedence over
    // the pirates' house and over the ruin ids.
    if (type.production_kind == kPiratesHouse) return "editor.prop.kind.pirates";
    // The table has no ruin flag of its own: a ruin is one of the records
    // that fallen buildings leave.
    if (std::find(assets::id::kRuins.begin(), assets::id::kRuins.end(), type.id) !=
        assets::id::kRuins.end()) {
        return "editor.prop.kind.ruin";
    }
    return {};
}

// Step 1: a house by the house button and its class of inhabitants.
std::string class_text(const assets::BuildingType& house, const assets::BuildingTable& table,
                       const assets::TextTable& texts) {
    // Three sources in turn: the class table's name in the current language, the game's own text,
    // then a plain number counted from 1. Class 2 without a name in the table reads entry 3 + 2 =
    // 5 of "GAME"; class 6 is past the named ones and gives "7".
    const std::uint8_t resident_class = house.resident_class;
    std::string name;
    if (resident_class < table.classes.size()) {
        name = assets::class_name(table.classes[resident_class], ui::current_language());
    }
    if (!name.empty()) return name;
    const std::vector<std::string>& game = texts.section("GAME");
    const std::size_t entry = kFirstClassEntry + resident_class;
    if (resident_class <= kLastNamedClass && entry < game.size()) return game[entry];
    return std::to_string(unsigned{resident_class} + 1);
}

bool is_house(const assets::BuildingType& type) {
    return type.production_kind == sim::production_kind::kHouse && type.id != kHouseButton;
}

// Step 2: the first candidate the build menu names.
std::string menu_name(const assets::BuildingType& type, const assets::BuildingTable& table,
                      const assets::TextTable& texts) {
    // The order is the precedence: the type itself, its growing and ripe records, then the record
    // it is a variant of. Entries may be null and are skipped below. variant_base is a record
    // number, not an id, and a negative one means there is no base, so it must be tested before
    // the cast.
    std::vector<const assets::BuildingType*> candidates{&type, sim::growing_record(table, type),
                                                        sim::ripe_record(table, type)};
    if (type.variant_base >= 0)
        candidates.push_back(table.by_record(static_cast<std::uint32_t>(type.variant_base)));
    const ui::BuildMenuDefinition& menu = ui::build_menu();
    for (const assets::BuildingType* candidate : candidates) {
        if (candidate == nullptr) continue;
        const ui::BuildCategory* category = menu.category_of(candidate->id);
        if (category == nullptr) continue;
        const std::optional<std::size_t> index = category->index_of(candidate->id);
        if (!index) continue;
        std::string name = category->name(*index, texts.section(category->section));
        if (!name.empty()) return name;
    }
    return {};
}

}  // namespace

std::string building_name(const assets::BuildingType& type, const assets::BuildingTable& table,
                          const assets::TextTable* texts) {
    if (texts != nullptr) {
        const assets::BuildingType* button = table.by_id(kHouseButton);
        if (button != nullptr && is_house(type)) {
            // The call for the button does not come back here, because is_house excludes the
            // button's id; without that exclusion it would recurse without end.
            return ui::tr("editor.prop.house",
                          {building_name(*button, table, texts), class_text(type, table, *texts)});
        }
        if (std::string name = menu_name(type, table, *texts); !name.empty()) return name;
    }
    const std::string id = std::to_string(type.id);
    const std::string_view key = kind_key(type);
    // An empty key means the kind is unknown, and the id alone has to tell the records apart.
    if (key.empty()) return ui::tr("editor.prop.building_number", {id});
    return ui::tr("editor.prop.building_kind", {ui::tr(key), id});
}

}  // namespace tavro::app
