// What the tutorial's settling chapter asks the player to build, in the
// building table and under the build menu's buttons: a forester, a fisher's
// hut, a road, a settler's house, a sheep farm and a marketplace; and the
// other town buildings the computers build.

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
                   std::uint32_t gfx, std::int64_t picture, std::int64_t w = 1, std::int64_t h = 1) {
    b.object("HAUS", record).set("Id", id).set("Kind", {kind});
    b.set("Gfx", static_cast<std::int64_t>(gfx)).set("Size", {w, h});
    if (picture != 0) b.set("Baugfx", picture);
}

std::uint32_t settling_piece(std::uint32_t piece) {
    return sample_sprites::kSettling.first + piece;
}

}  // namespace

void add_sample_settling_buildings(CodBuilder& b, std::int64_t& record) {
    namespace s = sample_sprites;
    b.comment(
        "the tutorial's settling chapter: forester, fisher's hut, road, house, sheep farm and marketplace;"
        " the house and the marketplace are the computers' too");
    settling_kind(b, ++record, kSettleForester, "GEBAEUDE", settling_piece(0), settling_picture(44, 1));
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_BAUKOST", 0).set("Money", 50).set("Holz", 2).end_object();
    b.end_object();
    settling_kind(b, ++record, kSettleFisher, "GEBAEUDE", settling_piece(1), settling_picture(63, 4));
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_BAUKOST", 0).set("Money", 50).set("Holz", 2).end_object();
    b.end_object();
    settling_kind(b, ++record, kSettleRoad, "STRASSE", settling_piece(2), settling_picture(15, 0));
    b.set("Wegspeed", {50, 50, 50, 50}).set("Ruinenr", {"RUINE_ROAD_STEIN"});
    b.object("HAUS_BAUKOST", 0).set("Money", 5).end_object();
    b.end_object();
    // A house of the first class, unlocked from the start, built with the
    // sound of a house.
    settling_kind(b, ++record, kSettleHouse, "GEBAEUDE", s::kTownHouse.first, settling_picture(71, 0), 2, 2);
    b.set("Rotate", 4).set("Grundflg", 1).set("Ruinenr", {"RUINE_HOLZ"}).set("Bausample", 67);
    b.object("HAUS_PRODTYP", 0).set("Kind", {"WOHNUNG"}).set("BGruppe", 0).set("Bauinfra", {"INFRA_NIX"});
    b.end_object();
    b.object("HAUS_BAUKOST", 0).set("Holz", 3).end_object();
    b.end_object();
    settling_kind(b, ++record, kSettleSheepFarm, "GEBAEUDE", settling_piece(3), settling_picture(44, 5));
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_BAUKOST", 0).set("Money", 100).set("Holz", 4).end_object();
    b.end_object();
    // It holds every ware, by which the computers know a market, and is
    // built with the sound of a market.
    settling_kind(b, ++record, kSettleMarket, "GEBAEUDE", s::kMarketplace.first, settling_picture(71, 1), 4,
                  3);
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_MARKT"}).set("Bausample", 38);
    b.object("HAUS_PRODTYP", 0)
        .set("Kind", {"MARKT"})
        .set("Ware", {"ALLWARE"})
        .set("Radius", {"RADIUS_MARKT"});
    b.set("Maxlager", 30).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 150).set("Holz", 4).end_object();
    b.end_object();
}

void add_sample_town_buildings(CodBuilder& b, std::int64_t& record) {
    namespace s = sample_sprites;
    b.comment("what the computers build by id or by what it makes: paved road, plaza, woodcutter and fisher");
    settling_kind(b, ++record, kTownPavedRoad, "STRASSE", s::kPavedRoad.first, 0);
    b.set("Wegspeed", {40, 40, 40, 40}).set("Ruinenr", {"RUINE_ROAD_STEIN"});
    b.object("HAUS_BAUKOST", 0).set("Money", 10).set("Ziegel", 1).end_object();
    b.end_object();
    settling_kind(b, ++record, kTownSquare, "PLATZ", s::kSquare.first, 0);
    b.set("Wegspeed", {40, 40, 40, 40}).set("Ruinenr", {"RUINE_ROAD_STEIN"});
    b.object("HAUS_BAUKOST", 0).set("Money", 10).end_object();
    b.end_object();
    settling_kind(b, ++record, kTownWoodcutter, "GEBAEUDE", s::kWoodcutter.first, 0, 2, 2);
    b.set("Rotate", 4).set("Grundflg", 1).set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"HANDWERK"}).set("Ware", {"HOLZ"}).set("Rohstoff", {"BAUM"});
    b.set("Prodmenge", 1).set("Rohmenge", 1).set("Interval", 30).set("Maxlager", 6).set("Radius", 4);
    b.set("Arbeiter", 2).set("Kosten", {5, 2}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 50).set("Werkzeug", 1).end_object();
    b.end_object();
    // The fisher's hut stands on the beach itself, turned to the sea as the beach piece is.
    settling_kind(b, ++record, kTownFisher, "STRANDHAUS", s::kFisher.first, 0);
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_PRODTYP", 0)
        .set("Kind", {"FISCHEREI"})
        .set("Ware", {"NAHRUNG"})
        .set("Rohstoff", {"FISCHE"});
    b.set("Prodmenge", 1).set("Rohmenge", 1).set("Interval", 30).set("Maxlager", 6).set("Radius", 4);
    b.set("Arbeiter", 1).set("Figurnr", {"FISCHER"}).set("Figuranz", 1).set("Kosten", {5, 2}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 100).set("Werkzeug", 3).set("Holz", 2).end_object();
    b.end_object();
}

void add_sample_settling_texts(std::vector<TextSection>& sections) {
    find_section(sections, "FARM")->lines[1] = "Forester";
    find_section(sections, "FARM")->lines[5] = "Sheep farm";
    find_section(sections, "HAFEN")->lines[4] = "Fisher's hut";
    find_section(sections, "STRASSE")->lines[0] = "Dirt road";
    find_section(sections, "DIVERS")->lines[0] = "Settler's house";
    find_section(sections, "DIVERS")->lines[1] = "Marketplace";
}

}  // namespace halvwrite
