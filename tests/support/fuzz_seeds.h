#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tavro_test {

// The seed corpus of a fuzz target in the source tree.
inline std::filesystem::path fuzz_corpus(std::string_view target) {
    return std::filesystem::path(TAVRO_SOURCE_DIR) / "fuzz" / "corpus" / target;
}

// TAVRO_WRITE_FUZZ_SEEDS=1 asks the seed tests to rewrite the corpora.
inline bool writing_fuzz_seeds() {
    const char* value = std::getenv("TAVRO_WRITE_FUZZ_SEEDS");
    return value != nullptr && std::string_view(value) == "1";
}

// Writes a seed into its target's corpus when asked to, then reads back what
// the corpus holds under its name (empty when it holds nothing), so that the
// caller compares the stored seed with the one it made.
inline std::vector<std::uint8_t> kept_fuzz_seed(std::string_view target, const std::string& name,
                                                const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = fuzz_corpus(target) / name;
    if (writing_fuzz_seeds()) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tavro_test
