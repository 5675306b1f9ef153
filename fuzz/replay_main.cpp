// Replays a fuzz target's seed corpus without libFuzzer, so that every
// compiler builds the targets and CTest runs them under the sanitizers.
// Arguments: the target's name, then files or folders of inputs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/replay_targets.h"

namespace {

const tavro_fuzz::ReplayTarget* find_target(const char* name) {
    for (const auto& target : tavro_fuzz::replay_targets()) {
        if (std::strcmp(target.name, name) == 0) return &target;
    }
    return nullptr;
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s TARGET [FILE|FOLDER]...\ntargets:\n", program);
    for (const auto& target : tavro_fuzz::replay_targets()) std::fprintf(stderr, "  %s\n", target.name);
    return 2;
}

int replay(tavro_fuzz::FuzzEntry entry, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so reads past its end are caught.
    std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    entry(input.empty() ? nullptr : input.data(), input.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(argv[0]);
    const tavro_fuzz::ReplayTarget* target = find_target(argv[1]);
    if (target == nullptr) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return usage(argv[0]);
    }
    int failures = 0;
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
                if (entry.is_regular_file()) {
                    failures += replay(target->entry, entry.path());
                    ++count;
                }
            }
        } else {
            failures += replay(target->entry, arg);
            ++count;
        }
    }
    // The empty input is always worth a try.
    target->entry(nullptr, 0);
    std::printf("replayed %d inputs of %s\n", count, target->name);
    return failures == 0 ? 0 : 1;
}
