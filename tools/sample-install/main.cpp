// Writes the sample installation, the project's own small stand-in for a
// Halvoria installation, into the folder given.
#include <cstdio>

#include "tools/halvwrite/sample_install.h"

int main(int argc, char** argv) {
    // A folder named like an option is a mistyped option, never written.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: tavrolan-sample-install DIR\n");
        return 2;
    }
    auto written = halvwrite::write_sample_installation(argv[1]);
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-sample-install: %s\n", written.error().message.c_str());
        return 1;
    }
    return 0;
}
