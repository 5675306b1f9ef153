// Reading the object tables at start-up: decoding and parsing a haeuser.cod of
// about 1,000 kinds with productions and costs and a figuren.cod of about 120
// figures with animations, and building both tables. There is no reference
// reader to compare with; the whole start-up should stay well below 100 ms.
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "bench/compare.h"

namespace ta = tavro::assets;

namespace {

// Written the way Halvoria's table is: symbols, comments, blocks per kind.
std::vector<std::uint8_t> generated_haeuser() {
    // Kind r gets Nummer r, Id 20000 + r and Gfx 4 * r, so kind 7 has 7, 20007 and 28. Each Objekt
    // line needs its own EndObj: HAUS_PRODTYP is closed before HAUS_BAUKOST opens, and the last
    // two close HAUS_BAUKOST and then HAUS. Names such as RADIUS_MARKT are not defined in this
    // text; parse is given cod_predefined_haeuser() beside it.
    std::string t = "; generated object table\nNahrung: 0.5\n";
    // building_table expects exactly this number of types, so the two have to change together.
    for (int r = 0; r < 1000; ++r) {
        const std::string n = std::to_string(r);
        t += "Objekt: HAUS\n  Nummer: " + n + "\n  Id: " + std::to_string(20000 + r) + "\n";
        t += "  Kind: GEBAEUDE\n  Gfx: " + std::to_string(r * 4) + "\n  Size: 2, 2\n  Rotate: 1\n";
        t += "  AnimAnz: 4\n  AnimAdd: 4\n  AnimTime: 120\n  Posoffs: 20\n  Einhoffs: 0.5\n";
        t += "  Wegspeed: 100, 100, 100, 100\n  Randwachs: 100\n  Ruinenr: RUINE_STEIN ; stone ruin\n";
        t += "  Objekt: HAUS_PRODTYP\n    Kind: HANDWERK\n    Ware: STOFFE\n    Rohstoff: WOLLE\n";
        t += "    Prodmenge: 1\n    Rohmenge: 1.5\n    Interval: 30\n    Maxlager: 6\n    Figurnr: TRAEGER\n";
        t += "    Figuranz: 1\n    Radius: RADIUS_MARKT\n    Arbeiter: 4\n    Kosten: 20, 8\n    Maxware: 6, "
             "6\n";
        t +=
            "  EndObj\n  Objekt: HAUS_BAUKOST\n    Money: 300\n    Werkzeug: 3\n    Holz: 2\n    Ziegel: 4\n";
        t += "  EndObj\nEndObj\n";
    }
    // Each of the five BGRUPPE objects holds a nested BGRUPPE_WARE with three Ware lines, so a key
    // repeated within one object is part of what is parsed.
    for (int c = 0; c < 5; ++c) {
        t += "Objekt: BGRUPPE\nNummer: " + std::to_string(c) + "\nProzent: 100\nMaxwohn: 8\nSteuer: 1.4\n";
        t += "Objekt: BGRUPPE_WARE\nWare: NAHRUNG, 0.3\nWare: STOFFE, 0.2\nWare: ALKOHOL, "
             "0.1\nEndObj\nEndObj\n";
    }
    // Minwohn climbs in steps of 50, from 0 to 32 * 50 = 1,600.
    for (int l = 0; l < 33; ++l) {
        t += "Objekt: BAUINFRA\nNummer: " + std::to_string(l) +
             "\nBGruppe: 1\nMinwohn: " + std::to_string(l * 50) + "\nEndObj\n";
    }
    // The text is returned encoded, since the benchmarks start from the bytes that decode_cod
    // takes.
    return ta::encode_cod(t);
}

// Writes 120 figures of six animations each, 720 in all, and three formations. AnimOffs steps by
// 64, which is AnimAdd times AnimAnz, so animation 3 starts at 192. figure_table checks for the
// same 120.
std::vector<std::uint8_t> generated_figuren() {
    std::string t = "; generated figure table\nSoldat: 1, 5, 40\nTurm: 0, 3\n";
    for (int f = 0; f < 120; ++f) {
        t += "Objekt: FIGUR\n  Nummer: " + std::to_string(f) +
             "\n  Kind: 1\n  Gfx: " + std::to_string(f * 200);
        t += "\n  Rotate: 8\n  Speed: 12\n  Maxtrag: 6\n  Worktime: 1.5\n  Maxenergy: 10\n  Hitpoint: 1.5\n";
        t += "  Shotradius: 3\n  Shottime: 0.8\n  Stirbtime: 2\n  Shotsample: WAV_SHOTMUS, 2\n";
        for (int a = 0; a < 6; ++a) {
            t += "  Objekt: ANIM\n    Nummer: " + std::to_string(a) +
                 "\n    Kind: ENDLESS\n    AnimOffs: " + std::to_string(a * 64) +
                 "\n    AnimAdd: 8\n    AnimAnz: 8\n    AnimSpeed: 100\n";
            t += "    AnimNr: 0, 1, 2, 3, 4, 5, 6, 7\n    AnimSmp: WAV_MAEHEN, 2, 4\n  EndObj\n";
        }
        t += "EndObj\n";
    }
    for (int f = 0; f < 3; ++f) {
        t += "Objekt: FORMATION\nNummer: " + std::to_string(f) + "\n";
        // The middle number wraps at 5, so s = 7 gives 7, 2, 1.
        for (int s = 0; s < 24; ++s)
            t += "Offs: " + std::to_string(s) + ", " + std::to_string(s % 5) + ", 1\n";
        t += "EndObj\n";
    }
    return ta::encode_cod(t);
}

// Built on the first call and kept until the program ends, so the reference stays good. main makes
// that first call; without it, a benchmark that asks inside its loop would time the generating as
// well.
const std::vector<std::uint8_t>& haeuser() {
    static const std::vector<std::uint8_t> bytes = generated_haeuser();
    return bytes;
}

const std::vector<std::uint8_t>& figuren() {
    static const std::vector<std::uint8_t> bytes = generated_figuren();
    return bytes;
}

void parse_haeuser(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = ta::cod::parse(ta::decode_cod(haeuser()), ta::cod_predefined_haeuser());
        benchmark::DoNotOptimize(doc.root.children.size());
    }
    // Counts the encoded bytes, the input of decode_cod, so the rate covers decoding and parsing
    // together.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * haeuser().size()));
}

// Decoding and parsing happen once before the loop, so this times from_cod alone. Any size other
// than 1,000 is an error, as a table that left kinds out would be quicker to build.
void building_table(benchmark::State& state) {
    const auto doc = ta::cod::parse(ta::decode_cod(haeuser()), ta::cod_predefined_haeuser());
    for (auto _ : state) {
        auto table = ta::BuildingTable::from_cod(doc);
        if (!table.ok() || table.value().types.size() != 1000) state.SkipWithError("table not built");
        benchmark::DoNotOptimize(table);
    }
}

void parse_figuren(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = ta::cod::parse(ta::decode_cod(figuren()), ta::cod_predefined_figuren());
        benchmark::DoNotOptimize(doc.root.children.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * figuren().size()));
}

// Split in the same way as building_table: the parsed document is made once and only read in the
// loop, and 120 figures are expected.
void figure_table(benchmark::State& state) {
    const auto doc = ta::cod::parse(ta::decode_cod(figuren()), ta::cod_predefined_figuren());
    for (auto _ : state) {
        auto table = ta::FigureTable::from_cod(doc);
        if (!table.ok() || table.value().types.size() != 120) state.SkipWithError("table not built");
        benchmark::DoNotOptimize(table);
    }
}

// What the game screen does at start: both files from bytes to tables.
void both_tables(benchmark::State& state) {
    // Nothing is carried over between passes: each parsed document is a temporary that ends with
    // its statement, so its release is timed too. Only success is checked here; the benchmarks of
    // the single tables check the sizes.
    for (auto _ : state) {
        auto buildings = ta::BuildingTable::from_cod(
            ta::cod::parse(ta::decode_cod(haeuser()), ta::cod_predefined_haeuser()));
        auto figures = ta::FigureTable::from_cod(
            ta::cod::parse(ta::decode_cod(figuren()), ta::cod_predefined_figuren()));
        if (!buildings.ok() || !figures.ok()) state.SkipWithError("tables not built");
        benchmark::DoNotOptimize(buildings);
        benchmark::DoNotOptimize(figures);
    }
}

}  // namespace

BENCHMARK(parse_haeuser)->Name("cod/parse_haeuser")->Unit(benchmark::kMillisecond);
BENCHMARK(building_table)->Name("cod/building_table")->Unit(benchmark::kMillisecond);
BENCHMARK(parse_figuren)->Name("cod/parse_figuren")->Unit(benchmark::kMillisecond);
BENCHMARK(figure_table)->Name("cod/figure_table")->Unit(benchmark::kMillisecond);
BENCHMARK(both_tables)->Name("cod/both_tables")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Made before any timing starts.
    haeuser();
    figuren();
    return tavro_bench::run_and_compare(argc, argv);
}
