/*
 * Runs installs, restores and clean-ups on real folders and compares the whole tree, before and
 * after, by snapshots. A fixture builds an old copy in one of two layouts: one where single files
 * are replaced and the staging folder lies inside the installation, and one where the folder is
 * exchanged whole and staging lies beside it. A hook called at the steps of placing lets a test
 * fail the n-th call or end a forked child there. The copy must then be back as it was, either at
 * once or after a clean-up or a repeated call.
 */
#include "halvkit/update/installation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/tree_snapshot.h"

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hu = halvkit::update;
using Step = hu::detail::PlacingStep;

namespace {

// The mode is set after writing, so the umask has no say in it. The stream is a temporary and
// closes at the end of its statement, before the mode changes.
void put(const fs::path& path, std::string_view text, fs::perms mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
}

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file is there.
std::string read_back(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

hu::PackageFile package_file(std::string path, std::string_view text, bool executable = false) {
    return hu::PackageFile{std::move(path), std::vector<std::uint8_t>(text.begin(), text.end()), executable};
}

// The hook counts the calls of one step and acts at the n-th.
struct StepCounter {
    Step step;
    int at;
    int seen = 0;
    // Other steps do not move the count, since && stops before the increment. With at = 3 the
    // calls give false, false, true and then false again, so the hook acts once.
    bool hit(Step s) { return s == step && ++seen == at; }
};

// A case of acting at the n-th call of a step; `files_only` where only an
// install of files, not of a whole folder, has that call.
struct StepCase {
    std::string what;
    Step step;
    int at;
    bool files_only;
};

// Clears the hook however a test ends.
struct HookGuard {
    // The hook outlives the test that sets it, and some hooks hold a reference to a local counter.
    // An ASSERT that leaves early would otherwise keep such a hook set for the next test.
    ~HookGuard() { hu::detail::set_placing_hook({}); }
};

// An installed copy below a fresh folder: the program, texts, a file only the
// old version has, a link (which the package replaces) and a folder outside
// the installation that nothing may touch.
class InstalledCopy : public ::testing::Test {
protected:
    // before_ is taken last, over the whole temporary folder, so a later comparison also covers
    // the staging folder and what lies outside the installation.
    void make_copy(bool whole) {
        installation_.folder = temp_.path / (whole ? "Tavrolan.app" : "tavrolan");
        // Inside the installation for the files layout, which is why ".update" paths are refused
        // there and left out of one snapshot below.
        installation_.staging = whole ? temp_.path / ".Tavrolan-update" : installation_.folder / ".update";
        installation_.whole = whole;
        const fs::path& f = installation_.folder;
        put(f / "tavrolan", "old program", fs::perms(0755));
        put(f / "README", "old readme", fs::perms(0644));
        put(f / "data" / "a.txt", "old a", fs::perms(0644));
        put(f / "data" / "b.txt", "old b, only in the old version", fs::perms(0600));
        put(temp_.path / "outside" / "target.txt", "outside", fs::perms(0644));
        fs::create_symlink(temp_.path / "outside" / "target.txt", f / "link");
        before_ = tavro_test::snapshot_tree(temp_.path);
    }

    // The new version: replaces the program, a text, a file in a folder and
    // the link, and adds one file in an existing folder.
    static std::vector<hu::PackageFile> package() {
        // The order matters to the step cases: the link is the fourth file and data/new.txt the
        // fifth. Four of the files replace something, so data/new.txt alone has no old file to set
        // aside or put back.
        return {package_file("tavrolan", "new program", true), package_file("README", "new readme"),
                package_file("data/a.txt", "new a"), package_file("link", "no longer a link"),
                package_file("data/new.txt", "added")};
    }

    fs::path staged(std::string_view rel) const { return installation_.staging / rel; }

    // Tests that add files to the copy must take before_ again or remove the files first. The
    // staging folder has to be gone, so this holds after a clean-up or a restore, not right after
    // an install.
    void expect_unchanged() const {
        EXPECT_EQ(tavro_test::snapshot_tree(temp_.path), before_);
        EXPECT_FALSE(hu::previous_version(installation_).has_value());
        EXPECT_FALSE(fs::exists(installation_.staging));
    }

    tavro_test::TempFolder temp_{"installing"};
    hu::Installation installation_;
    tavro_test::TreeSnapshot before_;
};

// Both layouts.
class Installing : public InstalledCopy, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { make_copy(GetParam()); }
};

// What only an install file by file does.
class InstallingFiles : public InstalledCopy {
protected:
    void SetUp() override { make_copy(false); }
};

INSTANTIATE_TEST_SUITE_P(Layouts, Installing, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "whole" : "files"; });

}  // namespace

TEST_P(Installing, PutsThePackageInPlaceWithExactModesAndRestoresTheOldVersion) {
    // Under this umask a file created with 0755 would end as 0700 and one with 0644 as 0600, so
    // the modes checked below must have been set explicitly. The old mask returns before the first
    // ASSERT can leave the test.
    const mode_t mask = ::umask(077);
    const auto r = hu::install_files(installation_, package(), "1.2.3");
    ::umask(mask);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const fs::path& f = installation_.folder;
    EXPECT_EQ(read_back(f / "tavrolan"), "new program");
    EXPECT_EQ(fs::status(f / "tavrolan").permissions(), fs::perms(0755));
    EXPECT_EQ(read_back(f / "data/new.txt"), "added");
    EXPECT_EQ(fs::status(f / "data/new.txt").permissions(), fs::perms(0644));
    EXPECT_EQ(fs::symlink_status(f / "link").type(), fs::file_type::regular);
    // The string given to install_files names the version being replaced, not the new one.
    EXPECT_EQ(hu::previous_version(installation_), "1.2.3");
    EXPECT_FALSE(fs::exists(staged("new")));
    EXPECT_FALSE(fs::exists(staged("discarded")));
    EXPECT_FALSE(fs::exists(staged("previous/placing")));
    EXPECT_EQ(read_back(staged("previous/version")), "1.2.3");
    if (installation_.whole) {
        // The old folder is kept whole; files the package lacks are gone.
        EXPECT_EQ(read_back(staged("previous/tree/tavrolan")), "old program");
        EXPECT_FALSE(fs::exists(f / "data/b.txt"));
    } else {
        EXPECT_EQ(read_back(staged("previous/files/tavrolan")), "old program");
        // One path to a line: the files that a restore has to delete, having no old file to put in
        // their place.
        EXPECT_EQ(read_back(staged("previous/added")), "data/new.txt\n");
        EXPECT_EQ(read_back(f / "data/b.txt"), "old b, only in the old version");
    }

    const auto restored = hu::restore_previous(installation_);
    ASSERT_TRUE(restored.ok()) << restored.error().message;
    expect_unchanged();
    const auto again = hu::restore_previous(installation_);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().kind, hc::ErrorKind::not_found);
    EXPECT_EQ(again.error().message, "update: no previous version is kept");
}

TEST_P(Installing, InstallingTwiceKeepsOnlyTheVersionTheSecondReplaced) {
    ASSERT_TRUE(hu::install_files(installation_, package(), "1.0.0").ok());
    tavro_test::TreeSnapshot first = tavro_test::snapshot_tree(installation_.folder);
    // In the files layout the snapshot holds the staging folder with the first kept version. It is
    // taken out because the restore must leave no staging folder, and the final snapshot is
    // compared unfiltered.
    std::erase_if(first, [](const auto& entry) { return entry.first.rfind(".update", 0) == 0; });
    // The line break at the end of the version is dropped: previous_version gives "1.1.0". README
    // is missing from this package, so in the whole layout the restore has to bring it back.
    const auto r = hu::install_files(
        installation_,
        {{package_file("tavrolan", "third program", true), package_file("data/a.txt", "third a")}},
        "1.1.0\n");
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(read_back(installation_.folder / "tavrolan"), "third program");
    EXPECT_EQ(hu::previous_version(installation_), "1.1.0");
    EXPECT_FALSE(fs::exists(staged("discarded")));
    ASSERT_TRUE(hu::restore_previous(installation_).ok());
    EXPECT_EQ(tavro_test::snapshot_tree(installation_.folder), first);
}

TEST_P(Installing, RefusedPackagesChangeNothing) {
    // An earlier install's held version survives a package refused before
    // anything is written, or one that fails while it is staged.
    ASSERT_TRUE(hu::install_files(installation_,
                                  {{package_file("extra.txt", "x"), package_file("README", "r")}}, "0.9.0")
                    .ok());
    // Holds the staging folder too, so a refused package must remove what it staged and leave the
    // kept version alone.
    const tavro_test::TreeSnapshot held = tavro_test::snapshot_tree(temp_.path);
    // Longer than the 255 bytes that common Linux file systems allow for a name. README comes
    // first in that package, so staging has begun when the failure comes.
    const std::string long_part(300, 'n');
    const fs::path staged_long = staged(installation_.whole ? "new/tree" : "new/files") / "data" / long_part;
    const struct {
        std::string what;
        std::vector<hu::PackageFile> files;
        std::string message;
        hc::ErrorKind kind = hc::ErrorKind::damaged;
    } cases[] = {
        {"nothing", {}, "update: the package holds no files"},
        {"a name too long to stage",
         {package_file("README", "r"), package_file("data/" + long_part, "x")},
         "cannot create file: " + staged_long.native(),
         hc::ErrorKind::io},
        {"a dot-dot part",
         {package_file("README", "r"), package_file("data/../../escape", "x")},
         "update: the package's path \"data/../../escape\" is not allowed"},
        {"an absolute path",
         {package_file("/tmp/escape", "x")},
         "update: the package's path \"/tmp/escape\" is not allowed"},
        {"a path twice",
         {package_file("README", "1"), package_file("data/a.txt", "a"), package_file("README", "2")},
         "update: the package's path \"README\" is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = hu::install_files(installation_, c.files, "1.0.0");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
        EXPECT_EQ(tavro_test::snapshot_tree(temp_.path), held);
        EXPECT_EQ(hu::previous_version(installation_), "0.9.0");
    }
}

TEST_F(InstallingFiles, AFolderWhereThePackageHasAFileUndoesEveryPlacedFile) {
    put(installation_.folder / "docs" / "guide.txt", "a guide", fs::perms(0644));
    before_ = tavro_test::snapshot_tree(temp_.path);
    std::vector<hu::PackageFile> files = package();
    files.push_back(package_file("docs", "a file in the folder's place"));
    const auto r = hu::install_files(installation_, files, "1.0.0");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, hc::ErrorKind::io);
    EXPECT_EQ(r.error().message, "update: " + (installation_.folder / "docs").native() +
                                     " is a folder where the package has a file");
    expect_unchanged();
}

TEST_F(InstallingFiles, NothingIsWrittenThroughALinkOrIntoTheStagingFolder) {
    fs::create_directories(temp_.path / "outside" / "lib");
    fs::create_symlink(temp_.path / "outside" / "lib", installation_.folder / "lib");
    before_ = tavro_test::snapshot_tree(temp_.path);
    const fs::path& f = installation_.folder;
    // A good file comes first in each package, so a refusal has to hold for the package as a
    // whole.
    const struct {
        std::string what;
        std::vector<hu::PackageFile> files;
        hc::ErrorKind kind;
        std::string message;
    } cases[] = {
        {"a linked folder",
         {package_file("tavrolan", "new", true), package_file("lib/x.so", "x")},
         hc::ErrorKind::io,
         "update: " + (f / "lib").native() + " is not a folder of the installation"},
        {"a file on the way",
         {package_file("README", "r"), package_file("data/a.txt/x", "x")},
         hc::ErrorKind::io,
         "update: " + (f / "data/a.txt").native() + " is not a folder of the installation"},
        {"the staging folder",
         {package_file("README", "r"), package_file(".update/previous/version", "0.0.1")},
         hc::ErrorKind::damaged,
         "update: the package's path \".update/previous/version\" is not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = hu::install_files(installation_, c.files, "1.0.0");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
        expect_unchanged();
    }
}

TEST_F(InstallingFiles, AnInstallThatOnlyAddsHoldsNoVersion) {
    const auto r = hu::install_files(installation_, {{package_file("plugins/new.lua", "-- new")}}, "1.0.0");
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(read_back(staged("previous/added")), "plugins/new.lua\n");
    EXPECT_EQ(read_back(staged("previous/version")), "1.0.0");
    EXPECT_FALSE(fs::exists(staged("previous/files")));
    // Nothing was set aside, so no version is offered, although the version file was written.
    EXPECT_FALSE(hu::previous_version(installation_).has_value());
}

TEST_F(InstallingFiles, RestoringRemovesExactlyTheAddedFiles) {
    ASSERT_TRUE(hu::install_files(installation_, package(), "1.0.0").ok());
    // Written after the install, so it is not in the list of added files and the restore must
    // leave it. It is removed by hand afterwards because before_ does not know it.
    put(installation_.folder / "saves/mine.tavro", "the user's", fs::perms(0600));
    ASSERT_TRUE(hu::restore_previous(installation_).ok());
    EXPECT_EQ(read_back(installation_.folder / "saves/mine.tavro"), "the user's");
    fs::remove_all(installation_.folder / "saves");
    expect_unchanged();
}

TEST_P(Installing, LateFailuresLeaveTheInstallationAsItWas) {
    HookGuard guard;
    // The number picks the file by its place in package(): put_in_place 3 is data/a.txt and
    // set_aside 2 is README. The whole layout moves one folder, so cases that count files are
    // skipped there.
    const StepCase cases[] = {
        {"writing added", Step::write_added, 1, true},
        {"writing the version", Step::write_version, 1, false},
        {"removing the journal", Step::remove_journal, 1, false},
        {"the last file placed", Step::placed, 5, true},
        {"putting the third file in place", Step::put_in_place, 3, true},
        {"setting the second file aside", Step::set_aside, 2, true},
        {"putting the new folder in place", Step::put_in_place, 1, false},
        {"setting the folder aside", Step::set_aside, 1, false},
    };
    for (const auto& c : cases) {
        if (c.files_only && installation_.whole) continue;
        SCOPED_TRACE(c.what);
        auto counter = std::make_shared<StepCounter>(StepCounter{c.step, c.at});
        // Returning false makes the step fail. The counter is shared so that it lives as long as
        // the hook and can still be read after the install.
        hu::detail::set_placing_hook([counter](Step s, const fs::path&) { return !counter->hit(s); });
        const auto r = hu::install_files(installation_, package(), "1.0.0");
        hu::detail::set_placing_hook({});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::io);
        // Shows that the chosen step was reached and the failure did not come from elsewhere.
        // Calls after the n-th count too, hence not an equality.
        EXPECT_GE(counter->seen, c.at);
        expect_unchanged();
    }
}

namespace {

// Differs from the 1 with which the child ends when the step was not reached.
constexpr int kStoppedByHook = 42;

// Runs the install in a child that the hook ends at the step, as a stopped
// program or machine would end it.
int install_stopped_at(const hu::Installation& installation, const std::vector<hu::PackageFile>& files,
                       Step step, int at) {
    // The child sets the hook in its own memory, so the parent's stays unset. _exit skips
    // destructors and exit handlers, so the child does not delete the temporary folder that the
    // parent goes on to inspect.
    const pid_t child = ::fork();
    if (child == 0) {
        StepCounter counter{step, at};
        hu::detail::set_placing_hook([&counter](Step s, const fs::path&) {
            if (counter.hit(s)) ::_exit(kStoppedByHook);
            return true;
        });
        std::ignore = hu::install_files(installation, files, "1.0.0");
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_P(Installing, AnInstallStoppedHalfWayIsUndoneByTheNextCleanUp) {
    // The hook runs before the work of the step it names, so in the files layout stopping at
    // write_version leaves the added list written and the version not. placed is the exception and
    // comes after the file is in place.
    const StepCase cases[] = {
        {"after the first file", Step::placed, 1, true},
        {"after a middle file", Step::placed, 3, true},
        {"after the last file", Step::placed, 5, true},
        {"between link and rename", Step::put_in_place, 2, true},
        {"before a file is set aside", Step::set_aside, 4, true},
        {"between the two renames of the link", Step::put_in_place, 4, true},
        {"between the folder's two renames", Step::put_in_place, 1, false},
        {"after added", Step::write_version, 1, false},
        {"after the version", Step::remove_journal, 1, false},
    };
    for (const auto& c : cases) {
        if (c.files_only && installation_.whole) continue;
        SCOPED_TRACE(c.what);
        ASSERT_EQ(install_stopped_at(installation_, package(), c.step, c.at), kStoppedByHook);
        if (!installation_.whole) {
            // A replaced regular file goes from old to new in one rename, so the program is there
            // wherever the install stops. The link takes two renames, and so does a whole folder,
            // which can be missing in between.
            EXPECT_EQ(fs::symlink_status(installation_.folder / "tavrolan").type(), fs::file_type::regular);
        }
        // Holds even when the stop comes at remove_journal, with the version already written:
        // until the journal is gone the install does not count as done.
        EXPECT_FALSE(hu::previous_version(installation_).has_value());
        hu::clean_up(installation_);
        expect_unchanged();
    }
}

TEST_P(Installing, UndoingReportsWhetherThereWasAnythingToUndo) {
    const auto nothing = hu::undo_interrupted_install(installation_);
    ASSERT_TRUE(nothing.ok());
    EXPECT_FALSE(nothing.value());
    ASSERT_EQ(install_stopped_at(installation_, package(), Step::write_version, 1), kStoppedByHook);
    const auto undone = hu::undo_interrupted_install(installation_);
    ASSERT_TRUE(undone.ok()) << undone.error().message;
    EXPECT_TRUE(undone.value());
    hu::clean_up(installation_);
    expect_unchanged();
    // The next install starts from the undone state.
    ASSERT_TRUE(hu::install_files(installation_, package(), "1.0.0").ok());
    ASSERT_TRUE(hu::restore_previous(installation_).ok());
    expect_unchanged();
}

TEST_P(Installing, AnUndoStoppedPartWayCompletesLater) {
    HookGuard guard;
    ASSERT_EQ(install_stopped_at(installation_, package(), Step::remove_journal, 1), kStoppedByHook);
    // The undo puts some old files back, then fails; the next one must not
    // take those for files the install added.
    StepCounter counter{Step::put_back, installation_.whole ? 1 : 3};
    hu::detail::set_placing_hook([&counter](Step s, const fs::path&) { return !counter.hit(s); });
    const auto stopped = hu::undo_interrupted_install(installation_);
    hu::detail::set_placing_hook({});
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().message.rfind("update: cannot put back ", 0), 0u) << stopped.error().message;
    hu::clean_up(installation_);
    expect_unchanged();
}

TEST_P(Installing, ARestoreStoppedPartWayCompletesWhenCalledAgain) {
    HookGuard guard;
    ASSERT_TRUE(hu::install_files(installation_, package(), "1.0.0").ok());
    StepCounter counter{Step::put_back, installation_.whole ? 1 : 2};
    hu::detail::set_placing_hook([&counter](Step s, const fs::path&) { return !counter.hit(s); });
    const auto stopped = hu::restore_previous(installation_);
    hu::detail::set_placing_hook({});
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().kind, hc::ErrorKind::io);
    EXPECT_EQ(stopped.error().message.rfind("update: cannot put back ", 0), 0u) << stopped.error().message;
    // A failed restore keeps offering the version, so the caller can try again.
    EXPECT_EQ(hu::previous_version(installation_), "1.0.0");
    const auto completed = hu::restore_previous(installation_);
    ASSERT_TRUE(completed.ok()) << completed.error().message;
    expect_unchanged();
}

TEST_P(Installing, ARestoreEndedPartWayCompletesWhenCalledAgain) {
    ASSERT_TRUE(hu::install_files(installation_, package(), "1.0.0").ok());
    const pid_t child = ::fork();
    if (child == 0) {
        // Here the process ends at the step instead of getting an error, so no code runs that
        // could tidy up after the failure.
        StepCounter counter{Step::put_back, installation_.whole ? 1 : 3};
        hu::detail::set_placing_hook([&counter](Step s, const fs::path&) {
            if (counter.hit(s)) ::_exit(kStoppedByHook);
            return true;
        });
        std::ignore = hu::restore_previous(installation_);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), kStoppedByHook);
    // A clean-up in between must keep a half-restored version, or the second restore would have
    // nothing to finish with.
    hu::clean_up(installation_);
    const auto completed = hu::restore_previous(installation_);
    ASSERT_TRUE(completed.ok()) << completed.error().message;
    expect_unchanged();
}

TEST(Installation, CheckWritableProbesTheFolderThatChanges) {
    const tavro_test::TempFolder temp("check_writable");
    // A "folder" that is a file cannot be written into, but the folder above
    // it can: replacing it whole only needs the folder above.
    put(temp.path / "bundle", "not a folder", fs::perms(0644));
    const hu::Installation whole{temp.path / "bundle", temp.path / "stage", true};
    const auto ok = hu::check_writable(whole);
    ASSERT_TRUE(ok.ok()) << ok.error().message;
    // The check makes the staging folder and leaves it, but takes its probe files away again.
    EXPECT_TRUE(fs::is_directory(temp.path / "stage"));
    EXPECT_FALSE(fs::exists(temp.path / ".update-probe"));
    EXPECT_FALSE(fs::exists(temp.path / "stage" / ".update-probe"));

    const hu::Installation files{temp.path / "bundle", temp.path / "stage", false};
    // Same paths, but files would have to go into the "folder" itself. Because it is a file this
    // fails for root too, which a read-only mode would not ensure.
    const auto refused = hu::check_writable(files);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, hc::ErrorKind::io);
    EXPECT_EQ(refused.error().message, "update: cannot write in " + (temp.path / "bundle").native());

    const hu::Installation blocked{temp.path, temp.path / "bundle" / "stage", false};
    const auto no_staging = hu::check_writable(blocked);
    ASSERT_FALSE(no_staging.ok());
    EXPECT_EQ(no_staging.error().message.rfind(
                  "update: cannot make the folder " + (temp.path / "bundle/stage").native() + ": ", 0),
              0u)
        << no_staging.error().message;

    hu::clean_up(whole);
    EXPECT_FALSE(fs::exists(temp.path / "stage"));
}
