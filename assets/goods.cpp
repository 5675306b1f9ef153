/*
 * Keeps the list of wares a game can trade, joining goods declared by content packages to the
 * game's own. A package's text is parsed into tables, each table is gathered into a good of its
 * own, and a complete good gets a number, is stored in own_goods and has that number listed in
 * wares. Goods from a savegame enter through restore with the number they had, and since add fills
 * only numbers not yet taken, restoring has to come before new packages are applied. Written names
 * are resolved to ware numbers here too, which is how a table's icon is read.
 */
#include "assets/goods.h"

#include "assets/data_file_frame.h"
#include "assets/original_names.h"
#include "assets/package_icons.h"

namespace tavro::assets {

namespace hc = halvkit::core;

void Goods::list(std::uint8_t ware) {
    // With 2 to 24 and 60 listed, 59 goes in between 24 and 60.
    wares.insert(std::upper_bound(wares.begin(), wares.end(), ware), ware);
}

hc::Result<std::uint8_t> Goods::add(OwnGood good) {
    if (own(good.id) != nullptr) return hc::Error{hc::ErrorKind::unsupported, good.id + " is there already"};
    // Goods restored from a savegame keep their numbers; new ones fill the
    // gaps below and between them first.
    std::uint32_t ware = kFirstOwnWare;
    while (ware <= kLastOwnWare && find_own(ware) != nullptr) ++ware;
    // The counter is 32 bits wide so that it can step past 255 to 256 and end the search; a byte
    // would wrap to 0. With 59 and 61 taken, the search stops at 60.
    if (ware > kLastOwnWare) {
        return hc::Error{hc::ErrorKind::unsupported, "no ware number is free: a game has at most " +
                                                         std::to_string(kLastOwnWare - kFirstOwnWare + 1) +
                                                         " goods of packages"};
    }
    // The number must be set before the move, and the later lines use the local copy because good
    // has been moved from.
    good.ware = static_cast<std::uint8_t>(ware);
    own_goods.push_back(std::move(good));
    list(static_cast<std::uint8_t>(ware));
    return static_cast<std::uint8_t>(ware);
}

halvkit::core::Result<halvkit::core::Ok> Goods::restore(OwnGood good) {
    const bool taken = std::any_of(own_goods.begin(), own_goods.end(), [&](const OwnGood& own) {
        return own.ware == good.ware || own.id == good.id;
    });
    // No upper bound is tested because a byte cannot exceed 255, the last package number. An icon
    // of 0 lies in group 0, so a good with no icon set is refused here as well.
    if (good.ware < kFirstOwnWare || taken || good.id.empty() || good.price < 1 || good.price > kMostPrice ||
        kWareGroups[good.icon] != 1) {
        return halvkit::core::Error{halvkit::core::ErrorKind::damaged, "a good that cannot be: " + good.id};
    }
    const std::uint8_t ware = good.ware;
    own_goods.push_back(std::move(good));
    list(ware);
    return halvkit::core::Ok{};
}

std::optional<std::uint8_t> ware_of(const Goods& goods, std::string_view text) {
    const std::size_t colon = text.find(':');
    if (text.empty() || colon == std::string_view::npos) return std::nullopt;
    // Package goods are looked up by the whole text, prefix included, since their ids are stored
    // in that form.
    if (text.substr(0, colon) != "halvoria") {
        const OwnGood* own = goods.own(text);
        return own != nullptr ? std::optional<std::uint8_t>(own->ware) : std::nullopt;
    }
    const std::string_view rest = text.substr(colon + 1);
    if (const OriginalName* row = find_original_name(original_ware_names(), rest)) {
        return static_cast<std::uint8_t>(row->number);
    }
    // Only the game's own trade wares go by number: a package good's number
    // depends on the order the packages were loaded in.
    const std::optional<std::uint32_t> number = decimal_number(rest);
    // The limit of 255 must be tested before the number indexes the 256-entry group table. 24
    // passes, while 25 (group 2) and 59 (group 0) give nothing.
    if (!number || *number > 255 || kWareGroups[*number] != 1) return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

namespace {

// A good as the entries of its table give it, and whether one was refused.
struct GoodTable {
    OwnGood good;
    bool faulty = false;
};

// Step 4: each entry sets one field; a refused value marks the table.
void read_good_entries(const hc::DataTable& table, std::string_view label, std::span<const PackageIcon> icons,
                       GoodTable& read, std::vector<std::string>& warnings) {
    // Holds no package goods, so an icon written as a package good's id finds nothing.
    static const Goods kInstalled;
    for (const hc::DataEntry& entry : table.entries) {
        const auto* text = std::get_if<std::string>(&entry.value);
        if (entry.key == "price") {
            const auto* number = std::get_if<std::int64_t>(&entry.value);
            // The range is checked on the 64-bit value, before narrowing: 65537 would otherwise
            // become a price of 1.
            if (number != nullptr && *number >= 1 && *number <= kMostPrice) {
                read.good.price = static_cast<std::uint16_t>(*number);
                continue;
            }
            warnings.push_back(entry_prefix(label, entry) + number_message(1, kMostPrice));
        } else if (entry.key == "picture") {
            if (text != nullptr && find_package_icon(icons, *text) != nullptr) {
                read.good.picture = *text;
                continue;
            }
            warnings.push_back(entry_prefix(label, entry) +
                               "names no icon of a package (icons.toml, <package>:<name>)");
        } else if (entry.key == "icon") {
            // Only the game's own wares have icons of their own to lend.
            if (const auto ware = text != nullptr ? ware_of(kInstalled, *text) : std::nullopt) {
                read.good.icon = *ware;
                continue;
            }
            warnings.push_back(entry_prefix(label, entry) +
                               "names no good of the original (halvoria:<name or number>)");
        } else {
            const NameEntry name = read_name_entry(entry, label, read.good.names, warnings);
            if (name == NameEntry::taken) continue;
            // An unknown key only warns and leaves the good usable, whereas a result that is
            // neither taken nor not_a_name falls through to the faulty mark.
            if (name == NameEntry::not_a_name) {
                warnings.push_back(entry_prefix(label, entry) + "is no field of a good and is passed over");
                continue;
            }
        }
        // Accepted values have left through continue, so only refused ones arrive here. Reading
        // goes on, so later faults in the table are reported too.
        read.faulty = true;
    }
}

// Steps 5 and 6: a complete good is added under the next free number.
void add_good(Goods& goods, const hc::DataTable& table, std::string_view label, GoodTable read,
              std::vector<std::string>& warnings) {
    if (read.faulty) return;
    // Zero can stand for a missing price because the reader accepts none below 1. The picture is
    // optional and is not asked for.
    if (read.good.price == 0 || read.good.icon == 0 || read.good.names.empty()) {
        warnings.push_back(table_prefix(label, table) + read.good.id +
                           " needs a 'price', an 'icon' and a name ('name.en')");
        return;
    }
    const auto added = goods.add(std::move(read.good));
    if (!added.ok()) warnings.push_back(table_prefix(label, table) + added.error().message);
}

}  // namespace

void apply_goods_file(Goods& goods, std::string_view package, std::string_view text,
                      std::vector<std::string>& warnings, std::span<const PackageIcon> icons) {
    const std::string label = file_label(package, "goods.toml");
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        if (!check_entry_name(table, label, "a good's", warnings)) continue;
        // Starts afresh for each table, so a fault in one good does not spoil the next.
        GoodTable read;
        read.good.id = full_id(package, table.name);
        // Compares with goods already added, so a table refused earlier does not block a later one
        // with the same id.
        if (goods.own(read.good.id) != nullptr) {
            warn_declared_twice(table, label, read.good.id, warnings);
            continue;
        }
        read_good_entries(table, label, icons, read, warnings);
        add_good(goods, table, label, std::move(read), warnings);
    }
}

}  // namespace tavro::assets

namespace tavro::assets {

std::string name_in(const std::vector<std::pair<std::string, std::string>>& names, std::string_view language,
                    std::string_view fallback) {
    for (const auto& [code, text] : names) {
        if (code == language) return text;
    }
    // A second pass, so that an exact match wins wherever it stands: with "en" before "de", asking
    // for "de" still gives the German text, and asking for "fr" gives the English.
    for (const auto& [code, text] : names) {
        if (code == "en") return text;
    }
    if (!names.empty()) return names.front().second;
    return std::string(fallback);
}

}  // namespace tavro::assets
