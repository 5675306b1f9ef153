// Reading the re-released edition's texts and looking a scenario up by its
// name, over a texts.xml the size of a real one (about 20,000 texts in four
// languages). There is no reference library to run beside them.
#include <string>

#include "assets/keepsake_texts.h"
#include "bench/compare.h"

namespace {

// Built once, at the first call; later calls return the same string, so the benchmarks read
// identical input.
const std::string& texts_xml() {
    static const std::string xml = [] {
        // The three bytes are the UTF-8 byte order mark, which the parser has to get past before
        // the first tag.
        std::string out = "\xEF\xBB\xBF<texts>\r\n";
        const char* languages[] = {"en", "de", "fr", "it"};
        for (int l = 0; l < 4; ++l) {
            out +=
                "<language languageID=\"" + std::to_string(l + 1) + "\">" + languages[l] + "</language>\r\n";
        }
        for (int n = 1; n <= 20000; ++n) {
            out += "<line lineID=\"" + std::to_string(n) + "\">";
            for (int l = 1; l <= 4; ++l) {
                out += "<translation languageID=\"" + std::to_string(l) + "\">Text &quot;" +
                       std::to_string(n) + "&quot; in language " + std::to_string(l) + " &#228; [[" +
                       std::to_string(n / 2) + "]]</translation>";
            }
            out += "</line>\r\n";
        }
        out += "</texts>\r\n";
        return out;
    }();
    return xml;
}

void parse_keepsakes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tavro::assets::KeepsakeTexts::parse(texts_xml()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(texts_xml().size()));
}

void find_all(benchmark::State& state) {
    const auto texts = tavro::assets::KeepsakeTexts::parse(texts_xml()).value();
    // Every generated text begins with "Text", so this name matches none and the search that finds
    // nothing is timed.
    for (auto _ : state) benchmark::DoNotOptimize(texts.find_all("no such scenario", "de"));
}

void expand(benchmark::State& state) {
    const auto texts = tavro::assets::KeepsakeTexts::parse(texts_xml()).value();
    const std::string text = "Welcome to [[1001]], captain [[17]]; [[x]] stays.";
    for (auto _ : state) benchmark::DoNotOptimize(texts.expand(text, "de"));
}

}  // namespace

BENCHMARK(parse_keepsakes)->Name("keepsake_texts/parse")->Unit(benchmark::kMillisecond);
BENCHMARK(find_all)->Name("keepsake_texts/find_all")->Unit(benchmark::kMillisecond);
BENCHMARK(expand)->Name("keepsake_texts/expand")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Otherwise the first parse would build the string inside its timed loop.
    texts_xml();  // made before any timing starts
    return tavro_bench::run_and_compare(argc, argv);
}
