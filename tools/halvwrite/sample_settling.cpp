// What the tutorial's settling chapter asks the player to build, in the
// building table and under the build menu's buttons: a forester, a fisher's
// hut, a road, a settler's house, a sheep farm and a market stall.

#include <string>

#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_interface.h"
#include "tools/halvwrite/text_cod_writer.h"

namespace halvwrite {

namespace {

// A button's picture in BAUHAUS: the build icons' base and the category's
// first picture plus the button's place in it.
constexpr std::int64_t settling_picture(std::int64_t category_first, std::int64_t index) {
    return sample_interface::kBuildIconBase + category_first + index;
}

void settling_kind(CodBuilder& b, std::int64_t record, std::int64_t id, std::string_view kind,
                   std::uint32_t piece, std::int64_t picture) {
    b.object("HAUS", record).set("Id", id).set("Kind", {kind});
    b.set("Gfx", static_cast<std::int64_t>(sample_sprites::kSettling.first + piece)).set("Size", {1, 1});
    b.set("Baugfx", picture);
}

}  // namespace

void add_sample_settling_buildings(CodBuilder& b, std::int64_t& record) {
    b.comment(
        "the tutorial's settling chapter: forester, fisher's hut, road, house, sheep farm and market stall");
    settling_kind(b, ++record, kSettleForester, "GEBAEUDE", 0, settling_picture(44, 1));
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_BAUKOST", 0).set("Money", 50).set("Holz", 2).end_object();
    b.end_object();
    settling_kind(b, ++record, kSettleFisher, "GEBAEUDE", 1, settling_picture(63, 4));
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_BAUKOST", 0).set("Money", 50).set("Holz", 2).end_object();
    b.end_object();
    settling_kind(b, ++record, kSettleRoad, "STRASSE", 2, settling_picture(15, 0));
    b.set("Wegspeed", {50, 50, 50, 50}).set("Ruinenr", {"RUINE_ROAD_STEIN"});
    b.object("HAUS_BAUKOST", 0).set("Money", 5).end_object();
    b.end_object();
    settling_kind(b, ++record, kSettleHouse, "GEBAEUDE", 3, settling_picture(71, 0));
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"WOHNUNG"}).set("BGruppe", 0).set("Bauinfra", {"INFRA_NIX"});
    b.end_object();
    b.object("HAUS_BAUKOST", 0).set("Holz", 3).end_object();
    b.end_object();
    settling_kind(b, ++record, kSettleSheepFarm, "GEBAEUDE", 4, settling_picture(44, 5));
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_BAUKOST", 0).set("Money", 100).set("Holz", 4).end_object();
    b.end_object();
    settling_kind(b, ++record, kSettleMarket, "GEBAEUDE", 5, settling_picture(71, 1));
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_MARKT"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"MARKT"}).set("Radius", {"RADIUS_MARKT"}).set("Maxlager", 30);
    b.end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 150).set("Holz", 4).end_object();
    b.end_object();
}

void add_sample_settling_texts(std::vector<TextSection>& sections) {
    find_section(sections, "FARM")->lines[1] = "Forester";
    find_section(sections, "FARM")->lines[5] = "Sheep farm";
    find_section(sections, "HAFEN")->lines[4] = "Fisher's hut";
    find_section(sections, "STRASSE")->lines[0] = "Cobbled road";
    find_section(sections, "DIVERS")->lines[0] = "Settler's house";
    find_section(sections, "DIVERS")->lines[1] = "Market stall";
}

}  // namespace halvwrite
