/*
 * Makes new figures for the game out of a package's tables, each a copy of an existing figure with
 * some parts replaced. apply_own_figures_file takes each table through fixed stages: read the
 * fields, let the template decide between unit, ship and plain figure, drop fields that do not
 * fit, then build and add the copy. FigureReading carries the figure table, the lists and the
 * warnings through these stages, so a figure made by one table can be the template of the next. An
 * id is recorded only after the figure table has accepted the copy and given it a number.
 * tint_template_sprites later works from the finished records and the figure table.
 */
#include "assets/package_figures.h"

#include <algorithm>
#include <variant>

#include "assets/data_file_frame.h"
#include "assets/figure_table.h"
#include "assets/goods.h"
#include "assets/original_names.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::string_view kOwnFiguresFile = "own_figures.toml";
constexpr std::string_view kOriginalFigures = "halvoria:";
// A unit family: one figure per player colour.
constexpr std::uint32_t kColours = 4;

// What reading a file needs besides its tables.
struct FigureReading {
    // A view of the label string in apply_own_figures_file, which must outlive this struct; the
    // references and spans are likewise borrowed from the caller.
    std::string_view label;
    FigureTable& figures;
    std::vector<OwnFigure>& own_figures;
    std::span<const PackageImage> images;
    std::span<const PackageSound> sounds;
    // Null when the caller wants no unit records; the figures are made all the same. The same
    // holds for `ships`.
    std::vector<OwnUnit>* units;
    std::vector<OwnShip>* ships;
    std::vector<std::string>& warnings;
};

// The figure a table copies: a unit family from its first number on, or one
// figure type.
struct FigureTemplate {
    std::uint32_t number = 0;
    bool family = false;
};

// What a table sets.
struct FigureFields {
    std::optional<FigureTemplate> like;
    // This and the sound pointers lead into the caller's spans, and null means the template's own
    // is kept.
    const PackageImage* image = nullptr;
    const PackageSound* sound = nullptr;
    const PackageSound* shot_sound = nullptr;
    const PackageSound* hit_sound = nullptr;
    // True leaves the template's shadow as it is; it does not give one to a figure without.
    bool shadow = true;
    std::string icon;
    // Unset differs from false: unset lets a copy take over the tint of the package figure it
    // copies, false turns it off.
    std::optional<bool> tint;
    EntryNames names;
    // The entries only a unit or a ship takes, in file order.
    std::vector<const hc::DataEntry*> unit_fields;
};

// What a table makes of its template.
struct NewFigure {
    enum Kind { plain, unit, ship };
    Kind kind = plain;
    // Has a meaning for `ship` alone; the other kinds carry 0.
    std::uint8_t ship_class = 0;
};

// A family whose four colours the table has, else the one figure a name
// stands for.
std::optional<FigureTemplate> figure_template(const hc::DataValue& value, const FigureReading& reading) {
    const auto* name = std::get_if<std::string>(&value);
    if (name == nullptr) return std::nullopt;
    if (const auto first = unit_family_number(reading.own_figures, *name)) {
        const auto& families = reading.figures.unit_families;
        // unit_family_number answers for a package figure of any kind, so its number must also be
        // listed as a family here. A package's ship or plain figure fails this and is looked up as
        // a single figure below.
        bool whole = std::find(families.begin(), families.end(), *first) != families.end();
        // A family starting at 100 needs 100, 101, 102 and 103. The sum is made in 64 bits so that
        // a first number near the 32-bit end cannot wrap round to figure 0.
        for (std::uint64_t colour = 0; colour < kColours && whole; ++colour) {
            whole = defined_figure(reading.figures, std::uint64_t{*first} + colour) != nullptr;
        }
        if (whole) return FigureTemplate{*first, true};
    }
    const auto number = figure_number(reading.own_figures, reading.figures, *name);
    // figure_number returns a package figure's number without looking it up in the table, so the
    // look-up is made here. make_unit, make_ship and make_plain index the table with this number
    // and rely on it.
    if (!number || defined_figure(reading.figures, *number) == nullptr) return std::nullopt;
    return FigureTemplate{*number, false};
}

const PackageSound* named_sound(const hc::DataValue& value, const FigureReading& reading) {
    const auto* id = std::get_if<std::string>(&value);
    return id != nullptr ? find_package_sound(reading.sounds, *id) : nullptr;
}

// Reads one entry into the fields; false after the warning of a refused value.
bool read_figure_entry(const hc::DataEntry& entry, FigureFields& fields, const FigureReading& reading) {
    const auto refuse = [&](std::string_view message) {
        reading.warnings.push_back(entry_prefix(reading.label, entry) + std::string(message));
        return false;
    };
    constexpr std::string_view kNoSound = "names no sound of a package (sounds.toml, <package>:<name>)";
    const auto* text = std::get_if<std::string>(&entry.value);
    const auto* on = std::get_if<bool>(&entry.value);
    if (entry.key == "like") {
        fields.like = figure_template(entry.value, reading);
        if (!fields.like) {
            return refuse(
                "names no figure (halvoria:<name or number>, a unit's name for a unit of the package's own, "
                "or <package>:<name>)");
        }
    } else if (entry.key == "icon") {
        // Only the form is checked, for no list of icons is at hand here: an id with a colon is
        // kept even if no package has that icon.
        if (text == nullptr || text->find(':') == std::string::npos) {
            return refuse("names an icon of a package (icons.toml, <package>:<name>)");
        }
        fields.icon = *text;
        // 'like' may stand further down in the table, so it is not yet known whether the figure
        // can have an icon. The entry is noted for warn_unit_fields, which reports it if the
        // figure turns out plain; names and 'tint' are noted for the same reason.
        fields.unit_fields.push_back(&entry);
    } else if (!name_key_language(entry.key).empty()) {
        // A unit's name may be empty here, unlike the names of other files.
        if (read_name_entry(entry, reading.label, fields.names, reading.warnings, EmptyName::taken) ==
            NameEntry::refused) {
            return false;
        }
        fields.unit_fields.push_back(&entry);
    } else if (entry.key == "tint") {
        if (on == nullptr) return refuse(kBooleanMessage);
        fields.tint = *on;
        fields.unit_fields.push_back(&entry);
    } else if (entry.key == "image") {
        fields.image = text != nullptr ? find_package_image(reading.images, *text) : nullptr;
        if (fields.image == nullptr)
            return refuse("names no image of a package (graphics.toml, <package>:<name>)");
    } else if (entry.key == "sound" || entry.key == "hit_sound" || entry.key == "shot_sound") {
        // The three sound keys share this check; the key then picks which field takes the sound.
        const PackageSound* sound = named_sound(entry.value, reading);
        if (sound == nullptr) return refuse(kNoSound);
        (entry.key == "sound"       ? fields.sound
         : entry.key == "hit_sound" ? fields.hit_sound
                                    : fields.shot_sound) = sound;
    } else if (entry.key == "shadow") {
        if (on == nullptr) return refuse(kBooleanMessage);
        fields.shadow = *on;
    } else {
        // An unknown key is warned about but does not cost the table: the function still returns
        // true.
        reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                   "is no field of a figure of a package and is passed over");
    }
    return true;
}

// Steps 4 and 5: the table's fields, or none when a value was refused.
std::optional<FigureFields> read_figure_fields(const hc::DataTable& table, const FigureReading& reading) {
    FigureFields fields;
    // The entry is read before `failed` is looked at, so one refused value does not keep the later
    // ones from being read and warned about.
    bool failed = false;
    for (const hc::DataEntry& entry : table.entries)
        failed = !read_figure_entry(entry, fields, reading) || failed;
    if (failed) return std::nullopt;
    return fields;
}

// Step 7: a unit for a family, a ship for a ship that shipyards build, else
// a plain figure.
NewFigure new_figure_kind(FigureTemplate like, const FigureTable& figures) {
    // The family test comes first, so a whole family becomes a unit without asking for a ship
    // class. A ship's class is taken from its template and handed on to the copy.
    if (like.family) return {NewFigure::unit, 0};
    if (const auto ship_class = figures.ship_type_of(like.number)) return {NewFigure::ship, *ship_class};
    return {NewFigure::plain, 0};
}

// Step 8: a plain figure has no icon, names or tint.
void warn_unit_fields(FigureFields& fields, const FigureReading& reading) {
    for (const hc::DataEntry* entry : fields.unit_fields) {
        reading.warnings.push_back(
            entry_prefix(reading.label, *entry) +
            "is a field of a unit or a ship only (a figure whose 'like' names a unit or "
            "a ship that shipyards build) and is passed over");
    }
    fields.icon.clear();
    fields.names.clear();
    fields.tint.reset();
}

// Step 9: only the figure's own image can be a template to tint.
void check_tint(const hc::DataTable& table, std::string_view id, FigureFields& fields,
                const FigureReading& reading) {
    // An unset tint compares unequal to true just as false does, so both pass through untouched.
    if (fields.tint != true || fields.image != nullptr) return;
    reading.warnings.push_back(table_prefix(reading.label, table) + std::string(id) +
                               ": 'tint' needs the figure's own 'image', the template; it is passed over");
    // Reset to unset, not to false, so own_tint can still take over the tint of a package unit or
    // ship that is copied.
    fields.tint.reset();
}

// Whether the figure draws the table's tint: its own, else none with an
// image of its own, else that of the package figure it copies.
bool own_tint(const FigureFields& fields, const bool* copied) {
    // The order decides: a copy of a tinted package unit with no fields of its own is tinted too,
    // but the same copy with an image and no 'tint' is not, since its sprites are no longer the
    // template's.
    if (fields.tint) return *fields.tint;
    if (fields.image != nullptr) return false;
    return copied != nullptr && *copied;
}

// Making one copy, steps 1 to 4. The image's first sprite for this copy is
// given; whether the image holds enough was checked.
void dress_copy(FigureType& copy, std::uint32_t first_sprite, const FigureFields& fields) {
    if (fields.image != nullptr) {
        // Sprite and block change together: the sprite number of a package image goes with block
        // 0, and tint_template_sprites knows such figures by that pair.
        copy.gfx = first_sprite;
        copy.block = 0;
    }
    if (!fields.shadow) copy.shadow = 0;
    if (fields.sound != nullptr) {
        for (FigureAnim& anim : copy.anims) {
            // Animations the template lacks stay untouched; every present one gets the same sound.
            if (!anim.present) continue;
            anim.sound = fields.sound->number;
            // The template's counts belong to its old sound, so they are set to 1 along with the
            // new number. The shot and hit sounds below follow the same rule.
            anim.sound_count = 1;
            anim.sound_count2 = 1;
        }
    }
    if (fields.shot_sound != nullptr) {
        copy.shot_sound = fields.shot_sound->number;
        copy.shot_sound_count = 1;
    }
    if (fields.hit_sound != nullptr) {
        copy.hit_sound = fields.hit_sound->number;
        copy.hit_sound_count = 1;
    }
}

// Step 1's check: the image holds every sprite the copy draws, else the
// warning and false.
bool image_holds(const hc::DataTable& table, std::string_view id, const FigureType& copy,
                 const FigureFields& fields, const FigureReading& reading) {
    if (fields.image == nullptr) return true;
    // Counted from the undressed copy, so the template sets the need: if it draws 96 sprites, an
    // image of 95 is refused and one of 96 is enough. Callers must check this before dress_copy
    // puts the image in.
    const std::uint32_t drawn = figure_sprite_count(copy);
    if (fields.image->count >= drawn) return true;
    reading.warnings.push_back(table_prefix(reading.label, table) + std::string(id) + ": its image " +
                               fields.image->id + " holds " + std::to_string(fields.image->count) +
                               " sprites, the figure draws " + std::to_string(drawn));
    return false;
}

// A refusal of the figure table, reported with its own text.
void warn_refused(const hc::DataTable& table, std::string_view id, const hc::Error& error,
                  const FigureReading& reading) {
    reading.warnings.push_back(table_prefix(reading.label, table) + std::string(id) + ": " + error.message);
}

bool make_unit(const hc::DataTable& table, const std::string& id, FigureTemplate like,
               const FigureFields& fields, FigureReading& reading) {
    // The four copies are gathered first and added in one call, so a refusal at the third colour
    // leaves the figure table as it was.
    std::vector<FigureType> copies;
    // A template's own tint keeps one set of sprites that every colour tints;
    // an image of four sets gives each colour its own.
    const bool tinted = fields.tint == true;
    for (std::uint32_t colour = 0; colour < kColours; ++colour) {
        FigureType copy = reading.figures.types[std::uint64_t{like.number} + colour];
        if (!image_holds(table, id, copy, fields, reading)) return false;
        std::uint32_t first = 0;
        if (fields.image != nullptr) {
            const std::uint64_t drawn = figure_sprite_count(copy);
            // Say each colour draws 96 sprites. An image of 384 holds four sets, and the colours
            // begin at its first sprite plus 0, 96, 192 and 288; an image of 383, or any image
            // with 'tint' on, has all four begin at the first sprite.
            const bool sets = !tinted && fields.image->count >= kColours * drawn;
            first = static_cast<std::uint32_t>(fields.image->first + (sets ? colour * drawn : 0));
        }
        dress_copy(copy, first, fields);
        copies.push_back(std::move(copy));
    }
    const auto number = reading.figures.add_unit_family(copies);
    if (!number.ok()) {
        warn_refused(table, id, number.error(), reading);
        return false;
    }
    // The id stands for the first of the four numbers. This is also what makes the family
    // available to later tables as a 'like'.
    reading.own_figures.push_back({id, number.value()});
    if (reading.units == nullptr) return true;
    // If the template is a package's unit, its record already names the game's family, so the
    // chain ends in one step: a copy of a unit whose `copies` is 40 gets 40 too, not that unit's
    // number. `copied` points into the list, so the record is built before push_back, which may
    // move the elements.
    const OwnUnit* copied = find_own_unit(*reading.units, like.number);
    OwnUnit unit{id,          number.value(), copied != nullptr ? copied->copies : like.number,
                 fields.icon, fields.names,   own_tint(fields, copied != nullptr ? &copied->tint : nullptr)};
    reading.units->push_back(std::move(unit));
    return true;
}

bool make_ship(const hc::DataTable& table, const std::string& id, FigureTemplate like,
               std::uint8_t ship_class, const FigureFields& fields, FigureReading& reading) {
    FigureType ship = reading.figures.types[like.number];
    if (!image_holds(table, id, ship, fields, reading)) return false;
    // The wreck is expected right after the ship. Without one the table is refused, since add_ship
    // takes the two as a pair.
    const FigureType* wreck = defined_figure(reading.figures, std::uint64_t{like.number} + 1);
    if (wreck == nullptr) {
        reading.warnings.push_back(table_prefix(reading.label, table) + id +
                                   ": the ship it copies has no wreck after it");
        return false;
    }
    dress_copy(ship, fields.image != nullptr ? fields.image->first : 0, fields);
    // Ship first, wreck second, which puts the wreck at the next number. Only the ship was
    // dressed: the wreck keeps the sprites, shadow and sounds of the one it copies.
    const FigureType pair[] = {std::move(ship), *wreck};
    const auto number = reading.figures.add_ship(pair, ship_class);
    if (!number.ok()) {
        warn_refused(table, id, number.error(), reading);
        return false;
    }
    reading.own_figures.push_back({id, number.value()});
    if (reading.ships == nullptr) return true;
    // Looked up just for the tint to take over; as with units, the record must be complete before
    // the list grows.
    const OwnShip* copied = find_own_ship(*reading.ships, like.number);
    OwnShip record{id,           number.value(),
                   ship_class,   fields.icon,
                   fields.names, own_tint(fields, copied != nullptr ? &copied->tint : nullptr)};
    reading.ships->push_back(std::move(record));
    return true;
}

bool make_plain(const hc::DataTable& table, const std::string& id, FigureTemplate like,
                const FigureFields& fields, FigureReading& reading) {
    // Taken by value, so that dressing it leaves the template unchanged.
    FigureType copy = reading.figures.types[like.number];
    if (!image_holds(table, id, copy, fields, reading)) return false;
    dress_copy(copy, fields.image != nullptr ? fields.image->first : 0, fields);
    const auto number = reading.figures.add(copy);
    if (!number.ok()) {
        warn_refused(table, id, number.error(), reading);
        return false;
    }
    reading.own_figures.push_back({id, number.value()});
    return true;
}

// Step 10 and the making of the figure: whether it was added.
bool make_figure(const hc::DataTable& table, const std::string& id, NewFigure kind,
                 const FigureFields& fields, FigureReading& reading) {
    // `like` is read without a check in each case: apply_own_figures_file has already turned away
    // tables without one.
    switch (kind.kind) {
        case NewFigure::unit:
            return make_unit(table, id, *fields.like, fields, reading);
        case NewFigure::ship:
            return make_ship(table, id, *fields.like, kind.ship_class, fields, reading);
        case NewFigure::plain:
            break;
    }
    return make_plain(table, id, *fields.like, fields, reading);
}

}  // namespace

std::string OwnUnit::name(std::string_view language) const {
    return name_in(names, language, id);
}

std::string OwnShip::name(std::string_view language) const {
    return name_in(names, language, id);
}

const OwnShip* find_own_ship(std::span<const OwnShip> ships, std::uint32_t number) {
    for (const OwnShip& ship : ships) {
        if (ship.number == number) return &ship;
    }
    return nullptr;
}

// Compares first numbers, so for a unit at 200 the numbers 201 to 203 find nothing. The pointer
// leads into the caller's list and may not be kept across an append.
const OwnUnit* find_own_unit(std::span<const OwnUnit> units, std::uint32_t number) {
    for (const OwnUnit& unit : units) {
        if (unit.number == number) return &unit;
    }
    return nullptr;
}

const OwnFigure* find_own_figure(std::span<const OwnFigure> own_figures, std::string_view id) {
    for (const OwnFigure& figure : own_figures) {
        if (figure.id == id) return &figure;
    }
    return nullptr;
}

std::optional<std::uint32_t> unit_family_number(std::span<const OwnFigure> own_figures,
                                                std::string_view name) {
    // A package id is answered first, whatever kind of figure it names; a caller that needs a real
    // family must check the number against the table's families, as figure_template does.
    if (const OwnFigure* own = find_own_figure(own_figures, name)) return own->number;
    if (!name.starts_with(kOriginalFigures)) return std::nullopt;
    const OriginalName* row =
        find_original_name(original_figure_names(), name.substr(kOriginalFigures.size()));
    // A row that covers four numbers is taken as a family; a name for a single figure gives none
    // here and is left to figure_number.
    if (row == nullptr || row->count != kColours) return std::nullopt;
    return row->number;
}

std::optional<std::uint32_t> figure_number(std::span<const OwnFigure> own_figures, const FigureTable& figures,
                                           std::string_view name) {
    if (const OwnFigure* own = find_own_figure(own_figures, name)) return own->number;
    if (!name.starts_with(kOriginalFigures)) return std::nullopt;
    const std::string_view rest = name.substr(kOriginalFigures.size());
    std::optional<std::uint32_t> number;
    if (const OriginalName* row = find_original_name(original_figure_names(), rest)) {
        // A known name that covers several figures is ambiguous and refused at once; it is not
        // tried as a number.
        if (row->count != 1) return std::nullopt;
        number = row->number;
    } else if (rest.starts_with("0x")) {
        // "halvoria:0x10" hands on "10" and means the same figure as "halvoria:16".
        number = hexadecimal_number(rest.substr(2));
    } else {
        number = decimal_number(rest);
    }
    // Covers a text that is no number as well as a name or number the table has no figure for.
    if (!number || defined_figure(figures, *number) == nullptr) return std::nullopt;
    return number;
}

void apply_own_figures_file(FigureTable& figures, std::vector<OwnFigure>& own_figures,
                            std::string_view package, std::string_view text,
                            std::vector<std::string>& warnings, std::span<const PackageImage> images,
                            std::span<const PackageSound> sounds, std::vector<OwnUnit>* units,
                            std::vector<OwnShip>* ships) {
    const std::string label = file_label(package, kOwnFiguresFile);
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    FigureReading reading{label, figures, own_figures, images, sounds, units, ships, warnings};
    // Counts figures made, not tables read, so a refused table uses up none of the 64.
    std::size_t added = 0;
    for (const hc::DataTable& table : *tables) {
        if (!check_entry_name(table, label, "a figure's", warnings)) continue;
        const std::string id = full_id(package, table.name);
        // The list also holds figures of earlier packages and of earlier tables in this file. A
        // refused table left no id in it and so blocks no later one.
        if (find_own_figure(own_figures, id) != nullptr) {
            warn_declared_twice(table, label, id, warnings);
            continue;
        }
        // The 64th figure is still made; the next table with a valid, new name ends the reading,
        // so one warning stands for all the rest.
        if (added == kMostOwnFigures) {
            warnings.push_back(table_prefix(label, table) +
                               "a package declares at most 64 figures; the rest are passed over");
            return;
        }
        std::optional<FigureFields> fields = read_figure_fields(table, reading);
        if (!fields) continue;
        // Asked after all entries were read, since 'like' may stand anywhere in the table.
        if (!fields->like) {
            warnings.push_back(table_prefix(label, table) + id + " names no figure to copy ('like')");
            continue;
        }
        const NewFigure kind = new_figure_kind(*fields->like, figures);
        // Fields that do not fit are dropped before the figure is made, so the makers can use what
        // is left without asking again.
        if (kind.kind == NewFigure::plain) {
            warn_unit_fields(*fields, reading);
        } else {
            check_tint(table, id, *fields, reading);
        }
        if (make_figure(table, id, kind, *fields, reading)) ++added;
    }
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> tint_template_sprites(
    const std::vector<OwnUnit>& units, const FigureTable& figures, const std::vector<OwnShip>& ships) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sprites;
    const auto add = [&](std::uint64_t number) {
        const FigureType* figure = defined_figure(figures, number);
        // Passes over numbers without a figure and figures that still draw the game's own sprites:
        // a tint template is known by block 0 and a sprite number in the packages' range.
        if (figure == nullptr || figure->block != 0 || figure->gfx < kFirstPackageSprite) return;
        const std::pair<std::uint32_t, std::uint32_t> pair{figure->gfx, figure_sprite_count(*figure)};
        // The four colours of a tinted unit with its own image share one set, so the same pair
        // comes up four times and is kept once. Copies that took over both image and tint fall
        // together with their template in the same way.
        if (std::find(sprites.begin(), sprites.end(), pair) == sprites.end()) sprites.push_back(pair);
    };
    for (const OwnUnit& unit : units) {
        if (!unit.tint) continue;
        for (std::uint64_t colour = 0; colour < kColours; ++colour) add(std::uint64_t{unit.number} + colour);
    }
    for (const OwnShip& ship : ships) {
        // The wreck at the next number is left out, as make_ship never gives it the package's
        // image.
        if (ship.tint) add(ship.number);
    }
    return sprites;
}

}  // namespace tavro::assets
