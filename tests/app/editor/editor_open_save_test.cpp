/*
 * Runs the map editor's opening, new map, saving, finding and round-trip paths against real files
 * and checks the session, the notice, the log and the disk afterwards. Most tests start from
 * FileTree, which writes a known set of maps, slot names and packages for one viewer. They then
 * either call the viewer directly or hand it an EditorRequest through a frame, the way the screen
 * would. The viewer holds the state under test: the listed entries and paths, the slots and the
 * session, whose file, slot and package say where a map is bound. FileTree does nothing without a
 * viewer, so a test has to check for one before it uses the tree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/startup/save_slots.h"
#include "halvkit/core/files.h"
#include "sim/save/savegame.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/sim/world_compare.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ta = tavro::assets;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorFile;
using tapp::EditorRequest;
using tavro_test::editing::EditorScreen;
using Kind = EditorRequest::Kind;

// The tree the open page lists: own scenarios, three named slots (the third
// without its file), a package installed as a folder with maps of three
// kinds and one installed from an archive, beside the sample's scenarios.
struct FileTree {
    // Has to be built before the constructor body runs, as the body takes the folders from its
    // viewer and its temporary path. Without a viewer the four paths below stay empty.
    EditorScreen e;
    fs::path own;
    fs::path saves;
    fs::path package;
    fs::path archived;

    FileTree() {
        // A constructor cannot use ASSERT, which returns a value-less failure, so it leaves
        // quietly here and the ASSERT_TRUE on the viewer in each test reports the failure.
        if (!e.viewer) return;
        tapp::MapViewer& viewer = *e.viewer;
        own = viewer.own_scenario_folder();
        saves = viewer.save_folder();
        package = e.data.temp.path / "mods" / "roads";
        archived = e.data.temp.path / "mods" / "zipped";
        // The upper-case ending has to be recognised and the .bak copy left out. "North" is
        // written before "b" but listed after it, as sorting ignores case; a plain byte order
        // would put the capital N first.
        write_own(own / "North.TAVRO", e.sea(500, 350));
        write_own(own / "a.tavro.bak", e.sea(500, 350));
        write_own(own / "b.tavro", e.sea(500, 350));
        // Starting from fresh slots means that only the names set here count. Slot 3 gets neither
        // name nor file, slot 4 a name without a file, and slot 0 has both but is still never
        // listed.
        viewer.slots = tapp::SaveSlots();
        viewer.slots.set(0, "lastgame", 1);
        viewer.slots.set(1, "First", 1);
        viewer.slots.set(2, "Second", 1);
        viewer.slots.set(4, "Gone", 1);
        for (std::size_t slot : {0u, 1u, 2u}) write_own(tapp::slot_file(saves, slot), e.sea(500, 350));
        ts::World listed = e.sea(500, 350);
        // The map records roads 0.9 with hash 4, while the active package below is 1.1 with hash
        // 9, so a refreshed entry can be told from the stored one. "other" is not active and has
        // to keep its values.
        listed.packages = std::vector<ta::ContentPackage>{{"roads", "0.9", 4}, {"other", "1.0", 5}};
        write_own(package / "maps" / "bay.tavro", listed);
        // Both copies hold the sample scenario, so they can be opened whatever their ending; the
        // second ending is in capitals to show that case does not matter.
        copy_sample(package / "maps" / "y.szs");
        copy_sample(package / "maps" / "z.SZM");
        // A file that is no map in the same folder, which the listing has to pass over.
        EXPECT_TRUE(hc::write_file(package / "maps" / "notes.txt", std::vector<std::uint8_t>{'x'}).ok());
        write_own(archived / "maps" / "hidden.tavro", e.sea(500, 350));
        ta::ModPackage roads;
        roads.id = "roads";
        roads.version = "1.1";
        roads.hash = 9;
        roads.folder = package;
        // Its maps folder exists on disk with a readable map inside. When that map is not listed
        // or bound, the reason is the archive field and not a missing file.
        ta::ModPackage zipped;
        zipped.id = "zipped";
        zipped.folder = archived;
        zipped.archive = e.data.temp.path / "zipped.zip";
        viewer.active_packages = {zipped, roads};
    }

    // The ASSERTs leave only this helper. The caller goes on after a failure, with the test
    // already marked as failed and the file not written.
    void write_own(const fs::path& path, const ts::World& world) const {
        const auto bytes = ts::write_game(world, e.viewer->buildings, nullptr, {});
        ASSERT_TRUE(bytes.ok()) << bytes.error().message;
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(hc::write_file(path, bytes.value()).ok());
    }
    static void copy_sample(const fs::path& to) {
        fs::create_directories(to.parent_path());
        fs::copy_file(tavro_test::viewer::Sample::get().scenario(), to, fs::copy_options::overwrite_existing);
    }

    // Opens the file, keeping the log.
    hc::Result<hc::Ok> open(const fs::path& path, std::optional<std::uint64_t> slot = std::nullopt) {
        // GoogleTest allows one capture of stderr at a time, so this must not be called while a
        // test is capturing by itself.
        testing::internal::CaptureStderr();
        hc::Result<hc::Ok> opened = e.viewer->editor_open(path, slot);
        e.log = testing::internal::GetCapturedStderr();
        return opened;
    }
};

// Bare names make a failed comparison of two lists readable, without the long temporary folder in
// front of each.
std::vector<std::string> file_names(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    for (const fs::path& path : paths) names.push_back(hc::path_to_utf8(path.filename()));
    return names;
}

// Slot 0 and slots without a name are never a map's slot; a path that is not
// there, or is empty, has none.
TEST(EditorOpening, TheSlotOfAPath) {
    FileTree t;
    ASSERT_TRUE(t.e.viewer);
    const tapp::MapViewer& viewer = *t.e.viewer;
    struct Case {
        fs::path path;
        std::optional<std::uint64_t> slot;
    };
    // The third path goes out of the folder and back in, so it names slot 2's file with other
    // text; comparing the paths as strings would miss it. Slot 4 has a name but no file on disk,
    // and b.tavro exists but is no slot's file.
    const std::vector<Case> cases = {
        {tapp::slot_file(t.saves, 0), std::nullopt},
        {tapp::slot_file(t.saves, 1), 1},
        {t.saves / ".." / "saves" / tapp::slot_file(t.saves, 2).filename(), 2},
        {tapp::slot_file(t.saves, 3), std::nullopt},
        {tapp::slot_file(t.saves, 4), std::nullopt},
        {t.own / "b.tavro", std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(viewer.editor_slot_of(c.path), c.slot) << c.path;
}

// The groups in order: own scenarios, the slots with a file, the folder
// package's maps, the game's scenarios; each sorted, the archive's hidden.
TEST(EditorOpening, TheOpenPageListsEveryGroup) {
    FileTree t;
    ASSERT_TRUE(t.e.viewer);
    tapp::MapViewer& viewer = *t.e.viewer;
    ASSERT_TRUE(t.e.enter(t.e.sea()).ok());
    // Fills two parallel lists, editor_entries with the labels and editor_files with the paths. An
    // open request's index counts into them, so both need the same order and length.
    t.e.frame({t.e.ask(Kind::list_files)});
    const std::string own = tavro::ui::tr("editor.open.own");
    const std::string games = tavro::ui::tr("editor.open.games");
    const std::string roads = tavro::ui::tr("editor.open.package", {"roads"});
    const std::string original = tavro::ui::tr("editor.open.original");
    // Own scenarios lose their ending, saved games show their slot's name and package maps keep
    // the full file name. The .bak copy, slots 0 and 4, and notes.txt are left out.
    std::vector<EditorFile> expected = {
        {"b", own},           {"North", own},   {"First", games}, {"Second", games},
        {"bay.tavro", roads}, {"y.szs", roads}, {"z.SZM", roads},
    };
    std::vector<fs::path> paths = {t.own / "b.tavro",
                                   t.own / "North.TAVRO",
                                   tapp::slot_file(t.saves, 1),
                                   tapp::slot_file(t.saves, 2),
                                   t.package / "maps" / "bay.tavro",
                                   t.package / "maps" / "y.szs",
                                   t.package / "maps" / "z.SZM"};
    const fs::path scenarios = tavro_test::viewer::Sample::get().scenario().parent_path();
    std::vector<std::string> shipped;
    // A directory is walked in no particular order, so the names are gathered first and sorted
    // below before they are compared.
    for (const fs::directory_entry& entry : fs::directory_iterator(scenarios)) {
        const std::string name = hc::path_to_utf8(entry.path().filename());
        if (name.ends_with(".szs") || name.ends_with(".szm")) shipped.push_back(name);
    }
    std::sort(shipped.begin(), shipped.end(), [](const std::string& a, const std::string& b) {
        std::string x = a;
        std::string y = b;
        // std::tolower is undefined for negative values, which a plain char can hold for a
        // non-ASCII byte, hence the cast to unsigned char first.
        for (char& c : x) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : y) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return x < y;
    });
    ASSERT_FALSE(shipped.empty());
    for (const std::string& name : shipped) {
        expected.push_back({name, original});
        paths.push_back(scenarios / name);
    }
    EXPECT_EQ(viewer.editor_entries, expected);
    // Names come first for a readable failure, and equal sizes are needed before the loop indexes
    // both lists. The loop then asks whether each pair is the same file, as the viewer may spell a
    // path differently.
    EXPECT_EQ(file_names(viewer.editor_files), file_names(paths));
    ASSERT_EQ(viewer.editor_files.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_TRUE(fs::equivalent(viewer.editor_files[i], paths[i]));

    // The request opens the listed entry; a position past the list does nothing.
    EditorRequest open = t.e.ask(Kind::open_map);
    // Position 1 is "North", after "b" at 0. The map entered above is unchanged, so the opening
    // goes ahead without a question.
    open.index = 1;
    t.e.frame({open});
    EXPECT_EQ(t.e.session().name, "North");
    // The size of the list is the first position past its end, the closest wrong index; the
    // session has to stay on "North".
    open.index = paths.size();
    t.e.frame({open});
    EXPECT_EQ(t.e.session().name, "North");
}

// Without slot names the saved games are not listed at all.
TEST(EditorOpening, NoSlotNamesNoSavedGames) {
    FileTree t;
    ASSERT_TRUE(t.e.viewer);
    // Only the names go; the files of slots 0 to 2 are still in the folder. This shows that the
    // names decide what is listed and not the files found there.
    t.e.viewer->slots.names.clear();
    ASSERT_TRUE(t.e.enter(t.e.sea()).ok());
    t.e.viewer->list_editor_files();
    for (const EditorFile& entry : t.e.viewer->editor_entries) {
        EXPECT_NE(entry.group, tavro::ui::tr("editor.open.games")) << entry.name;
    }
}

// Each kind of file opens bound as it came: an own scenario to its file, a
// slot to its slot, a package's map to the package with its entry refreshed,
// a scenario of the game to nothing; warnings are counted in the notice.
TEST(EditorOpening, EachKindOfFile) {
    FileTree t;
    ASSERT_TRUE(t.e.viewer);
    ASSERT_TRUE(t.open(t.own / "North.TAVRO").ok()) << t.e.log;
    EXPECT_EQ(t.e.session().file, t.own / "North.TAVRO");
    EXPECT_EQ(t.e.session().name, "North");
    EXPECT_TRUE(t.e.session().notice.empty()) << "no warnings, no notice";

    const fs::path slot = tapp::slot_file(t.saves, 2);
    // The session takes its name from the slot, "Second", not from the file's name, and its file
    // stays empty because the slot is the binding.
    ASSERT_TRUE(t.open(slot, t.e.viewer->editor_slot_of(slot)).ok()) << t.e.log;
    EXPECT_EQ(t.e.session().slot, std::optional<std::uint64_t>(2));
    EXPECT_TRUE(t.e.session().file.empty());
    EXPECT_EQ(t.e.session().name, "Second");

    ASSERT_TRUE(t.open(t.package / "maps" / "bay.tavro").ok()) << t.e.log;
    ASSERT_TRUE(t.e.world().packages);
    // The roads entry goes from 0.9 and 4 to the active package's 1.1 and 9, while "other", which
    // no active package matches, stays at 1.0 and 5. The order of the entries is kept.
    EXPECT_EQ(*t.e.world().packages,
              (std::vector<ta::ContentPackage>{{"roads", "1.1", 9}, {"other", "1.0", 5}}));
    EXPECT_EQ(t.e.session().package, "roads");
    EXPECT_EQ(t.e.session().package_scenario, "bay");

    ASSERT_TRUE(t.open(t.archived / "maps" / "hidden.tavro").ok()) << t.e.log;
    EXPECT_TRUE(t.e.session().package.empty()) << "a package from an archive binds nothing";

    // It lies in the same package folder as bay.tavro, but a map of this kind is bound to neither
    // the file nor the package. Only its name, without the ending, is taken over.
    ASSERT_TRUE(t.open(t.package / "maps" / "y.szs").ok()) << t.e.log;
    EXPECT_TRUE(t.e.session().file.empty());
    EXPECT_EQ(t.e.session().name, "y");
    EXPECT_TRUE(t.e.session().package.empty());

    ASSERT_TRUE(t.open(tavro_test::viewer::Sample::get().scenario()).ok()) << t.e.log;
    EXPECT_EQ(t.e.session().name, "Sample");
    EXPECT_GT(t.e.world().islands.size(), 0u);

    // A file of other game data loads with one warning, logged and counted.
    const fs::path other = t.own / "Other.tavro";
    // Written with another set of buildings than the viewer's, so the file is sound but does not
    // match the loaded game data. That gives a warning and not a failure, and the notice is not
    // marked as a problem.
    const auto bytes = ts::write_game(t.e.sea(500, 350), tavro_test::viewer::small_buildings(), nullptr, {});
    ASSERT_TRUE(bytes.ok());
    ASSERT_TRUE(hc::write_file(other, bytes.value()).ok());
    ASSERT_TRUE(t.open(other).ok()) << t.e.log;
    EXPECT_EQ(t.e.session().notice, tavro::ui::tr("notice.load_problems", {"1"}));
    EXPECT_FALSE(t.e.session().notice_problem);
    EXPECT_NE(t.e.log.find("warning: the save was made with other game data"), std::string::npos) << t.e.log;
    EXPECT_NE(t.e.log.find("editor: 1 warnings while opening\n"), std::string::npos) << t.e.log;
}

// A file that cannot be read, is no map, is too large or that the editor
// refuses leaves the session, its document, binding and the game as they were.
TEST(EditorOpening, AFailureChangesNothing) {
    tapp::MapViewer::Seams seams;
    bool throwing = false;
    // The hook refers to the flag, so the flag is declared before the tree: locals are destroyed
    // in reverse order, and the viewer that keeps the hook goes first.
    seams.making_state = [&throwing] {
        if (throwing) throw std::bad_alloc();
    };
    FileTree t;
    ASSERT_TRUE(t.e.viewer);
    t.e.viewer->seams.making_state = seams.making_state;
    ASSERT_TRUE(t.open(t.own / "b.tavro").ok());
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;
    // An edit gives the failures something to lose: the document has to stay changed through each
    // case, and the request at the end has to ask before it drops the map.
    t.e.change(applied, reverted);
    t.e.session().notice = "before";
    // Addresses are kept to show that the same objects survive, not equal ones built anew. The
    // world is also copied by value below, as an address alone would not show a change made in
    // place.
    const tapp::GameState* state = t.e.viewer->state.get();
    const tapp::MapViewer::EditorSession* session = &t.e.session();
    const ts::World* edited = t.e.session().document.world;
    const ts::World world = t.e.world();
    const fs::path garbage = t.own / "garbage.tavro";
    ASSERT_TRUE(hc::write_file(garbage, std::vector<std::uint8_t>(100, 7)).ok());

    struct Case {
        const char* what;
        fs::path path;
        bool refuse;
        std::string message;
    };
    // An empty message means that the text is not checked. The refused case uses a map that is
    // fine in itself; only the hook's bad_alloc stops it, after the file has been found good, and
    // it has to come back as an error instead of an exception.
    const std::vector<Case> cases = {
        {"missing", t.own / "none.tavro", false, ""},
        {"no map", garbage, false, ""},
        {"refused", t.own / "North.TAVRO", true, "not enough memory for the map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        throwing = c.refuse;
        const auto opened = t.open(c.path);
        ASSERT_FALSE(opened.ok());
        if (!c.message.empty()) {
            EXPECT_EQ(opened.error().message, c.message);
        }
        EXPECT_EQ(t.e.viewer->state.get(), state);
        // Checked before the next lines reach into the session, which would otherwise go through a
        // null pointer if the failure had dropped it.
        ASSERT_TRUE(t.e.viewer->editor_session);
        EXPECT_EQ(&t.e.session(), session);
        EXPECT_EQ(t.e.session().document.world, edited);
        EXPECT_TRUE(t.e.session().document.changed());
        EXPECT_EQ(t.e.session().file, t.own / "b.tavro");
        EXPECT_EQ(t.e.session().name, "b");
        EXPECT_EQ(t.e.session().notice, "before");
        EXPECT_TRUE(ts::fixture::world_differences(t.e.world(), world).empty());
    }
    throwing = false;

    // Through the request the failure becomes the notice.
    t.e.viewer->editor_files = {garbage};
    EditorRequest open = t.e.ask(Kind::open_map);
    t.e.frame({open});
    ASSERT_TRUE(t.e.viewer->hud->question) << "a changed map asks first";
    // Answer 1 lets the opening go ahead; until then the request only waits behind the question
    // and the file's failure has not shown.
    t.e.viewer->answer_editor_question(1);
    EXPECT_TRUE(t.e.session().notice_problem);
    // A search with rfind from position 0 can match only at the very start, so the result 0 means
    // that the notice begins with this text. The reason after it is left open.
    EXPECT_EQ(t.e.session().notice.rfind("Could not be opened: ", 0), 0u) << t.e.session().notice;
}

// A file above the cap is refused by its size before anything is read.
TEST(EditorOpening, AFileTooLargeIsRefusedByItsSize) {
    FileTree t;
    ASSERT_TRUE(t.e.viewer);
    const fs::path huge = t.own / "huge.tavro";
    {
        // resize_file needs an existing file, so an empty one is made first.
        std::FILE* file = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    // One byte above the cap is the smallest size that has to be refused. Growing the file this
    // way writes no data itself, which keeps the test quick.
    fs::resize_file(huge, hc::kMaxFileSize + 1);
    const auto opened = t.open(huge);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message.rfind("file too large: ", 0), 0u) << opened.error().message;
    // No map was open before, so a refused file must not leave a session behind either.
    EXPECT_FALSE(t.e.viewer->editor_session);
    fs::remove(huge);
}

// A sea map at size 7 is the third size; a generated one for no players is
// made for one, with the plan of the installation.
TEST(EditorNew, SeaAndGeneratedMaps) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    tapp::EditorNewMap sea;
    // No islands asks for a plain sea. The size is far past the last one and is brought down to
    // it, 1000 by 1000, instead of being refused.
    sea.islands = 0;
    sea.size = 7;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(e.viewer->editor_new(sea).ok());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(e.world().width, 1000u);
    EXPECT_EQ(e.world().height, 1000u);
    EXPECT_TRUE(e.world().islands.empty());
    EXPECT_TRUE(e.world().planned_islands);

    tapp::EditorNewMap generated;
    generated.islands = 2;
    generated.players = 0;
    generated.seed = 5;
    testing::internal::CaptureStderr();
    const auto made = e.viewer->editor_new(generated);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made.ok()) << made.error().message << log;
    EXPECT_NE(log.find("editor: new map, 500x350"), std::string::npos) << log;
    const ts::World& world = e.world();
    EXPECT_EQ(world.width, 500u);
    EXPECT_EQ(world.height, 350u);
    EXPECT_FALSE(world.islands.empty());
    EXPECT_TRUE(world.planned_islands) << "the plan is added when the world has none";
    // A copy, because the reference above follows the editor's world, which the next editor_new
    // replaces.
    const ts::World one = world;
    // 0 counts as one player, as a second player makes another world.
    for (const std::uint8_t players : {1, 2}) {
        generated.players = players;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(e.viewer->editor_new(generated).ok());
        testing::internal::GetCapturedStderr();
        // The source keeps the generated file, which carries the settings.
        ts::World made = e.world();
        made.source = one.source;
        const std::vector<std::string> differences = ts::fixture::world_differences(made, one);
        // Has to hold both ways: one player gives no differences from the map made for 0, and two
        // players give at least one. Without the second half, a generator that ignores the players
        // would pass.
        EXPECT_EQ(differences.empty(), players == 1)
            << int{players} << ": " << (differences.empty() ? "" : differences[0]);
    }
    EXPECT_TRUE(e.session().file.empty());
}

// Saving binds the map to its file, forgets the slot and tells; inside the
// installation, or where it cannot be written, the map stays changed and bound.
TEST(EditorSaving, AsAScenario) {
    FileTree t;
    ASSERT_TRUE(t.e.viewer);
    tapp::MapViewer& viewer = *t.e.viewer;
    const fs::path slot = tapp::slot_file(t.saves, 2);
    // Starts bound to slot 2, so the failed saves below can show that the binding is kept and the
    // good one that it is dropped.
    ASSERT_TRUE(t.open(slot, 2).ok());
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;
    t.e.change(applied, reverted);

    const fs::path inside = tavro_test::viewer::Sample::get().root / "Szenes" / "Mine.tavro";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(viewer.editor_save(inside));
    t.e.log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_TRUE(t.e.session().notice_problem);
    EXPECT_EQ(t.e.session().notice.rfind("Not saved: ", 0), 0u) << t.e.session().notice;
    EXPECT_TRUE(viewer.editor_map_changed());
    EXPECT_EQ(t.e.session().slot, std::optional<std::uint64_t>(2));

    // A read-only folder stops the write; so does a folder in the way of the
    // temporary copy, for a root that writes everywhere.
    const fs::path locked = t.e.data.temp.path / "locked";
    // The inner folder keeps the one in the way from being empty, so a plain remove or a rename
    // over it cannot clear it.
    fs::create_directories(locked / "Mine.tavro.tmp" / "x");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(viewer.editor_save(locked / "Mine.tavro"));
    t.e.log = testing::internal::GetCapturedStderr();
    // Write permission comes back before the checks, so the folder can be cleaned up even when one
    // of them fails.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(locked / "Mine.tavro"));
    EXPECT_TRUE(viewer.editor_map_changed()) << "nothing on disk: the map stays changed";
    EXPECT_TRUE(t.e.session().notice_problem);
    EXPECT_EQ(t.e.session().notice.rfind("Not saved: ", 0), 0u) << t.e.session().notice;
    EXPECT_EQ(t.e.session().slot, std::optional<std::uint64_t>(2));
    EXPECT_TRUE(t.e.session().file.empty());

    const fs::path mine = t.own / "Mine.tavro";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(viewer.editor_save(mine));
    t.e.log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(viewer.editor_map_changed());
    // Compared as the same file and not as text, since the session may hold another spelling of
    // the path. The expected log line below is built from the session's path for the same reason.
    EXPECT_TRUE(fs::equivalent(t.e.session().file, mine));
    EXPECT_EQ(t.e.session().name, "Mine");
    EXPECT_FALSE(t.e.session().slot);
    EXPECT_EQ(t.e.session().notice, tavro::ui::tr("editor.saved", {"Mine"}));
    EXPECT_FALSE(t.e.session().notice_problem);
    EXPECT_EQ(t.e.log, "editor: saved " + hc::path_to_utf8(t.e.session().file) + "\n");
    const auto bytes = hc::read_file(mine);
    ASSERT_TRUE(bytes.ok());
    EXPECT_TRUE(ts::is_tavrolan_save(bytes.value()));
}

// Back into its slot: the slot's file and slots.cfg are written and the map
// stays bound to the slot.
TEST(EditorSaving, IntoTheSlot) {
    FileTree t;
    ASSERT_TRUE(t.e.viewer);
    tapp::MapViewer& viewer = *t.e.viewer;
    const fs::path slot = tapp::slot_file(t.saves, 2);
    ASSERT_TRUE(t.open(slot, 2).ok());
    // Changing the name in the session shows that saving carries it on to the slot's name in
    // memory and to slots.cfg, not just to the map's file.
    t.e.session().name = "Second edited";
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;
    t.e.change(applied, reverted);
    // With the old file gone, the one read below can only come from this save. The session knows
    // its slot by number, so the missing file does not undo the binding.
    fs::remove(slot);
    t.e.frame({t.e.ask(Kind::save)});
    EXPECT_FALSE(viewer.editor_map_changed());
    EXPECT_EQ(t.e.session().slot, std::optional<std::uint64_t>(2));
    EXPECT_EQ(t.e.session().notice, tavro::ui::tr("editor.saved_game", {"Second edited"}));
    EXPECT_NE(t.e.log.find("editor: saved the game "), std::string::npos) << t.e.log;
    const auto bytes = hc::read_file(slot);
    ASSERT_TRUE(bytes.ok());
    EXPECT_TRUE(ts::is_tavrolan_save(bytes.value()));
    EXPECT_EQ(viewer.slots.names[2], "Second edited");
    const auto saved = hc::read_file(t.saves / "slots.cfg");
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(tapp::parse_slots(std::string(saved.value().begin(), saved.value().end())).names[2],
              "Second edited");
}

// Saved under a name, a map from a slot is saved to that file next time.
TEST(EditorSaving, SaveAsOverASlotMapMovesTheBinding) {
    FileTree t;
    ASSERT_TRUE(t.e.viewer);
    const fs::path slot = tapp::slot_file(t.saves, 2);
    ASSERT_TRUE(t.open(slot, 2).ok());
    // The slot's file has to keep this time to the end, which shows that neither save wrote to it.
    const auto slot_before = fs::last_write_time(slot);
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;
    t.e.change(applied, reverted);
    EditorRequest as = t.e.ask(Kind::save_as);
    // A bare name is enough: the map goes to the player's own scenario folder with the .tavro
    // ending added.
    as.text = "Mine";
    t.e.frame({as});
    const fs::path mine = t.own / "Mine.tavro";
    ASSERT_TRUE(fs::exists(mine)) << t.e.log;
    EXPECT_FALSE(t.e.session().slot);
    // Removing the new file and making another change forces the plain save to write it again, so
    // its return shows where the map is now bound.
    fs::remove(mine);
    t.e.change(applied, reverted);
    t.e.frame({t.e.ask(Kind::save)});
    EXPECT_TRUE(fs::exists(mine)) << t.e.log;
    EXPECT_EQ(fs::last_write_time(slot), slot_before);
    EXPECT_FALSE(t.e.viewer->editor_map_changed());
}

// Islands by their number as typed; cities and ships by their names, both
// sides lower-cased; in that order.
TEST(EditorFind, IslandsThenCitiesThenShips) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World game = e.game_world();
    game.simulation_state.clear();
    ASSERT_TRUE(e.enter(std::move(game)).ok());
    ts::World& world = e.world();
    ASSERT_FALSE(world.islands.empty());
    // A copy, since push_back may move the list's storage and leave a reference into it dangling.
    // Its corner is used again for the city's place below.
    const ts::WorldIsland first = world.islands[0];
    while (world.islands.size() < 22) world.islands.push_back(first);
    std::vector<std::string> expected;
    // The numbers from 1 to 22 that contain the digit 1. Numbers 2 to 9, 20 and 22 do not, so
    // twelve islands match, at positions 0 to 11 of the result.
    for (int n : {1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21})
        expected.push_back(tavro::ui::tr("editor.find.island", {std::to_string(n)}));
    ASSERT_FALSE(world.cities.empty());
    world.cities[0].name = "port 1";
    world.cities[0].kontor_x = 2;
    world.cities[0].kontor_y = 3;
    world.cities[0].island = 0;
    expected.push_back(tavro::ui::tr("editor.find.city", {"port 1"}));
    // Has the same name as the city before it but no place on the map, so it must not be found:
    // there would be no tile to go to.
    ts::City unplaced = world.cities[0];
    unplaced.kontor_x.reset();
    world.cities.push_back(unplaced);
    ts::Ship ship;
    ship.id = 901;
    ship.name = "Swan 1";
    ship.x = 7;
    ship.y = 8;
    // No player has this number, so the label shows "-" for the owner. The cart below belongs to
    // player 0 and shows that player's label instead.
    ship.owner = 200;
    ts::Ship cart = ship;
    cart.id = 902;
    cart.name = "Mule 1";
    cart.figure = ts::Ship::kTradeCart;
    cart.owner = 0;
    // Replaces the sample's own ships, so none of their names can add a match.
    world.ships = {ship, cart};
    expected.push_back(tavro::ui::tr("editor.find.ship", {"Swan 1", "-"}));
    expected.push_back(
        tavro::ui::tr("editor.find.cart", {"Mule 1", e.viewer->editor_player_label(world.players[0])}));

    const std::vector<tapp::MapViewer::Found> found = e.viewer->editor_find("1");
    std::vector<std::string> labels;
    for (const auto& f : found) labels.push_back(f.label);
    EXPECT_EQ(labels, expected);
    // Island numbers start at 1 and the list at 0, so number 10 is index 9, and it is the second
    // match after number 1. Its pick holds the island's corner, while the tile is its middle: a
    // corner at 10 and a width of 40 give 30.
    const ts::WorldIsland& tenth = world.islands[9];
    EXPECT_EQ(found[1].pick,
              (tapp::EditorPick{tapp::EditorPick::island, 9, static_cast<std::int32_t>(tenth.x),
                                static_cast<std::int32_t>(tenth.y), 0}));
    EXPECT_EQ(found[1].tile,
              (tavro::render::TilePos{tenth.x + tenth.map.width / 2, tenth.y + tenth.map.height / 2}));
    // Position 12 follows the twelve islands, then come the ship at 13 and the cart at 14. The
    // city's kontor is stored relative to its island, so 2 and 3 are added to the island's corner.
    const tapp::MapViewer::Found& city = found[12];
    EXPECT_EQ(city.tile, (tavro::render::TilePos{first.x + 2, first.y + 3}));
    EXPECT_EQ(found[13].pick, (tapp::EditorPick{tapp::EditorPick::ship, 0, 7, 8, 901}));

    const auto upper = e.viewer->editor_find("PORT");
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_EQ(upper[0].label, expected[12]);
    // An empty text is contained in every name, so without a rule of its own it would list
    // everything.
    EXPECT_TRUE(e.viewer->editor_find("").empty());
}

// A map edited by requests, saved and opened again, is the same map and
// unchanged; the sample game saved into its slot reads back as a game.
TEST(EditorRoundTrip, SavedAndOpenedAgain) {
    FileTree t;
    ASSERT_TRUE(t.e.viewer);
    ts::World sea = t.e.sea(500, 350);
    ts::World game = t.e.game_world();
    ASSERT_FALSE(game.islands.empty());
    ts::WorldIsland island = game.islands[0];
    island.x = 10;
    island.y = 10;
    // Only the island is taken over from the game, not its players, so its cells go back to the
    // default owner instead of pointing at players of another world.
    for (ts::MapCell& cell : island.map.cells) cell.owner = ts::MapCell{}.owner;
    // Leaves ten tiles of sea on each side of the island at 10, 10: one 100 wide ends at 110 on a
    // map at least 120 wide.
    sea.width = std::max(sea.width, island.map.width + 20);
    sea.height = std::max(sea.height, island.map.height + 20);
    sea.islands.push_back(island);
    ASSERT_TRUE(t.e.enter(std::move(sea)).ok()) << t.e.log;
    EditorRequest wider = t.e.ask(Kind::world_size);
    wider.width = t.e.world().width + 20;
    wider.height = t.e.world().height + 10;
    EditorRequest crops = t.e.ask(Kind::fertility);
    crops.index = 0;
    // Flipping one bit gives a value that differs from the old one whatever it was, so the edit
    // cannot turn out to be no change.
    crops.fertility = island.fertility ^ 1u;
    t.e.frame({wider, crops});
    // Both edits have to have taken effect before saving; otherwise the round trip would compare a
    // map that was never edited.
    ASSERT_EQ(t.e.world().width, wider.width) << t.e.log;
    ASSERT_NE(t.e.world().islands[0].fertility, island.fertility);
    EditorRequest as = t.e.ask(Kind::save_as);
    as.text = "Round";
    t.e.frame({as});
    const fs::path round = t.own / "Round.tavro";
    ASSERT_TRUE(fs::exists(round)) << t.e.log << t.e.session().notice;
    // Copied before the file is opened again, since opening replaces the world this is compared
    // with.
    const ts::World saved = t.e.world();
    ASSERT_TRUE(t.open(round).ok()) << t.e.log;
    // Compared with an empty list instead of asking whether it is empty, so that a failure prints
    // the differences themselves.
    EXPECT_EQ(ts::fixture::saved_world_differences(t.e.world(), saved), std::vector<std::string>{});
    EXPECT_FALSE(t.e.viewer->editor_map_changed());

    // Enters the game with its file and slot given directly, so the plain save below goes to slot
    // 1 without an opening first.
    ASSERT_TRUE(t.e.enter(t.e.game_world(), tapp::slot_file(t.saves, 1), 1).ok());
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;
    t.e.change(applied, reverted);
    const ts::World played = t.e.world();
    t.e.frame({t.e.ask(Kind::save)});
    const auto bytes = hc::read_file(tapp::slot_file(t.saves, 1));
    ASSERT_TRUE(bytes.ok());
    std::vector<std::string> warnings;
    // Reads the file back without the editor, using the viewer's own buildings and figures, so the
    // game data matches what it was saved with.
    const auto read = ts::read_game(bytes.value(), t.e.viewer->buildings, &warnings, &t.e.viewer->figures);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_TRUE(read.value().edited);
    EXPECT_EQ(read.value().islands.size(), played.islands.size());
    EXPECT_EQ(read.value().cities.size(), played.cities.size());
}

}  // namespace
