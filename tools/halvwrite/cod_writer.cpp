/*
 * Builds the text of object tables line by line and turns it into the stored form with encode_cod.
 * Each builder call appends to the one string `text` and returns the builder, so chained calls
 * give lines in the order they are written. Nothing here tracks open objects: a statement belongs
 * to the object opened last and not yet closed, and the caller must pair each object with an
 * end_object. The sample tables are made by free functions on this builder, some of which add a
 * shared part to a caller's table.
 */
#include "tools/halvwrite/cod_writer.h"

#include "assets/cod.h"

namespace halvwrite {

// The separator goes before every value but the first, so {"NAHRUNG", "0.3"} under "Ware" gives
// "Ware: NAHRUNG, 0.3". An empty list still writes the name and colon.
CodBuilder& CodBuilder::set(std::string_view name, std::initializer_list<std::string_view> values) {
    text.append(name);
    text.append(": ");
    bool first = true;
    for (std::string_view v : values) {
        if (!first) text.append(", ");
        text.append(v);
        first = false;
    }
    text.push_back('\n');
    return *this;
}

CodBuilder& CodBuilder::set(std::string_view name, std::int64_t value) {
    // The braces matter: overload resolution prefers the initializer_list version for a braced
    // argument, so this reaches the list overload below instead of calling itself without end.
    return set(name, {value});
}

CodBuilder& CodBuilder::set(std::string_view name, std::initializer_list<std::int64_t> values) {
    text.append(name);
    text.append(": ");
    bool first = true;
    for (std::int64_t v : values) {
        if (!first) text.append(", ");
        text.append(std::to_string(v));
        first = false;
    }
    text.push_back('\n');
    return *this;
}

CodBuilder& CodBuilder::object(std::string_view type, std::int64_t number_value) {
    set("Objekt", {type});
    return number(number_value);
}

CodBuilder& CodBuilder::object(std::string_view type, std::string_view number_symbol) {
    set("Objekt", {type});
    return set("Nummer", {number_symbol});
}

CodBuilder& CodBuilder::number(std::int64_t number_value) {
    return set("Nummer", number_value);
}

CodBuilder& CodBuilder::end_object() {
    return line("EndObj");
}

CodBuilder& CodBuilder::fill(std::int64_t source, std::int64_t count) {
    return set("ObjFill", {source, count});
}

// The text goes in unaltered, so it must hold no line break; what followed one would stand as a
// statement of its own.
CodBuilder& CodBuilder::comment(std::string_view comment_text) {
    text.append("; ");
    text.append(comment_text);
    text.push_back('\n');
    return *this;
}

CodBuilder& CodBuilder::line(std::string_view raw) {
    text.append(raw);
    text.push_back('\n');
    return *this;
}

// Encodes the text as it stands at the call and leaves it readable, so the builder can be added to
// afterwards.
Bytes CodBuilder::bytes() const {
    return tavro::assets::encode_cod(text);
}

namespace {

// A kind of one tile with its first sprite.
void simple_kind(CodBuilder& b, std::int64_t record, std::int64_t id, std::string_view kind,
                 std::int64_t gfx) {
    // The object is left open so that the caller can add fields or nested objects; each call
    // therefore needs an end_object after it. Record 1 with id 20201 shows that the two numbers
    // are independent: the first is the "Nummer", the second a field.
    b.object("HAUS", record).set("Id", id).set("Kind", {kind}).set("Gfx", gfx).set("Size", {1, 1});
}

}  // namespace

void add_residents_and_levels(CodBuilder& b) {
    b.comment("classes of residents and what they consume");
    b.object("BGRUPPE", 0).set("Prozent", 100).set("Maxwohn", 2).set("Steuer", {"1.2"}).set("Hiscore", 1);
    // set never replaces an earlier line, so both "Ware" lines stay in this one nested object. Its
    // end_object closes only that; the next line closes the class.
    b.object("BGRUPPE_WARE", 0).set("Ware", {"NAHRUNG", "0.3"}).set("Ware", {"STOFFE", "0.2"}).end_object();
    b.end_object();
    b.object("BGRUPPE", 1).set("Prozent", 50).set("Maxwohn", 4).set("Steuer", {"1.6"}).set("Hiscore", 2);
    b.object("BGRUPPE_WARE", 0).set("Ware", {"NAHRUNG", "0.4"}).end_object();
    b.end_object();

    b.comment("unlock levels");
    b.object("BAUINFRA", 0).set("BGruppe", 0).set("Minwohn", 0).end_object();
    b.object("BAUINFRA", 15).set("BGruppe", 0).set("Minwohn", 30).end_object();
}

std::string minimal_haeuser_text() {
    CodBuilder b;
    b.comment("object table of the sample installation");
    b.set("Nahrung", {"0.5"});

    b.comment("sea, with fish as its resource");
    simple_kind(b, 0, 20101, "MEER", 100);
    // The literal zeros could also turn into null character pointers for the text overload, but
    // conversion to an integer ranks higher, so the number overload is chosen.
    b.set("Wegspeed", {0, 0, 0, 0});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTOFF"}).set("Ware", {"FISCHE"}).end_object();
    b.end_object();

    b.comment("ground and road");
    simple_kind(b, 1, 20201, "BODEN", 110);
    b.end_object();
    simple_kind(b, 2, 20301, "STRASSE", 120);
    b.set("Wegspeed", {200, 200, 200, 200}).set("Ruinenr", {"RUINE_ROAD_STEIN"});
    b.object("HAUS_BAUKOST", 0).set("Money", 5).end_object();
    b.end_object();

    b.comment("warehouse");
    b.object("HAUS", 3).set("Id", 20501).set("Kind", {"GEBAEUDE"}).set("Gfx", 200).set("Size", {2, 2});
    b.set("Ruinenr", {"RUINE_KONTOR_1"});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"KONTOR"}).set("Radius", {"RADIUS_MARKT"}).set("Maxlager", 30);
    // These fields still belong to the HAUS_PRODTYP opened on the line above, which ends here; the
    // warehouse itself stays open for its costs. TRAEGER is the symbol minimal_figuren_text gives
    // its carrier.
    b.set("Figurnr", {"TRAEGER"}).set("Figuranz", 1).set("Kosten", {10, 5}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 100).set("Werkzeug", 3).set("Holz", 2).end_object();
    b.end_object();

    b.comment("house of the first class");
    b.object("HAUS", 4).set("Id", 20401).set("Kind", {"GEBAEUDE"}).set("Gfx", 300).set("Size", {2, 2});
    b.set("Ruinenr", {"RUINE_HOLZ"});
    // Class 0 is named here before its BGRUPPE object appears: add_residents_and_levels writes
    // that at the end of the table.
    b.object("HAUS_PRODTYP", 0).set("Kind", {"WOHNUNG"}).set("BGruppe", 0).set("Bauinfra", {"INFRA_NIX"});
    b.end_object();
    b.object("HAUS_BAUKOST", 0).set("Holz", 3).end_object();
    b.end_object();

    b.comment("farm and workshop");
    b.object("HAUS", 5).set("Id", 21001).set("Kind", {"GEBAEUDE"}).set("Gfx", 400).set("Size", {2, 2});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"PLANTAGE"}).set("Ware", {"WOLLE"}).set("Prodmenge", 1);
    b.set("Interval", 40).set("Maxlager", 6).set("Arbeiter", 2).set("Kosten", {5, 2}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 200).set("Werkzeug", 2).set("Holz", 4).end_object();
    b.end_object();
    b.object("HAUS", 6).set("Id", 21101).set("Kind", {"GEBAEUDE"}).set("Gfx", 500).set("Size", {2, 2});
    b.object("HAUS_PRODTYP", 0).set("Kind", {"HANDWERK"}).set("Ware", {"STOFFE"}).set("Rohstoff", {"WOLLE"});
    b.set("Prodmenge", 1).set("Rohmenge", {"1.5"}).set("Interval", 30).set("Maxlager", 6);
    b.set("Arbeiter", 4).set("Bauinfra", {"INFRA_STUFE_1A"}).set("Kosten", {20, 8});
    b.set("Rauchfignr", {"RAUCHWERKZEUG"}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 300).set("Werkzeug", 3).set("Holz", 2).set("Ziegel", 4);
    // Closes the building costs; the next end_object closes the workshop.
    b.end_object();
    b.end_object();

    b.comment("kinds the game needs by id");
    simple_kind(b, 7, 21108, "GEBAEUDE", 600);
    b.end_object();
    simple_kind(b, 8, 22601, "RUINE", 610);
    b.end_object();
    simple_kind(b, 9, 22722, "BODEN", 620);
    b.end_object();

    add_residents_and_levels(b);
    return b.text;
}

Bytes minimal_haeuser_cod() {
    return tavro::assets::encode_cod(minimal_haeuser_text());
}

void add_figure_upkeep(CodBuilder& b) {
    // Values given as text come out just as numbers would: "Soldat: 1, 5, 40".
    b.set("Soldat", {"1", "5", "40"});
    b.set("Turm", {0, 3});
}

std::string minimal_figuren_text() {
    CodBuilder b;
    b.comment("figure table of the sample installation");
    add_figure_upkeep(b);

    b.comment("carrier");
    b.object("FIGUR", "TRAEGER").set("Kind", 1).set("Gfx", 1000).set("Rotate", 8).set("Speed", 12);
    b.set("Maxtrag", 6).set("Worktime", {"1.5"});
    b.object("ANIM", 0).set("Kind", {"ENDLESS"}).set("AnimOffs", 0).set("AnimAdd", 1).set("AnimAnz", 8);
    b.set("AnimSpeed", 100).set("AnimNr", {0, 1, 2, 3}).end_object();
    // The offset 64 equals the carrier's Rotate of 8 times the first animation's AnimAnz of 8.
    b.object("ANIM", 1).set("Kind", {"ENDLESS"}).set("AnimOffs", 64).set("AnimAdd", 1).set("AnimAnz", 8);
    b.set("AnimSpeed", 100).end_object();
    b.end_object();

    add_swordsman_and_formation(b);
    return b.text;
}

void add_swordsman_and_formation(CodBuilder& b) {
    b.comment("swordsman");
    b.object("FIGUR", "SOLDAT1").set("Kind", {"FIGTYP_SCHWERT"}).set("Gfx", 2000).set("Rotate", 8);
    b.set("Maxenergy", 10)
        .set("Hitpoint", {"1.5"})
        .set("Shotradius", 1)
        .set("Stirbtime", 2)
        .set("Preis", 100);
    b.object("ANIM", 0).set("AnimAnz", 8).set("AnimAdd", 1).end_object();
    b.end_object();
    add_line_formation(b);
}

void add_line_formation(CodBuilder& b) {
    b.comment("formation in a line");
    b.object("FORMATION", "FORM_HORI");
    // Repeated "Offs" lines add up to a list: three lines make the three places, and their order
    // is kept.
    b.set("Offs", {0, 0, 0}).set("Offs", {1, 1, 0}).set("Offs", {2, -1, 0});
    b.end_object();
}

Bytes minimal_figuren_cod() {
    return tavro::assets::encode_cod(minimal_figuren_text());
}

}  // namespace halvwrite
