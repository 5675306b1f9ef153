// Starting a program detached from the test, and the program's own path as
// the started program reports it.
#include "halvkit/update/restart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hu = halvkit::update;

namespace {

// What the spawned child wrote about itself.
struct ChildReport {
    long pid = 0;
    long session = 0;
    std::string own_path;
    std::vector<std::string> arguments;  // the program name first
};

// Waits up to a minute for the child's report.
std::optional<ChildReport> wait_for_report(const fs::path& file) {
    for (int tries = 0; tries < 6000 && !fs::exists(file); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file, std::ios::binary);
    ChildReport report;
    std::size_t count = 0;
    std::string line;
    if (!(in >> report.pid >> report.session) || !std::getline(in, line) ||
        !std::getline(in, report.own_path) || !(in >> count) || !std::getline(in, line)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < count && std::getline(in, line); ++i) report.arguments.push_back(line);
    if (report.arguments.size() != count) return std::nullopt;
    return report;
}

fs::path linked_child(const fs::path& folder) {
    const fs::path link = folder / "linked child";
    fs::create_symlink(TAVRO_SPAWNED_CHILD, link);
    return link;
}

}  // namespace

TEST(StartProgram, TheChildGetsItsArgumentsAsGivenInASessionOfItsOwn) {
    const tavro_test::TempFolder temp("start_program");
    const fs::path link = linked_child(temp.path);
    const fs::path report = temp.path / "report";
    const fs::path go = temp.path / "go";
    const std::vector<std::string> arguments = {report.string(), "",         "two words", " ",
                                                "--after",       go.string()};

    // The child waits for the go file, so start_program returning first shows
    // that it did not wait for the child.
    const auto started = hu::start_program(link, arguments);
    ASSERT_TRUE(started.ok()) << started.error().message;
    EXPECT_FALSE(fs::exists(report));
    std::ofstream(go) << "go";

    const std::optional<ChildReport> child = wait_for_report(report);
    ASSERT_TRUE(child.has_value());
    std::vector<std::string> expected = {link.string()};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(child->arguments, expected);
    EXPECT_NE(child->pid, ::getpid());
    EXPECT_EQ(child->session, child->pid);
    EXPECT_NE(child->session, ::getsid(0));
    // Started through the link, the child finds the link's target.
    EXPECT_EQ(child->own_path, fs::canonical(TAVRO_SPAWNED_CHILD).string());
}

TEST(StartProgram, WithoutArgumentsOnlyTheProgramNamePasses) {
    const tavro_test::TempFolder temp("start_program_bare");
    const fs::path link = linked_child(temp.path);
    ASSERT_TRUE(hu::start_program(link, {}).ok());
    const std::optional<ChildReport> child = wait_for_report(link.string() + ".report");
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(child->arguments, std::vector<std::string>{link.string()});
}

TEST(StartProgram, AProgramThatIsNotThereIsNotStarted) {
    const tavro_test::TempFolder temp("start_program_missing");
    const fs::path missing = temp.path / "no program";
    const auto started = hu::start_program(missing, {"x"});
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().kind, hc::ErrorKind::platform);
    EXPECT_EQ(started.error().message, "cannot start " + missing.string() + ": No such file or directory");
}
