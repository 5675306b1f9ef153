#pragma once

// The sample installation written once per process and a private user data
// folder, without the game screen: tests that only read the installation
// include this rather than viewer_fixture.h, whose screen headers cost a
// batch several seconds of compiling. Defined in viewer_fixture.cpp.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/game_directory.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro_test::viewer {

namespace fs = std::filesystem;
namespace ta = tavro::assets;

// The sample installation below a folder of its own, written on first use.
struct Sample {
    fs::path root;
    ta::GameDirectory directory;
    bool owned = false;  // written by this process, removed with it

    Sample();
    ~Sample();

    static const Sample& get();
    fs::path scenario() const { return root / halvwrite::kSampleScenarioPath; }
};

// A copy of the sample installation that a test may change, opened before
// the change.
struct SampleCopy {
    TempFolder temp{"viewer_installation"};
    fs::path root = temp.path / "Halvoria";
    ta::GameDirectory directory;

    SampleCopy();
};

// The user data folder for one test: SDL's preference folder below a
// temporary folder, through XDG_DATA_HOME, handed back afterwards.
struct DataFolder {
    TempFolder temp{"viewer_data"};
    std::optional<std::string> before;
    fs::path path = temp.path / "Tavrolan";

    DataFolder();
    ~DataFolder();
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
};

// The lines of a captured text.
std::vector<std::string> lines_of(const std::string& text);

bool has_line_starting(const std::string& text, const std::string& start);

}  // namespace tavro_test::viewer
