/*
 * Tests the editor's file helpers and the sizes of its new maps. The listing tests build a real
 * directory through Folder, call files_in on it and compare plain names, so the temporary path
 * does not matter. The name tests need no disk and run over a table of paths. Nothing is shared
 * between tests but the directory name, which a Folder clears before use and deletes at its end.
 */
#include "app/editor/editor_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "halvkit/core/files.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
using tavro::app::EditorNewMap;
using tavro::app::files_in;
using tavro::app::own_file;
using tavro::app::shown_name;

// The process id in the name keeps test programs running side by side apart; a leftover directory
// of the same name is emptied first.
struct Folder {
    fs::path path;
    Folder() {
        path = fs::temp_directory_path() / ("tavro-editor-files-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ignored;
        // One test takes the owner's rights away, and without them the contents could not be
        // deleted. The error codes keep the destructor from throwing.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
    void file(const std::string& name) const { std::ofstream(path / hc::path_from_utf8(name)) << "x"; }
};

std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> result;
    for (const fs::path& p : paths) result.push_back(hc::path_to_utf8(p.filename()));
    return result;
}

// Only regular files of the listed extensions, in any case, sorted by their
// lower-cased UTF-8 names as bytes; a prefix first, a folder never.
TEST(EditorFiles, FilesInListsAndSorts) {
    Folder f;
    // By lower-cased bytes "a.scp" precedes "a.tavro", which precedes "ab.tavro" because '.'
    // (0x2E) is below 'b'; the umlaut's 0xC3 comes after every ASCII letter. ".tavro" is left out:
    // std::filesystem takes a leading dot as part of the stem, so it has no extension.
    for (const char* name : {"b.tavro", "A.TAVRO", "a.scp", "ab.Tavro",
                             "\xc3\x9c"
                             "ber.tavro",
                             "c.szs", "d.tavro.bak", "noext", ".tavro"})
        f.file(name);
    fs::create_directories(f.path / "x.tavro");
    // A link to a regular file counts as a file, while one whose target is missing is left out.
    fs::create_symlink(f.path / "b.tavro", f.path / "link.tavro");
    fs::create_symlink(f.path / "missing", f.path / "dangling.tavro");
    EXPECT_EQ(names(files_in(f.path, {".tavro", ".scp"})),
              (std::vector<std::string>{"a.scp", "A.TAVRO", "ab.Tavro", "b.tavro", "link.tavro",
                                        "\xc3\x9c"
                                        "ber.tavro"}));
    EXPECT_EQ(names(files_in(f.path, {".szs"})), (std::vector<std::string>{"c.szs"}));
    EXPECT_TRUE(files_in(f.path, {}).empty());
}

TEST(EditorFiles, FoldersThatCannotBeReadGiveNothing) {
    Folder f;
    f.file("a.tavro");
    EXPECT_TRUE(files_in(f.path / "none", {".tavro"}).empty());
    EXPECT_TRUE(files_in(f.path / "a.tavro", {".tavro"}).empty()) << "a file is no folder";
    // Root ignores permission bits, so the expectation below would fail for it.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    fs::permissions(f.path, fs::perms::owner_all, fs::perm_options::remove);
    EXPECT_TRUE(files_in(f.path, {".tavro"}).empty());
}

TEST(EditorFiles, OwnFilesAndShownNames) {
    // The path is UTF-8 but the shown name is Windows-1252, so the bytes C3 9C come out as the
    // single byte DC.
    struct Case {
        const char* path;
        bool own;
        const char* shown;
    };
    const Case cases[] = {
        {"maps/Sea.tavro", true, "Sea"},
        {"maps/SEA.TAVRO", true, "SEA"},
        {"a.tavro.bak", false, "a.tavro"},
        {"island.szs", false, "island"},
        {"noext", false, "noext"},
        {"\xc3\x9c"
         "ber.tavro",
         true,
         "\xdc"
         "ber"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(own_file(hc::path_from_utf8(c.path)), c.own);
        EXPECT_EQ(shown_name(hc::path_from_utf8(c.path)), c.shown);
    }
}

// The size is taken modulo the sizes offered.
TEST(EditorFiles, NewMapSizes) {
    const EditorNewMap defaults;
    EXPECT_EQ(defaults.size, 0u);
    EXPECT_EQ(defaults.islands, 2u);
    EXPECT_EQ(defaults.players, 4u);
    const std::pair<std::uint32_t, std::uint32_t> expected[] = {{500, 350},   {700, 500},   {1000, 1000},
                                                                {2000, 2000}, {4000, 4000}, {500, 350},
                                                                {700, 500},   {1000, 1000}};
    // Sizes 5 to 7 run past the five offered and start over: 5 % 5 = 0 gives 500 by 350 again.
    for (std::uint64_t size = 0; size < std::size(expected); ++size) {
        EditorNewMap map;
        map.size = size;
        EXPECT_EQ(map.dimensions(), expected[size]) << size;
    }
    EditorNewMap huge;
    // The largest 64-bit number ends in the digit 5, so its remainder by 5 is 0 and the first size
    // is expected.
    huge.size = ~std::uint64_t{0};
    EXPECT_EQ(huge.dimensions(), EditorNewMap::kSizes[huge.size % 5]);
}

}  // namespace
