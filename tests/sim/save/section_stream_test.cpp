/*
 * Checks the stream of tagged frames that encode_sections makes of a World: the layout of a frame,
 * which sections appear in which order and version, and the payload of some of them. The tests
 * walk the written stream back through read_frame into plain values and compare these with lists
 * written by hand or with the bytes of the single section writers. StreamCase supplies a richly
 * filled world and an empty one, which the tests change to switch sections on, off or to a wider
 * version. The mode, the origin and a running Simulation are varied in the same way, since they
 * too decide what is written.
 */
#include "sim/save/section_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/figure_table.h"
#include "sim/save/frame.h"
#include "sim/save/map_section.h"
#include "sim/save/payload.h"
#include "sim/save/player_section.h"
#include "sim/save/rules_section.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame with its own copy of the payload, so that it outlives the stream and two of them compare
// by value, bytes included.
struct Section {
    std::string tag;
    std::uint16_t version = 0;
    std::uint16_t flags = 0;
    Bytes payload;
    friend bool operator==(const Section&, const Section&) = default;
};

// The stream walked by its frames, checked to end exactly.
std::vector<Section> sections_of(const Bytes& stream) {
    halvkit::core::ByteReader in(stream);
    std::vector<Section> sections;
    // The loop runs on the bytes left and not on read_frame's result, so a damaged tail is
    // reported and not taken for the end.
    while (in.remaining() > 0) {
        const auto frame = read_frame(in);
        // A failed read leaves the position where it was, as ACutFrameIsNotRead checks, so without
        // the break this loop would never end.
        if (!frame) {
            ADD_FAILURE() << "damaged frame at " << in.position();
            break;
        }
        sections.push_back({tag_name(frame->tag), frame->version, frame->flags,
                            Bytes(frame->payload.begin(), frame->payload.end())});
    }
    return sections;
}

// The bytes write_rules gives without a frame around them, to compare with the payload of a RULE
// or SRUL section.
Bytes rules_payload(const Rules& rules) {
    halvkit::core::ByteWriter out;
    Writer writer{out};
    write_rules(writer, rules);
    return out.bytes;
}

TEST(Frame, TagsReadLowByteFirst) {
    // M is 0x4D and sits in the lowest byte, A is 0x41 and sits in the highest. Written low byte
    // first, the number therefore puts the letters into the stream in reading order.
    EXPECT_EQ(tag_code("META"), 0x4154454Du);
    EXPECT_EQ(tag_name(0x4154454D), "META");
    EXPECT_EQ(tag_name(tag_code("WRL2")), "WRL2");
    // From the low byte up: 0x53 is S, 0x49 is I, 0x00 cannot be printed and becomes a question
    // mark, 0x43 is C.
    EXPECT_EQ(tag_name(0x43004953), "SI?C");
    // The edges of the printable range: the space 0x20 is kept, while 0x1F just below it and 0x7F
    // at the upper end are replaced.
    EXPECT_EQ(tag_name(0x7F1F2041), "A ??");
}

TEST(Frame, WritesTheLengthBehindThePayload) {
    halvkit::core::ByteWriter out;
    out.u8(0xEE);  // a stream that already holds bytes
    // A frame is 4 tag bytes, 2 of version, 2 of flags, 4 of payload length and then the payload,
    // numbers low byte first. The length is known only after the body has run, so it has to be
    // filled in at this frame's own place; the byte already in the stream shifts that place by one
    // and shows an offset counted from the stream's start.
    write_frame(out, tag_code("ABCD"), 3, kRequired, [&] {
        out.u16(0x0201);
        out.u8(3);
    });
    // A body that writes nothing still gives a whole frame: 12 header bytes with length 0.
    write_frame(out, tag_code("EMPT"), 1, 0, [] {});
    EXPECT_EQ(out.bytes, (Bytes{0xEE, 'A', 'B', 'C', 'D', 3,   0, 1, 0, 3, 0, 0, 0, 1,
                                2,    3,   'E', 'M', 'P', 'T', 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Frame, ACutFrameIsNotRead) {
    Bytes stream = {'A', 'B', 'C', 'D', 1, 0, 0, 0, 2, 0, 0, 0, 7, 8};
    // The header takes 12 of the 14 bytes. Sizes 0 to 11 cut the header itself; 12 and 13 leave it
    // whole, but its length promises 2 payload bytes that are not all there.
    for (std::size_t size = 0; size < stream.size(); ++size) {
        SCOPED_TRACE(size);
        halvkit::core::ByteReader in(std::span<const std::uint8_t>(stream).first(size));
        EXPECT_FALSE(read_frame(in).has_value());
        // A failed read takes nothing, not even a header that was whole, so a caller can tell
        // where the damage begins.
        EXPECT_EQ(in.position(), 0u);
    }
    halvkit::core::ByteReader whole(stream);
    const auto frame = read_frame(whole);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(Bytes(frame->payload.begin(), frame->payload.end()), (Bytes{7, 8}));
    EXPECT_EQ(whole.remaining(), 0u);
}

// Built anew for each test, so a test may change bare freely without touching the next one.
struct StreamCase : ::testing::Test {
    fixture::SavedWorld saved;
    assets::FigureTable figures;
    World bare{16, 16};
    // Refers to the table inside saved, which must therefore be declared before it and live as
    // long.
    const assets::BuildingTable& buildings = saved.table;
};

// A section as the write order gives it: tag, version, flags.
struct Header {
    std::string tag;
    std::uint16_t version = 0;
    std::uint16_t flags = 0;
    friend bool operator==(const Header&, const Header&) = default;
    // Lets a failed comparison print its headers in readable form, for example "ISLE v3 f1".
    friend std::ostream& operator<<(std::ostream& out, const Header& h) {
        return out << h.tag << " v" << h.version << " f" << h.flags;
    }
};

std::vector<Header> headers_of(const Bytes& stream) {
    std::vector<Header> headers;
    for (const Section& s : sections_of(stream)) headers.push_back({s.tag, s.version, s.flags});
    return headers;
}

// The write order over Worlds that switch each condition on and off, in
// each mode.
TEST_F(StreamCase, SectionsAppearInTheirOrderWhenTheirConditionHolds) {
    // The headers the rows below are put together from. A digit added to a name is the version, as
    // in isle3 for ISLE version 3; wrl2 is the exception, a tag of its own at version 1. Flag 1 is
    // kRequired, as the frame test above shows in its bytes.
    const Header meta{"META", 1, 0}, edtd{"EDTD", 1, 0}, srul{"SRUL", 1, 0}, scni{"SCNI", 1, 0},
        mapw{"MAPW", 2, 1}, rule{"RULE", 1, 1}, wrld{"WRLD", 1, 1}, wrl2{"WRL2", 1, 1}, isle{"ISLE", 1, 1},
        isle3{"ISLE", 3, 1}, play{"PLAY", 1, 1}, fact{"FACT", 1, 1}, psta{"PSTA", 1, 1}, psta3{"PSTA", 3, 1},
        epoc{"EPOC", 1, 1}, epoc2{"EPOC", 2, 1}, xplr{"XPLR", 1, 1}, xplr2{"XPLR", 2, 1}, scen{"SCEN", 1, 0},
        mark{"MARK", 1, 0}, edit{"EDIT", 1, 0}, blue{"BLUE", 1, 0}, simu{"SIMU", 2, 1}, misn{"MISN", 1, 1},
        city{"CITY", 1, 1}, csta{"CSTA", 1, 1}, mlck{"MLCK", 1, 1}, cpop{"CPOP", 1, 1}, cgup{"CGUP", 1, 0},
        gldg{"GLDG", 1, 0}, gldg2{"GLDG", 2, 0}, scor{"SCOR", 1, 1}, scor2{"SCOR", 2, 1}, prod{"PROD", 1, 1},
        hous{"HOUS", 1, 1}, hous2{"HOUS", 2, 1}, grow{"GROW", 1, 1}, cost{"COST", 1, 1}, anim{"ANIM", 1, 1},
        disa{"DISA", 1, 1}, volc{"VOLC", 1, 1}, volc2{"VOLC", 2, 1}, flee{"FLEE", 1, 1}, flee4{"FLEE", 4, 1},
        flee7{"FLEE", 7, 1}, army{"ARMY", 1, 1}, dipl{"DIPL", 1, 1}, dipl2{"DIPL", 2, 1}, queu{"QUEU", 1, 1},
        stnc{"STNC", 1, 1}, tutr{"TUTR", 1, 0}, tile{"TILE", 1, 1}, orig{"ORIG", 1, 0}, scrp{"SCRP", 1, 0},
        scrp2{"SCRP", 2, 0}, camp{"CAMP", 1, 0}, slua{"SLUA", 1, 1}, plan{"PLAN", 1, 1}, rfrt{"RFRT", 1, 0},
        clmd{"CLMD", 1, 0}, ugrp{"UGRP", 1, 0};
    // A tutorial of a campaign with scripts, its plan and source file, a
    // flagged island with claims, a player's group and a blueprint.
    const auto with_everything = [](World& w) {
        w.tutorial = 1;
        w.scripts = {ScriptState{"harbour", 1, 3, {1}, {}}, ScriptState{"campaign", 2, 5, {}, {9}}};
        w.campaign_part = World::CampaignPart{"voyage", 1, {4}};
        w.scenario_script = "print(1)";
        w.planned_islands = PlannedIslands{};
        w.islands[0].random_fertility = true;
        // A claims grid holds one entry per tile, so its size has to follow the island's map. One
        // tile given to city 0 is enough for a CLMD section; a later row shows that a grid of
        // kNoCity alone writes none.
        w.islands[1].claims.assign(std::size_t{w.islands[1].map.width} * w.islands[1].map.height, kNoCity);
        w.islands[1].claims[3] = 0;
        // The group needs a member to be written: a later row has three groups without one and no
        // UGRP section.
        w.set_unit_groups(1, UnitGroups{{{GroupMember{GroupMember::Kind::ship, 4, 0, 0}}}});
        w.blueprints.push_back({});
        // A small chunk file made in memory serves as the world's source. The rows with this world
        // expect ORIG only in a full savegame, neither for the state hash nor with
        // TileMode::Overrides.
        assets::ChunkWriter source;
        source.add("SZENE", std::vector<std::uint8_t>{1});
        w.source =
            std::make_shared<const assets::ChunkFile>(assets::ChunkFile::from_bytes(source.bytes).value());
    };
    // The towns' sections follow the players' state in every stream; the
    // wild and the fleet follow the cost buildings, the army and the
    // diplomacy the epochs, the queues and stances the exploration.
    const std::vector<Header> towns = {misn, city, csta, mlck, cpop, scor, prod, hous, grow, cost};
    const std::vector<Header> forces = {anim, disa, volc, flee, army, dipl};
    // One Simulation serves the running rows. Only tags, versions and flags are compared here, so
    // it need not belong to the world being written.
    Simulation simulation(bare, buildings, figures, Rules{});
    struct Case {
        const char* what;
        // May be null, which leaves the world as it was copied. The lambdas below capture nothing,
        // which is what lets them convert to this plain function pointer.
        void (*change)(World&);
        // Starts from the filled world of the fixture instead of the empty one.
        bool rich = false;
        bool running = false;
        TileMode tiles = TileMode::FullMap;
        Origin origin = Origin::Savegame;
        std::vector<Header> expected;  // PSTA followed by `towns`
        // Replaces the usual towns list when a row changes one of its versions or adds a section;
        // empty means the usual list.
        std::vector<Header> towns_here = {};
        // Must keep all six entries in this order, because the check inserts the first four and
        // the rest at different places.
        std::vector<Header> forces_here = {};  // ANIM, DISA, VOLC, FLEE, ARMY, DIPL
    };
    // A row lists only the sections around the shared runs; towns, forces, QUEU, STNC and the
    // extras of TileMode::Overrides are added by the loop below. Read in pairs, the rows show what
    // a mode leaves out: with Overrides the META, EDTD, SRUL, SCNI, MAPW, WRL2 and EDIT sections
    // disappear.
    const std::vector<Case> cases = {
        {"an empty world",
         {},
         false,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, mapw, wrld, wrl2, isle, play, psta, epoc, xplr}},
        {"an empty world completing Halvoria's chunks",
         {},
         false,
         false,
         TileMode::Overrides,
         Origin::Savegame,
         {wrld, isle, play, psta, epoc, xplr}},
        {"an empty world for the state hash",
         {},
         false,
         false,
         TileMode::FullMap,
         Origin::StateHash,
         {meta, mapw, wrld, wrl2, isle, play, psta, epoc, xplr}},
        {"the world's own rules",
         [](World& w) { w.scenario_rules = Rules{}; },
         false,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, mapw, rule, wrld, wrl2, isle, play, psta, epoc, xplr}},
        {"a running game",
         {},
         false,
         true,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, mapw, rule, wrld, wrl2, isle, play, psta, epoc, xplr, simu}},
        {"every scenario part",
         {},
         true,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, edtd, srul, scni, mapw, wrld, wrl2, isle, play, psta, epoc, xplr2, scen, mark, edit}},
        {"every scenario part completing Halvoria's chunks",
         {},
         true,
         false,
         TileMode::Overrides,
         Origin::Savegame,
         {wrld, isle, play, psta, epoc, xplr2, scen, mark}},
        {"every scenario part running, for the state hash",
         {},
         true,
         true,
         TileMode::FullMap,
         Origin::StateHash,
         {meta, edtd, srul, scni, mapw, rule, wrld, wrl2, isle, play, psta, epoc, xplr2, scen, mark, edit,
          simu}},
        {"not edited, a description without rules and no notes",
         [](World& w) {
             // The three changes take away EDTD, SRUL and EDIT in turn. SCNI stays, because the
             // description itself is still there without its rules.
             w.edited = false;
             w.scenario_info->rules.reset();
             w.editor_state.clear();
         },
         true,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, scni, mapw, wrld, wrl2, isle, play, psta, epoc, xplr2, scen, mark}},
        {"no description, scenario name or markers",
         [](World& w) {
             // Without the description both SCNI and SRUL go, since the scenario's rules live
             // inside it. The empty name drops SCEN and the empty marker list drops MARK.
             w.scenario_info.reset();
             w.package_scenario.clear();
             w.markers.clear();
         },
         true,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, edtd, mapw, wrld, wrl2, isle, play, psta, epoc, xplr2, edit}},
        {"blueprints for the state hash",
         [](World& w) { w.blueprints.push_back({}); },
         false,
         false,
         TileMode::FullMap,
         Origin::StateHash,
         {meta, mapw, wrld, wrl2, isle, play, psta, epoc, xplr, blue}},
        {"automatic cities in a savegame",
         [](World& w) { w.blueprint_auto.push_back({}); },
         false,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, mapw, wrld, wrl2, isle, play, psta, epoc, xplr, blue}},
        {"every part of a running game",
         with_everything,
         true,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, edtd,  srul, scni, mapw, wrld, wrl2, tutr, isle, play, psta, epoc, xplr2,
          orig, scrp2, scen, camp, mark, slua, edit, plan, rfrt, clmd, ugrp, blue}},
        {"every part of a running game for the state hash",
         with_everything,
         true,
         false,
         TileMode::FullMap,
         Origin::StateHash,
         {meta,  edtd,  srul, scni, mapw, wrld, wrl2, tutr, isle, play, psta, epoc,
          xplr2, scrp2, scen, camp, mark, slua, edit, plan, rfrt, clmd, blue}},
        {"every part of a running game completing Halvoria's chunks",
         with_everything,
         true,
         false,
         TileMode::Overrides,
         Origin::Savegame,
         {wrld, tutr, isle, play, psta, epoc, xplr2, scrp2, scen, camp, mark, slua, plan, rfrt, clmd, ugrp,
          blue}},
        {"scripts without campaign tables, groups without members, grids without claims",
         [](World& w) {
             // The script has a state table but no campaign table, so SCRP stays at version 1. The
             // groups and the claims grid exist but hold nothing, and neither UGRP nor CLMD is
             // expected.
             w.scripts = {ScriptState{"harbour", 1, 3, {}, {}}};
             w.unit_groups.resize(3);
             w.islands[0].claims.assign(std::size_t{w.islands[0].map.width} * w.islands[0].map.height,
                                        kNoCity);
         },
         true,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, edtd, srul, scni, mapw, wrld, wrl2, isle, play, psta, epoc, xplr2, scrp, scen, mark, edit}},
        {"a neutral player, a gate closed and an island numbered 256",
         [](World& w) {
             w.players.push_back(fixture::make_player(PlayerKind::nobody, 4));
             w.players[0].gates_closed() = 1;
             // 256 is the first number beyond one byte. It accounts for ISLE 3, EPOC 2 and FLEE 4,
             // as the last row shows with an island's number alone; FACT and PSTA 3 come from the
             // two player changes.
             w.islands[1].number = 256;
         },
         true,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, edtd, srul, scni, mapw, wrld, wrl2, isle3, play, fact, psta3, epoc2, xplr2, scen, mark, edit},
         {},
         {anim, disa, volc, flee4, army, dipl}},
        {"a give-up count and a ledger",
         [](World& w) {
             // The count brings the CGUP section and the ledger's minutes bring GLDG, here at
             // version 1.
             w.cities[1].give_up_count = 1;
             w.cities[0].history.minutes = 1;
         },
         true,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, edtd, srul, scni, mapw, wrld, wrl2, isle, play, psta, epoc, xplr2, scen, mark, edit},
         {misn, city, csta, mlck, cpop, cgup, gldg, scor, prod, hous, grow, cost}},
        {"output held back, a counter and a house's services beyond 16 bits",
         [](World& w) {
             // The flow held back takes GLDG to version 2. The score 65536 and the services
             // 0x10000 are the same number, the smallest that 16 bits cannot hold, and take SCOR
             // and HOUS to version 2.
             w.cities[1].ledger.add(4, GoodsFlow::held_back, 1);
             w.players[0].scores[2] = 65536;
             w.add_house(House{0, 3, 3, 0, 0, 64, 0, 0, 0, 6, 0, 0, 0x10000});
         },
         true,
         false,
         TileMode::Overrides,
         Origin::Savegame,
         {wrld, isle, play, psta, epoc, xplr2, scen, mark},
         {misn, city, csta, mlck, cpop, gldg2, scor2, prod, hous2, grow, cost}},
        {"an ordered ship figure, an alliance and an eruption at x 256",
         [](World& w) {
             // An order together with a ship figure raises FLEE to version 7, while COST keeps
             // version 1 although the change is made in the cost buildings. The alliance raises
             // DIPL, and the eruption at 256, one past a byte, raises VOLC.
             w.cost_buildings[0].order = 0;
             w.cost_buildings[0].ship_figure = 21;
             w.diplomacy.relation(0, 1).alliance = 1;
             w.volcanoes.eruptions.push_back(Eruption{0, 256, 0, 0, 0, 0});
         },
         true,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, edtd, srul, scni, mapw, wrld, wrl2, isle, play, psta, epoc, xplr2, scen, mark, edit},
         {},
         {anim, disa, volc2, flee7, army, dipl2}},
        {"an island numbered 300 widens the fleet",
         [](World& w) { w.islands[1].number = 300; },
         true,
         false,
         TileMode::FullMap,
         Origin::Savegame,
         {meta, edtd, srul, scni, mapw, wrld, wrl2, isle3, play, psta, epoc2, xplr2, scen, mark, edit},
         {},
         {anim, disa, volc, flee4, army, dipl}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy for each row, so that its change does not reach the rows after it.
        World world = c.rich ? saved.world : bare;
        if (c.change) c.change(world);
        std::vector<std::vector<BlockHash>> cache;
        halvkit::core::ByteWriter out;
        // The cache of block hashes goes along only for the state hash; a savegame is written with
        // a null pointer in its place.
        encode_sections(out, world, buildings, c.running ? &simulation : nullptr, c.tiles, {}, c.origin,
                        c.origin == Origin::StateHash ? &cache : nullptr);
        std::vector<Header> expected = c.expected;
        // Every row has to contain PSTA, since the towns go in right behind it and no check guards
        // a missing tag.
        const auto after =
            std::find_if(expected.begin(), expected.end(), [](const Header& h) { return h.tag == "PSTA"; });
        const std::vector<Header>& here = c.towns_here.empty() ? towns : c.towns_here;
        expected.insert(after + 1, here.begin(), here.end());
        const std::vector<Header>& wild = c.forces_here.empty() ? forces : c.forces_here;
        // Searches afresh for each insertion, because inserting into a vector can invalidate the
        // iterators found before.
        const auto at = [&](std::string_view tag) {
            return std::find_if(expected.begin(), expected.end(),
                                [&](const Header& h) { return h.tag == tag; });
        };
        // COST came in as the last of the towns, so ANIM to FLEE end up between it and EPOC. For
        // the empty world this gives PSTA, the towns, ANIM, DISA, VOLC, FLEE, EPOC, ARMY, DIPL,
        // XPLR, QUEU, STNC.
        expected.insert(at("COST") + 1, wild.begin(), wild.begin() + 4);
        expected.insert(at("EPOC") + 1, wild.begin() + 4, wild.end());
        expected.insert(at("XPLR") + 1, {queu, stnc});
        // A stream that completes Halvoria's chunks carries the tiles that
        // differ and the short form of the ships.
        if (c.tiles == TileMode::Overrides) {
            expected.insert(at("ISLE") + 1, tile);
            // Inserted after the wild sections were, so SHIP lands directly behind COST and before
            // ANIM.
            expected.insert(at("COST") + 1, Header{"SHIP", 1, 0});
        }
        EXPECT_EQ(headers_of(out.bytes), expected);
    }
}

TEST_F(StreamCase, TheMapIsWholeInASavegameAndAFingerprintForTheStateHash) {
    std::vector<std::vector<BlockHash>> cache;
    halvkit::core::ByteWriter hashed;
    encode_sections(hashed, saved.world, buildings, nullptr, TileMode::FullMap, {}, Origin::StateHash,
                    &cache);
    halvkit::core::ByteWriter fingerprint;
    Writer fingerprint_writer{fingerprint};
    // An empty cache of its own, so that the expected fingerprint does not draw on hashes kept by
    // the encoding above.
    std::vector<std::vector<BlockHash>> fresh;
    write_map_fingerprint(fingerprint_writer, saved.world, buildings, fresh);
    // Index 4 is MAPW, behind META, EDTD, SRUL and SCNI. Both origins write it at the same place
    // with the same version, and only the payload differs.
    EXPECT_EQ(sections_of(hashed.bytes)[4].payload, fingerprint.bytes);

    const Bytes stored =
        encode_sections(saved.world, buildings, nullptr, TileMode::FullMap, {}, Origin::Savegame);
    halvkit::core::ByteWriter map;
    Writer map_writer{map};
    write_map(map_writer, saved.world, buildings);
    EXPECT_EQ(sections_of(stored)[4].payload, map.bytes);
    EXPECT_EQ(sections_of(stored)[1].payload, Bytes{1});  // EDTD
    EXPECT_EQ(sections_of(stored)[2].payload, rules_payload(*saved.world.scenario_info->rules));
}

TEST_F(StreamCase, IslandsAndExplorationWidenWithTheirData) {
    // Gives the versions of ISLE and XPLR in a savegame of the world. A tag that did not appear
    // would read as 0, because the map's operator[] creates the entry.
    const auto versions = [&](const World& world) {
        std::map<std::string, std::uint16_t> by_tag;
        for (const Section& s : sections_of(
                 encode_sections(world, buildings, nullptr, TileMode::FullMap, {}, Origin::Savegame))) {
            by_tag[s.tag] = s.version;
        }
        return std::make_pair(by_tag["ISLE"], by_tag["XPLR"]);
    };
    World world = saved.world;
    // The filled world writes XPLR at version 2, as the table above expects, so two of its known
    // sets are first replaced by small ones to start from version 1. From here on the changes add
    // up.
    world.islands[1].deposits[0].known = assets::SlotSet(3);
    world.islands[0].deposits[1].known = assets::SlotSet(1 << 9);
    EXPECT_EQ(versions(world), std::make_pair(std::uint16_t{1}, std::uint16_t{1}));
    // A slot's x beyond one byte asks for ISLE version 2. The island number 300 below then asks
    // for 3, and the higher version wins while the wide x is still there.
    world.islands[0].slots[6].x = 300;
    EXPECT_EQ(versions(world).first, 2);
    world.islands[1].number = 300;
    EXPECT_EQ(versions(world).first, 3);
    // Slot 9 still went out in version 1; slot 40 needs version 2.
    world.islands[1].deposits[0].known.insert(40);
    EXPECT_EQ(versions(world).second, 2);
}

TEST_F(StreamCase, KeptRunningStateWithoutASimulation) {
    // Without a Simulation the bytes kept in the world go out unchanged as SIMU, and their
    // beginning decides the version: 7, 0 gives version 2.
    bare.simulation_state = {7, 0, 0xAB};
    EXPECT_EQ(sections_of(encode_sections(bare, buildings, nullptr, TileMode::FullMap, {}, Origin::Savegame))
                  .back(),
              (Section{"SIMU", 2, 1, {7, 0, 0xAB}}));
    // Kept bytes of an older layout are marked as such.
    bare.simulation_state = {6, 0};
    EXPECT_EQ(
        sections_of(encode_sections(bare, buildings, nullptr, TileMode::Overrides, {}, Origin::Savegame))
            .back(),
        (Section{"SIMU", 1, 1, {6, 0}}));
    // A single byte is too short for the beginning 7, 0, so even a 7 is marked as version 1. The
    // byte itself is still written.
    bare.simulation_state = {7};
    EXPECT_EQ(sections_of(encode_sections(bare, buildings, nullptr, TileMode::FullMap, {}, Origin::Savegame))
                  .back(),
              (Section{"SIMU", 1, 1, {7}}));
}

TEST_F(StreamCase, ASimulationWritesItsOwnRulesAndState) {
    Rules rules;
    rules.game_speed = 16;
    Simulation simulation(bare, buildings, figures, rules);
    bare.scenario_rules = Rules{};  // the Simulation's own rules win
    // The state is saved before encoding and compared with the section afterwards, so the test
    // also fails if encoding changed the Simulation's state.
    halvkit::core::ByteWriter state;
    simulation.save_state(state);
    halvkit::core::ByteWriter out;
    out.u8(0x55);  // a stream that already holds bytes
    encode_sections(out, bare, buildings, &simulation, TileMode::FullMap, {}, Origin::Savegame, nullptr);
    ASSERT_EQ(out.bytes[0], 0x55);
    const std::vector<Section> sections = sections_of(Bytes(out.bytes.begin() + 1, out.bytes.end()));
    // Index 2 because the bare world has only META and MAPW ahead of RULE; EDTD, SRUL and SCNI are
    // missing.
    EXPECT_EQ(sections[2], (Section{"RULE", 1, 1, rules_payload(simulation.rules)}));
    EXPECT_EQ(sections.back(), (Section{"SIMU", 2, 1, state.bytes}));
}

// A player's entry: its kind code (a party of a faction that does not settle
// counts by its behaviour + 1), banner, money, name, first unlock word and
// special buildings.
TEST_F(StreamCase, PlayersAreWrittenInTheirOrder) {
    // The natives' faction index 3 needs four entries to point into.
    bare.factions.resize(4);
    bare.factions[3].behaviour = FactionBehaviour::natives;
    Player person;
    person.colour = 0x0102;
    // Expected as FE FF FF FF, the four bytes of -2 in two's complement, low byte first.
    person.gold = -2;
    person.name = "Ann";
    person.unlocked[0] = 0x0A0B0C0D;
    person.built_once_a = 1;
    person.group13_limit = 3;
    person.group14_count = 0x0506;
    Player computer;
    computer.kind = PlayerKind::computer;
    Player natives;
    natives.kind = PlayerKind::computer;
    // The kind is the same as the computer player's; only the faction's behaviour turns the
    // written code from 1 into 4.
    natives.faction = 3;
    bare.players = {person, computer, natives};
    halvkit::core::ByteWriter out;
    Writer writer{out};
    write_players(writer, bare);
    // 4 bytes of name length, 4 of the unlock word and 10 for the special buildings make 18.
    const Bytes entry_tail(18, 0);  // no name, no unlock word, no special buildings
    // The list's count of 3 takes the first four bytes, and the fifth is the person's kind code 0.
    // The two lesser values of the special buildings stand at the first and third of their 10
    // bytes, and 0x0506 fills the last two as 6, 5.
    Bytes expected = {3,   0,   0,    0,    0,    2,    1, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'A',
                      'n', 'n', 0x0D, 0x0C, 0x0B, 0x0A, 1, 0,    3,    0,    0,    0, 0, 0, 6, 5};
    for (const std::uint8_t code : {1, 4}) {
        expected.insert(expected.end(), {code, 0, 0, 0, 0, 0, 0});
        expected.insert(expected.end(), entry_tail.begin(), entry_tail.end());
    }
    EXPECT_EQ(out.bytes, expected);
}

}  // namespace
}  // namespace tavro::sim::save
