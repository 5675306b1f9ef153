/*
 * Runs the startup code in a child process with a chosen environment, then checks the data folder
 * it prints, its messages and what it left on disk. With a home to use, that is SDL's preference
 * folder; without one, it is a per-user folder under TMPDIR, announced by a warning. The last test
 * puts something unsuitable under the per-user name first and expects a different, private folder
 * instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/startup_child.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tavro_test::run_startup;

namespace {

// The child prints its folder on two lines; comparing the whole output with this shows that both
// agree and that nothing else was printed.
std::string twice(const std::string& line) {
    return line + "\n" + line + "\n";
}

// The first line of the child's output: the data folder it chose.
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// This must equal the name the child tries first, because a test plants things under it. The
// effective user id keeps users apart in a shared temporary folder: user 1000 gets
// "Tavrolan-1000".
std::string fallback_name() {
    return "Tavrolan-" + std::to_string(::geteuid());
}

void expect_private_folder(const fs::path& folder) {
    struct stat status {};
    // lstat does not follow links, so a link to a proper folder still fails the folder check
    // below.
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0) << folder;
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
    // The mask drops the file type bits and leaves the permissions, which must match exactly: 0750
    // fails as surely as 0777.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

}  // namespace

TEST(DataFolder, IsSdlsPreferenceFolderAndSaysNothing) {
    const tavro_test::TempFolder temp("data_folder");
    const auto run = run_startup({"data-folder"}, {"XDG_DATA_HOME=" + (temp.path / "xdg").string(),
                                                   "HOME=" + (temp.path / "home").string()});
    EXPECT_EQ(run.exit_code, 0);
    // SDL ends its path with a separator, hence the added slash; the temporary folder is printed
    // without one.
    EXPECT_EQ(run.output, twice((temp.path / "xdg" / "Tavrolan").string() + "/"));
    EXPECT_EQ(run.error, "");
    EXPECT_TRUE(fs::is_directory(temp.path / "xdg" / "Tavrolan"));
}

TEST(DataFolder, WithoutHomeIsAPrivateTemporaryFolderNamedOnce) {
    const tavro_test::TempFolder temp("data_folder");
    fs::create_directories(temp.path / "tmp");
    const auto run = run_startup({"data-folder"}, {"TMPDIR=" + (temp.path / "tmp").string()});
    const fs::path expected = temp.path / "tmp" / fallback_name();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, twice(expected.string()));
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The reason inside the brackets is left open.
    ASSERT_EQ(run.error.rfind("warning: no user data folder (", 0), 0u) << run.error;
    const std::string tail = "), using " + expected.string() + "\n";
    // The sizes are unsigned, so without this check a shorter message would make the subtraction
    // below wrap round.
    ASSERT_GE(run.error.size(), tail.size());
    EXPECT_EQ(run.error.substr(run.error.size() - tail.size()), tail);
    // If the first line break is also the last character, there is exactly one line.
    EXPECT_EQ(run.error.find('\n'), run.error.size() - 1) << "one warning only: " << run.error;
    expect_private_folder(expected);

    // A folder that is already there and private is taken again.
    const auto again = run_startup({"data-folder"}, {"TMPDIR=" + (temp.path / "tmp").string()});
    EXPECT_EQ(again.output, twice(expected.string()));
}

// Others may write into a temporary folder, so whatever lies under the
// expected name and is not our own private folder is passed over for a fresh
// folder of our own.
TEST(DataFolder, NeverUsesWhatOthersCouldHavePlanted) {
    struct Case {
        const char* name;
        void (*plant)(const fs::path& planted, const fs::path& elsewhere);
        // Giving a folder to another user takes root's rights, so that case is skipped for anyone
        // else.
        bool needs_root;
    };
    const Case cases[] = {
        {"a link to a folder",
         [](const fs::path& p, const fs::path& e) { fs::create_directory_symlink(e, p); }, false},
        {"a folder open to others",
         [](const fs::path& p, const fs::path&) {
             // The mode is set in a second step because the umask may take bits away from a newly
             // created folder.
             fs::create_directory(p);
             ::chmod(p.c_str(), 0777);
         },
         false},
        {"a folder readable by the group",
         [](const fs::path& p, const fs::path&) {
             fs::create_directory(p);
             ::chmod(p.c_str(), 0750);
         },
         false},
        {"a file", [](const fs::path& p, const fs::path&) { std::ofstream(p) << "x"; }, false},
        {"another user's folder",
         [](const fs::path& p, const fs::path&) {
             fs::create_directory(p);
             ::chmod(p.c_str(), 0700);
             ASSERT_EQ(::chown(p.c_str(), 54321, 54321), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0) continue;
        // A new folder for each case keeps one planted entry from blocking the next, as they all
        // use the same name.
        const tavro_test::TempFolder temp("data_folder_planted");
        const fs::path tmp = temp.path / "tmp";
        const fs::path elsewhere = temp.path / "elsewhere";
        fs::create_directories(tmp);
        fs::create_directories(elsewhere);
        const fs::path planted = tmp / fallback_name();
        c.plant(planted, elsewhere);

        const auto run = run_startup({"data-folder"}, {"TMPDIR=" + tmp.string()});
        EXPECT_EQ(run.exit_code, 0);
        const fs::path chosen = first_line(run.output);
        EXPECT_EQ(run.output, twice(chosen.string()));
        EXPECT_NE(chosen, planted);
        EXPECT_EQ(chosen.parent_path(), tmp);
        EXPECT_EQ(chosen.filename().string().rfind("Tavrolan-", 0), 0u);
        expect_private_folder(chosen);
        EXPECT_NE(run.error.find("using " + chosen.string() + "\n"), std::string::npos) << run.error;
        // The planted link points here, so a file in this folder would mean the child had written
        // through the link.
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
}
