/*
 * Builds the contents of a small game installation in memory and writes them below a root folder.
 * The object table and the figure table are written as text through a CodBuilder and then encoded;
 * other functions make the text sections, the panel layouts and Game.dat. Records refer to one
 * another by name, number and sprite: a building names the figures and goods it works with, and
 * its pictures come from the shared sprite ranges, so a change in one table often needs its
 * counterpart elsewhere. write_sample_installation runs the whole: the common files first, then
 * further scenarios and saved games, then graphics, sounds and videos. The order matters in one
 * place, where the six-party game takes over a saved-game slot filled before.
 */
#include "tools/halvwrite/sample_install.h"

#include <array>
#include <optional>
#include <tuple>

#include "assets/cod.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/endless_games.h"
#include "tools/halvwrite/font_writer.h"
#include "tools/halvwrite/gad_writer.h"
#include "tools/halvwrite/installation.h"
#include "tools/halvwrite/planned_game.h"
#include "tools/halvwrite/rival_game.h"
#include "tools/halvwrite/sample_bink_video.h"
#include "tools/halvwrite/sample_castle.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_interface.h"
#include "tools/halvwrite/sample_menus.h"
#include "tools/halvwrite/sample_options.h"
#include "tools/halvwrite/sample_results.h"
#include "tools/halvwrite/sample_shapes.h"
#include "tools/halvwrite/sample_sounds.h"
#include "tools/halvwrite/sample_templates.h"
#include "tools/halvwrite/sample_tutorial.h"
#include "tools/halvwrite/sample_videos.h"
#include "tools/halvwrite/sample_words.h"
#include "tools/halvwrite/seat_games.h"
#include "tools/halvwrite/trouble_game.h"

namespace halvwrite {

namespace {

// Island tiles carry an object's number without this base, while the object table carries the full
// id. The grain field, 21301 in the table, lies on the map as 1301. Ids written out in full below,
// such as 20101 or 22601, and those of the island shapes and the endless games already include it
// and must not have it added again.
constexpr std::int64_t kIdBase = 20000;
using tavro::assets::Gadget;

// Opens a HAUS record, writes the fields that nearly all kinds share and leaves the record open,
// so the caller can add more and must close it with end_object. The size is the side of a square;
// the gate and the shipyard, both 3 × 1, are therefore written out by hand instead of through this
// helper.
void kind(CodBuilder& b, std::int64_t record, std::int64_t id, std::string_view kind_name, std::uint32_t gfx,
          std::int64_t size = 1) {
    b.object("HAUS", record).set("Id", id).set("Kind", {kind_name}).set("Gfx", gfx).set("Size", {size, size});
}

// Halvstad's smithy: tools of ore and wood, two inputs, on one tile; no carrier of its own, so its stocks
// stay as the game holds them.
void add_halvstad_smithy(CodBuilder& b, std::int64_t record) {
    b.comment("a smithy that makes tools of ore and wood");
    // The record number arrives by value, so the caller has to advance its own counter before the
    // call.
    kind(b, record, kIdBase + kSampleSmithy, "GEBAEUDE", sample_sprites::kSmithy.first);
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_STEIN"});
    b.object("HAUS_PRODTYP", 0)
        .set("Kind", {"HANDWERK"})
        .set("Ware", {"WERKZEUG"})
        .set("Rohstoff", {"EISENERZ"});
    // Workstoff is the second input beside Rohstoff, with its own amount in Workmenge: one ore and
    // one wood go into one tool.
    b.set("Workstoff", {"HOLZ"})
        .set("Prodmenge", 1)
        .set("Rohmenge", 1)
        .set("Workmenge", 1)
        .set("Interval", 40);
    // The chained end_object closes the nested HAUS_PRODTYP only. The HAUS record itself stays
    // open for the building costs and is closed by the last line of the function.
    b.set("Maxlager", 6).set("Arbeiter", 3).set("Kosten", {18, 6}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 250).set("Werkzeug", 2).set("Holz", 3).end_object();
    b.end_object();
}

// The natives' castle, drawn as a stockade of its own (the map tells
// buildings apart by their graphics): three spear warriors in its queue, each
// trained in two cycles (the natives' budget is half as large again), not to
// be built. It marks a template's village as the natives': a world generated
// from the templates gives that village's town to the natives' seat.
void add_village_castle(CodBuilder& b, std::int64_t record) {
    b.comment("the native village's castle: a queue of three spear warriors");
    kind(b, record, kIdBase + kSampleVillageCastle, "GEBAEUDE", sample_sprites::kVillageCastle.first, 3);
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_STEIN"});
    b.object("HAUS_PRODTYP", 0)
        .set("Kind", {"MILITAR"})
        .set("Nativflg", 1)
        .set("Prodmenge", 120)
        .set("Interval", 10);
    // For a MILITAR building the first number of Maxware is the length of the training queue. In
    // the warehouse's record the same field holds how many wares its trade list sells and buys.
    // The figure trained here, SPEER1, is defined by add_sample_pirates_and_warriors and has to
    // keep that name.
    b.set("Maxware", {static_cast<std::int64_t>(kVillageCastleSlots), 0})
        .set("Radius", 12)
        .set("Figurnr", {"SPEER1"})
        .end_object();
    b.end_object();
}

// The pieces of islands of their own shape, each kind on its own run of
// sprites: coasts turned by quarters, water with the waves' frames (no one
// walks there), ore mountains of both sizes. The crater has its record above.
void add_shape_kinds(CodBuilder& b, std::int64_t& record) {
    b.comment("the pieces of islands of their own shape");
    // The counter comes by reference and holds the last number used, so it is raised before each
    // record and leaves the loop ready for the next caller. A shape's id is a full one, without
    // kIdBase.
    for (const ShapeKind& shape : kShapeKinds) {
        // The volcano is already record 11 of the object table. Writing it here too would give one
        // id two records.
        if (shape.id == tavro::assets::id::island_shape::kVolcano) continue;
        kind(b, ++record, shape.id, shape.kind, shape.gfx, shape.size);
        // Rotate 1 means that each quarter turn is the next sprite of the shape's run.
        if (shape.turns()) b.set("Rotate", 1);
        // Of the shapes, those with frames are water. They get the same zero Wegspeed and the same
        // animation step and time as the sea's record 0, so the two kinds of water move alike.
        if (shape.frames() != 0) {
            b.set("Wegspeed", {0, 0, 0, 0});
            b.set("AnimAnz", static_cast<std::int64_t>(shape.frames()))
                .set("AnimAdd", 1)
                .set("AnimTime", 200);
        }
        // A forest piece is a stand of ripe trees, as the sample's own tree is.
        if (shape.look == ShapeLook::tree)
            b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTOFF"}).set("Ware", {"BAUM"}).end_object();
        // A negative ore number means no ore. Zero stands for the large mountain and any other
        // number from zero up for the small one.
        if (shape.ore >= 0) {
            b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTERZ"}).set("Ware", {"ERZE"});
            b.set("Erzbergnr", {shape.ore == 0 ? "ERZBERG_GROSS" : "ERZBERG_KLEIN"}).end_object();
        }
        b.end_object();
    }
}

// What the endless games' plans hand out by building: a gold mine, the
// goldsmith whose jewellery stands for the treasures and the six plantation
// crops, none of them drawn.
template <typename NextSprite>
void add_endless_resources(CodBuilder& b, std::int64_t& record, NextSprite& next) {
    // The sprite allocator is a template parameter because the caller passes a lambda, whose type
    // has no name. These records take numbers from the same counter as the caller's other undrawn
    // kinds, so their sprites do not collide with those.
    b.comment("the gold mine, the goldsmith and the plantation crops the endless games hand out");
    kind(b, ++record, kEndlessGoldMine, "MINE", next(1));
    b.set("Grundflg", 1);
    b.object("HAUS_PRODTYP", 0).set("Kind", {"BERGWERK"}).set("Ware", {"GOLD"}).set("Prodmenge", 1);
    b.set("Interval", 60).set("Maxlager", 6).set("Arbeiter", 6).end_object();
    b.end_object();
    // The goldsmith takes as Rohstoff the GOLD that the mine above delivers as its Ware.
    kind(b, ++record, kEndlessTreasures, "GEBAEUDE", next(1));
    b.object("HAUS_PRODTYP", 0).set("Kind", {"HANDWERK"}).set("Ware", {"SCHMUCK"}).set("Rohstoff", {"GOLD"});
    b.set("Prodmenge", 1).set("Rohmenge", 1).set("Interval", 60).set("Maxlager", 6).end_object();
    b.end_object();
    // The names pair with kEndlessCrops by position: entry i here is the ware of the building with
    // id kEndlessCrops[i]. Both arrays must keep the same order and hold six entries.
    constexpr const char* kCrops[6] = {"TABAKBAUM", "GEWUERZBAUM", "ZUCKERROHR",
                                       "BAUMWOLLE", "WEINTRAUBEN", "KAKAOBAUM"};
    for (std::size_t i = 0; i < 6; ++i) {
        kind(b, ++record, kEndlessCrops[i], "GEBAEUDE", next(1));
        b.set("Ruinenr", {"RUINE_FELD"});
        b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTOFF"}).set("Ware", {kCrops[i]}).end_object();
        b.end_object();
    }
}

}  // namespace

// Writes the whole object table as text. Records 0 to 37 have their numbers written out; from 38
// on a running counter gives them. A new record among the fixed ones means renumbering those after
// it, so it is easier to add one at the end. Each kind opens a HAUS record that its own end_object
// closes, with HAUS_PRODTYP and HAUS_BAUKOST nested inside and closed first. A forgotten
// end_object would put the following records inside the open one.
std::string sample_haeuser_text() {
    namespace s = sample_sprites;
    CodBuilder b;
    b.comment("object table of the sample installation");
    b.set("Nahrung", {"0.5"});

    b.comment("sea, with fish as its resource");
    // The eight wave frames are sprites 12 to 19: Gfx is the first of them, AnimAnz their count
    // and AnimAdd the step from one to the next.
    kind(b, 0, 20101, "MEER", s::kWater.first);
    b.set("Wegspeed", {0, 0, 0, 0});
    b.set("AnimAnz", static_cast<std::int64_t>(s::kWater.count)).set("AnimAdd", 1).set("AnimTime", 200);
    b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTOFF"}).set("Ware", {"FISCHE"}).end_object();
    b.end_object();

    b.comment("grass, beach and road");
    kind(b, 1, kIdBase + kSampleGround, "BODEN", s::kGrass.first);
    b.end_object();
    // This is the straight coast, sprites 20 to 23, one for each quarter turn. The two corner
    // kinds of the same run are records 26 and 27.
    kind(b, 2, kIdBase + kSampleBeach, "STRAND", s::kCoast.first);
    b.set("Rotate", 1);
    b.end_object();
    kind(b, 3, 20301, "STRASSE", s::kEarth.first);
    // The build menu pictures of the road, the house, the field and the farm
    // let the build tool list them.
    b.set("Baugfx", 1);
    // Twice as fast as grass: a cart crosses a piece of road in a third of a second.
    b.set("Wegspeed", {50, 50, 50, 50}).set("Ruinenr", {"RUINE_ROAD_STEIN"});
    b.object("HAUS_BAUKOST", 0).set("Money", 5).end_object();
    b.end_object();

    b.comment("warehouse on 2 x 2 tiles");
    // Rotate 4 fits the sheet, where each of the four sides takes four pieces. Piece a = 1, b = 0
    // seen from side 2 is sprite 33 + 8 + 1 = 42.
    kind(b, 4, kIdBase + kSampleWarehouse, "HQ", s::kWarehouse.first, 2);
    // It founds a city on land of nobody, by the beach, turned to face it.
    b.set("Rotate", 4).set("Grundflg", 1).set("PlaceFlg", 1).set("Strandflg", 1);
    b.set("Ruinenr", {"RUINE_KONTOR_1"});
    // It asks for all wares, and its two carts fetch what the town's buildings made.
    b.object("HAUS_PRODTYP", 0).set("Kind", {"KONTOR"}).set("Radius", {"RADIUS_MARKT"}).set("Maxlager", 30);
    b.set("Ware", {"ALLWARE"}).set("Rohstoff", {"ALLWARE"}).set("Rohmenge", 1).set("Interval", 10);
    // Its trade list sells at most four wares and buys at most three.
    b.set("Maxware", {4, 3});
    // KARREN is the name of the handcart in the figure table. The link between the two tables is
    // this text alone, so a renamed figure must be renamed here as well.
    b.set("Figurnr", {"KARREN"}).set("Figuranz", 2).set("Kosten", {10, 5}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 100).set("Werkzeug", 3).set("Holz", 2).end_object();
    b.end_object();

    b.comment("house of the first class, built with the sound of a house");
    kind(b, 5, kIdBase + kSampleHouse, "GEBAEUDE", s::kHouse.first);
    b.set("Baugfx", 2).set("Bausample", 67);
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_HOLZ"});
    // The resident class counts from zero: BGruppe 0 is the first class here, and record 19 has 1
    // for the second.
    b.object("HAUS_PRODTYP", 0).set("Kind", {"WOHNUNG"}).set("BGruppe", 0).set("Bauinfra", {"INFRA_NIX"});
    b.end_object();
    b.object("HAUS_BAUKOST", 0).set("Holz", 3).end_object();
    b.end_object();

    b.comment("a grain crop in three records: growing on ploughed earth, ripe, withered");
    // The three states of the field are separate ids with the same Ware. Growing uses earth sprite
    // 11, ripe and withered use the two crop sprites 84 and 85. Only the ripe one is ROHSTOFF; the
    // other two are ROHSTWACHS, and Doerrflg tells the withered one from the growing one.
    kind(b, 6, kIdBase + kSampleField, "GEBAEUDE", s::kEarth.first + 1);
    b.set("AnimAnz", 4).set("Ruinenr", {"RUINE_FELD"}).set("Baugfx", 3);
    b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTWACHS"}).set("Ware", {"GETREIDE"}).set("Interval", 200);
    b.end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 2).end_object();
    b.end_object();
    kind(b, 7, kIdBase + kSampleFieldRipe, "GEBAEUDE", s::kCrops.first);
    b.set("AnimAnz", 1).set("Ruinenr", {"RUINE_FELD"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTOFF"}).set("Ware", {"GETREIDE"}).end_object();
    b.end_object();
    kind(b, 8, kIdBase + kSampleFieldWithered, "GEBAEUDE", s::kCrops.first + 1);
    b.set("AnimAnz", 2).set("Ruinenr", {"RUINE_FELD"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTWACHS"}).set("Ware", {"GETREIDE"}).set("Interval", 100);
    b.set("Doerrflg", 1).end_object();
    b.end_object();

    b.comment("the goods the sample game trades, without sprites of their own");
    // Food and cloth have no picture, so they point at kCount and kCount + 1, the first numbers
    // past the drawn sprites. The counter for further undrawn kinds starts at kCount + 2 because
    // of these two.
    kind(b, 9, kIdBase + kSampleFood, "GEBAEUDE", s::kCount);
    b.object("HAUS_PRODTYP", 0).set("Ware", {"NAHRUNG"}).end_object();
    b.end_object();
    kind(b, 10, kIdBase + kSampleCloth, "GEBAEUDE", s::kCount + 1);
    b.object("HAUS_PRODTYP", 0).set("Ware", {"STOFFE"}).end_object();
    b.end_object();

    b.comment("kinds the game needs by id; the crater is the island shapes' volcano");
    // The crater's values come from the shape table and the result is used without a check, so
    // that table must go on holding the volcano.
    const ShapeKind& crater = *shape_kind(tavro::assets::id::island_shape::kVolcano);
    kind(b, 11, crater.id, crater.kind, crater.gfx, crater.size);
    b.end_object();
    kind(b, 12, 22601, "RUINE", s::kSand.first + 1);
    b.end_object();
    kind(b, 13, 22722, "BODEN", s::kGrass.first + 1);
    b.end_object();

    // Kinds no sample island shows, each on sprites of its own past the drawn ones.
    std::uint32_t spare = s::kCount + 2;
    // Hands out the first of side × side unused sprite numbers and moves on past them. The fire
    // well gets kCount + 2 and the hunting lodge kCount + 3. It holds the counter by reference, so
    // later calls see any change made to it in between, and inserting a call shifts the numbers of
    // the undrawn kinds after it.
    const auto next = [&spare](std::uint32_t side) {
        const std::uint32_t first = spare;
        spare += side * side;
        return first;
    };
    b.comment(
        "the grain farm, a market and a workshop with a door; the farm and the workshop stand in the town");
    // The farm turns the field's GETREIDE into KORN, and KORN is what the distillery in record 35
    // asks for as Rohstoff. These ware names form the chain from field to spirits, so they have to
    // agree across the three records.
    kind(b, 14, kIdBase + kSampleFarm, "GEBAEUDE", s::kFarm.first, 2);
    b.set("Rotate", 4).set("Grundflg", 1).set("Baugfx", 4);
    b.object("HAUS_PRODTYP", 0).set("Kind", {"PLANTAGE"}).set("Ware", {"KORN"}).set("Rohstoff", {"GETREIDE"});
    b.set("Prodmenge", 1).set("Rohmenge", 1).set("Interval", 30).set("Maxlager", 6).set("Radius", 3);
    b.set("Arbeiter", 2).set("Figurnr", {"MAEHER"}).set("Figuranz", 1).set("Kosten", {5, 2}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 200).set("Holz", 4).end_object();
    b.end_object();
    kind(b, 15, kIdBase + kSampleMarket, "GEBAEUDE", s::kMarket.first, 2);
    // Drawn, like every large building of the sample, from a side of its own
    // per view and over the ground: its picture is narrower than its tiles.
    b.set("Rotate", 4).set("Grundflg", 1).set("Ruinenr", {"RUINE_MARKT"}).set("Bausample", 38);
    b.object("HAUS_PRODTYP", 0).set("Kind", {"MARKT"}).set("Radius", {"RADIUS_MARKT"}).set("Maxlager", 30);
    // No flag; a juggler works there when the town is large enough.
    b.set("Rauchfignr", {"0", "GAUKLER1"});
    b.set("Figurnr", {"KARREN"}).set("Figuranz", 1).set("Kosten", {10, 5}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 150).set("Holz", 4).end_object();
    b.end_object();
    kind(b, 16, kIdBase + kSampleWeaver, "GEBAEUDE", s::kWeaver.first, 2);
    b.set("Rotate", 4).set("Grundflg", 1).set("Tuerflg", 1).set("Ruinenr", {"RUINE_STEIN"});
    // The STOFFE made here are one of the two materials that the shipyard below uses up.
    b.object("HAUS_PRODTYP", 0).set("Kind", {"HANDWERK"}).set("Ware", {"STOFFE"}).set("Rohstoff", {"WOLLE"});
    b.set("Prodmenge", 1).set("Rohmenge", 1).set("Interval", 30).set("Maxlager", 6).set("Arbeiter", 4);
    b.set("Figurnr", {"TRAEGER"}).set("Kosten", {20, 8}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 300).set("Werkzeug", 3).set("Holz", 2).end_object();
    b.end_object();

    b.comment("forest: a tree that grows by itself, then stands ripe");
    // The young tree starts on the sapling sprite and has an Interval to grow by; the next id,
    // 21402, is the ripe tree with the same Ware, drawn from the tree sprites.
    kind(b, 17, 21401, "WALD", s::kSapling.first);
    b.set("AnimAnz", 3).set("AnimTime", 120);
    b.object("HAUS_PRODTYP", 0)
        .set("Kind", {"ROHSTWACHS"})
        .set("Ware", {"BAUM"})
        .set("Interval", 180)
        .end_object();
    b.end_object();
    // The ripe tree is drawn: the skirmish's town has a wood of them.
    kind(b, 18, 21402, "WALD", s::kTrees.first);
    b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTOFF"}).set("Ware", {"BAUM"}).end_object();
    b.end_object();

    b.comment("a house of the second class and the public buildings");
    kind(b, 19, 22202, "GEBAEUDE", s::kUpperHouse.first);
    b.set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_PRODTYP", 0)
        .set("Kind", {"WOHNUNG"})
        .set("BGruppe", 1)
        .set("Bauinfra", {"INFRA_STUFE_1A"});
    b.end_object();
    b.object("HAUS_BAUKOST", 0).set("Holz", 2).set("Ziegel", 2).end_object();
    b.end_object();
    // The chapel stands on the sample island: tall enough to be drawn after
    // the figures before it, lifted, on the ground piece.
    kind(b, 20, kIdBase + kSampleChapel, "GEBAEUDE", s::kChapel.first);
    b.set("Highflg", 1).set("Grundflg", 1).set("Posoffs", 24).set("Ruinenr", {"RUINE_STEIN"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"KAPELLE"}).set("Radius", 8).set("Kosten", {4, 2}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 100).set("Holz", 2).end_object();
    b.end_object();
    kind(b, 21, kIdBase + kSampleFireWell, "GEBAEUDE", next(1));
    // The figure LOESCH comes from add_trouble_figures, as do the clinic's ARZT and the lodge's
    // JAEGER.
    b.object("HAUS_PRODTYP", 0).set("Kind", {"BRUNNEN"}).set("Radius", 6).set("Figurnr", {"LOESCH"});
    b.set("Figuranz", 1).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 60).set("Werkzeug", 1).end_object();
    b.end_object();
    // The clinic and the watch tower stand in the skirmish.
    kind(b, 22, kIdBase + kSampleClinic, "GEBAEUDE", s::kClinic.first, 2);
    b.set("Rotate", 4).set("Grundflg", 1).set("Ruinenr", {"RUINE_STEIN"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"KLINIK"}).set("Radius", 10).set("Figurnr", {"ARZT"});
    b.set("Figuranz", 1).set("Kosten", {12, 6}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 250).set("Ziegel", 4).end_object();
    b.end_object();
    kind(b, 23, 21501, "GEBAEUDE", next(1));
    b.object("HAUS_PRODTYP", 0).set("Kind", {"JAGDHAUS"}).set("Ware", {"NAHRUNG"}).set("Rohstoff", {"WILD"});
    b.set("Radius", 8).set("Figurnr", {"JAEGER"}).set("Figuranz", 1).set("Interval", 40).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 50).set("Holz", 2).end_object();
    b.end_object();

    b.comment("the ruin of a field and a wall on the beach");
    kind(b, 24, 22621, "RUINE", next(1));
    b.end_object();
    kind(b, 25, 20601, "MAUERSTRAND", next(1));
    b.end_object();

    b.comment("coast corners: land in one corner, and water in one corner");
    // Each corner kind starts four sprites after the previous coast kind: land in one corner is 24
    // to 27, water in one corner 28 to 31, together with the beach the twelve sprites of kCoast.
    kind(b, 26, kIdBase + kSampleCoastOuter, "STRANDECKI", s::kCoast.first + 4);
    b.set("Rotate", 1);
    b.end_object();
    kind(b, 27, kIdBase + kSampleCoastInner, "STRANDECKI", s::kCoast.first + 8);
    b.set("Rotate", 1);
    b.end_object();

    b.comment("a stone wall, its gate and towers, and a mine on a slope beside a rock");
    kind(b, 28, 20611, "MAUER", next(1));
    b.set("KreuzBase", 28).set("Ruinenr", {"RUINE_STEIN"});
    b.object("HAUS_BAUKOST", 0).set("Money", 10).set("Ziegel", 1).end_object();
    b.end_object();
    // The gate is three tiles by one, so it cannot go through kind, which writes square sizes.
    b.object("HAUS", 29).set("Id", 20621).set("Kind", {"TOR"}).set("Gfx", next(3)).set("Size", {3, 1});
    b.object("HAUS_BAUKOST", 0).set("Money", 40).set("Ziegel", 3).end_object();
    b.end_object();
    // Both towers are manned by a marksman that shoots once a second.
    kind(b, 30, 20631, "TURM", s::kTower.first);
    b.set("Highflg", 1);
    b.set("Maxenergy", 20);
    // Both towers name the marksman MUSKETTURM, which add_sample_forces defines with his range,
    // damage and muzzle flash.
    b.object("HAUS_PRODTYP", 0).set("Kind", {"WACHTURM"}).set("Radius", 6).set("Figurnr", {"MUSKETTURM"});
    b.end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 80).set("Ziegel", 4).set("Kanon", 1).end_object();
    b.end_object();
    kind(b, 31, 20632, "TURMSTRAND", next(1));
    b.set("Maxenergy", 20);
    b.object("HAUS_PRODTYP", 0).set("Kind", {"WACHTURM"}).set("Radius", 6).set("Figurnr", {"MUSKETTURM"});
    b.end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 80).set("Ziegel", 4).set("Kanon", 1).end_object();
    b.end_object();
    kind(b, 32, 20701, "FELS", next(1));
    b.end_object();
    kind(b, 33, 20702, "HANG", next(1));
    b.end_object();
    kind(b, 34, kIdBase + kSampleMine, "MINE", s::kMine.first);
    b.set("Grundflg", 1);
    // The ore dug here is the Rohstoff of Halvstad's smithy, which is added further down.
    b.object("HAUS_PRODTYP", 0).set("Kind", {"BERGWERK"}).set("Ware", {"EISENERZ"}).set("Prodmenge", 1);
    b.set("Interval", 60).set("Maxlager", 6).set("Arbeiter", 6).set("Kosten", {15, 5}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 200).set("Werkzeug", 4).set("Holz", 2).end_object();
    b.end_object();

    b.comment("a distillery in the town that makes spirits of the farm's grain, its own carrier fetching it");
    kind(b, 35, kIdBase + kSampleDistillery, "GEBAEUDE", s::kDistillery.first, 2);
    b.set("Rotate", 4).set("Grundflg", 1).set("Ruinenr", {"RUINE_STEIN"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"HANDWERK"}).set("Ware", {"ALKOHOL"}).set("Rohstoff", {"KORN"});
    b.set("Prodmenge", 1).set("Rohmenge", 1).set("Interval", 20).set("Maxlager", 6).set("Radius", 8);
    b.set("Arbeiter", 2).set("Figurnr", {"TRAEGER2"}).set("Figuranz", 1).set("Kosten", {12, 4});
    b.set("Rauchfignr", {"RAUCHBRENNER"}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 250).set("Werkzeug", 2).set("Holz", 4).end_object();
    b.end_object();

    b.comment("ripe grass, where deer graze between the trees");
    kind(b, 36, kIdBase + kSampleMeadow, "BODEN", s::kGrass.first + 3);
    b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTOFF"}).set("Ware", {"GRAS"}).end_object();
    b.end_object();

    b.comment("a castle that trains a unit in two cycles, four in its queue, its carrier bringing weapons");
    kind(b, 37, kIdBase + kSampleCastle, "GEBAEUDE", s::kCastle.first, 3);
    b.set("Grundflg", 1).set("Ruinenr", {"RUINE_STEIN"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"MILITAR"}).set("Prodmenge", 5).set("Interval", 10);
    b.set("Maxware", {4, 0})
        .set("Radius", 12)
        .set("Figurnr", {"TRAEGER"})
        .set("Kosten", {20, 10})
        .end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 400).set("Werkzeug", 4).set("Ziegel", 8).end_object();
    b.end_object();
    b.comment("the weapons the castle pays its units with");
    // From here the record number is a counter. In this loop it also picks the id: swords, muskets
    // and cannons get records 38, 39 and 40 and the ids kSampleSwords, + 1 and + 2. The 38 in the
    // subtraction must stay the loop's starting value. The ware names are those that
    // add_sample_forces gives its units as the price of training.
    std::int64_t record = 38;
    for (const char* weapon : {"SCHWERTER", "MUSKETEN", "KANONEN"}) {
        kind(b, record, kIdBase + kSampleSwords + (record - 38), "GEBAEUDE", next(1));
        b.object("HAUS_PRODTYP", 0).set("Ware", {weapon}).end_object();
        b.end_object();
        ++record;
    }
    b.comment("the tools the second island's town sells");
    // The loop has left the counter at 41, still unused, so this record takes it as it is. The
    // later ones raise it first.
    kind(b, record, kIdBase + kSampleTools, "GEBAEUDE", next(1));
    b.object("HAUS_PRODTYP", 0).set("Ware", {"WERKZEUG"}).end_object();
    b.end_object();

    b.comment("a small shipyard on the coast: one cycle of full material builds the small trader");
    ++record;
    // Written out field by field because of its 3 × 1 size.
    b.object("HAUS", record).set("Id", kIdBase + kSampleShipyard).set("Kind", {"GEBAEUDE"});
    b.set("Gfx", s::kShipyard.first).set("Size", {3, 1}).set("Rotate", 4).set("Grundflg", 1);
    b.set("Ruinenr", {"RUINE_HOLZ"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"WERFT"}).set("Rohstoff", {"HOLZ"}).set("Workstoff", {"STOFFE"});
    // Prodmenge 20 equals the Rohmenge of 20 that the figure table gives the small trader HANDEL1,
    // which is why one cycle with full material is enough for that ship.
    b.set("Prodmenge", 20).set("Rohmenge", 2).set("Workmenge", 2).set("Interval", 5).set("Radius", 6);
    b.set("Figurnr", {"TRAEGER"}).set("Kosten", {15, 5}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 300).set("Werkzeug", 2).set("Holz", 6).end_object();
    b.end_object();

    add_sample_build_page_buildings(b, record, spare);
    // The smithy and the village castle take the number by value, so it is raised in the call
    // itself. Dropping the increment would give two records the same number.
    add_halvstad_smithy(b, ++record);
    add_village_castle(b, ++record);
    add_sample_settling_buildings(b, record);
    add_sample_town_buildings(b, record);

    b.comment("stony ground, where a field gets none of the island's fertility, and a ripe tobacco field");
    kind(b, ++record, kIdBase + kSampleStonyGround, "BODEN", s::kStonyGround.first);
    // A Randwachs of zero on the ground piece is what keeps the island's fertility from a field
    // standing on it.
    b.set("Randwachs", 0);
    b.end_object();
    kind(b, ++record, kIdBase + kSampleTobaccoField, "GEBAEUDE", s::kTobacco.first);
    b.set("AnimAnz", 1).set("Ruinenr", {"RUINE_FELD"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTOFF"}).set("Ware", {"TABAKBAUM"}).end_object();
    b.end_object();

    add_shape_kinds(b, record);
    // This comes after the other users of the sprite counter, so its eight undrawn kinds lie
    // behind theirs.
    add_endless_resources(b, record, next);
    add_residents_and_levels(b);
    return b.text;
}

// Encodes the text as it stands, so a change to the text function reaches the file without a
// second place to edit.
Bytes sample_haeuser_cod() {
    return tavro::assets::encode_cod(sample_haeuser_text());
}

namespace {

// A walking figure: `sheet` and `gfx` pick its first sprite, eight
// directions of four frames follow, and it stands on the shadow ellipse of
// "schatten.bsh". Speed is such that a straight tile takes 125 × ground byte
// / speed ticks: grass is 32, the sample's road 16. `work_gfx`, when not 0,
// is where a working animation starts (sprites after `gfx`).
// `sound`, when not empty, is the AnimSmp of its walking, or of its working
// when it has a working animation: a first sample, its alternatives and how
// many of them sound.
void walker(CodBuilder& b, std::string_view name, std::int64_t sheet, std::int64_t gfx, std::int64_t speed,
            std::int64_t carry, std::string_view work_time, std::int64_t work_gfx = 0,
            std::optional<std::array<std::int64_t, 3>> sound = std::nullopt) {
    // Rotate is the distance in sprites from one direction to the next, here four because each
    // direction has four frames. Direction 3 of the handcart, which starts at 32, begins at sprite
    // 32 + 3 × 4 = 44.
    b.object("FIGUR", name).set("Blocknr", sheet).set("Gfx", gfx).set("Rotate", 4).set("Speed", speed);
    b.set("Schatten", {"SCHATTEN"}).set("Maxtrag", carry).set("Worktime", {work_time});
    b.object("ANIM", 0).set("Kind", {"ENDLESS"}).set("AnimOffs", 0).set("AnimAdd", 1).set("AnimAnz", 4);
    b.set("AnimSpeed", 100);
    // The sound goes to one animation only: to walking here if there is no working animation,
    // otherwise to animation 1 below. Without this test a figure that works would also sound while
    // it walks.
    if (work_gfx == 0 && sound) b.set("AnimSmp", {(*sound)[0], (*sound)[1], (*sound)[2]});
    b.end_object();
    // Zero can serve as "no working animation" because the offset counts from the figure's first
    // sprite, and offset 0 is already the walk.
    if (work_gfx != 0) {
        b.object("ANIM", 1).set("Kind", {"ENDLESS"}).set("AnimOffs", work_gfx).set("AnimAdd", 1);
        b.set("AnimAnz", 4).set("AnimSpeed", 150);
        if (sound) b.set("AnimSmp", {(*sound)[0], (*sound)[1], (*sound)[2]});
        b.end_object();
    }
    b.end_object();
}

}  // namespace

// Defines the figures of ordinary town life. Several of them share the carrier's sprites and
// differ in name, speed, load and working time, since the object table asks for them by name. The
// Blocknr constants pick the sheet, and a Gfx number counts from the start of that sheet, not from
// the map's sprites.
void add_sample_walkers(CodBuilder& b) {
    namespace fs = sample_figure_sprites;
    constexpr std::int64_t kCarriers = 3;  // "traeger.bsh"
    constexpr std::int64_t kMowers = 4;    // "maeher.bsh"
    b.comment("the carriers: a grass tile in a second, a road tile in half of one");
    // By the formula above, a speed of 200 takes 125 × 32 / 200 = 20 ticks for a tile of grass and
    // 10 for one of road.
    walker(b, "TRAEGER", kCarriers, fs::kCarrier.first, 200, 2, "0");
    walker(b, "TRAEGER2", kCarriers, fs::kCarrier.first, 200, 2, "0");
    b.comment("the handcart after the carrier: four tons, a road tile in a third of a second");
    walker(b, "KARREN", kCarriers, fs::kCart.first, 175, 4, "0");
    b.comment("the trade cart looks like the handcart: three holds, a road tile in two thirds of a second");
    // Not made with walker, because it needs fields that walker does not write, such as Maxware
    // and Maxenergy, and has neither Maxtrag nor Worktime.
    b.object("FIGUR", "TRADER1").set("Blocknr", kCarriers).set("Gfx", fs::kCart.first).set("Rotate", 4);
    b.set("Speed", 300).set("Speedtyp", 0).set("Maxenergy", 10).set("Maxware", 3);
    b.set("Schatten", {"SCHATTEN"});
    b.object("ANIM", 0).set("Kind", {"ENDLESS"}).set("AnimOffs", 0).set("AnimAdd", 1).set("AnimAnz", 4);
    b.set("AnimSpeed", 100).end_object();
    b.end_object();
    b.comment("the farm worker walks and mows, with the sound of a hoe in every other cycle of his work;");
    b.comment("the grazing sheep bleat one of their three bleats in half of their cycles;");
    b.comment("the sheep and the fisher look like carriers");
    // The working frames start 32 sprites after the walking ones. In the sound, 15 is the first
    // sample, 4 the number of choices and 2 how many of those are heard, hence every other cycle.
    walker(b, "MAEHER", kMowers, fs::kFarmWorkerWalking.first, 160, 1, "2.0",
           fs::kFarmWorkerWorking.first - fs::kFarmWorkerWalking.first,
           std::array<std::int64_t, 3>{15, 4, 2});
    // Here 3 of 6 choices sound, which is again half of the cycles. The working offset of 0 is
    // spelled out just to reach the sound argument, so the bleat belongs to the walking animation.
    walker(b, "SCHAF", kCarriers, fs::kCarrier.first, 100, 1, "3.0", 0,
           std::array<std::int64_t, 3>{23, 6, 3});
    walker(b, "FISCHER", kCarriers, fs::kCarrier.first, 160, 1, "4.0");
    b.comment("every walker's shadow: the one ellipse of schatten.bsh");
    b.object("FIGUR", "SCHATTEN").set("Gfx", fs::kShadow.first).end_object();
    b.comment("the distillery's smoke over its chimney and the sign of a building that does not work");
    constexpr std::int64_t kEffects = 6;  // "effekte.bsh"
    b.object("FIGUR", "RAUCHBRENNER").set("Blocknr", kEffects).set("Gfx", fs::kSmoke.first);
    b.set("Fahnoffs", {"0.4", "-0.3", "1.6"});
    b.object("ANIM", 0).set("Kind", {"ENDLESS"}).set("AnimAdd", 1).set("AnimAnz", fs::kSmoke.count);
    b.set("AnimSpeed", 120).end_object();
    b.end_object();
    b.object("FIGUR", "NOAKTIV").set("Blocknr", kEffects).set("Gfx", fs::kStatusSign.first);
    // Each state is an animation of a single frame: animations 0, 1 and 2 show sprites 8, 9 and
    // 10, for stopped, idle and halted. The order has to match the sheet's.
    for (std::int64_t anim = 0; anim < 3; ++anim) {
        b.object("ANIM", anim).set("Kind", {"ENDLESS"}).set("AnimOffs", anim).set("AnimAnz", 1);
        b.end_object();
    }
    b.end_object();
}

// Writes a pair of figures for each row of the table: the ship and its wreck. The row's position
// also decides its sprites, so the order of the rows matters beyond this function.
void add_sample_ships(CodBuilder& b) {
    // One ship's numbers, which its wreck shares apart from the speed. The turning time is text
    // because it is a fraction. Holds go to Maxware, strength to Maxenergy and timber to Rohmenge.
    struct ShipValues {
        const char* name;
        const char* wreck;
        std::int64_t speed;
        std::int64_t strength;
        std::int64_t holds;
        std::int64_t cannons;
        const char* turn;
        std::int64_t price;
        std::int64_t timber;
    };
    // Two traders and two warships; each wreck shows its ship's hull.
    const ShipValues ships[] = {
        {"HANDEL1", "HANDELD1", 500, 60, 2, 2, "0.1", 1000, 20},
        {"HANDEL2", "HANDELD2", 400, 100, 4, 4, "0.2", 1800, 30},
        {"KRIEG1", "KRIEGD1", 450, 150, 2, 10, "0.15", 2500, 35},
        {"KRIEG2", "KRIEGD2", 350, 250, 3, 20, "0.25", 4000, 50},
    };
    constexpr std::int64_t kShipSheet = 2;  // "ship.bsh"
    // Writes the ship first and the wreck second, both starting at the same sprite. Rotate is 1,
    // as a direction has a single hull picture.
    const auto hull = [&](const ShipValues& v, std::int64_t gfx) {
        for (const bool wreck : {false, true}) {
            b.object("FIGUR", wreck ? v.wreck : v.name).set("Blocknr", kShipSheet).set("Gfx", gfx);
            // A wreck keeps its strength, holds and cannons, but its speed of 0 holds it in place.
            b.set("Rotate", 1).set("Speed", wreck ? 0 : v.speed).set("Maxenergy", v.strength);
            b.set("Maxware", v.holds).set("Maxkanon", v.cannons).set("Drehtime", {v.turn});
            b.set("Stirbtime", {"3.0"}).set("Worktime", {"0"}).set("Shottime", {"2.0"});
            b.set("Shotfignr", {"KANONSHOT1"}).set("Preis", v.price).set("Rohmenge", v.timber);
            // A broadside sounds one of the four cannon samples.
            b.set("Shotsample", {1, 4});
            b.object("ANIM", 0).set("Kind", {"ENDLESS"}).set("AnimAnz", 1).end_object();
            b.end_object();
        }
    };
    b.comment("the ships: one hull per direction");
    std::int64_t gfx = 0;
    // Eight directions of one hull make eight sprites a ship, so the rows start at 0, 8, 16 and 24
    // and end where the tower's flash begins, at 32. A new or moved row would shift the hulls that
    // the free trader and the pirates take by number, and a fifth row would run into the flash.
    for (const ShipValues& v : ships) {
        hull(v, gfx);
        gfx += 8;
    }
    b.comment("the free trader, with the large trader's hull");
    // The 8 is the start of HANDEL2's hulls, whose speed, strength, holds and turning time are
    // repeated here. No cannons, price or timber are given.
    hull({"HANDLER", "HANDLERD", 400, 100, 4, 0, "0.2", 0, 0}, 8);
}

// The pirates' ship, drawn with the small warship's hulls, and the natives'
// spear warrior, drawn as the swordsman.
void add_sample_pirates_and_warriors(CodBuilder& b) {
    namespace ss = sample_soldier_sprites;
    constexpr std::int64_t kShipSheet = 2;     // "ship.bsh"
    constexpr std::int64_t kWarshipGfx = 16;   // KRIEG1's hulls
    constexpr std::int64_t kSoldierSheet = 1;  // "soldat.bsh"
    b.comment("the pirates' ship and its wreck");
    // The same pairing of ship and wreck as in add_sample_ships, written apart because the
    // pirates' figures carry no price or timber. The number 16 relies on KRIEG1 being the third
    // row there.
    for (const bool wreck : {false, true}) {
        b.object("FIGUR", wreck ? "PIRATD" : "PIRAT").set("Blocknr", kShipSheet).set("Gfx", kWarshipGfx);
        b.set("Rotate", 1).set("Speed", wreck ? 0 : 450).set("Maxenergy", 150);
        b.set("Maxware", 3).set("Maxkanon", 6).set("Drehtime", {"0.15"});
        b.set("Stirbtime", {"3.0"}).set("Worktime", {"0"}).set("Shottime", {"2.0"});
        b.set("Shotfignr", {"KANONSHOT1"}).set("Shotsample", {1, 4});
        b.object("ANIM", 0).set("Kind", {"ENDLESS"}).set("AnimAnz", 1).end_object();
        b.end_object();
    }
    b.comment("the natives' spear warrior");
    static constexpr std::int64_t kSpeeds[4] = {120, 200, 100, 150};
    b.object("FIGUR", "SPEER1").set("Kind", {"FIGTYP_SCHWERT"});
    // The warrior uses the swordsman's first colour block, which starts at sprite 0. A direction
    // spans 13 sprites, the sum of the frames of its four animations: 4 + 1 + 4 + 4.
    b.set("Blocknr", kSoldierSheet).set("Gfx", ss::first(0, 0)).set("Rotate", ss::kPerDirection);
    b.set("Maxenergy", 8).set("Hitpoint", {"1"}).set("Shotradius", 1).set("Speed", 200);
    b.set("Maxstepcnt", 4).set("Worktime", {"1.0"}).set("Shottime", {"0.2"}).set("Stirbtime", 2);
    b.set("Hitfignr", {"TREFFMUS"}).set("Hitsample", {6, 5});
    // Animation a starts at kOffsets[a] within a direction. The second shooting frame in direction
    // 2 is sprite 2 × 13 + 5 + 1 = 32. The speeds are the same four that unit_family uses.
    for (std::uint32_t a = 0; a < 4; ++a) {
        b.object("ANIM", a).set("Kind", {"ENDLESS"}).set("AnimOffs", ss::kOffsets[a]).set("AnimAdd", 1);
        b.set("AnimAnz", ss::kFrames[a]).set("AnimSpeed", kSpeeds[a]).end_object();
    }
    b.end_object();
}

namespace {

// The figures of a town in trouble, which the full-size installation draws
// on sheets of its own: the lodge's hunter, the clinic's doctor, the fire
// well's fire fighter, the deer, the antelope and the robber look like
// carriers, and the crater's lava like the distillery's smoke.
void add_trouble_figures(CodBuilder& b) {
    namespace fs = sample_figure_sprites;
    constexpr std::int64_t kCarriers = 3;  // "traeger.bsh"
    constexpr std::int64_t kEffects = 6;   // "effekte.bsh"
    b.comment("the hunter, the doctor, the fire fighter, the deer, the antelope and the robber");
    // All six are walkers without a working animation or a sound. What sets them apart is their
    // name, their speed and their working time: the robber is the fastest at 250, and the animals
    // the slowest at 100.
    walker(b, "JAEGER", kCarriers, fs::kCarrier.first, 160, 2, "1.0");
    walker(b, "ARZT", kCarriers, fs::kCarrier.first, 200, 2, "1.5");
    walker(b, "LOESCH", kCarriers, fs::kCarrier.first, 200, 2, "1.5");
    walker(b, "HIRSCH", kCarriers, fs::kCarrier.first, 100, 2, "2.0");
    walker(b, "ANTILOPE", kCarriers, fs::kCarrier.first, 100, 2, "2.0");
    walker(b, "RAEUBER", kCarriers, fs::kCarrier.first, 250, 2, "1.0");
    b.comment("the lava a crater throws");
    // The lava takes all eight smoke frames. Unlike the distillery's smoke it has a speed, because
    // it flies.
    b.object("FIGUR", "VULKANFIRE1").set("Blocknr", kEffects).set("Gfx", fs::kSmoke.first).set("Speed", 600);
    b.object("ANIM", 0).set("Kind", {"ENDLESS"}).set("AnimAdd", 1).set("AnimAnz", fs::kSmoke.count);
    b.set("AnimSpeed", 120).end_object();
    b.end_object();
}

// A land unit in its four colours, drawn from "soldat.bsh": `health` and
// `hit` in points, `range` in tiles.
struct UnitValues {
    const char* name;
    std::uint32_t family;
    const char* kind;
    std::int64_t health;
    // Text rather than a number, so that halves such as "1.5" can be written as they stand.
    const char* hit;
    std::int64_t range;
    std::int64_t speed;
    const char* work_time;
    const char* hit_mark;
    std::int64_t price;
    const char* weapon;      // what a castle trains the unit for, a ton of it; none when null
    // The pair names a run of samples: {1, 4} is 1 to 4, {5, 1} is 5 alone and {6, 5} is 6 to 10,
    // so the second number counts the first sample too.
    std::int64_t hit_sound;  // the first sample its hits sound, and how many follow
    std::int64_t hit_sounds;
};

// Turns one row into four figures, one a colour, which differ in their name and first sprite only.
void unit_family(CodBuilder& b, const UnitValues& v) {
    namespace ss = sample_soldier_sprites;
    constexpr std::int64_t kSoldiers = 1;  // "soldat.bsh"
    // Walking, standing, shooting, falling.
    static constexpr std::int64_t kSpeeds[4] = {120, 200, 100, 150};
    for (std::uint32_t colour = 0; colour < 4; ++colour) {
        // Names count from 1 while colours count from 0, so SOLDAT1 is the red swordsman and
        // SOLDAT4 the grey one.
        b.object("FIGUR", std::string(v.name) + std::to_string(colour + 1)).set("Kind", {v.kind});
        // A colour block is 8 × 13 = 104 sprites and a family four blocks, 416. The yellow
        // musketeer, family 2 and colour 2, starts at 2 × 416 + 2 × 104 = 1040.
        b.set("Blocknr", kSoldiers).set("Gfx", ss::first(v.family, colour)).set("Rotate", ss::kPerDirection);
        b.set("Maxenergy", v.health)
            .set("Hitpoint", {v.hit})
            .set("Shotradius", v.range)
            .set("Speed", v.speed);
        b.set("Maxstepcnt", 4).set("Worktime", {v.work_time}).set("Shottime", {"0.2"}).set("Stirbtime", 2);
        b.set("Hitfignr", {v.hit_mark}).set("Preis", v.price).set("Hitsample", {v.hit_sound, v.hit_sounds});
        // A unit without a weapon gets neither field. In the table below that is the rider.
        if (v.weapon != nullptr) b.set("Rohstoff", {v.weapon}).set("Rohmenge", 1);
        for (std::uint32_t a = 0; a < 4; ++a) {
            b.object("ANIM", a).set("Kind", {"ENDLESS"}).set("AnimOffs", ss::kOffsets[a]).set("AnimAdd", 1);
            b.set("AnimAnz", ss::kFrames[a]).set("AnimSpeed", kSpeeds[a]).end_object();
        }
        b.end_object();
    }
}

}  // namespace

void add_sample_forces(CodBuilder& b) {
    namespace fs = sample_figure_sprites;
    b.comment("the four land units in the four colours: swordsman, rider, musketeer, cannon");
    // The second value is the family's place in the soldier sheet and must follow the order the
    // sheet is drawn in: swordsman, rider, musketeer, cannon. The weapon names have to equal the
    // wares of the object table's records 38 to 40.
    static constexpr UnitValues kUnits[4] = {
        {"SOLDAT", 0, "FIGTYP_SCHWERT", 10, "1.5", 1, 200, "1.0", "TREFFMUS", 100, "SCHWERTER", 6, 5},
        {"KAVALERIE", 1, "FIGTYP_KAVALERIE", 15, "2", 1, 300, "1.0", "TREFFMUS", 200, nullptr, 6, 5},
        {"MUSKETIER", 2, "FIGTYP_MUSKETIER", 10, "3", 4, 200, "2.0", "TREFFMUS", 150, "MUSKETEN", 5, 1},
        {"KANONIER", 3, "FIGTYP_KANONIER", 20, "10", 6, 100, "4.0", "TREFFKAN1", 150, "KANONEN", 1, 4},
    };
    for (const UnitValues& unit : kUnits) unit_family(b, unit);
    add_line_formation(b);

    b.comment("the watch tower's marksman, whose shots flash at the tower's side");
    constexpr std::int64_t kCarriers = 3;  // "traeger.bsh"
    // The marksman looks like a carrier. His speed of 0 keeps him on the tower, and Shotfignr
    // links him to the flash figure that follows.
    b.object("FIGUR", "MUSKETTURM").set("Blocknr", kCarriers).set("Gfx", fs::kCarrier.first).set("Rotate", 4);
    b.set("Maxenergy", 30).set("Hitpoint", 4).set("Shotradius", 5).set("Speed", 0);
    b.set("Maxstepcnt", 4).set("Worktime", {"1.0"}).set("Shottime", {"0.2"}).set("Stirbtime", 2);
    b.set("Hitfignr", {"TREFFMUS"}).set("Shotfignr", {"KANONSHOTTURM"}).set("Preis", 150);
    b.object("ANIM", 0).set("Kind", {"ENDLESS"}).set("AnimAdd", 1).set("AnimAnz", 4).end_object();
    b.end_object();
    constexpr std::int64_t kShips = 2;  // "ship.bsh"
    // The flash sits behind the four ships' 32 hulls with three frames a direction, so Rotate is
    // 3. Direction 5 shows sprites 47, 48 and 49.
    b.object("FIGUR", "KANONSHOTTURM")
        .set("Blocknr", kShips)
        .set("Gfx", fs::kTowerFlash.first)
        .set("Rotate", 3);
    b.set("Fahnoffs", {"0.6", "0", "2.2"}).set("Worktime", {"0.3"});
    b.object("ANIM", 0).set("Kind", {"TIMENEVER"}).set("AnimAdd", 1).set("AnimAnz", 3).set("AnimSpeed", 100);
    b.end_object();
    b.end_object();

    b.comment("where a shot lands: a musket ball's burst, a cannon ball's puff of smoke");
    constexpr std::int64_t kEffects = 6;  // "effekte.bsh"
    // The units' Hitfignr values TREFFMUS and TREFFKAN1 name this figure and the next.
    b.object("FIGUR", "TREFFMUS").set("Blocknr", kEffects).set("Gfx", fs::kHitBurst.first);
    b.set("Fahnoffs", {"0", "0", "0.9"}).set("Worktime", {"1.0"});
    b.object("ANIM", 0).set("Kind", {"TIMENEVER"}).set("AnimAdd", 1).set("AnimAnz", fs::kHitBurst.count);
    b.set("AnimSpeed", 200).end_object();
    b.end_object();
    // Borrows the chimney smoke and stops after the first four of its eight frames.
    b.object("FIGUR", "TREFFKAN1").set("Blocknr", kEffects).set("Gfx", fs::kSmoke.first);
    b.set("Fahnoffs", {"0", "0", "0.6"}).set("Worktime", {"1.0"});
    b.object("ANIM", 0).set("Kind", {"TIMENEVER"}).set("AnimAdd", 1).set("AnimAnz", 4).set("AnimSpeed", 200);
    b.end_object();
    b.end_object();

    b.comment("a sunk ship's wreck: burning, sinking, masts, rings");
    b.object("FIGUR", "SHIPSUNK")
        .set("Blocknr", kEffects)
        .set("Gfx", fs::kWreck.first)
        .set("Worktime", {"3.0"});
    // Each phase has four frames of its own: phase 2, the masts, starts at offset 8 and shows
    // sprites 24 to 27. AnimRept is 1 for the burning and 2 for the three phases after it.
    for (std::uint32_t phase = 0; phase < 4; ++phase) {
        b.object("ANIM", phase).set("Kind", {"ENDLESS"}).set("AnimOffs", phase * 4).set("AnimAdd", 1);
        b.set("AnimAnz", 4).set("AnimSpeed", 150).set("AnimRept", phase == 0 ? 1 : 2).end_object();
    }
    b.end_object();
}

// Puts the figure table together from its parts, some written here and some in other sources, all
// into one builder. Each part closes what it opens, so the parts follow one another as separate
// records.
std::string sample_figuren_text() {
    CodBuilder b;
    b.comment("figure table of the sample installation");
    add_figure_upkeep(b);
    add_sample_walkers(b);
    add_trouble_figures(b);
    add_sample_ships(b);
    add_sample_forces(b);
    add_sample_pirates_and_warriors(b);
    add_sample_life(b);
    b.comment("the castle's units leave it in a square of three rows of three");
    b.object("FORMATION", "FORM_QUAD");
    // Places are numbered from the middle outwards: 0 is (0, 0), 1 is (1, 0), 2 is (-1, 0), 3 is
    // (0, 1), and 8 is (-1, -1). The order 0, 1, -1 in both loops sees to it that the first unit
    // takes the centre. The values in braces are evaluated from left to right, so the increment of
    // place is well defined.
    std::int64_t place = 0;
    for (const std::int64_t dy : {0, 1, -1}) {
        for (const std::int64_t dx : {0, 1, -1}) b.set("Offs", {place++, dx, dy});
    }
    b.end_object();
    return b.text;
}

Bytes sample_figuren_cod() {
    return tavro::assets::encode_cod(sample_figuren_text());
}

// Starts from the full set of sections and overwrites the lines that the sample shows. A line's
// index is its meaning, so lines may be replaced or added at the end but not inserted or removed.
// The results of find_section are used unchecked: the named sections must exist and already have
// the lines set here.
std::vector<TextSection> sample_text_sections() {
    std::vector<TextSection> sections = full_text_sections();
    // The build menu names the warehouse (22101) and the grain field (21301).
    find_section(sections, "HAFEN")->lines[0] = "Warehouse";
    find_section(sections, "FARM")->lines[4] = "Grain field";
    find_section(sections, "WOHNHAUS")->lines[0] = "House";
    // Halvstad's works under their menu buttons: the distillery (20519), the
    // weaver (20531), the smithy (20515) and the mine (22401).
    find_section(sections, "HANDWERK")->lines[5] = "Distillery";
    find_section(sections, "HANDWERK")->lines[7] = "Weaver";
    find_section(sections, "HANDWERK")->lines[11] = "Smithy";
    find_section(sections, "BERGWERK")->lines[1] = "Mine";
    add_sample_build_page_texts(sections);
    add_sample_settling_texts(sections);
    add_sample_campaign_names(sections);
    // The selection panels read GAME to line 80 (the information page to
    // 82) and LEISTE to line 239; the lines they show as labels and formats
    // get texts short enough for the sample's layouts, the rest English words
    // with the other sections' unnamed lines at the end.
    TextSection& game = *find_section(sections, "GAME");
    // These two references point into the vector of sections. They are taken after the calls above
    // and used for the last time in add_treaty_texts, before the later calls get the vector;
    // adding a section while they are in use could leave them dangling.
    TextSection& bar = *find_section(sections, "LEISTE");
    // Fills up from the present length, so lines that exist stay as they are. It has to run before
    // the assignments below, which write by index as far as 80 and need the line to be there.
    // Afterwards the last index is at least 82 here and 239 in the next line.
    for (std::size_t i = game.lines.size(); i <= 82; ++i) game.lines.push_back("GAME " + std::to_string(i));
    for (std::size_t i = bar.lines.size(); i <= 239; ++i) bar.lines.push_back("LEISTE " + std::to_string(i));
    game.lines[0] = "Price";
    game.lines[11] = "Work";
    game.lines[15] = "People";
    game.lines[18] = "Costs";
    game.lines[19] = "Taxes";
    // Lines with % are printf formats. The number, order and types of their placeholders have to
    // fit the values that are filled in, so a new wording must keep them. A doubled %% prints one
    // sign: with 80, "%d%%" gives "80%".
    game.lines[21] = "%s for %.1f cycles of %s";
    game.lines[35] = "Buying";
    game.lines[36] = "Selling";
    game.lines[48] = "%d%%";
    game.lines[49] = "%d t";
    game.lines[50] = "%d t of %s";
    game.lines[58] = "%d t of %s at %d";
    game.lines[59] = "%s: keeps %d t";
    game.lines[60] = "%s: buys up to %d t";
    // The shipyard, castle and house panels.
    game.lines[2] = "Tax %d";
    game.lines[8] = "Wood";
    game.lines[47] = "%d knots";
    game.lines[61] = "%s supplied to %d%%";
    game.lines[62] = "%s not supplied";
    game.lines[63] = "%s not wanted";
    game.lines[73] = "Needs %d t of %s";
    game.lines[74] = "Trained to %d%%";
    game.lines[75] = "Ready";
    game.lines[76] = ", not paid";
    // The ship panel's lines.
    game.lines[10] = "For sale:";
    game.lines[23] = "%d cannons mounted";
    game.lines[24] = "No cannons mounted";
    game.lines[39] = "Attack";
    game.lines[40] = "Whom shall the pirates attack?";
    game.lines[41] = "Peace";
    game.lines[42] = "Buy peace from the pirates?";
    game.lines[43] = "They leave your ships alone.";
    game.lines[45] = "Price:";
    game.lines[46] = "No stop";
    game.lines[51] = "Load %d t of %s";
    game.lines[53] = "Unload %d t of %s";
    game.lines[54] = "Buy %d t of %s";
    game.lines[55] = "Sell %d t of %s";
    game.lines[67] = "%d t of %s: no room to buy";
    game.lines[68] = "%d t of %s: not bought here";
    game.lines[69] = "%d t of %s: take %d t for %d";
    game.lines[70] = "%d t of %s: buys %d t at %d";
    game.lines[64] = "Sales";
    game.lines[65] = "Bought";
    game.lines[80] = "Balance";
    add_treaty_texts(game, bar);
    add_options_texts(sections);
    add_unit_panel_texts(sections);
    add_sample_menu_texts(sections);
    add_sample_words(sections);
    return sections;
}

std::string sample_text_text() {
    return text_cod_text(sample_text_sections());
}

Bytes sample_text_cod() {
    return tavro::assets::encode_cod(sample_text_text());
}

// The one list of saved games. Game.dat names its entries and write_game_files writes a file for
// each, so a slot added here gets both.
std::vector<GameDatSlot> sample_slots() {
    return {{0, "Sample game"}, {3, "Harbour town"}, {kSixPartySlot, "Six parties"}, {12, "Spring"}};
}

std::string sample_game_dat() {
    return game_dat_text(sample_slots()) + sample_sound_lines();
}

// Returns the two include files as path and text. The first pulls in the second, so a layout that
// includes Common.gad gets the constants of both.
std::vector<std::pair<std::string, std::string>> sample_gadget_includes() {
    CodBuilder common;
    common.comment("constants the sample's panels share");
    gad_constant(common, "GFXWARE", 192);
    gad_constant(common, "GFXBAUMAT", 240);
    gad_constant(common, "BLK_START", 5);
    // The path is relative to GADDATA, and its letters differ in case from the file's own path
    // below, just as the layouts ask for COMMON.GAD. Including works only if names are matched
    // without regard to case.
    gad_include(common, "Shared/Colours.GAD");

    CodBuilder colours;
    colours.comment("colours of texts and marks");
    gad_constant(colours, "COL_TEXT", 255);
    gad_constant(colours, "COL_MARK", 128);
    return {{"GADDATA/Common.gad", common.text}, {"GADDATA/shared/colours.gad", colours.text}};
}

namespace {

// What a layout knows after including Common.gad, in the order in which the two files define it.
// The values are written a second time here and must be changed together with those in
// sample_gadget_includes.
const std::vector<std::pair<std::string, std::int32_t>> kSharedConstants = {
    {"GFXWARE", 192}, {"GFXBAUMAT", 240}, {"BLK_START", 5}, {"COL_TEXT", 255}, {"COL_MARK", 128}};

// Sets the fields that every gadget of these layouts needs. Colours, flags, steps and slider
// values keep the defaults of Gadget until the caller changes them.
Gadget gadget(std::int32_t id, std::uint8_t kind, std::array<std::int32_t, 2> position,
              std::array<std::int32_t, 2> size, std::int32_t graphic) {
    Gadget g;
    g.id = id;
    g.kind = kind;
    g.position = position;
    g.size = size;
    g.graphic = graphic;
    return g;
}

// Builds a layout twice over: as text for the file and as the list of gadgets and constants that
// this text stands for. Both come from the same arguments, so they agree.
SampleLayout layout(std::string name, std::string path, std::string_view comment,
                    std::vector<std::pair<std::int64_t, Gadget>> gadgets,
                    std::vector<std::pair<std::string, std::int32_t>> own_constants) {
    CodBuilder b;
    b.comment(comment);
    gad_include(b, "COMMON.GAD");
    for (const auto& [constant, value] : own_constants) gad_constant(b, constant, value);
    for (const auto& [number, g] : gadgets) gad_gadget(b, number, g);
    // The text has to be finished by this point, since the gadgets are moved away here. The shared
    // constants are copied and the layout's own put after them, as the include comes first in the
    // text.
    SampleLayout out{std::move(name), std::move(path), std::move(gadgets), kSharedConstants, b.text};
    out.constants.insert(out.constants.end(), own_constants.begin(), own_constants.end());
    return out;
}

SampleLayout sample_layout() {
    std::vector<std::pair<std::int64_t, Gadget>> gadgets;
    // One gadget for each kind name, with the kind as its record number. Kind 3 gets id 30004, x =
    // 70 and picture 195. The steps alternate between 0 and 1, so both are covered.
    for (std::uint8_t kind = 0; kind < tavro::assets::kGadgetKindNames.size(); ++kind) {
        Gadget g = gadget(30001 + kind, kind, {10 + 20 * kind, 4}, {18, 18}, 192 + kind);
        g.colour = {kind, 255 - kind};
        g.press_step = kind % 2;
        gadgets.emplace_back(kind, g);
    }
    // Flags spread over the gadgets, a base drawn beneath, offsets.
    Gadget& button = gadgets[2].second;
    // The references to gadgets 2, 3 and 5 are valid only until the slider is added at the end,
    // because growing the vector may move its elements. Changes through them belong before that.
    button.base = 3;
    button.base_flag = true;
    button.base_when_selected = true;
    button.flip_flag = true;
    button.menu_flag = true;
    button.position_offset = {-2, 1};
    Gadget& raster = gadgets[3].second;
    raster.raster_flag = true;
    raster.alpha_flag = true;
    raster.clip_flag = true;
    raster.block = 5;
    Gadget& row = gadgets[5].second;
    row.row_flag = true;
    row.no_select = true;
    row.select_move = true;
    row.no_draw = true;
    // Record 12 after a gap: a horizontal slider whose size follows the gadget.
    Gadget slider = gadget(30020, 8, {10, 40}, {120, 14}, 0);
    slider.slider = true;
    slider.slider_horizontal = true;
    slider.slider_offset = {2, -1};
    gadgets.emplace_back(12, slider);
    return layout("SAMPLE.GAD", "GADDATA/Sample.GAD", "a gadget of every kind", std::move(gadgets), {});
}

// A layout of the interface: its own constants and no include.
SampleLayout own_layout(std::string name, std::string path, std::string_view comment,
                        std::vector<std::pair<std::int64_t, Gadget>> gadgets,
                        std::vector<std::pair<std::string, std::int32_t>> constants) {
    // With no include, the layout's constants are exactly those passed in. The text is again
    // written before the gadgets and constants are moved into the result.
    CodBuilder b;
    b.comment(comment);
    for (const auto& [constant, value] : constants) gad_constant(b, constant, value);
    for (const auto& [number, g] : gadgets) gad_gadget(b, number, g);
    return SampleLayout{std::move(name), std::move(path), std::move(gadgets), std::move(constants), b.text};
}

// The control panel: its background, the turn and zoom buttons, the
// minimap's place, the view's rotation, the four page tabs as a radio row
// and a gadget the interface keeps invisible.
SampleLayout control_layout() {
    namespace si = sample_interface;
    std::vector<std::pair<std::int64_t, Gadget>> gadgets;
    gadgets.emplace_back(0, gadget(30000, 2, {0, 0}, {256, 320}, si::kSideBackground));
    for (std::int32_t k = 0; k < 4; ++k) {
        // The pictures lie in pairs, normal then pressed, so the step to the pressed one is 1 and
        // the next button starts two further on. Button 2 sits at x = 72 and shows pictures 4 and
        // 5 of the control pictures.
        Gadget button = gadget(30001 + k, 2, {8 + 32 * k, 8}, {18, 18},
                               static_cast<std::int32_t>(si::kControlPictures.first) + 2 * k);
        button.press_step = 1;
        gadgets.emplace_back(1 + k, button);
    }
    // The minimap's place has no picture. Its 176 pixels are centred in the panel's 256, with 40
    // left on either side.
    gadgets.emplace_back(5, gadget(30005, 1, {40, 44}, {176, 176}, 0));
    gadgets.emplace_back(
        6, gadget(30006, 2, {200, 8}, {28, 28}, static_cast<std::int32_t>(si::kRotations.first)));
    // The tabs' pictures follow the four pairs, one for each tab from place 8 on. They have no
    // pressed picture, so the step is 0; a step of 1 would show the neighbouring tab's picture.
    for (std::int32_t k = 0; k < 4; ++k) {
        Gadget tab = gadget(30011 + k, 2, {8 + 60 * k, 232}, {18, 18},
                            static_cast<std::int32_t>(si::kControlPictures.first) + 8 + (k % 4));
        tab.row_flag = true;
        tab.press_step = 0;
        gadgets.emplace_back(7 + k, tab);
    }
    gadgets.emplace_back(
        11, gadget(30015, 2, {8, 260}, {18, 18}, static_cast<std::int32_t>(si::kControlPictures.first)));
    // The two constants are given here with the interface's own values, because this layout does
    // not include the shared file that defines the same names.
    return own_layout(
        "CTRL.GAD", "GADDATA/Ctrl.GAD", "the control panel", std::move(gadgets),
        {{"GFXBAUMAT", si::kGfxBaumat}, {"GFXWARE", static_cast<std::int32_t>(si::kWareIcons.first)}});
}

// The bottom bar: the status line, three message buttons whose pressed
// pictures lie six sprites on, and a gadget the interface keeps hidden.
SampleLayout bottom_bar_layout() {
    namespace si = sample_interface;
    std::vector<std::pair<std::int64_t, Gadget>> gadgets;
    Gadget status = gadget(100001, 7, {0, 24}, {0, 0}, 0);
    status.colour = {0, 0};
    gadgets.emplace_back(0, status);
    for (std::int32_t j = 0; j < 3; ++j) {
        // All three buttons start with the same picture; only their id and place differ, at x = 8,
        // 38 and 68.
        Gadget button = gadget(100011 + j, 2, {8 + 30 * j, 4}, {26, 26},
                               static_cast<std::int32_t>(si::kMessageArts.first));
        button.press_step = 6;
        gadgets.emplace_back(1 + j, button);
    }
    gadgets.emplace_back(
        4, gadget(101001, 2, {400, 4}, {26, 26}, static_cast<std::int32_t>(si::kMessageArts.first)));
    return own_layout("LEIST.GAD", "GADDATA/LEIST.gad", "the bottom bar", std::move(gadgets), {});
}

// The information page: a title, the banner on its background, eight rows
// of a label and a figure (the balance with its trend picture, the points
// with the rating button) and the buttons of the treaties, the ship list
// and the town list. The banner shows the four colour variants, the trend
// two of the view's rotation pictures.
SampleLayout info_panel_layout() {
    namespace si = sample_interface;
    // Below the control panel, as the selection panels.
    constexpr std::int32_t kTop = 300;
    std::vector<std::pair<std::int64_t, Gadget>> gadgets;
    std::int64_t record = 0;
    // Numbers the records in the order in which gadgets are added, so a gadget put in between
    // shifts the record numbers after it but not the ids.
    const auto add = [&gadgets, &record](Gadget g) { gadgets.emplace_back(record++, g); };
    Gadget title = gadget(57002, 5, {12, kTop + 4}, {232, 16}, 0);
    title.colour = {4, 4};
    add(title);
    add(gadget(57003, 2, {196, kTop + 24}, {24, 24}, static_cast<std::int32_t>(si::kVariants.first)));
    add(gadget(57004, 2, {224, kTop + 24}, {24, 24}, static_cast<std::int32_t>(si::kVariants.first)));
    for (std::int32_t row = 0; row < 8; ++row) {
        // Each row owns three ids: label, figure and one spare. The balance, row 6, has 57023 and
        // 57024 and uses the third, 57025, for its trend picture.
        const std::int32_t label_id = 57005 + 3 * row;
        // The balance and the points stand lower: the goods balance button's
        // room moves them up again.
        const std::int32_t y = kTop + 56 + 22 * row + (row >= 6 ? 12 : 0) + (row >= 7 ? 10 : 0);
        Gadget label = gadget(label_id, 5, {12, y}, {140, 16}, 0);
        label.colour = {3, 3};
        add(label);
        // The points in row 7 have a figure of another place and width, so it is added by hand
        // below under the id this row would have given it, 57027.
        if (row < 7) {
            Gadget figure = gadget(label_id + 1, 7, {156, y}, {90, 16}, 0);
            figure.colour = {4, 4};
            add(figure);
        }
    }
    // The sum repeats the y of row 6: 300 + 56 + 132 + 12 = 500. Likewise the points and the
    // rating button use row 7's 532. If the spacing in the loop changes, these have to follow.
    add(gadget(57025, 2, {124, kTop + 56 + 22 * 6 + 12}, {28, 28},
               static_cast<std::int32_t>(si::kRotations.first)));
    Gadget points = gadget(57027, 7, {230, kTop + 56 + 22 * 7 + 22}, {50, 16}, 0);
    points.colour = {4, 4};
    add(points);
    Gadget rating = gadget(57028, 2, {222, kTop + 56 + 22 * 7 + 22}, {18, 18},
                           static_cast<std::int32_t>(si::kControlPictures.first));
    rating.press_step = 1;
    add(rating);
    for (std::int32_t k = 0; k < 3; ++k) {
        // The buttons use the picture pairs 2 and 3, 4 and 5, 6 and 7, after the pair that the
        // rating button shows.
        Gadget button = gadget(57031 + k, 2, {40 + 60 * k, kTop + 270}, {18, 18},
                               static_cast<std::int32_t>(si::kControlPictures.first) + 2 + 2 * k);
        button.press_step = 1;
        add(button);
    }
    return own_layout("INFO.GAD", "GADDATA/Info.gad", "the information page", std::move(gadgets), {});
}

SampleLayout bar_layout() {
    std::vector<std::pair<std::int64_t, Gadget>> gadgets;
    // Its three texts in three text colours.
    const std::int32_t text_colours[3] = {3, 9, 14};
    gadgets.emplace_back(0, gadget(32001, 5, {4, 2}, {200, 12}, 0));
    gadgets.emplace_back(1, gadget(32002, 6, {210, 2}, {100, 12}, 0));
    gadgets.emplace_back(2, gadget(32003, 7, {320, 2}, {60, 12}, 0));
    // Works by position in the vector, which here equals the record number of the three texts. The
    // bar is added afterwards and keeps its own colours.
    for (std::size_t i = 0; i < 3; ++i) gadgets[i].second.colour = {text_colours[i], text_colours[i]};
    Gadget bar = gadget(32004, 9, {390, 4}, {80, 8}, 0);
    bar.colour = {128, 255};
    bar.slider = true;
    bar.slider_vertical = true;
    // Here the slider has a size of its own, unlike the one in the sample layout, which leaves it
    // unset.
    bar.slider_size = {6, 0};
    gadgets.emplace_back(3, bar);
    return layout("TEXTS.GAD", "GADDATA/Texts.gad", "texts and a bar", std::move(gadgets), {{"BLK_BAR", 7}});
}

}  // namespace

// Gathers the layouts of this source and of the other panel sources into one list.
// write_game_files writes one file for each, so a new panel needs to be added here to reach the
// installation.
std::vector<SampleLayout> sample_gadget_layouts() {
    std::vector<SampleLayout> layouts = {sample_layout(),  sample_build_layout(), bar_layout(),
                                         control_layout(), bottom_bar_layout(),   info_panel_layout()};
    // The returned vector lives until its loop ends, so the layouts can be moved out of it instead
    // of copied.
    for (SampleLayout& panel : sample_menu_layouts()) layouts.push_back(std::move(panel));
    for (SampleLayout& panel : sample_panel_layouts()) layouts.push_back(std::move(panel));
    for (SampleLayout& panel : sample_ship_panel_layouts()) layouts.push_back(std::move(panel));
    for (SampleLayout& panel : sample_options_layouts()) layouts.push_back(std::move(panel));
    for (SampleLayout& panel : sample_unit_panel_layouts()) layouts.push_back(std::move(panel));
    for (SampleLayout& panel : sample_tutorial_layouts()) layouts.push_back(std::move(panel));
    layouts.push_back(sample_end_screen_layout());
    return layouts;
}

// Writes the files that installations share. The two object tables, the scenario and the saved
// game come from the caller, so another game can be put into the same surroundings.
halvkit::core::Result<halvkit::core::Ok> write_game_files(const std::filesystem::path& root,
                                                          const InstallationGame& game) {
    InstallationLayout spec;
    // The graphics writer puts real palette and sprite files where the key
    // files lie; only the object tables come from here.
    spec.key_files.clear();
    spec.files.emplace_back("Haeuser.COD", game.haeuser);
    spec.files.emplace_back("FIGUREN.cod", game.figuren);
    spec.files.emplace_back("Text.cod", sample_text_cod());
    // Kept in a variable because begin and end must belong to the same string; two calls would
    // return two different ones.
    const std::string game_dat = sample_game_dat();
    spec.files.emplace_back("Game.dat", Bytes(game_dat.begin(), game_dat.end()));
    for (const SampleLayout& l : sample_gadget_layouts())
        spec.files.emplace_back(l.path, Bytes(l.text.begin(), l.text.end()));
    for (const auto& [path, text] : sample_gadget_includes())
        spec.files.emplace_back(path, Bytes(text.begin(), text.end()));
    spec.files.emplace_back(kSampleScenarioPath, game.scenario);
    // Every slot gets the same saved game, whatever its title says. A slot with a game of its own
    // has to be overwritten after this function has run.
    for (const GameDatSlot& slot : sample_slots()) {
        spec.files.emplace_back(savegame_path(slot.number), game.savegame);
    }
    return write_installation(root, spec);
}

// Writes the common files first and adds the rest step by step. Each step's result is checked
// before the next starts, and the result of the last one, the fonts, is the function's own.
halvkit::core::Result<halvkit::core::Ok> write_sample_installation(const std::filesystem::path& root) {
    HALVKIT_TRY(std::ignore,
                write_game_files(root, InstallationGame{sample_haeuser_cod(), sample_figuren_cod(),
                                                        sample_scenario(), sample_savegame()}));
    const Bytes skirmish = skirmish_scenario();
    HALVKIT_TRY(std::ignore, write_tree_file(root, kSkirmishScenarioPath, skirmish));
    HALVKIT_TRY(std::ignore, write_tree_file(root, kTroubleScenarioPath, trouble_scenario()));
    HALVKIT_TRY(std::ignore, write_tree_file(root, kTwoSeatScenarioPath, two_seat_scenario()));
    // Built once and written twice, so the scenario and the saved game hold the same bytes. The
    // second write must come after write_game_files, which put the ordinary saved game into this
    // slot.
    const Bytes six_parties = six_party_bytes();
    HALVKIT_TRY(std::ignore, write_tree_file(root, kSixPartyScenarioPath, six_parties));
    HALVKIT_TRY(std::ignore, write_tree_file(root, savegame_path(kSixPartySlot), six_parties));
    HALVKIT_TRY(std::ignore, write_tree_file(root, kBareTutorialScenarioPath, tutorial_scenario()));
    HALVKIT_TRY(std::ignore, write_tree_file(root, kTutorialScenarioPath, tutorial_settling_scenario()));
    HALVKIT_TRY(std::ignore, write_tree_file(root, kPlannedScenarioPath, planned_scenario()));
    HALVKIT_TRY(std::ignore, write_sample_menu_games(root));
    HALVKIT_TRY(std::ignore, write_endless_games(root));
    HALVKIT_TRY(std::ignore, write_tree_file(root, kRivalScenarioPath, rival_scenario()));
    HALVKIT_TRY(std::ignore, write_sample_results(root));
    HALVKIT_TRY(std::ignore, write_sample_templates(root));
    // This supplies the palette and the sprite sheets in place of the key files that
    // write_game_files left out.
    HALVKIT_TRY(std::ignore, write_sample_graphics(root));
    HALVKIT_TRY(std::ignore, write_sample_interface(root));
    HALVKIT_TRY(std::ignore, write_sample_sounds(root));
    HALVKIT_TRY(std::ignore, write_sample_videos(root));
    HALVKIT_TRY(std::ignore, write_sample_bink_video(root));
    return write_sample_fonts(root);
}

}  // namespace halvwrite
