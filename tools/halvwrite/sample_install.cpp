#include "tools/halvwrite/sample_install.h"

#include "assets/cod.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/installation.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_graphics.h"

namespace halvwrite {

namespace {

constexpr std::int64_t kIdBase = 20000;

void kind(CodBuilder& b, std::int64_t record, std::int64_t id, std::string_view kind_name, std::uint32_t gfx,
          std::int64_t size = 1) {
    b.object("HAUS", record).set("Id", id).set("Kind", {kind_name}).set("Gfx", gfx).set("Size", {size, size});
}

}  // namespace

std::string sample_haeuser_text() {
    namespace s = sample_sprites;
    CodBuilder b;
    b.comment("object table of the sample installation");
    b.set("Nahrung", {"0.5"});

    b.comment("sea, with fish as its resource");
    kind(b, 0, 20101, "MEER", s::kWater.first);
    b.set("Wegspeed", {0, 0, 0, 0});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTOFF"}).set("Ware", {"FISCHE"}).end_object();
    b.end_object();

    b.comment("grass, beach and road");
    kind(b, 1, kIdBase + kSampleGround, "BODEN", s::kGrass.first);
    b.end_object();
    kind(b, 2, kIdBase + kSampleBeach, "STRAND", s::kSand.first);
    b.end_object();
    kind(b, 3, 20301, "STRASSE", s::kEarth.first);
    b.set("Wegspeed", {200, 200, 200, 200}).set("Ruinenr", {"RUINE_ROAD_STEIN"});
    b.object("HAUS_BAUKOST", 0).set("Money", 5).end_object();
    b.end_object();

    b.comment("warehouse on 2 x 2 tiles");
    kind(b, 4, kIdBase + kSampleWarehouse, "GEBAEUDE", s::kWarehouse.first, 2);
    b.set("Ruinenr", {"RUINE_KONTOR_1"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"KONTOR"}).set("Radius", {"RADIUS_MARKT"}).set("Maxlager", 30);
    b.set("Maxware", {4, 4});
    b.set("Figurnr", {"TRAEGER"}).set("Figuranz", 1).set("Kosten", {10, 5}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 100).set("Werkzeug", 3).set("Holz", 2).end_object();
    b.end_object();

    b.comment("house of the first class");
    kind(b, 5, kIdBase + kSampleHouse, "GEBAEUDE", s::kHouse.first);
    b.set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"WOHNUNG"}).set("BGruppe", 0).set("Bauinfra", {"INFRA_NIX"});
    b.end_object();
    b.object("HAUS_BAUKOST", 0).set("Holz", 3).end_object();
    b.end_object();

    b.comment("a field of grain, growing on ploughed earth");
    kind(b, 6, kIdBase + kSampleField, "GEBAEUDE", s::kEarth.first + 1);
    b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTWACHS"}).set("Ware", {"KORN"}).end_object();
    b.end_object();

    b.comment("the goods the sample game trades, without sprites of their own");
    kind(b, 7, kIdBase + kSampleFood, "GEBAEUDE", s::kCount);
    b.object("HAUS_PRODTYP", 0).set("Ware", {"NAHRUNG"}).end_object();
    b.end_object();
    kind(b, 8, kIdBase + kSampleCloth, "GEBAEUDE", s::kCount + 1);
    b.object("HAUS_PRODTYP", 0).set("Ware", {"STOFFE"}).end_object();
    b.end_object();

    b.comment("kinds the game needs by id");
    kind(b, 9, 21108, "GEBAEUDE", s::kGrass.first + 2);
    b.end_object();
    kind(b, 10, 22601, "RUINE", s::kSand.first + 1);
    b.end_object();
    kind(b, 11, 22722, "BODEN", s::kGrass.first + 1);
    b.end_object();

    add_residents_and_levels(b);
    return b.text;
}

Bytes sample_haeuser_cod() {
    return tavro::assets::encode_cod(sample_haeuser_text());
}

std::string sample_text_text() {
    // Line n of WARE names good n; the sample trades food (14) and cloth (19).
    std::string text = "[WARE]\n";
    const char* wares[] = {
        "",       "",      "Iron ore", "Gold",   "Wool",    "Sugar",   "Tobacco", "Cattle",
        "Grain",  "Flour", "Iron",     "Swords", "Muskets", "Cannons", "Food",    "Tobacco products",
        "Spices", "Cocoa", "Liquor",   "Cloth",  "Clothes"};
    for (const char* ware : wares) {
        text += ware;
        text += '\n';
    }
    text += "[END]\n[HAUS]\nSea\nGrass\nBeach\nRoad\nWarehouse\nHouse\nGrain field\n[END]\n";
    return text;
}

Bytes sample_text_cod() {
    return tavro::assets::encode_cod(sample_text_text());
}

std::string sample_game_dat() {
    return "Objekt: SPIELNAME\r\n\tName: 0, \"Sample game\"\r\nEndObj\r\n";
}

halvkit::core::Result<halvkit::core::Ok> write_sample_installation(const std::filesystem::path& root) {
    InstallationSpec spec;
    // The graphics writer puts real palette and sprite files where the key
    // files lie; only the object tables come from here.
    spec.key_files.clear();
    spec.files.emplace_back("Haeuser.COD", sample_haeuser_cod());
    spec.files.emplace_back("FIGUREN.cod", minimal_figuren_cod());
    spec.files.emplace_back("Text.cod", sample_text_cod());
    const std::string game_dat = sample_game_dat();
    spec.files.emplace_back("Game.dat", Bytes(game_dat.begin(), game_dat.end()));
    spec.files.emplace_back(kSampleScenarioPath, sample_scenario());
    spec.files.emplace_back(kSampleSavegamePath, sample_savegame());
    auto written = write_installation(root, spec);
    if (!written.ok()) {
        return written;
    }
    return write_sample_graphics(root);
}

}  // namespace halvwrite
