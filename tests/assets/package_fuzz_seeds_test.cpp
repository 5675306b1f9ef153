// The seed corpora of the manifest and zip package fuzz targets come from the
// builders here. With TAVRO_WRITE_FUZZ_SEEDS=1 the test writes them into
// fuzz/corpus; otherwise it checks that the stored seeds still read as they
// were made to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/mod_package.h"
#include "assets/zip_packages.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/halvwrite/sample_packages.h"
#include "tools/halvwrite/zip_writer.h"

namespace {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
using SeedBytes = std::vector<std::uint8_t>;

// One stored seed: the name under which it is kept for its target, and the bytes the target is
// given.
struct PackageSeed {
    std::string name;
    SeedBytes bytes;
};

// Takes the length from the view, so a NUL within the text is kept if the caller's string knows
// its length. A plain literal would end at its first NUL.
SeedBytes seed_text(std::string_view text) {
    return SeedBytes(text.begin(), text.end());
}

// The test below picks seeds 1 and 3 by position, so a new seed belongs at the end.
std::vector<PackageSeed> manifest_seeds() {
    using namespace std::string_literals;
    // The last two seeds hold two texts with a NUL between them and need the s suffix, without
    // which the second text would be lost. A digit right after \0 would be read as part of the
    // octal escape, so the second text must not begin with one. In bad_entries neither the name
    // nor the version is usable, so the package keeps the name it started with and gets no
    // version.
    return {
        {"harbour", seed_text(halvwrite::kHarbourManifest)},
        {"banners", seed_text(halvwrite::kBannersManifest)},
        {"lighthouse", seed_text(halvwrite::kLighthouseManifest)},
        {"bad_entries",
         seed_text("name = 5\nversion = \"1.2.3.4.5\"\ndepends.pack = \"\"\nafter.x = false\nafter.y = true\n"
                   "depends.\"\" = \"1\"\ncolour = \"red\"\n[extra]\nkey = 1\n")},
        {"twice", seed_text("name = \"a\"\nname = \"b\"\n")},
        {"version_and_requirement", seed_text("1.9.9\0>=1.2, <2"s)},
        {"numbers_not_text", seed_text("1.10\0 > 1.9 "s)},
    };
}

// Seeds 0, 2 and 4 are checked by position in the test below, so the order counts here as well.
std::vector<PackageSeed> zip_seeds() {
    using halvwrite::make_zip;
    using halvwrite::zip_file;
    // In top_folder.zip everything lies in one folder, in macosx.zip in two folders besides the
    // __MACOSX one. traversal.zip has a path that climbs out of the package. The mode 0120777 in
    // link.zip is octal: 0120000 marks a symbolic link under Unix, 0777 are its permissions.
    return {
        {"banners.zip", halvwrite::sample_banners_zip()},
        {"top_folder.zip",
         make_zip({{halvwrite::zip_folder("roads/"), zip_file("roads/mod.toml", "version = \"1\"\n"),
                    zip_file("roads/images/a.png", "png")}})},
        {"macosx.zip",
         make_zip({{zip_file("__MACOSX/._a", "fork"), zip_file("a/x", "1"), zip_file("b/y", "2")}})},
        {"traversal.zip", make_zip({{zip_file("mod.toml", ""), zip_file("../../x", "out")}})},
        {"link.zip", make_zip({{zip_file("mod.toml", ""), zip_file("link", "/etc", 0120777)}})},
    };
}

// Writes the seeds, or reads the stored ones back for the comparison.
std::vector<PackageSeed> kept(std::string_view target, const std::vector<PackageSeed>& seeds) {
    std::vector<PackageSeed> found;
    // Keeps the order and number of the seeds, so the tests can compare stored[i] with made[i].
    for (const PackageSeed& seed : seeds) {
        found.push_back({seed.name, tavro_test::kept_fuzz_seed(target, seed.name, seed.bytes)});
    }
    return found;
}

// Boils a reading down to one line, so that two readings can be compared as text and a difference
// can be read in the test's output. The name is preset because a manifest may give no usable one:
// the line for bad_entries starts with this pack.
std::string manifest_outcome(const SeedBytes& bytes) {
    ta::ModPackage package;
    package.id = "pack";
    package.name = "pack";
    std::vector<std::string> warnings;
    // The view is given its length, so a NUL in the seed does not cut the manifest short.
    const auto read = ta::read_manifest(
        package, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), warnings);
    // A seed that is meant to fail has its error message as the outcome, and is compared like the
    // others.
    if (!read.ok()) return read.error().message;
    return package.name + " " + package.version + ", " + std::to_string(package.depends.size()) + " needs, " +
           std::to_string(warnings.size()) + " warnings";
}

// Lists the paths only: a change in the contents of a file within the zip does not show here.
std::string zip_outcome(const SeedBytes& bytes) {
    const auto read = ta::zip_package_files("pack", bytes);
    if (!read.ok()) return read.error().message;
    std::string outcome;
    // A space follows the last path too, which is why the expected texts end in one.
    for (const ta::PackageFile& f : read.value().files) outcome += f.path + " ";
    return outcome;
}

TEST(PackageFuzzSeeds, TheManifestSeedsReadAsMade) {
    const std::vector<PackageSeed> made = manifest_seeds();
    const std::vector<PackageSeed> stored = kept("fuzz_manifest", made);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].name);
        // Compares what the reader makes of the bytes, not the bytes, so a stored seed may differ
        // from the built one as long as it still reads the same.
        EXPECT_EQ(manifest_outcome(stored[i].bytes), manifest_outcome(made[i].bytes));
    }
    // Fixed texts for two seeds. The loop alone would not notice a change in the reader that
    // alters the outcomes of the stored and the built seeds alike.
    EXPECT_EQ(manifest_outcome(made[1].bytes), "Banners 2.1, 1 needs, 0 warnings");
    EXPECT_EQ(manifest_outcome(made[3].bytes), "pack , 0 needs, 6 warnings");
}

TEST(PackageFuzzSeeds, TheZipSeedsReadAsMade) {
    const std::vector<PackageSeed> made = zip_seeds();
    const std::vector<PackageSeed> stored = kept("fuzz_zip_package", made);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].name);
        // Zip files with other bytes can hold the same files, so here too the outcomes are
        // compared and not the bytes.
        EXPECT_EQ(zip_outcome(stored[i].bytes), zip_outcome(made[i].bytes));
    }
    EXPECT_EQ(zip_outcome(made[0].bytes),
              "arms.toml flags.toml gfx/pennant.png graphics.toml interface.toml mod.toml readme.txt ");
    // The __MACOSX entry is left out. The two remaining folders keep their names in the paths,
    // since there is no single top folder.
    EXPECT_EQ(zip_outcome(made[2].bytes), "a/x b/y ");
    // One link makes the whole zip fail: the outcome is the message alone, without mod.toml.
    EXPECT_EQ(zip_outcome(made[4].bytes),
              "pack.zip: \"link\" is a link or a special file, not a file of the package");
}

// The data files' seeds: the sample packages' files and the readers' cases,
// over the fuzz targets' package folder (fuzz/package_folder.h).
std::vector<PackageSeed> data_file_seeds(std::string_view target) {
    if (target == "fuzz_graphics_file") {
        // Three images of 12000 sprites each: 24000 after the second table and 36000 after the
        // third.
        std::string limit;
        for (int i = 0; i < 3; ++i) {
            limit += "[dots_" + std::to_string(i) +
                     "]\nimage = \"gfx/dots.png\"\nwidth = 1\nheight = 1\ncount = 12000\n";
        }
        // The cases put many small tables into one text, most of them with one oddity: an odd
        // width, 1024 beside 1025, a number written as text, or paths with .., a leading slash or
        // a double slash. The four backslashes in the source become two in the file, which TOML
        // reads as one. A table given twice has a seed of its own, so that an error for the whole
        // file would not hide the other cases.
        return {
            {"harbour", seed_text(halvwrite::kHarbourGraphics)},
            {"banners", seed_text(halvwrite::kBannersGraphics)},
            {"cases",
             seed_text("[counted]\nimage = \"gfx/walls.png\"\nwidth = 64\nheight = 32\ncount = 13\n"
                       "[medium]\nimage = \"gfx/walls.png\"\nimage_medium = \"gfx/walls_medium.png\"\n"
                       "width = 64\nheight = 32\n"
                       "[small]\nimage = \"gfx/walls.png\"\nimage_small = \"gfx/walls_small.png\"\n"
                       "width = 64\nheight = 32\nshade = 2\n"
                       "[tiny]\nimage = \"gfx/tiny.png\"\nwidth = 64\nheight = 32\n"
                       "[odd]\nimage = \"gfx/walls.png\"\nwidth = 33\nheight = 1024\n"
                       "[wide]\nimage = \"gfx/walls.png\"\nwidth = 1025\nheight = \"32\"\ncount = 25536\n"
                       "[away]\nimage = \"../gfx/walls.png\"\nimage_medium = \"/gfx/a.png\"\n"
                       "image_small = \"gfx//a.png\"\n"
                       "[back]\nimage = \"gfx\\\\walls.png\"\nwidth = 1\nheight = 1\n"
                       "[medium_only]\nimage_medium = \"gfx/walls.png\"\nwidth = 1\nheight = 1\n"
                       "[missing]\nimage = \"gfx/none.png\"\nimage_medium = \"gfx/walls.png\"\nwidth = "
                       "1\nheight = 1\n"
                       "[no_png]\nimage = \"notes.txt\"\nwidth = 1\nheight = 1\n"
                       "[folder]\nimage = \"gfx/folder.png\"\nwidth = 1\nheight = 1\n"
                       "[Bad-Name]\n")},
            {"limit", seed_text(limit)},
            {"keys_before_the_header", seed_text("width = 4\n[a]\nimage = \"gfx/walls.png\"\n")},
            {"twice", seed_text("[a]\nimage = \"gfx/walls.png\"\n[a]\n")},
        };
    }
    // tint appears as a number, as a text and as a boolean without an image, and one path leads
    // out of the package's folder. [Anchor] differs from a plain lower case name by its capital.
    if (target == "fuzz_icons_file") {
        return {
            {"harbour", seed_text(halvwrite::kHarbourIcons)},
            {"cases", seed_text("[big]\nimage = \"icons/big.png\"\n[wide]\nimage = \"icons/wide.png\"\n"
                                "[tint_number]\nimage = \"icons/anchor.png\"\ntint = 1\n"
                                "[tint_text]\ntint = \"yes\"\nimage = \"icons/anchor.png\"\n"
                                "[shade]\nimage = \"icons/pearl.png\"\nshade = 3\n[no_image]\ntint = true\n"
                                "[no_png]\nimage = \"notes.txt\"\n[missing]\nimage = \"icons/none.png\"\n"
                                "[away]\nimage = \"../icons/big.png\"\n[Anchor]\n")},
            {"blueprint", seed_text("[blueprint]\nimage = \"icons/anchor.png\"\n")},
        };
    }
    // The 65 letters are built in code, so that their number can be read off. The literals on
    // either side are joined by the compiler, and the + needs the std::string between them: two
    // literals cannot be added.
    if (target == "fuzz_sounds_file") {
        return {
            {"harbour", seed_text(halvwrite::kHarbourSounds)},
            {"cases", seed_text("[boom]\nfile = \"s/boom.wav\"\nreplaces = \"Boom_2\"\n"
                                "[long]\nfile = \"s/boom.wav\"\nreplaces = \"" +
                                std::string(65, 'a') +
                                "\"\n"
                                "[ending]\nfile = \"s/boom.wav\"\nreplaces = \"boom.wav\"\n"
                                "[dash]\nfile = \"s/boom.wav\"\nreplaces = \"boom-2\"\n"
                                "[only_replaces]\nreplaces = \"boom\"\n[short]\nfile = \"s/short.wav\"\n"
                                "[folder]\nfile = \"gfx/folder.png\"\n[picture]\nfile = \"icons/pearl.png\"\n"
                                "[video]\nfile = \"s/video.avi\"\n[ogg]\nfile = \"s/song.ogg\"\nvolume = 2\n"
                                "[flac]\nfile = \"s/song.flac\"\n[away]\nfile = \"../s/boom.wav\"\n"
                                "[number]\nfile = 7\n")},
        };
    }
    // Has a key above the first header, ids with a capital, a second colon or an empty first part,
    // an icon that may be unknown and a table without one. The tests in package_arms_test.cpp
    // spell out what the reader says to such tables.
    if (target == "fuzz_arms_file") {
        return {
            {"banners", seed_text(halvwrite::kBannersArms)},
            {"cases",
             seed_text("icon = \"harbour:anchor\"\n[\"tavrolan:orange\"]\nicon = \"tavrolan:native\"\n"
                       "[\"halvoria:Red\"]\nicon = 1\n[\"halvoria:blue:x\"]\n[\":x\"]\n"
                       "[\"halvoria:white\"]\nicon = \"harbour:rope\"\n[\"halvoria:yellow\"]\n"
                       "[\"pack:sea\"]\nicon = \"harbour:pearl\"\nmotto = \"x\"\n"
                       "[\"halvoria:red\"]\nicon = \"harbour:anchor\"\n")},
        };
    }
    // Like the arms, with a tint that is a number, an image that is a boolean and an image id
    // without a table to declare it. The misspelt tnit is meant to be so: it is the case of an
    // unknown key.
    if (target == "fuzz_flags_file") {
        return {
            {"banners", seed_text(halvwrite::kBannersFlags)},
            {"cases", seed_text("image = \"banners:pennant\"\n[\"halvoria:red\"]\nimage = \"pack:short\"\n"
                                "[\"halvoria:white\"]\nimage = \"harbour:crates\"\ntint = 1\n"
                                "[\"halvoria:yellow\"]\nimage = \"banners:pennant\"\ntnit = true\n"
                                "[\"halvoria:blue\"]\nimage = \"harbour:crates\"\n[\"halvoria:pirates\"]\n"
                                "[\"tavrolan:grey\"]\nimage = false\n")},
        };
    }
    // The cases put prices at 0, 10000 and 10001, and write them as a text and a boolean too.
    // halvoria:0x0a is 10, and so is halvoria:010 unless its leading zero is taken for octal,
    // which would give 8. The table copy names the icon of german, a good declared earlier in the
    // same text.
    if (target == "fuzz_goods_file") {
        std::string limit;
        for (int i = 0; i < 198; ++i) {
            limit += "[g" + std::to_string(i) + "]\nprice = 3\nicon = \"halvoria:wool\"\nname.en = \"x\"\n";
        }
        return {
            {"harbour", seed_text(halvwrite::kHarbourGoods)},
            {"cases",
             seed_text("price = 3\n[free]\nprice = 0\nicon = \"halvoria:iron\"\nname.en = \"x\"\n"
                       "[dear]\nprice = 10001\nicon = \"halvoria:010\"\nname.de = \"y\"\n"
                       "[text]\nprice = \"5\"\nicon = \"halvoria:0x0a\"\nname.en = \"\"\n"
                       "[flag]\nprice = true\nicon = \"halvoria:1\"\npicture = \"harbour:rope\"\n"
                       "[most]\nprice = 10000\nicon = \"halvoria:30\"\ncolour = \"red\"\n"
                       "[german]\nprice = 5\nicon = \"halvoria:24\"\nname.de = \"Ziegel\"\n"
                       "[copy]\nprice = 5\nicon = \"pack:german\"\nname.en = \"x\"\n"
                       "[nameless]\nprice = 5\nicon = \"halvoria:wool\"\npicture = \"harbour:pearl\"\n"
                       "[Iron]\n[\"pack:german\"]\n")},
            {"limit", seed_text(limit)},
        };
    }
    // 4, 004 and 0x4 write the same number in three ways, so several tables can address one class,
    // while 4x has a letter too many. The public lists try both separators, the comma and the bar,
    // with blank parts, a trailing comma, a doubled bar and nine entries. The last table goes back
    // to pack:a, which an earlier table of this text declares.
    if (target == "fuzz_classes_file") {
        return {
            {"harbour", seed_text(halvwrite::kHarbourClasses)},
            {"cases",
             seed_text("[\"halvoria:4\"]\ntax = 18\nshare = 100\nneed.\"halvoria:cloth\" = 73\n"
                       "[\"halvoria:004\"]\nneed.\"halvoria:tools\" = 74\nlike = \"halvoria:0\"\n"
                       "[\"halvoria:aristocrats\"]\nneed.\"halvoria:food\" = 5\n[\"halvoria:5\"]\n"
                       "[\"halvoria:0x4\"]\n[\"halvoria:4x\"]\n[\"halvoria:settlers\"]\n"
                       "[a]\nname.en = \"A\"\npublic = \"market, chapel | church\"\n"
                       "[b]\nname.en = \"B\"\npublic = \" \"\nneed.\"harbour:pearls\" = 100000\n"
                       "[c]\nname.en = \"C\"\nlike = \"pack:a\"\npublic = \"market | harbour:crane, "
                       "harbour:bell_tower\"\n"
                       "[d]\nname.en = \"D\"\n[e]\npublic = \"market,\"\n[f]\npublic = \"chapel ||church\"\n"
                       "[g]\npublic = \"a,b,c,d,e,f,g,h,i\"\nname.en = \"\"\n[h]\ntax = 3\n"
                       "[\"pack:a\"]\nmax_per_house = 0\nhiscore = 10001\ncolour = 1\n")},
        };
    }
    // Neighbouring values stand on both sides of an edge: -1 and 0, 10000000 and 10000001. One
    // level is written as 1, 001 and 0x1. The message of pack:docks has 128 letters after its pk:
    // prefix, built in code to keep the length visible.
    if (target == "fuzz_levels_file") {
        std::string limit;
        for (int i = 0; i < 224; ++i) {
            limit += "[l" + std::to_string(i) + "]\nclass = \"halvoria:0\"\nmin_inhabitants = 1\n";
        }
        // Comes after the 224 tables, so the reader meets this number when those are already
        // behind it.
        limit += "[\"halvoria:32\"]\nmin_inhabitants = 7\n";
        return {
            {"harbour", seed_text(halvwrite::kHarbourLevels)},
            {"cases", seed_text("[\"halvoria:market\"]\n[\"halvoria:1\"]\nmin_inhabitants = -1\n"
                                "[\"halvoria:001\"]\nmin_inhabitants = 10000000\nmessage = \"\"\n"
                                "[\"halvoria:0\"]\n[\"halvoria:33\"]\n[\"halvoria:0x1\"]\n"
                                "[docks]\nclass = \"harbour:sailors\"\nmin_inhabitants = 0\n"
                                "[yard]\nclass = \"halvoria:1\"\n[pier]\nmin_inhabitants = 10000001\n"
                                "[quay]\nclass = \"halvoria:2\"\nmin_inhabitants = 3\nmessage = \"open\"\n"
                                "[\"pack:docks\"]\nmessage = \"pk:" +
                                std::string(128, 'm') + "\"\ncolour = 1\n")},
            {"limit", seed_text(limit)},
        };
    }
    // 0x5655 is 22101, so two tables name one building, once in decimal and once in hexadecimal.
    // The misspelt imgae is a case of its own and must stay.
    if (target == "fuzz_building_images_file") {
        return {
            {"harbour", seed_text(halvwrite::kHarbourBuildingImages)},
            {"cases",
             seed_text("image = \"harbour:crates\"\ncolour = 1\n[\"halvoria:20001\"]\nimgae = \"x\"\n"
                       "[\"halvoria:warehouse_1\"]\n[\"halvoria:22101\"]\nimage = \"pack:walls\"\n"
                       "[\"halvoria:0x5655\"]\nimage = \"harbour:crates\"\ncolour = 2\n"
                       "[\"halvoria:20301\"]\nimage = 40000\n[\"halvoria:20515\"]\nimage = true\n"
                       "[\"halvoria:20803\"]\nimage = \"harbour:none\"\n"
                       "[\"halvoria:chapel\"]\nimage = \"harbour:sloop\"\n")},
            {"twice", seed_text("[\"halvoria:warehouse_1\"]\nimage = \"harbour:crates\"\n"
                                "image = \"harbour:sloop\"\n")},
        };
    }
    // 0x2 stands beside 0X2, +2 and an empty name, forms that the figure names in
    // package_figures_test.cpp refuse. 1023 is the highest number that a figure of a package can
    // get there. shadow is given once as a boolean and once as 0.
    if (target == "fuzz_figure_images_file") {
        return {
            {"harbour", seed_text(halvwrite::kHarbourFigureImages)},
            {"cases",
             seed_text("image = \"pack:dots\"\n[\"halvoria:swordsman\"]\nimage = \"pack:dots\"\n"
                       "[\"halvoria:0x2\"]\nimage = \"harbour:sloop\"\nshadow = false\n"
                       "[\"halvoria:0X2\"]\n[\"halvoria:+2\"]\n[\"halvoria:\"]\n[\"halvoria:knight\"]\n"
                       "[\"halvoria:1023\"]\nimage = \"pack:dots\"\n[\"halvoria:21\"]\nshadow = 0\n"
                       "image = \"harbour:sloop\"\n[\"halvoria:23\"]\nimage = \"harbour:none\"\nsize = 1\n"
                       "[\"halvoria:cavalry\"]\nimage = \"harbour:crates\"\n")},
        };
    }
    // Three texts with different aims. The first cases vary the service key as a text, a number
    // and a boolean. The tables in buildings put the sizes at 0, 255 and 256, the edges of what 8
    // bits hold, and the sprite at 65534 and 70000, on both sides of the 16 bit limit. The two
    // generated texts are long runs of tables that differ in their names alone.
    if (target == "fuzz_own_buildings_file") {
        std::string limit;
        for (int i = 0; i < 52; ++i) limit += "[s" + std::to_string(i) + "]\nservice = true\n";
        std::string many;
        for (int i = 0; i < 258; ++i) many += "[b" + std::to_string(i) + "]\nlike = \"halvoria:22301\"\n";
        return {
            {"cases", seed_text("service = true\n[chapel]\nlike = \"halvoria:chapel\"\nservice = true\n"
                                "[\"other:inn\"]\nservice = true\n[b]\nservice = \"true\"\n[c]\nservice = 1\n"
                                "[d]\nservice = false\n[Chapel]\nservice = true\n")},
            {"limit", seed_text(limit)},
            {"harbour", seed_text(halvwrite::kHarbourOwnBuildings)},
            {"buildings",
             seed_text(
                 "[keep]\nlike = \"halvoria:20515\"\nclass = \"halvoria:settlers\"\n"
                 "[home]\nlike = \"halvoria:22202\"\nclass = \"harbour:sailors\"\nlevel = \"\"\n"
                 "[a]\nlike = \"halvoria:20515\"\ngfx = 70000\nsize_x = 0\nsize_y = 256\n"
                 "[b]\nlike = \"halvoria:20515\"\ngfx = \"harbour:crates\"\nsize_x = 255\n"
                 "[c]\nlike = \"halvoria:20515\"\ngfx = 65534\nware = \"\"\nraw = \"\"\nraw2 = \"\"\n"
                 "[d]\nlike = \"halvoria:20515\"\nware = \"harbour:pearls\"\nfigure = \"harbour:marines\"\n"
                 "[e]\nlike = \"halvoria:20515\"\nfigure = \"halvoria:carrier\"\nbuild_sound = "
                 "\"harbour:bell\"\n"
                 "level = \"halvoria:1\"\nservice = true\n[f]\nsize_x = 2\n[g]\nlike = 5\n"
                 "[\"harbour:harbour_chapel\"]\n[\"harbour:pearl_diver\"]\nlike = \"halvoria:castle\"\n"
                 "service = true\n[\"pack:keep\"]\n[\"harbour:none\"]\n[Keep]\nlike = \"halvoria:20515\"\n"
                 "sizex = 1\n")},
            {"many", seed_text(many)},
        };
    }
    // 65 plain copies are one more than the 64 figures a package may declare, the limit that
    // package_figures_test.cpp checks.
    if (target == "fuzz_own_figures_file") {
        std::string limit;
        for (int i = 0; i < 65; ++i) limit += "[f" + std::to_string(i) + "]\nlike = \"halvoria:carrier\"\n";
        // Covers the outcomes a table can have: plain figures with a unit's fields, a tint with
        // and without an image, images that may be too small, and shadow = 0. The table later
        // copies pack:latest, which is declared after it, and latest copies pack:more_marines,
        // which is declared before it, so both directions are there.
        return {
            {"harbour", seed_text(halvwrite::kHarbourOwnFigures)},
            {"cases",
             seed_text(
                 "like = \"halvoria:carrier\"\n[walker]\nlike = \"halvoria:carrier\"\nicon = "
                 "\"harbour:anchor\"\n"
                 "tint = true\nname.en = \"Walker\"\n[riders]\nlike = \"halvoria:cavalry\"\ntint = true\n"
                 "[painted]\nlike = \"halvoria:musketeer\"\nimage = \"harbour:marines\"\ntint = true\n"
                 "[few]\nlike = \"halvoria:swordsman\"\nimage = \"harbour:sloop\"\n"
                 "[dotted]\nlike = \"halvoria:cannoneer\"\nimage = \"pack:dots\"\n"
                 "[spears]\nlike = \"halvoria:spearman\"\n[one]\nlike = \"halvoria:0x5\"\n"
                 "[frigate]\nlike = \"halvoria:small_warship\"\nshadow = false\nhit_sound = "
                 "\"harbour:bell\"\n"
                 "[trader]\nlike = \"halvoria:free_trader\"\nshot_sound = \"harbour:bell\"\n"
                 "[shadowy]\nlike = \"halvoria:carrier\"\nshadow = 0\n[sond]\nlike = \"halvoria:carrier\"\n"
                 "sond = \"harbour:bell\"\n[more_marines]\nlike = \"harbour:marines\"\n"
                 "[tender]\nlike = \"harbour:clipper\"\nimage = \"harbour:sloop\"\ntint = true\n"
                 "[later]\nlike = \"pack:latest\"\n[latest]\nlike = \"pack:more_marines\"\n"
                 "[Bad]\n[none]\nshadow = true\n")},
            {"limit", seed_text(limit)},
        };
    }
    // 4294967297 is 2^32 + 1 and would pass for 1 if it were cut to 32 bits. rival_money_percent
    // stands in two sections, so a reader has to go by the section as well as by the key.
    if (target == "fuzz_balance_file") {
        return {
            {"harbour", seed_text(halvwrite::kHarbourBalance)},
            {"cases",
             seed_text("max_held = 3\n[trader]\nmax_held = 0\nmax_held = 200\nholds = 3\nmax_buy = -1\n"
                       "[computer_strategy]\npressure_percent = 99\nwar_units = 7\n"
                       "[computer_military]\nrival_money_percent = 30\n[computer_stages]\n"
                       "rival_money_percent = 30\n[\"halvoria:hunters_hut\"]\nradius = 12\n"
                       "[\"halvoria:0x5017\"]\nproduce = 65\n[\"harbour:pearl_diver\"]\nproduce = 2\n"
                       "[computer_budget]\ncushion_minutes = \"5\"\nhorizon_minutes = 4294967297\n")},
        };
    }
    // The hexadecimal escapes spell an umlaut in UTF-8. Such an escape runs on for as long as
    // hexadecimal digits follow, and it ends here because r is none; a word that goes on with a
    // letter from a to f would need its literal split. The lists have an empty element, spaces at
    // both ends and the same building twice.
    if (target == "fuzz_climates_file") {
        std::string limit;
        for (int i = 0; i < 3; ++i) limit += "[c" + std::to_string(i) + "]\nlike = \"north\"\n";
        return {
            {"reefs", seed_text(halvwrite::kReefsClimates)},
            {"cases",
             seed_text(
                 "like = \"north\"\n[warm]\nlike = \"south\"\nname = \"Warm\"\nname.de = \"W\xc3\xa4rmer\"\n"
                 "\"name.\" = \"\"\ncrops = \" wine, sugar, , cocoa \"\nshare = 50\nshare.giants = 101\n"
                 "share.\"pack:atolls\" = 20\n\"share.a\\tb\" = 1\n"
                 "forest = \"halvoria:mixed_forest, pack:grove, halvoria:22702, pack:none\"\n"
                 "ground = \"halvoria:22702, pack:field, halvoria:22702\"\ncolour = 1\n"
                 "[cold]\nlike = \"North\"\n[dry]\nlike = 1\n[Wet]\nlike = \"south\"\n"
                 "[plain]\nlike = \"north\"\ncrops = 3\nshare = -1\nforest = true\nground = \"\"\n")},
            {"limit", seed_text(limit)},
        };
    }
    // The table copy builds on big from above it, while early names late, which follows it. ouline
    // is misspelt on purpose, as an unknown key. The escapes in title.de are the UTF-8 bytes of
    // one letter.
    if (target == "fuzz_landscapes_file") {
        std::string limit;
        for (int i = 0; i < 33; ++i) limit += "[l" + std::to_string(i) + "]\nlike = \"varied\"\n";
        return {
            {"reefs", seed_text(halvwrite::kReefsLandscapes)},
            {"cases",
             seed_text("land = 9\n[big]\nlike = \"giants\"\nmin = 40\ntitle = \"Big\"\n"
                       "title.de = \"Gro\xc3\x9f\"\n\"title.\" = \"\"\ntitle.EN = \"B\"\n"
                       "[copy]\nlike = \"pack:big\"\nland = 50\nspread = \"huge\"\nmountains = \"much\"\n"
                       "lakes = 0\nveins = -1\ngap = true\nname = \"Copy\"\n"
                       "[early]\nlike = \"pack:late\"\n[late]\nlike = 3\nmax = \"20\"\n"
                       "[wet]\nlike = \"other:wet\"\nouline = \"long\"\n[taken]\n[Bad-Name]\n")},
            {"limit", seed_text(limit)},
        };
    }
    if (target == "fuzz_islands_file") {
        // The text, a NUL and the bytes of the one island file, island.scp.
        const auto with_file = [](std::string text, const SeedBytes& file) {
            SeedBytes bytes(text.begin(), text.end());
            // The first NUL marks where the text ends, so the text must hold none itself. The
            // island's bytes after it may.
            bytes.push_back(0);
            bytes.insert(bytes.end(), file.begin(), file.end());
            return bytes;
        };
        std::string reefs(halvwrite::kReefsIslands);
        // Both tables of the sample are pointed at the one file name that the seed can carry.
        for (const std::string_view name : {"islands/atoll.scp", "islands/lagoon.scp"}) {
            // Changes the first place where the name occurs. If the sample no longer had the name,
            // find would give npos and replace would throw std::out_of_range, so the test would
            // fail and not store a wrong seed.
            reefs.replace(reefs.find(name), name.size(), "island.scp");
        }
        const SeedBytes atoll = halvwrite::reefs_atoll();
        // The first two seeds share their text and differ in the island behind it. The third
        // carries just the first 40 bytes of the atoll, an island file cut short, and so needs an
        // atoll of at least that length. Its tables try a climate with an empty first or second
        // part, a path that leaves the folder and comes back, and one with a backslash.
        return {
            {"reefs_atoll", with_file(reefs, atoll)},
            {"reefs_lagoon", with_file(reefs, halvwrite::reefs_lagoon())},
            {"cases",
             with_file(
                 "file = \"island.scp\"\n[Atoll]\nfile = \"island.scp\"\n[a]\nfile = \"../pack/island.scp\"\n"
                 "[b]\nfile = \"island.scp\"\nclimate = \":warm\"\nsize = 1\n[c]\nclimate = \"reefs:\"\n"
                 "[d]\nfile = \"island.scp\"\nname.de = 3\nname.en = \"\"\n[e]\nfile = \"sub\\\\x.scp\"\n",
                 SeedBytes(atoll.begin(), atoll.begin() + 40))},
        };
    }
    // 0x5017 is 20503, so the second and third tables change one building under two spellings,
    // with a different field in each. baker, the unprefixed bakery and 0x without digits are near
    // misses of an id.
    if (target == "fuzz_buildings_file") {
        return {
            {"harbour", seed_text(halvwrite::kHarbourBuildings)},
            {"cases",
             seed_text("radius = 3\n[\"halvoria:bakery\"]\nproduce = 2\nproduce = 0\ncost_money = 100000\n"
                       "[\"halvoria:20503\"]\nradius = 32\n[\"halvoria:0x5017\"]\nworkers = 1001\n"
                       "[\"halvoria:99999\"]\nmax_stock = 255\n[\"halvoria:baker\"]\n[bakery]\n"
                       "[\"halvoria:0x\"]\n[\"harbour:harbour_chapel\"]\nhealth = 10000\nsmell = 1\n")},
        };
    }
    // 4294967295 is the largest number that 32 bits hold and lies far beyond a table of figures.
    // 0x17 is 23. The table for the marines mixes a figure's field with produce, which the
    // building seeds use.
    if (target == "fuzz_figures_file") {
        return {
            {"harbour", seed_text(halvwrite::kHarbourFigures)},
            {"cases", seed_text("speed = 1\n[\"halvoria:swordsman\"]\nhealth = 50\nhealth = 0\n"
                                "[\"halvoria:large_warship\"]\nholds = 9\nholds = 8\n[\"halvoria:0x17\"]\n"
                                "load_slowdown = 0\n[\"halvoria:4294967295\"]\nspeed = 10000\n"
                                "[\"harbour:marines\"]\nrange = 32\nproduce = 2\n[clipper]\nspeed = 600\n")},
        };
    }
    // The first cases address one faction as mine and as pack:mine, and give ships.max the value
    // 2^16. The second text tries language tags with a region, in capitals, with a digit, empty
    // and 17 letters long, and lets factions replace the game's, another package's and themselves.
    if (target == "fuzz_factions_file") {
        return {
            {"harbour", seed_text(halvwrite::kHarbourFactions)},
            {"cases",
             seed_text("behaviour = \"pirates\"\n[mine]\nbehaviour = \"pirates\"\nnests.per = 0\n"
                       "[\"pack:mine\"]\nbehaviour = \"natives\"\nname.en = \"A\"\n[\"other:mine\"]\n"
                       "[fair]\nbehaviour = \"free trader\"\n[trade]\nbehaviour = \"trader\"\n"
                       "scripted = true\nships.max = 65536\n")},
            {"names_and_replacements",
             seed_text(
                 "[\"halvoria:natives\"]\nname.pt-BR = \"x\"\nname.EN = \"y\"\nname.e1 = \"z\"\n"
                 "\"name.\" = \"w\"\nname.abcdefghijklmnopq = \"v\"\nreplaces = \"halvoria:neutral\"\n"
                 "[mine]\nbehaviour = \"pirates\"\nreplaces = \"pirates\"\nnests.per = -1\n"
                 "[smug]\nbehaviour = \"pirates\"\nreplaces = \"harbour:smugglers\"\nnests.min = \"2\"\n"
                 "[self]\nbehaviour = \"pirates\"\nreplaces = \"self\"\n"
                 "[other]\nbehaviour = \"settlers\"\nreplaces = \"halvoria:pirates\"\nscripted = true\n")},
        };
    }
    // The interface seeds. 65535 and 65536 lie on both sides of the 16 bit limit, and
    // start:4294967296 is 2^32, one more than 32 bits hold. tools:12 and tools:012 may name the
    // same button, and the ids with a sign, without a number or with a capital are near misses.
    return {
        {"banners", seed_text(halvwrite::kBannersInterface)},
        {"cases", seed_text("icon = \"harbour:anchor\"\n[\"bauhaus:70000\"]\nicon = \"harbour:pearl\"\n"
                            "keepsake = 65535\n[\"tools:13\"]\nicon = \"harbour:anchor\"\nkeepsake = 65536\n"
                            "[\"tools:14\"]\nicon = \"harbour:anchor\"\nkeepsake = -1\n"
                            "[\"Tools:1\"]\n[\"panel:1\"]\n[\"tools:\"]\n[\"tools:+1\"]\n[\"tools:-1\"]\n"
                            "[\"start:4294967296\"]\n[\"symbol:2\"]\nicon = \"tavrolan:move\"\nkepsake = 1\n"
                            "[\"bauship:0\"]\n[\"tools:12\"]\nicon = \"harbour:rope\"\n"
                            "[\"tools:012\"]\nicon = \"harbour:anchor\"\nkeepsake = 15\n")},
    };
}

TEST(PackageFuzzSeeds, TheDataFileSeedsAreAsMade) {
    // A target needs its name here for its seeds to be stored and checked. fuzz_interface_file is
    // the one that relies on the seeds at the end of data_file_seeds.
    for (const char* target :
         {"fuzz_graphics_file",      "fuzz_icons_file",           "fuzz_sounds_file",
          "fuzz_arms_file",          "fuzz_flags_file",           "fuzz_interface_file",
          "fuzz_goods_file",         "fuzz_classes_file",         "fuzz_levels_file",
          "fuzz_factions_file",      "fuzz_building_images_file", "fuzz_figure_images_file",
          "fuzz_own_buildings_file", "fuzz_own_figures_file",     "fuzz_balance_file",
          "fuzz_buildings_file",     "fuzz_climates_file",        "fuzz_figures_file",
          "fuzz_landscapes_file",    "fuzz_islands_file"}) {
        const std::vector<PackageSeed> made = data_file_seeds(target);
        const std::vector<PackageSeed> stored = kept(target, made);
        for (std::size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(std::string(target) + "/" + made[i].name);
            // Unlike the manifest and zip seeds these are compared byte by byte, and how a reader
            // takes them is not looked at. A change to a seed or to a sample it is made from
            // therefore fails here until the stored seeds are written again with
            // TAVRO_WRITE_FUZZ_SEEDS=1.
            EXPECT_EQ(stored[i].bytes, made[i].bytes);
        }
    }
}

}  // namespace
