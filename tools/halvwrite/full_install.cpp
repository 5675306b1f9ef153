/*
 * Scales the sample game up to a large one and writes a whole installation from it. full_game()
 * multiplies one pattern island, city and house, while the two text builders put further kinds and
 * figures after the sample's, taking sprite numbers and frame counts from the lists in
 * full_graphics.h. write_full_installation() joins the parts: it packs the game, encodes both
 * tables, then has the sheets and fonts written below the same root.
 */
#include "tools/halvwrite/full_install.h"

#include "assets/cod.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/font_writer.h"
#include "tools/halvwrite/full_graphics.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/scenario_records.h"

namespace halvwrite {

namespace ta = tavro::assets;

namespace {

// Ids no kind of the sample uses: 400 below the ruins, 600 above them.
std::int64_t free_id(std::uint32_t n) {
    // n = 399 gives 21999 and n = 400 jumps to 22900. n must stay below 1000 to keep within the
    // 600 upper ids, the last being 23499.
    return n < 400 ? 21600 + n : 22900 + (n - 400);
}

// A production of one of four kinds, so the table reads like a real one.
void production(CodBuilder& b, std::uint32_t k) {
    // The record nests in the caller's HAUS object, which must still be open here; only the inner
    // object is closed at the end.
    b.object("HAUS_PRODTYP", 0);
    // The building's index picks the kind, so neighbours in the table differ: k = 6 leaves 2 and
    // becomes a WOHNUNG, which has no ware, interval or costs.
    switch (k % 4) {
        case 0:
            b.set("Kind", {"HANDWERK"})
                .set("Ware", {"STOFFE"})
                .set("Rohstoff", {"WOLLE"})
                .set("Prodmenge", 1);
            b.set("Rohmenge", 1).set("Interval", 30).set("Maxlager", 6).set("Arbeiter", 4);
            b.set("Figurnr", {"TRAEGER"}).set("Kosten", {20, 8});
            break;
        case 1:
            b.set("Kind", {"PLANTAGE"}).set("Ware", {"KORN"}).set("Rohstoff", {"GETREIDE"}).set("Radius", 3);
            b.set("Interval", 30).set("Maxlager", 6).set("Arbeiter", 2).set("Figurnr", {"MAEHER"});
            b.set("Figuranz", 1).set("Kosten", {5, 2});
            break;
        case 2:
            b.set("Kind", {"WOHNUNG"}).set("BGruppe", 1).set("Bauinfra", {"INFRA_STUFE_1A"});
            break;
        default:
            b.set("Kind", {"MARKT"}).set("Radius", {"RADIUS_MARKT"}).set("Maxlager", 30);
            b.set("Figurnr", {"KARREN"}).set("Figuranz", 1).set("Kosten", {10, 5});
            break;
    }
    b.end_object();
}

}  // namespace

SampleGame full_game() {
    SampleGame g = sample_game();
    // These are copies, not references, because the lists they come from are emptied just below.
    // The sample must hold at least one island, city and house.
    const ta::Island pattern = g.islands[0];
    const ta::CityRecord city = g.state.cities[0];
    const ta::HouseRecord house = g.state.houses[0];
    g.islands.clear();
    g.state.cities.clear();
    g.state.houses.clear();
    // Warehouses and consumption are not refilled later, so the full game has none.
    g.state.warehouses.clear();
    g.state.consumption.clear();
    for (std::uint16_t i = 0; i < kFullIslands; ++i) {
        ta::Island island;
        island.header = pattern.header;
        island.header.number = static_cast<std::uint16_t>(i + 1);
        island.header.width = kFullIslandSide;
        island.header.height = kFullIslandSide;
        // Ten islands to a row, 48 tiles from one to the next, which leaves 8 tiles of gap. Island
        // i = 23 stands in column 3, row 2, at x = 149, y = 101.
        island.header.x = static_cast<std::uint16_t>(5 + (i % 10) * (kFullIslandSide + 8));
        island.header.y = static_cast<std::uint16_t>(5 + (i / 10) * (kFullIslandSide + 8));
        std::vector<ta::IslandTile> ground;
        for (std::uint16_t y = 0; y < kFullIslandSide; ++y)
            for (std::uint16_t x = 0; x < kFullIslandSide; ++x)
                ground.push_back({kSampleGround, x, y, tile_bits(7, 7)});
        std::vector<ta::IslandTile> buildings;
        const bool settled = i < kFullCities;
        // An island without a city skips this loop and keeps an empty building layer.
        for (std::uint16_t k = 0; settled && k < kFullHousesPerCity; ++k) {
            // Houses fill rows of 25 from tile (2, 2). The last one, k = 499, lands on (26, 21),
            // well inside the 40-tile side.
            const auto x = static_cast<std::uint16_t>(2 + k % 25);
            const auto y = static_cast<std::uint16_t>(2 + k / 25);
            buildings.push_back({kSampleHouse, x, y, tile_bits(0, 0)});
            ta::HouseRecord h = house;
            // Island numbers count from 1, as in the header above; houses, cities and the plan
            // must all use the same number. The narrowing is harmless for 50 islands.
            h.island = static_cast<std::uint8_t>(i + 1);
            h.x = static_cast<std::uint8_t>(x);
            h.y = static_cast<std::uint8_t>(y);
            g.state.houses.push_back(h);
        }
        // The ground layer comes first and the buildings second. Both lists are moved from, so
        // nothing may read them after this.
        island.layers = {std::move(ground), std::move(buildings)};
        g.islands.push_back(std::move(island));
        if (settled) {
            ta::CityRecord c = city;
            c.island = static_cast<std::uint8_t>(i + 1);
            c.name = "Stadt " + std::to_string(i + 1);
            g.state.cities.push_back(c);
        }
    }
    g.plan.islands.clear();
    for (std::uint16_t i = 0; i < kFullIslands; ++i) {
        // One plan entry per island, settled or not, with the island's number in the fourth field.
        g.plan.islands.push_back(
            ta::ScenarioPlan::Island{0, 0, 0, static_cast<std::uint8_t>(i + 1), 0, 0, 0});
    }
    return g;
}

std::string full_haeuser_text() {
    const FullMapCatalogue& c = full_map_catalogue();
    CodBuilder b;
    b.text = sample_haeuser_text();
    // The record number and the id counter run on through all three loops, so record 40 has id
    // 21600 and record 440 has id 22900. Adding a ground kind therefore shifts the ids of every
    // tree and building after it.
    std::int64_t record = 40;
    std::uint32_t ids = 0;
    const auto kind = [&](std::string_view name, std::uint32_t gfx) {
        // Leaves the HAUS object open for the caller to add its keys; each loop body closes it.
        b.object("HAUS", record++).set("Id", free_id(ids++)).set("Kind", {name}).set("Gfx", gfx);
    };
    b.comment("ground of every look, with waves and coast in four quarter turns");
    for (const FullGround& g : c.ground) {
        switch (g.look) {
            case FullGround::Look::water:
                kind("MEER", g.gfx);
                b.set("AnimAnz", g.frames).set("AnimAdd", 1).set("AnimTime", 200);
                break;
            case FullGround::Look::coast:
                kind("STRAND", g.gfx);
                b.set("Rotate", 1);
                break;
            default:
                kind("BODEN", g.gfx);
                break;
        }
        b.end_object();
    }
    b.comment("trees that sway");
    for (const FullTree& t : c.trees) {
        kind("WALD", t.gfx);
        b.set("AnimAnz", t.frames).set("AnimAdd", 1).set("AnimTime", 120);
        b.object("HAUS_PRODTYP", 0).set("Kind", {"ROHSTOFF"}).set("Ware", {"BAUM"}).end_object();
        b.end_object();
    }
    b.comment("buildings of one to four tiles, seen from four sides, some of them animated");
    for (std::uint32_t k = 0; k < c.buildings.size(); ++k) {
        const FullBuilding& building = c.buildings[k];
        const std::int64_t n = building.tiles;
        kind("GEBAEUDE", building.gfx);
        // One side of the building takes n × n sprites, so that is the step to the next quarter
        // turn. A frame holds four sides, hence the step of 4 × n × n below: for n = 2 the steps
        // are 4 and 16.
        b.set("Size", {n, n}).set("Rotate", n * n).set("Grundflg", 1).set("Ruinenr", {"RUINE_STEIN"});
        if (building.frames > 1) {
            b.set("AnimAnz", building.frames).set("AnimAdd", 4 * n * n).set("AnimTime", 150);
        }
        production(b, k);
        b.object("HAUS_BAUKOST", 0).set("Money", 100 + 50 * n).set("Holz", 2).set("Ziegel", n).end_object();
        b.end_object();
    }
    return b.text;
}

std::string full_figuren_text() {
    CodBuilder b;
    b.comment("figure table of the full-size installation");
    add_figure_upkeep(b);
    add_sample_walkers(b);
    // Sheets past the effects are chosen by the figure, not by Blocknr.
    constexpr std::uint8_t kLastBlock = 6;
    static constexpr const char* kUnitKinds[4] = {"FIGTYP_SCHWERT", "FIGTYP_KAVALERIE", "FIGTYP_MUSKETIER",
                                                  "FIGTYP_KANONIER"};
    std::uint32_t soldiers = 0;
    for (const FullFigure& f : full_figures()) {
        // A figure without a name cannot be looked up in the table, so it gets no record.
        if (f.name.empty()) continue;
        b.object("FIGUR", f.name).set("Gfx", f.gfx).set("Rotate", f.rotate());
        if (f.sheet <= kLastBlock) b.set("Blocknr", f.sheet);
        if (f.look == FullFigure::Look::soldier || f.look == FullFigure::Look::rider ||
            f.look == FullFigure::Look::cannon) {
            // The counter moves on only for these three looks, and four figures in a row share a
            // kind: 0 to 3 get the first, 4 to 7 the second, and 16 starts over. This relies on
            // full_figures() keeping the four colours of a family together.
            b.set("Kind", {kUnitKinds[soldiers++ / 4 % 4]}).set("Maxenergy", 10).set("Hitpoint", {"1.5"});
            b.set("Shotradius", 1).set("Stirbtime", 2).set("Preis", 100).set("Speed", 12);
        } else if (f.look == FullFigure::Look::person || f.look == FullFigure::Look::worker) {
            b.set("Speed", 160).set("Maxtrag", 2).set("Worktime", {"2.0"});
        }
        // Each animation starts where the one before it ends: frame counts 8, 6 and 2 give offsets
        // 0, 8 and 14, and their sum, 16, is the Rotate step to the next direction.
        std::uint32_t offset = 0;
        for (std::uint32_t a = 0; a < f.anims.size(); ++a) {
            b.object("ANIM", a).set("Kind", {"ENDLESS"}).set("AnimOffs", offset).set("AnimAdd", 1);
            b.set("AnimAnz", f.anims[a]).set("AnimSpeed", 100).end_object();
            offset += f.anims[a];
        }
        b.end_object();
    }
    b.comment("formation in a line");
    b.object("FORMATION", "FORM_HORI");
    b.set("Offs", {0, 0, 0}).set("Offs", {1, 1, 0}).set("Offs", {2, -1, 0});
    b.end_object();
    return b.text;
}

halvkit::core::Result<halvkit::core::Ok> write_full_installation(const std::filesystem::path& root) {
    const SampleGame game = full_game();
    const Bytes savegame = game_bytes(game, true);
    // The same packed bytes are passed twice, as scenario and as savegame, so the two cannot
    // differ.
    HALVKIT_TRY(std::ignore, write_game_files(root, InstallationGame{ta::encode_cod(full_haeuser_text()),
                                                                     ta::encode_cod(full_figuren_text()),
                                                                     savegame, savegame}));
    HALVKIT_TRY(std::ignore, write_full_graphics(root));
    return write_sample_fonts(root);
}

}  // namespace halvwrite
