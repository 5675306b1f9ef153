// Writes the sample installation, the project's own small stand-in for a
// Halvoria installation, into the folder given; with --full, the full-size
// installation that measures the start-up at a real installation's size.
#include <cstdio>
#include <string_view>

#include "tools/halvwrite/full_install.h"
#include "tools/halvwrite/sample_install.h"

int main(int argc, char** argv) {
    const bool full = argc == 3 && std::string_view(argv[1]) == "--full";
    const char* folder = argc == 2 || full ? argv[argc - 1] : nullptr;
    // A folder named like an option is a mistyped option, never written.
    if (folder == nullptr || folder[0] == '-') {
        std::fprintf(stderr, "usage: tavrolan-sample-install [--full] DIR\n");
        return 2;
    }
    auto written =
        full ? halvwrite::write_full_installation(folder) : halvwrite::write_sample_installation(folder);
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-sample-install: %s\n", written.error().message.c_str());
        return 1;
    }
    return 0;
}
