/*
 * Maps each installation kind to one folder per process. The first request for a kind constructs a
 * function-local static whose constructor writes the files, and later requests return the same
 * path. The two kinds are separate statics, so a program that asks only for the sample never
 * writes the full one.
 */
#pragma once

// The sample installation and the full-size one, written into a temporary
// folder on first use (before anything is timed) and removed when the
// benchmark program ends.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/halvwrite/full_install.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro_bench {

enum class Installation { sample, full };

inline const std::filesystem::path& installation_root(Installation which) {
    struct Written {
        std::filesystem::path root;
        // The process id keeps benchmark programs running at the same time apart: process 4242
        // gets tavro_bench_sample_4242 for the sample.
        explicit Written(Installation w)
            : root(std::filesystem::temp_directory_path() /
                   ("tavro_bench_" + std::string(w == Installation::full ? "full" : "sample") + "_" +
                    std::to_string(getpid()))) {
            const auto done = w == Installation::full ? halvwrite::write_full_installation(root)
                                                      : halvwrite::write_sample_installation(root);
            if (!done.ok()) {
                std::fprintf(stderr, "the %s installation: %s\n", w == Installation::full ? "full" : "sample",
                             done.error().message.c_str());
                std::exit(1);
            }
        }
        ~Written() {
            // Taking the error code keeps remove_all from reporting a failed removal by throwing,
            // which would terminate the program from inside a destructor.
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    };
    if (which == Installation::sample) {
        static const Written sample(Installation::sample);
        return sample.root;
    }
    static const Written full(Installation::full);
    return full.root;
}

}  // namespace tavro_bench
