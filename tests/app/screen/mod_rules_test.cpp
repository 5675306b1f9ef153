/*
 * Checks how the data files of packages become the rules and tables a game starts with, and which
 * warnings come out on the way. Small packages are written into a temporary folder, passed in load
 * order to the loaders, and the result is compared, often with the exact warning text, whose line
 * numbers count the lines of the strings written here. load_mod_rules changes the building and
 * figure tables it is given, so loadings that must not see each other's changes get a Tables each.
 * The last tests send the sample packages down the same path, from their folders and through a
 * reader function.
 */
#include "app/screen/mod_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "assets/mod_package.h"
#include "assets/original_names.h"
#include "assets/package_icons.h"
#include "audio/sample_table.h"
#include "sim/building_values.h"
#include "tests/app/sample_folders.h"
#include "tests/support/package_builder.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_packages.h"
#include "ui/interface_sprites.h"

namespace tavro::app {
namespace {

using Lines = std::vector<std::string>;

// Three packages in load order: "first" brings an icon and the arms and
// interface sprites that show the later package's icon; "second" brings its
// own icon, arms and sprites; "empty" has no data files at all.
struct LoaderPackages {
    // Declared before the builders, because members are initialised in this order and the builders
    // take their folders from temp.path; on destruction temp goes last.
    tavro_test::TempFolder temp{"package_loaders"};
    tavro_test::PackageBuilder first{"first", temp.path / "first"};
    tavro_test::PackageBuilder second{"second", temp.path / "second"};
    tavro_test::PackageBuilder empty{"empty", temp.path / "empty"};

    LoaderPackages() {
        // The picture is 20 by 24 so that a swapped width and height would show. Both arms.toml
        // and interface.toml name second:star, an icon of a package that loads later, so the
        // lookup has to work on the icons of the whole list.
        first.png("shield.png", 20, 24)
            .text("icons.toml", "[shield]\nimage = \"shield.png\"\n")
            .text(
                "arms.toml",
                "[\"halvoria:red\"]\nicon = \"second:star\"\n[\"halvoria:blue\"]\nicon = \"first:shield\"\n")
            .text("interface.toml",
                  "[\"tools:12\"]\nicon = \"second:star\"\nkeepsake = 15\n[\"symbol:2\"]\nicon = "
                  "\"tavrolan:move\"\n");
        // halvoria:blue and symbol:2 are also set by first, so these entries test which package
        // wins. The section broken names a picture that is never written; its header is the fourth
        // line of icons.toml, the line the icon test expects in the warning.
        second.png("star.png", 16, 16)
            .text("icons.toml", "[star]\nimage = \"star.png\"\ntint = true\n[broken]\nimage = \"none.png\"\n")
            .text("arms.toml", "[\"halvoria:blue\"]\nicon = \"second:star\"\n")
            .text("interface.toml", "[\"symbol:2\"]\nicon = \"first:shield\"\n");
    }

    std::vector<assets::ModPackage> packages() const {
        // empty stands between the other two, so that a package without data files must neither
        // stop the loading nor disturb the order of what follows.
        return {first.package(), empty.package(), second.package()};
    }
};

TEST(PackageLoaders, IconsBeginWithTheBuiltInOnesAndFollowTheLoadOrder) {
    const LoaderPackages p;
    Lines warnings;
    const std::vector<assets::PackageIcon> icons = load_package_icons(p.packages(), warnings);
    const std::vector<assets::PackageIcon> builtin = ui::builtin_icons();
    // Both sizes are asserted, not just expected, since the loop below indexes ids, which has
    // eight entries, by the position in icons.
    ASSERT_EQ(builtin.size(), 6u);
    ASSERT_EQ(icons.size(), 8u);
    const char* ids[] = {"tavrolan:blueprint", "tavrolan:copy",      "tavrolan:demolish", "tavrolan:move",
                         "tavrolan:native",    "tavrolan:templates", "first:shield",      "second:star"};
    for (std::size_t i = 0; i < icons.size(); ++i) {
        EXPECT_EQ(icons[i].id, ids[i]);
        // Numbers run on from the built-in icons without a gap: the six built-in ones take 100000
        // to 100005, first:shield gets 100006 and second:star 100007.
        EXPECT_EQ(icons[i].number, 100000 + static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(icons[6].file, p.first.folder / "shield.png");
    EXPECT_EQ(icons[6].width, 20u);
    EXPECT_EQ(icons[6].height, 24u);
    EXPECT_EQ(icons[7].file, p.second.folder / "star.png");
    // The broken icon is left out of the list and costs one warning, which gives the package, the
    // file, the header's line, the icon's id and the full path tried.
    EXPECT_EQ(warnings, (Lines{"second/icons.toml line 4: second:broken: none.png: cannot open file: " +
                               halvkit::core::path_to_utf8(p.second.folder / "none.png")}));
}

TEST(PackageLoaders, ArmsAndInterfaceSpritesFindTheIconsOfEveryPackage) {
    const LoaderPackages p;
    Lines warnings;
    const auto icons = load_package_icons(p.packages(), warnings);
    // The icon loader has just warned about second:broken; without clearing, the check for no
    // warnings further down would fail on that line.
    warnings.clear();
    // One entry per coat of arms: first sets halvoria:blue to first:shield, second then sets it to
    // second:star, and the later package's icon stays while the entry keeps its place after red.
    EXPECT_EQ(load_package_arms(p.packages(), icons, warnings),
              (std::vector<assets::PackageArms>{{"halvoria:red", "second:star"},
                                                {"halvoria:blue", "second:star"}}));
    const std::vector<assets::InterfaceSprite> original =
        load_package_interface(p.packages(), icons, false, warnings);
    // tools:12 becomes 0 and 12 with the keepsake 15 as its last value, symbol:2 becomes 2 and 2.
    // Here too the later package wins: second's first:shield replaces first's tavrolan:move.
    EXPECT_EQ(original, (std::vector<assets::InterfaceSprite>{{0, 12, "second:star", 15u},
                                                              {2, 2, "first:shield", std::nullopt}}));
    EXPECT_TRUE(warnings.empty());

    // The re-released edition's numbers are taken once all are read.
    const auto reissue = load_package_interface(p.packages(), icons, true, warnings);
    // Only the number of tools:12 moves, from 12 to 15, while symbol:2 stays 2; the last value 15
    // is still the keepsake from the file.
    EXPECT_EQ(reissue, (std::vector<assets::InterfaceSprite>{{0, 15, "second:star", 15u},
                                                             {2, 2, "first:shield", std::nullopt}}));
}

TEST(PackageLoaders, WithoutPackagesOnlyTheBuiltInIcons) {
    Lines warnings;
    EXPECT_EQ(load_package_icons({}, warnings).size(), ui::builtin_icons().size());
    EXPECT_TRUE(load_package_arms({}, ui::builtin_icons(), warnings).empty());
    EXPECT_TRUE(load_package_interface({}, ui::builtin_icons(), true, warnings).empty());
    EXPECT_TRUE(warnings.empty());
}

TEST(PackageLoaders, AFolderInPlaceOfADataFileIsSkippedSilently) {
    tavro_test::TempFolder temp{"package_loaders_folder"};
    const tavro_test::PackageBuilder odd{"odd", temp.path / "odd"};
    // A directory takes the file's name, so the path exists but is no file to read; it has to
    // count as a missing icons.toml, with the six built-in icons left and no warning.
    std::filesystem::create_directories(odd.folder / "icons.toml");
    Lines warnings;
    EXPECT_EQ(load_package_icons(std::vector{odd.package()}, warnings).size(), 6u);
    EXPECT_TRUE(warnings.empty());
}

// Copies of the sample installation's tables, which a loading changes.
struct Tables {
    assets::BuildingTable buildings;
    assets::FigureTable figures;

    Tables() {
        // Both tables are loaded anew from the sample's directory for each Tables, so what a
        // loading writes into one does not reach another.
        const assets::GameDirectory& directory = tavro_test::viewer::Sample::get().directory;
        auto b = assets::BuildingTable::load(directory);
        auto f = assets::FigureTable::load(directory);
        // ASSERT needs a function that returns void, which a constructor is not, so a failed load
        // is only noted here; the ok() checks below then leave that table empty instead of taking
        // a value that is not there.
        EXPECT_TRUE(b.ok() && f.ok());
        if (b.ok()) buildings = std::move(b).value();
        if (f.ok()) figures = std::move(f).value();
    }
};

TEST(ModRules, WithoutPackagesTheInitialRulesAndNoWarning) {
    Tables tables;
    const Tables untouched;
    Lines warnings;
    const ModRules rules = load_mod_rules({}, tables.buildings, tables.figures, warnings);
    // A default-constructed ModRules gives the expected factions and goods, so a change to the
    // built-in ones needs no change here.
    const ModRules initial;
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(rules.factions, initial.factions);
    EXPECT_TRUE(rules.faction_replacements.empty());
    EXPECT_EQ(rules.balance, sim::Balance{});
    EXPECT_TRUE(rules.classes.empty());
    EXPECT_TRUE(rules.levels.empty());
    EXPECT_EQ(rules.goods, initial.goods);
    EXPECT_TRUE(rules.own_buildings.empty() && rules.own_figures.empty() && rules.own_units.empty() &&
                rules.own_ships.empty() && rules.images.empty() && rules.figure_looks.empty() &&
                rules.building_images.empty() && rules.flags.empty() && rules.music.empty() &&
                rules.sounds.empty());
    // Only the number of types is compared with the untouched copy, which shows that no own
    // building or figure was appended.
    EXPECT_EQ(tables.buildings.types.size(), untouched.buildings.types.size());
    EXPECT_EQ(tables.figures.types.size(), untouched.figures.types.size());
}

TEST(ModRules, ClassesAndLevelsAreFilledOnlyOnceAPackageChangesThem) {
    tavro_test::TempFolder temp{"mod_rules_classes"};
    const tavro_test::PackageBuilder idle{"idle", temp.path / "idle"};
    // Having the files is not enough to fill the lists: classes.toml names a class that does not
    // exist and levels.toml is empty, so neither changes anything.
    idle.text("classes.toml", "[\"halvoria:nobody\"]\nname.en = \"x\"\n").text("levels.toml", "");
    const tavro_test::PackageBuilder changing{"changing", temp.path / "changing"};
    changing.text("classes.toml", "[\"halvoria:settlers\"]\nname.en = \"Colonists\"\n");
    Tables tables;
    Lines warnings;
    const ModRules idle_rules =
        load_mod_rules(std::vector{idle.package()}, tables.buildings, tables.figures, warnings);
    EXPECT_TRUE(idle_rules.classes.empty());
    EXPECT_TRUE(idle_rules.levels.empty());
    // One warning for the two files: the unknown class is reported, the empty levels.toml is not.
    EXPECT_EQ(warnings.size(), 1u);

    // The count to compare with comes from a table that no loading has touched; again is separate
    // from tables, which the first loading was given.
    const Tables fresh;
    Tables again;
    const ModRules rules = load_mod_rules(std::vector{idle.package(), changing.package()}, again.buildings,
                                          again.figures, warnings);
    // An empty list stands for no change, so renaming a single class has to bring the whole list,
    // as many classes as the table holds, not just the renamed one.
    EXPECT_EQ(rules.classes.size(), fresh.buildings.classes.size()) << "the whole list, changed";
    EXPECT_TRUE(rules.levels.empty());
}

TEST(ModRules, APackagesImagesAreSeenByItsOwnAndLaterPackagesOnly) {
    tavro_test::TempFolder temp{"mod_rules_images"};
    const tavro_test::PackageBuilder a{"a", temp.path / "a"};
    const tavro_test::PackageBuilder b{"b", temp.path / "b"};
    // Both packages define a section of the same name; the package prefix keeps a:sloop and
    // b:sloop apart. Each then uses the other's image for the same ship, so only the load order
    // decides which reference works.
    const std::string sloop = "image = \"sloop.png\"\nwidth = 32\nheight = 32\n";
    a.png("sloop.png", 256, 32)
        .text("graphics.toml", "[sloop]\n" + sloop)
        .text("figure_images.toml", "[\"halvoria:small_merchant_ship\"]\nimage = \"b:sloop\"\n");
    b.png("sloop.png", 256, 32)
        .text("graphics.toml", "[sloop]\n" + sloop)
        .text("figure_images.toml", "[\"halvoria:small_merchant_ship\"]\nimage = \"a:sloop\"\n");
    Tables tables;
    Lines warnings;
    const ModRules rules =
        load_mod_rules(std::vector{a.package(), b.package()}, tables.buildings, tables.figures, warnings);
    ASSERT_EQ(rules.images.size(), 2u);
    // Images become known package by package: when a is read, b:sloop does not exist yet and the
    // look is dropped with a warning; when b is read, a:sloop is there. images[0] is a's, as a
    // loads first.
    ASSERT_EQ(rules.figure_looks.size(), 1u) << "b's look of a's image";
    EXPECT_EQ(rules.figure_looks[0].sprite, rules.images[0].first);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("a/figure_images.toml line 2: ")) << warnings[0];
}

TEST(ModRules, ASoundReplacesOnlyASoundTheGameHas) {
    tavro_test::TempFolder temp{"mod_rules_sounds"};
    const tavro_test::PackageBuilder p{"p", temp.path / "p"};
    // The name is written SelectW here and expected as selectw, so the match ignores case and the
    // rules hold the lower-case form. gong is a name the sample table lacks.
    p.wav("bell.wav")
        .text("sounds.toml",
              "[bell]\nfile = \"bell.wav\"\nreplaces = \"SelectW\"\n"
              "[gong]\nfile = \"bell.wav\"\nreplaces = \"gong\"\n");
    // A precondition: if the sample table lost selectw, the first replacement would fail for a
    // reason that has nothing to do with the loader.
    ASSERT_FALSE(audio::samples_named("selectw").empty());
    Tables tables;
    Lines warnings;
    const ModRules rules =
        load_mod_rules(std::vector{p.package()}, tables.buildings, tables.figures, warnings);
    ASSERT_EQ(rules.sounds.size(), 2u);
    EXPECT_EQ(rules.sounds[0].replaces, "selectw");
    EXPECT_EQ(rules.sounds[1].id, "p:gong");
    // The sound itself is kept under its id and only the replacement is cleared, so an empty
    // replaces means that it stands in for no sound of the game.
    EXPECT_EQ(rules.sounds[1].replaces, "");
    EXPECT_EQ(warnings,
              (Lines{"p:gong: SAMPLES has no sound \"gong\" to replace; it plays only where it is named"}));
}

TEST(ModRules, IconsAreKnownToGoodsButTheirWarningsAreTheIconLoadersOwn) {
    tavro_test::TempFolder temp{"mod_rules_icons"};
    const tavro_test::PackageBuilder p{"p", temp.path / "p"};
    p.text("icons.toml", "[broken]\nimage = \"none.png\"\n")
        .text("goods.toml",
              "[salt]\nprice = 10\nicon = \"halvoria:jewellery\"\npicture = \"tavrolan:move\"\nname.en = "
              "\"Salt\"\n");
    Tables tables;
    Lines warnings;
    const ModRules rules =
        load_mod_rules(std::vector{p.package()}, tables.buildings, tables.figures, warnings);
    // The message is built only when the check fails, and then there is a warning to take, so
    // front() does not run on an empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(rules.goods.own_goods.size(), 1u);
    EXPECT_EQ(rules.goods.own_goods[0].picture, "tavrolan:move") << "a built-in icon is a picture";
    // The same broken icon does warn when the icon loader runs by itself. A caller that uses both
    // loaders thus gets the line once, not twice.
    Lines icon_warnings;
    load_package_icons(std::vector{p.package()}, icon_warnings);
    EXPECT_EQ(icon_warnings.size(), 1u);
}

TEST(ModRules, ValuesOfBuildingsAndFiguresTheTablesLackAreDroppedAtTheEnd) {
    tavro_test::TempFolder temp{"mod_rules_values"};
    const tavro_test::PackageBuilder p{"p", temp.path / "p"};
    // The two keys under halvoria:99999 make two values, each dropped with a warning of its own.
    p.text("balance.toml", "[castle]\ninterval_seconds = 8\n[\"halvoria:99999\"]\nproduce = 2\nradius = 3\n")
        .text("buildings.toml", "[\"halvoria:warehouse_1\"]\ncost_money = 500\n")
        .text("figures.toml",
              "[\"halvoria:1000\"]\nspeed = 9\n[\"halvoria:small_merchant_ship\"]\nholds = 3\n");
    Tables tables;
    Lines warnings;
    const ModRules rules =
        load_mod_rules(std::vector{p.package()}, tables.buildings, tables.figures, warnings);
    const std::uint32_t warehouse = *assets::original_building_id("halvoria:warehouse_1");
    EXPECT_EQ(rules.balance.interval_seconds(), 8u);
    // What remains is one value in each list, held as id, kind and number: cost_money = 500 is
    // kind 7, and holds = 3 for figure 21 is kind 10. Values for unknown ids must be gone from the
    // lists, not just warned about.
    EXPECT_EQ(rules.balance.building_values, (std::vector<sim::BuildingValue>{{warehouse, 7, 500}}));
    EXPECT_EQ(rules.balance.figure_values, (std::vector<sim::FigureValue>{{21, 10, 3}}));
    // The text names the building but not the value, so produce and radius give the same line
    // twice; it also carries neither package nor line number.
    EXPECT_EQ(warnings,
              (Lines{"balance.toml: haeuser.cod has no building halvoria:99999, its values are passed over",
                     "balance.toml: haeuser.cod has no building halvoria:99999, its values are passed over",
                     "figures.toml: figuren.cod has no figure halvoria:1000, its values are passed over"}));
}

TEST(ModRules, TheCastleAndTheShipyardKnowTheBuiltInAndThePackagesIcons) {
    tavro_test::TempFolder temp{"mod_rules_unit_icons"};
    const tavro_test::PackageBuilder p{"p", temp.path / "p"};
    // guard and skiff name icons that exist, a built-in one and the package's own, and must stay
    // silent; troop and boat name missing ones, one for each wording of the warning.
    p.png("flag.png", 16, 16)
        .text("icons.toml", "[flag]\nimage = \"flag.png\"\n")
        .text("own_figures.toml",
              "[guard]\nlike = \"halvoria:swordsman\"\nicon = \"tavrolan:move\"\n"
              "[troop]\nlike = \"halvoria:cavalry\"\nicon = \"p:lost\"\n"
              "[boat]\nlike = \"halvoria:small_merchant_ship\"\nicon = \"p:none\"\n"
              "[skiff]\nlike = \"halvoria:small_merchant_ship\"\nicon = \"p:flag\"\n");
    Tables tables;
    Lines warnings;
    const ModRules rules =
        load_mod_rules(std::vector{p.package()}, tables.buildings, tables.figures, warnings);
    ASSERT_EQ(rules.own_units.size(), 2u);
    ASSERT_EQ(rules.own_ships.size(), 2u);
    // The unknown id stays in the rules as written, so code that draws the castle has to cope with
    // an id that finds no icon.
    EXPECT_EQ(rules.own_units[1].icon, "p:lost") << "kept";
    EXPECT_EQ(
        warnings,
        (Lines{"p:troop: its icon p:lost is no icon of a package (icons.toml); the castle shows the unit it "
               "copies",
               "p:boat: its icon p:none is no icon of a package (icons.toml); the shipyard shows the ship "
               "it copies"}));
}

TEST(ModRules, OwnBuildingsAreReadTwiceAndBothReadingsWarn) {
    tavro_test::TempFolder temp{"mod_rules_own_buildings"};
    const tavro_test::PackageBuilder p{"p", temp.path / "p"};
    std::string text;
    for (int i = 0; i <= 50; ++i)
        text += "[hall" + std::to_string(i) + "]\nlike = \"halvoria:22301\"\nservice = true\n";
    text += "[odd]\nlike = \"halvoria:22301\"\ncolour = 3\n";
    p.text("own_buildings.toml", text);
    Tables tables;
    Lines warnings;
    const ModRules rules =
        load_mod_rules(std::vector{p.package()}, tables.buildings, tables.figures, warnings);
    // The total is left open and only the two ends are fixed: the limit is reported by the first
    // reading, the unknown key colour by the later one.
    ASSERT_GE(warnings.size(), 2u);
    EXPECT_EQ(
        warnings.front(),
        "p/own_buildings.toml line 153: p:hall50: a game has at most 50 public buildings of a kind of their "
        "own; it counts as the building it copies")
        << "the first reading's";
    EXPECT_TRUE(warnings.back().starts_with("p/own_buildings.toml line 156: 'colour' ")) << warnings.back();
    EXPECT_FALSE(rules.own_buildings.empty());
}

// What a loading gave, in lines of ids and numbers.
std::string summary(const ModRules& r) {
    std::ostringstream out;
    out << "factions:";
    for (const sim::Faction& f : r.factions) out << " " << f.id;
    out << "\nreplaced:";
    for (const sim::FactionReplacement& f : r.faction_replacements) out << " " << f.from << ">" << f.to;
    out << "\nnumbers:";
    for (const sim::BalanceField& field : sim::kBalanceFields) {
        // Only numbers that differ from their original are printed, so a game with no changed
        // number leaves this line bare and the expected text need not list every field.
        if (r.balance.general[field.member] != field.original)
            out << " " << field.key << "=" << r.balance.general[field.member];
    }
    out << "\nbuilding values:";
    // int{} makes the kind print as a number; a byte-wide type would come out as a character.
    for (const sim::BuildingValue& v : r.balance.building_values)
        out << " " << v.building << "/" << int{v.type} << "=" << v.value;
    out << "\nfigure values:";
    for (const sim::FigureValue& v : r.balance.figure_values)
        out << " " << v.figure << "/" << int{v.type} << "=" << v.value;
    // Of the computer players' tables and the climates only the sizes go in. A test that cares
    // about their contents checks them apart, as the sample test does for the climate.
    out << "\ncomputers: " << r.balance.computer_slots.size() << " slots, "
        << r.balance.computer_orders.size() << " orders, " << r.balance.computer_producers.size()
        << " producers, " << r.balance.climates.size() << " climates";
    out << "\nown buildings:";
    for (const assets::OwnBuilding& b : r.own_buildings) out << " " << b.id << "=" << b.building;
    out << "\nown figures:";
    for (const assets::OwnFigure& f : r.own_figures) out << " " << f.id << "=" << f.number;
    out << "\nunits:";
    for (const assets::OwnUnit& u : r.own_units) out << " " << u.id << "=" << u.number;
    out << "\nships:";
    for (const assets::OwnShip& s : r.own_ships) out << " " << s.id << "=" << s.number;
    out << "\ngoods:";
    for (const assets::OwnGood& g : r.goods.own_goods) out << " " << g.id << "=" << int{g.ware};
    out << "\nclasses:";
    // A nameless entry still prints a dash, so the number of entries and the place of a named one
    // stay visible.
    for (const assets::ResidentClass& c : r.classes) out << " " << (c.name.empty() ? "-" : c.name);
    out << "\nlevels:";
    for (const assets::InfraLevel& l : r.levels) out << " " << (l.name.empty() ? "-" : l.name);
    out << "\nimages:";
    for (const assets::PackageImage& i : r.images) out << " " << i.id << "=" << i.first << "+" << i.count;
    out << "\nlooks:";
    for (const assets::FigureLook& l : r.figure_looks) out << " " << l.figure << ">" << l.sprite;
    out << "\nredirects:";
    for (const assets::SpriteRedirect& d : r.building_images)
        out << " " << d.first << "+" << d.count << ">" << d.target;
    out << "\nflags:";
    for (const assets::PackageFlag& f : r.flags) out << " " << f.banner << ">" << f.image.id;
    out << "\nmusic: " << r.music.size();
    out << "\nsounds:";
    for (const assets::PackageSound& s : r.sounds) out << " " << s.id << "=" << s.number;
    out << "\n";
    return out.str();
}

// The sample's packages in load order (harbour, banners, then reefs), read
// from a mods folder as the game screen reads them, on copies of the
// sample's tables.
TEST(ModRules, TheSamplePackagesGiveTheirRulesAndOneWarning) {
    tavro_test::TempFolder temp{"mod_rules_sample"};
    ASSERT_TRUE(halvwrite::write_sample_packages(temp.path / "mods").ok());
    Lines warnings;
    const std::vector<assets::ModPackage> packages =
        assets::load_mod_packages(temp.path / "mods", warnings, {});
    ASSERT_EQ(packages.size(), 3u);
    // Drops whatever reading the package list reported, so that the line expected below can only
    // come from load_mod_rules.
    warnings.clear();
    Tables tables;
    const std::size_t buildings_before = tables.buildings.types.size();
    const std::size_t figures_before = tables.figures.types.size();
    const ModRules rules = load_mod_rules(packages, tables.buildings, tables.figures, warnings);
    EXPECT_EQ(warnings, (Lines{"harbour/balance.toml line 7: there is no table [traders]"}));
    // Each image range starts where the one before ends, across packages too: 40000 + 16 = 40016,
    // + 8 = 40024, + 416 = 40440, + 1 = 40441 for the pennant of banners. The look 21>40016
    // therefore points at harbour:sloop and the redirect 33+16>40000 at the sixteen images of
    // harbour:crates. The value 23500/0=2 belongs to harbour:pearl_diver and 1018/0=600 to
    // harbour:clipper. A change to the sample packages has to be followed here.
    EXPECT_EQ(summary(rules),
              "factions: halvoria:settlers halvoria:trader halvoria:pirates halvoria:natives "
              "halvoria:neutral harbour:smugglers\n"
              "replaced: halvoria:pirates>harbour:smugglers\n"
              "numbers: max_held=80 interval_seconds=8\n"
              "building values: 23500/0=2\n"
              "figure values: 1018/0=600\n"
              "computers: 54 slots, 2 orders, 2 producers, 1 climates\n"
              "own buildings: harbour:pearl_diver=23500 harbour:harbour_chapel=23499\n"
              "own figures: harbour:marines=1020 harbour:clipper=1018\n"
              "units: harbour:marines=1020\n"
              "ships: harbour:clipper=1018\n"
              "goods: harbour:pearls=59\n"
              "classes: - - harbour:sailors\n"
              "levels: - - - - - - - - - - - - - - - - harbour:docks\n"
              "images: harbour:crates=40000+16 harbour:sloop=40016+8 harbour:marines=40024+416 "
              "harbour:pearl_hut=40440+1 banners:pennant=40441+8\n"
              "looks: 21>40016\n"
              "redirects: 33+16>40000\n"
              "flags: halvoria:blue>banners:pennant\n"
              "music: 0\n"
              "sounds: harbour:bell=1000\n");
    // Each own building adds exactly one type to the table, here two in all; for the figures the
    // test asks only for growth.
    EXPECT_EQ(tables.buildings.types.size(), buildings_before + rules.own_buildings.size());
    EXPECT_GT(tables.figures.types.size(), figures_before);

    // Reefs' warm climate: the south's, with cocoa and sugar, palms and
    // meadows of its own, and half the islands of an archipelago.
    ASSERT_EQ(rules.balance.climates.size(), 1u);
    const sim::Climate& warm = rules.balance.climates[0];
    EXPECT_EQ(warm.id, "reefs:warm");
    EXPECT_EQ(warm.like, 1);
    EXPECT_EQ(warm.crops, 0x48u);
    EXPECT_EQ(warm.name("de"), "Warme See");
    EXPECT_EQ(warm.trees, (std::vector<std::uint32_t>{22802, 22804, 22806}));
    EXPECT_EQ(warm.ground, (std::vector<std::uint32_t>{22702, 22722, 22728}));
    EXPECT_EQ(warm.share_in("archipelago"), 50);
    EXPECT_EQ(warm.share_in("giants"), 0);
}

// A loading that takes the data files from elsewhere reads them as it reads
// the folders: harbour's files handed over from memory (its pictures and
// sounds still read from its folder) give the same rules and warnings, each
// file of each package is asked for once, and a source without any file
// loads as no package does, whatever the folders hold.
TEST(ModRules, DataFilesHandedOverLoadAsFromTheFolders) {
    tavro_test::TempFolder temp{"mod_rules_reader"};
    ASSERT_TRUE(halvwrite::write_sample_packages(temp.path / "mods").ok());
    Lines warnings;
    const std::vector<assets::ModPackage> packages =
        assets::load_mod_packages(temp.path / "mods", warnings, {});
    ASSERT_EQ(packages.size(), 3u);
    // The transparent comparator std::less<> lets find take the reader's string_view as it is,
    // without a temporary string.
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> harbour;
    for (const halvwrite::PackageFileBytes& file : halvwrite::sample_harbour_files()) {
        // A path with a slash lies in a subfolder; only files at the top of the package go into
        // the map, under the bare names the reader is asked for.
        if (file.path.find('/') == std::string::npos) harbour.emplace(file.path, file.bytes);
    }
    // With an empty map harbour would load as if it had no data files, and the failure would show
    // far from its cause.
    ASSERT_GT(harbour.size(), 10u);
    Lines asked;
    const PackageFileReader from_memory = [&](const assets::ModPackage& package, std::string_view name) {
        // Recorded before the answer is known, so requests for files a package does not have count
        // as well.
        asked.push_back(package.id + "/" + std::string(name));
        // The other two packages go through the ordinary folder reader, so one loading mixes both
        // sources. An empty optional says that the package has no such file.
        if (package.id != "harbour") return read_package_file(package, name);
        const auto at = harbour.find(name);
        return at == harbour.end() ? std::nullopt : std::optional<std::vector<std::uint8_t>>(at->second);
    };
    const PackageFileReader nothing = [](const assets::ModPackage&, std::string_view) {
        return std::optional<std::vector<std::uint8_t>>();
    };

    // Each loading needs its own tables: one that started from tables already changed would not
    // begin from the same state, and the sizes compared below would mean nothing.
    Tables folders_tables;
    Lines folders_warnings;
    const ModRules folders =
        load_mod_rules(packages, folders_tables.buildings, folders_tables.figures, folders_warnings);
    Tables memory_tables;
    Lines memory_warnings;
    const ModRules memory = load_mod_rules(packages, memory_tables.buildings, memory_tables.figures,
                                           memory_warnings, from_memory);
    EXPECT_EQ(summary(memory), summary(folders));
    EXPECT_EQ(memory_warnings, folders_warnings);
    EXPECT_EQ(memory_tables.buildings.types.size(), folders_tables.buildings.types.size());
    EXPECT_EQ(memory_tables.figures.types.size(), folders_tables.figures.types.size());
    // Three packages times 19 data file names. own_buildings.toml is read twice, as the test above
    // shows, yet may be asked for only once, so its bytes have to be kept between the readings.
    EXPECT_EQ(asked.size(), 3u * 19u);
    // Sorting puts equal requests side by side, which adjacent_find needs to see a repeat; getting
    // end() back means there is none.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "harbour/own_buildings.toml"), asked.end());

    Tables none_tables;
    Lines none_warnings;
    // The packages are still listed and their folders are still full; only the reader denies every
    // file. A data file read past the reader would show up as a difference from the initial rules.
    const ModRules none =
        load_mod_rules(packages, none_tables.buildings, none_tables.figures, none_warnings, nothing);
    Tables initial_tables;
    const ModRules initial = load_mod_rules({}, initial_tables.buildings, initial_tables.figures, warnings);
    EXPECT_EQ(summary(none), summary(initial));
    EXPECT_TRUE(none_warnings.empty());
    EXPECT_EQ(none_tables.buildings.types.size(), initial_tables.buildings.types.size());
}

}  // namespace
}  // namespace tavro::app
