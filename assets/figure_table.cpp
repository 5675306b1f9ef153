/*
 * Turns figuren.cod into a table of figures, upkeep costs and formations, and lets further figures
 * be added at free numbers. load finds, decodes and parses the file, and from_cod builds the
 * table, in which a figure's number is its index in `types` and `present` tells a real entry from
 * a gap. The add functions fill gaps from the highest number down. Added units and ships are also
 * recorded in `unit_families` and `ships`, which unit_of and ship_type_of search later.
 */
#include "assets/figure_table.h"

#include <algorithm>

#include "assets/cod_fields.h"
#include "assets/game_directory.h"
#include "assets/read_error.h"
#include "halvkit/core/files.h"

namespace tavro::assets {

namespace hc = halvkit::core;
using namespace cod_fields;

namespace {

FigureAnim read_anim(const cod::Object& record, std::uint32_t figure_rotations) {
    FigureAnim a;
    a.kind = static_cast<std::int32_t>(clamped(record, "Kind", 0, 3, 1));
    a.offset = non_negative(record, "AnimOffs");
    a.add = non_negative(record, "AnimAdd");
    a.count = static_cast<std::uint32_t>(clamped(record, "AnimAnz", 1, 255, 1));
    a.repeat = static_cast<std::uint32_t>(clamped(record, "AnimRept", 1, 255, 1));
    a.speed = static_cast<std::uint32_t>(clamped(record, "AnimSpeed", 1, INT32_MAX, 100));
    // The test is for the field, not for a value other than 0: an animation that states 0 keeps
    // it, and only one without "Rotate" takes over the figure's.
    a.rotations = value(record, "Rotate") != nullptr ? non_negative(record, "Rotate") : figure_rotations;
    if (const cod::Field* frames = record.field("AnimNr")) {
        for (const cod::Value& v : frames->values)
            a.frames.push_back(static_cast<std::uint8_t>(clamp(v.integer, 0, 255)));
    }
    a.sound = static_cast<std::uint16_t>(clamped(record, "AnimSmp", 0, 65535, 0, 0));
    // "AnimSmp" holds the sound, then up to two counts. With two values the second count repeats
    // the first; with one value both counts keep their defaults.
    const std::uint64_t sounds = value_count(record, "AnimSmp");
    if (sounds >= 2) {
        a.sound_count = static_cast<std::uint8_t>(clamped(record, "AnimSmp", 1, 255, 1, 1));
        a.sound_count2 =
            sounds >= 3 ? static_cast<std::uint8_t>(clamped(record, "AnimSmp", 1, 255, 1, 2)) : a.sound_count;
    }
    a.present = true;
    return a;
}

// Reads one record. `number` is only a starting value, as from_cod sets it anew for each figure of
// a run.
FigureType read_figure(std::int32_t number, const cod::Object& record) {
    FigureType f;
    f.number = number;
    f.kind = record.integer("Kind", 0, 0);
    f.gfx = non_negative(record, "Gfx");
    f.block = static_cast<std::uint8_t>(clamped(record, "Blocknr", 0, 6));
    f.rotations = non_negative(record, "Rotate");
    f.pos_offset = {record.integer("Posoffs", 0, 0), record.integer("Posoffs", 1, 0)};
    for (std::uint64_t k = 0; k < 3; ++k) {
        // Each of the three values is optional; a missing one leaves its default in place.
        if (const cod::Value* v = value(record, "Fahnoffs", k)) f.flag_offset[k] = v->real;
    }
    f.shadow = non_negative(record, "Schatten");
    f.bow_figure = non_negative(record, "Bugfignr");
    f.shot_sound = static_cast<std::uint16_t>(clamped(record, "Shotsample", 0, 65535, 0, 0));
    f.shot_sound_count = static_cast<std::uint8_t>(clamped(record, "Shotsample", 1, 255, 1, 1));
    f.hit_sound = static_cast<std::uint16_t>(clamped(record, "Hitsample", 0, 65535, 0, 0));
    f.hit_sound_count = static_cast<std::uint8_t>(clamped(record, "Hitsample", 1, 255, 1, 1));
    f.speed = non_negative(record, "Speed");
    f.speed_type = static_cast<std::uint8_t>(clamped(record, "Speedtyp", 0, 3));
    // Stored in 32nds of the file's unit: a "Maxtrag" of 50 becomes 1600.
    f.max_carry = non_negative(record, "Maxtrag") * 32u;
    f.work_time = ms(record, "Worktime");
    f.holds = static_cast<std::uint8_t>(clamped(record, "Maxware", 0, 255));
    f.cannons = static_cast<std::uint8_t>(clamped(record, "Maxkanon", 0, 255));
    f.health = x32(record, "Maxenergy");
    f.hit = x32(record, "Hitpoint");
    f.range = static_cast<std::int32_t>(non_negative(record, "Shotradius"));
    f.shot_time = ms(record, "Shottime");
    f.turn_time = ms(record, "Drehtime");
    f.die_time = ms(record, "Stirbtime");
    f.price = static_cast<std::int32_t>(non_negative(record, "Preis"));
    f.material = static_cast<std::uint32_t>(clamped(record, "Rohstoff", 0, 255));
    f.material_amount = x32(record, "Rohmenge");
    f.load_slowdown = 100;
    // The combat values start as copies of the ordinary ones, so these lines must come after the
    // fields they copy are read.
    f.combat_health = f.health;
    f.combat_hit = f.hit;
    // Works from the real value of "Shotradius", with a factor of 8, and not from `range`. Without
    // the field combat_range keeps its default.
    if (const cod::Value* v = value(record, "Shotradius")) f.combat_range = scaled(v->real, 8.0);
    f.combat_shot_time = f.shot_time;
    // 2500 stands in only for a missing field; a "Stirbtime" that is there is used whatever its
    // value.
    f.combat_die_time = value(record, "Stirbtime") != nullptr ? f.die_time : 2500;
    f.max_steps = static_cast<std::uint8_t>(clamped(record, "Maxstepcnt", 1, 15, 1));
    // `material` was held to 0 to 255 above, so the narrowing loses nothing.
    f.combat_material = static_cast<std::uint8_t>(f.material);
    f.combat_material_amount = f.material_amount;
    f.hit_figure = static_cast<std::uint16_t>(clamped(record, "Hitfignr", 0, 65535));
    f.shot_figure = static_cast<std::uint16_t>(clamped(record, "Shotfignr", 0, 65535));
    if (const auto* anims = record.records("ANIM")) {
        // The two bounds leave out animation numbers below 0 or from kMaxAnims on. Unlike a bad
        // figure number, these do not fail the file.
        const auto end = anims->upper_bound(static_cast<std::int32_t>(figure::kMaxAnims) - 1);
        for (auto it = anims->lower_bound(0); it != end; ++it) {
            const auto& [anim_number, anim_record] = *it;
            const auto at = static_cast<std::size_t>(anim_number);
            // Numbers may have gaps. With records 0 and 2 the vector has three elements and the
            // middle one stays a default, so users must test `present` as well as the size.
            if (f.anims.size() <= at) f.anims.resize(at + 1);
            f.anims[at] = read_anim(anim_record, f.rotations);
        }
    }
    f.present = true;
    return f;
}

// A number past the end of `types` counts as free; add and add_block rely on this and grow the
// vector when they use one.
bool taken(const std::vector<FigureType>& types, std::uint64_t number) {
    return number < types.size() && types[number].present;
}

}  // namespace

FigureType::FigureType() = default;
FigureType::FigureType(const FigureType& other) = default;
FigureType::FigureType(FigureType&& other) noexcept = default;
FigureType& FigureType::operator=(const FigureType& other) = default;
FigureType& FigureType::operator=(FigureType&& other) noexcept = default;
FigureType::~FigureType() = default;

hc::Result<FigureTable> FigureTable::from_cod(const cod::Document& document) {
    const auto* figures = document.root.records("FIGUR");
    if (figures == nullptr || figures->empty()) return damaged("figuren.cod contains no FIGUR records");
    FigureTable table;
    // The numbers of a run share one record, so it is read once and copied
    // to each, the first number out of range failing.
    constexpr auto kLast = static_cast<std::int32_t>(figure::kMaxFigures) - 1;
    for (const auto& [first, run] : figures->runs()) {
        if (first < 0 || first > kLast) return damaged("FIGUR number out of range: " + std::to_string(first));
        // Computed in 64 bits, as the end of a run may lie beyond the 32-bit range.
        const std::int64_t last = std::int64_t{first} + run.count - 1;
        const auto kept_last = static_cast<std::int32_t>(std::min<std::int64_t>(last, kLast));
        // Only ever grows, so a run with lower numbers does not cut off figures read before it.
        if (table.types.size() <= static_cast<std::size_t>(kept_last)) {
            table.types.resize(static_cast<std::size_t>(kept_last) + 1);
        }
        const FigureType read = read_figure(first, run.record);
        for (std::int32_t number = first; number <= kept_last; ++number) {
            FigureType& f = table.types[static_cast<std::size_t>(number)];
            f = read;
            // The copy carries the number of the run's first figure, so each one needs its own.
            f.number = number;
        }
        // With 1024 figures allowed, a run of 10 from 1020 fills 1020 to 1023 and then fails here,
        // naming 1024.
        if (last > kLast) return damaged("FIGUR number out of range: " + std::to_string(kLast + 1));
    }

    // The history is walked in order, so a later line for the same tower or soldier value replaces
    // an earlier one. Lines with fewer than two values are ignored and negative costs become 0.
    for (const auto& [name, values] : document.root.history) {
        if (values.size() < 2) continue;
        if (name == "Turm") {
            table.tower_upkeep = std::max(values[1].integer, 0);
        } else if (name == "Soldat") {
            const std::int32_t k = values[0].integer;
            // The first value picks the soldier's slot. One outside 0 to 7 is skipped, not treated
            // as damage.
            if (k < 0 || k > 7) continue;
            table.soldier_upkeep[static_cast<std::size_t>(k)] = std::max(values[1].integer, 0);
            // The disband cost is optional; without a third value the slot keeps what it had.
            if (values.size() >= 3) {
                table.soldier_disband_cost[static_cast<std::size_t>(k)] = std::max(values[2].integer, 0);
            }
        }
    }

    if (const auto* formations = document.root.records("FORMATION")) {
        // Formations outside 0 to 63 are left out silently. Gaps between the kept ones become
        // empty formations.
        for (auto it = formations->lower_bound(0), end = formations->upper_bound(63); it != end; ++it) {
            const auto& [number, record] = *it;
            const auto at = static_cast<std::size_t>(number);
            if (table.formations.size() <= at) table.formations.resize(at + 1);
            auto& slots = table.formations[at];
            // "Offs" may occur many times in one record, once for each slot, so the history is
            // needed to see them all.
            for (const auto& [name, values] : record.history) {
                if (name != "Offs" || values.size() < 3) continue;
                // The slot number is clamped, not refused: 70 lands in slot 63 and -1 in slot 0. A
                // repeated slot takes the last offsets.
                const auto s = static_cast<std::size_t>(clamp(values[0].integer, 0, 63));
                if (slots.size() <= s) slots.resize(s + 1);
                slots[s] = FormationSlot{values[1].integer, values[2].integer};
            }
        }
    }
    return table;
}

hc::Result<FigureTable> FigureTable::load(const GameDirectory& directory) {
    const auto path = directory.resolve("figuren.cod");
    if (!path) return hc::Error{hc::ErrorKind::not_found, "figuren.cod not found in the game directory"};
    HALVKIT_TRY(auto bytes, hc::read_file(*path));
    return from_cod(cod::parse(decode_cod(bytes), cod_figuren_symbols()));
}

// Gives the sprite of one frame as seen in a rotated view. `frame` is not checked against the
// animation's count; that is left to the caller.
std::uint64_t figure_sprite(const FigureType& type, std::uint64_t anim, std::uint32_t frame,
                            std::uint8_t direction, std::uint8_t rotation) {
    // Each step of `rotation` turns the view by two of the eight directions: direction 7 with
    // rotation 1 gives 9 % 8 = 1.
    const std::uint64_t d = (std::uint64_t{direction} + 2u * rotation) % 8u;
    if (anim < type.anims.size() && type.anims[anim].present) {
        const FigureAnim& a = type.anims[anim];
        // With gfx 100, offset 16, frame 2, 'add' 8, direction 1 and 1 rotation this is 100 + 16 +
        // 16 + 1 = 133.
        return std::uint64_t{type.gfx} + a.offset + std::uint64_t{frame} * a.add + d * a.rotations;
    }
    // Without the animation the frame has no effect and only the direction moves the sprite.
    return std::uint64_t{type.gfx} + d * type.rotations;
}

// Puts the figure at the highest free number and returns that. `type` must not refer to an element
// of `types`, because the resize may move them.
hc::Result<std::uint32_t> FigureTable::add(const FigureType& type) {
    for (std::uint32_t n = figure::kMaxFigures; n-- > 0;) {
        if (taken(types, n)) continue;
        if (types.size() <= n) types.resize(n + 1);
        types[n] = type;
        // Set after the copy, so whatever number and presence the caller's figure carries do not
        // matter.
        types[n].number = static_cast<std::int32_t>(n);
        types[n].present = true;
        return n;
    }
    return hc::Error{hc::ErrorKind::unsupported, "figuren.cod has no number free below " +
                                                     std::to_string(figure::kMaxFigures) +
                                                     " for another figure"};
}

std::optional<std::uint32_t> FigureTable::add_block(std::span<const FigureType> figures) {
    const std::uint64_t n = figures.size();
    // An empty block has no first number, and one above the limit would make the subtraction below
    // wrap.
    if (n == 0 || n > figure::kMaxFigures) return std::nullopt;
    // The first start tried is kMaxFigures - n, the last place where the block still fits. Of 1024
    // numbers, a block of 4 tries 1020 to 1023 first, then 1019 to 1022.
    for (std::uint64_t s = figure::kMaxFigures - n + 1; s-- > 0;) {
        bool free = true;
        for (std::uint64_t i = 0; i < n && free; ++i) free = !taken(types, s + i);
        if (!free) continue;
        if (types.size() < s + n) types.resize(static_cast<std::size_t>(s + n));
        // Nothing is written until the whole block is known to be free, so a failed search leaves
        // the table unchanged.
        for (std::uint64_t i = 0; i < n; ++i) {
            FigureType& slot = types[static_cast<std::size_t>(s + i)];
            slot = figures[i];
            slot.number = static_cast<std::int32_t>(s + i);
            slot.present = true;
        }
        return static_cast<std::uint32_t>(s);
    }
    return std::nullopt;
}

hc::Result<std::uint32_t> FigureTable::add_unit_family(std::span<const FigureType> figures) {
    if (figures.size() != 4) return hc::Error{hc::ErrorKind::invalid, "a unit family has 4 colours"};
    const auto first = add_block(figures);
    if (!first) {
        return hc::Error{hc::ErrorKind::unsupported,
                         "figuren.cod has no 4 numbers in a row free below 1024 for another unit"};
    }
    // Only the first number is kept; unit_of relies on the four colours following one another from
    // there.
    unit_families.push_back(*first);
    return *first;
}

std::optional<FigureTable::UnitFamily> FigureTable::unit_of(std::uint32_t figure) const {
    for (const std::uint32_t first : unit_families) {
        // For a family that starts at 1020, figure 1022 gives the first number 1020 and the colour
        // 2. Figures of the installed game are not in this list and give none.
        if (figure >= first && std::uint64_t{figure} < std::uint64_t{first} + 4) {
            return UnitFamily{first, static_cast<std::uint8_t>(figure - first), 4};
        }
    }
    return std::nullopt;
}

// The ship comes first and its wreck takes the next number. Only the ship's number is returned and
// recorded, so ship_type_of finds no type for the wreck.
hc::Result<std::uint32_t> FigureTable::add_ship(std::span<const FigureType> figures, std::uint8_t ship_type) {
    if (figures.size() != 2 || ship_type >= 4) {
        return hc::Error{hc::ErrorKind::invalid,
                         "a ship of a package is a ship and its wreck, of one of 4 types"};
    }
    const auto first = add_block(figures);
    if (!first) {
        return hc::Error{hc::ErrorKind::unsupported,
                         "figuren.cod has no 2 numbers in a row free below 1024 for another ship"};
    }
    ships.push_back(ShipRecord{*first, ship_type});
    return *first;
}

std::optional<std::uint8_t> FigureTable::ship_type_of(std::uint32_t figure) const {
    for (std::size_t type = 0; type < figure::kShips.size(); ++type) {
        // For the ships of the installed game the position in kShips is the type. They are looked
        // at before the added ones.
        if (figure::kShips[type] == figure) return static_cast<std::uint8_t>(type);
    }
    for (const ShipRecord& ship : ships) {
        if (ship.number == figure && ship.type < 4) return static_cast<std::uint8_t>(ship.type);
    }
    return std::nullopt;
}

// Accepts any number, so callers need no range check first. The pointer is into `types` and may
// dangle once figures are added.
const FigureType* defined_figure(const FigureTable& figures, std::uint64_t number) {
    if (number >= figures.types.size() || !figures.types[number].present) return nullptr;
    return &figures.types[number];
}

namespace fixes {

std::vector<std::string_view> fix_figures(FigureTable& table) {
    std::vector<std::string_view> applied;
    // Halvoria's table puts one place of the third formation on the wrong side.
    if (table.formations.size() >= 3 && table.formations[2].size() > 17 && table.formations[2][17].x == 2 &&
        table.formations[2][17].y == -1) {
        table.formations[2][17].y = 1;
        applied.push_back("D-014");
    }
    return applied;
}

}  // namespace fixes

}  // namespace tavro::assets

namespace tavro::assets {

FigureTable::FigureTable() = default;
FigureTable::FigureTable(const FigureTable& other) = default;
FigureTable::FigureTable(FigureTable&& other) noexcept = default;
FigureTable& FigureTable::operator=(const FigureTable& other) = default;
FigureTable& FigureTable::operator=(FigureTable&& other) noexcept = default;
FigureTable::~FigureTable() = default;

}  // namespace tavro::assets
