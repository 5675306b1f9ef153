// Writes the sample installation, the project's own small stand-in for a
// Halvoria installation, into the folder given; with --full, the full-size
// installation that measures the start-up at a real installation's size;
// with --mods, only the sample's content packages, into a mods folder.
#include <cstdio>
#include <string_view>

#include "tools/halvwrite/full_install.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_packages.h"

int main(int argc, char** argv) {
    const std::string_view option = argc == 3 ? std::string_view(argv[1]) : std::string_view();
    const bool full = option == "--full";
    const bool mods = option == "--mods";
    const char* folder = argc == 2 || full || mods ? argv[argc - 1] : nullptr;
    // A folder named like an option is a mistyped option, never written.
    if (folder == nullptr || folder[0] == '-') {
        std::fprintf(stderr, "usage: tavrolan-sample-install [--full | --mods] DIR\n");
        return 2;
    }
    auto written = full   ? halvwrite::write_full_installation(folder)
                   : mods ? halvwrite::write_sample_packages(folder)
                          : halvwrite::write_sample_installation(folder);
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-sample-install: %s\n", written.error().message.c_str());
        return 1;
    }
    return 0;
}
