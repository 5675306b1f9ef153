/*
 * Carries out the map editor's requests on islands and placeholders, and writes and reads single
 * islands as files. Whatever needs a spot on the map (new, moved, copied or loaded) changes
 * nothing yet: it becomes an IslandPlacing in the session and waits there for the click. Turning,
 * deleting and resizing change the document at once, as steps that go through editor_perform or
 * the history. Saving turns the island into bytes, picks a free numbered name, fills a temporary
 * file beside it and moves that into place without replacing anything. The MapViewer methods at
 * the end check the session, and the helpers above them dereference it without asking again.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor_files.h"
#include "app/editor/own_islands.h"
#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "editor/island_edits.h"
#include "editor/island_file.h"
#include "editor/new_island.h"
#include "editor/placeholders.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

using Kind = EditorRequest::Kind;

// Size classes run from 0 to 4 and wrap around at this count in placeholder_size_tries.
constexpr std::uint8_t kPlaceholderClasses = 5;

// --- the own island files ---------------------------------------------------

hc::Error own_file_error(std::string_view what, const fs::path& path, int code) {
    // The code is passed in because errno may already have been overwritten by the clean-up calls
    // that run between the failure and this message.
    return hc::Error{hc::ErrorKind::io,
                     std::string(what) + " " + hc::path_to_utf8(path) + ": " + std::strerror(code)};
}

// The whole of the bytes in a fresh temporary file, flushed to the device.
hc::Result<hc::Ok> write_island_temporary(const fs::path& path, std::span<const std::uint8_t> bytes) {
    // O_TRUNC lets a temporary file left behind under the same name be used again instead of
    // blocking the save.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return own_file_error("cannot create", path, errno);
    // One write may take fewer bytes than it is offered, so done carries the offset. Of 10000
    // bytes a first call may take 4096; the next then starts at 4096 and offers 5904.
    std::size_t done = 0;
    int code = 0;
    while (done < bytes.size() && code == 0) {
        const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
        // A signal came before any byte was taken, so the same range is simply offered again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno. EIO stands in for it, or the loop would go
            // round without progress.
            code = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The bytes must be on the device before the file gets its final name; otherwise a crash could
    // leave that name on an empty or partial file.
    if (code == 0 && ::fsync(file) != 0) code = errno;
    // The file is closed after a failure too, so that the descriptor does not leak. An error from
    // close counts when nothing failed before it, which keeps the first cause in the message.
    if (::close(file) != 0 && code == 0) code = errno;
    if (code != 0) return own_file_error("cannot write", path, code);
    return hc::Ok{};
}

// A taken name is kept apart from a failure because write_island_file answers it with the next
// number, while a failure ends the save.
enum class IslandMove : std::uint8_t { done, taken, failed };

// Moves the temporary file to the target only while no file has that name.
// A file system without the no-replace rename gets a hard link, which fails
// on a taken name just the same.
IslandMove move_island_file(const fs::path& from, const fs::path& to, int& code) {
    // The check for the name and the move are one step of the kernel, so a file that appeared
    // after free_island_file looked is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return IslandMove::done;
    // Kept at once, before another call can change errno.
    code = errno;
    // These codes can mean that the call or its flag is not supported here. Other errors, EEXIST
    // among them, go straight to the result below.
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
        // Once linked, both names lead to the same file, and unlinking the temporary name leaves
        // the data under the target. If that unlink fails the island is still saved.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return IslandMove::done;
        }
        // The link's own error replaces the one from the rename, so that EEXIST from here also
        // comes out as taken.
        code = errno;
    }
    return code == EEXIST ? IslandMove::taken : IslandMove::failed;
}

// Makes the move itself durable; a failure here no longer endangers the file.
void sync_island_folder(const fs::path& folder) {
    // The fsync of the file covered its contents; the new name is an entry of the folder, which
    // needs a flush of its own.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

// --- the requests' pieces -----------------------------------------------------

// The base climate bit and the package climate number (0 none) of a new
// island's climate choice.
struct IslandClimateChoice {
    std::uint8_t base = 0;
    std::uint8_t package = 0;
};

// Choices 0 and 1 are the base climates themselves, and from 2 on a choice points into the world's
// climate list. Choice 3 in a list of two takes climates[1]: the base is the low bit of its like,
// and the package number is 2. Choice 5 in the same list has no entry and falls back to its own
// low bit, base 1 and package 0.
IslandClimateChoice island_climate_choice(const sim::World& world, std::uint8_t climate) {
    const std::vector<sim::Climate>& climates = world.balance.climates;
    // The first test keeps climate - 2u from wrapping around for the choices 0 and 1.
    if (climate >= 2 && climate - 2u < climates.size()) {
        return {static_cast<std::uint8_t>(climates[climate - 2u].like & 1),
                static_cast<std::uint8_t>(climate - 1)};
    }
    return {static_cast<std::uint8_t>(climate & 1), 0};
}

// Takes over the filled placing and replaces one that is still under way. The notice is a
// catalogue key that is translated here, while log is passed on as it is.
void engage_placing(MapViewer& viewer, IslandPlacing placing, std::string_view notice, std::string_view log) {
    viewer.editor_session->placing = std::move(placing);
    viewer.editor_notice(ui::tr(notice), false, log);
}

// The screen gets the translated text of the error and the log its raw message.
void island_not_made(MapViewer& viewer, const hc::Error& error) {
    viewer.editor_notice(ui::tr("editor.islands.failed", {ui::error_text(error, "editor")}), true,
                         error.message);
}

void log_island_warnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
}

// A ready island waits for the click that puts it down.
void place_ready_island(MapViewer& viewer, sim::WorldIsland island, std::string_view log) {
    IslandPlacing placing;
    placing.mode = IslandPlacing::Mode::new_island;
    // The size is read before the move in the line after next, since a moved-from island can no
    // longer be relied on for it.
    placing.width = island.map.width;
    placing.height = island.map.height;
    placing.island = std::move(island);
    placing.page = EditorPanel::Page::islands;
    engage_placing(viewer, std::move(placing), "editor.islands.placing", log);
}

// No island is built here: the placing carries a plan entry with just the climate and size class,
// and its footprint comes from placeholder_size.
void place_new_placeholder(MapViewer& viewer, const EditorRequest& request) {
    IslandPlacing placing;
    placing.mode = IslandPlacing::Mode::new_placeholder;
    // The low bit reduces any climate choice to 0 or 1, so choice 3 becomes 1.
    placing.plan_island.climate = static_cast<std::uint8_t>(request.island_climate & 1);
    placing.plan_island.size_class = request.island_size;
    // The entry is measured as a whole, so its climate and size class have to be set before this
    // call.
    const editor::PlaceholderSize size = editor::placeholder_size(placing.plan_island);
    placing.width = size.width;
    placing.height = size.height;
    placing.page = EditorPanel::Page::islands;
    engage_placing(viewer, std::move(placing), "editor.placeholder.placing", "placing a placeholder");
}

// Builds the complete island now, before there is a place for it, so that a failure is reported at
// the request and not at the click.
void place_new_island(MapViewer& viewer, const EditorRequest& request) {
    const sim::World& world = *viewer.editor_session->document.world;
    // The number goes into make_island, so running out of numbers has to be caught before anything
    // is built.
    const std::optional<std::uint16_t> number = world.free_island_number();
    if (!number) return island_not_made(viewer, hc::Error{hc::ErrorKind::limit, "no island number is free"});
    const IslandClimateChoice climate = island_climate_choice(world, request.island_climate);
    editor::NewIsland wanted;
    wanted.kind = request.island_shape;
    wanted.climate = climate.base;
    wanted.package_climate = climate.package;
    wanted.size_class = request.island_size;
    wanted.seed = request.island_template;
    wanted.package_islands = viewer.options.world_start.package_islands;
    std::vector<std::string> warnings;
    hc::Result<sim::WorldIsland> made =
        editor::make_island(wanted, *number, viewer.buildings, &viewer.directory, &warnings);
    // Logged before the result is checked, so that the warnings of a failed attempt are not lost
    // with it.
    log_island_warnings(warnings);
    if (!made.ok()) return island_not_made(viewer, made.error());
    place_ready_island(viewer, std::move(made).value(), "placing a new island");
}

// Moving keeps a city or a game's buildings on the island; everything else
// needs an island in no use.
bool island_use_allows(std::uint8_t use, const EditorRequest& request) {
    // The values are those use_note puts into words: 1 cities, 2 buildings. An island with units
    // (3) or one held by the game (4) cannot even be moved, and turning, copying and deleting need
    // 0.
    return use == 0 || (request.is(Kind::move_island) && (use == 1 || use == 2));
}

// The island stays where it is for now; the placing notes its index and size. The index must be
// valid, which island_edit_request has checked.
void place_existing_island(MapViewer& viewer, const EditorRequest& request) {
    const sim::WorldIsland& island = viewer.editor_session->document.world->islands[request.index];
    IslandPlacing placing;
    placing.mode = request.is(Kind::move_island) ? IslandPlacing::Mode::moving_island
                                                 : IslandPlacing::Mode::copying_island;
    placing.index = request.index;
    placing.width = island.map.width;
    placing.height = island.map.height;
    placing.page = EditorPanel::Page::selection;
    engage_placing(viewer, std::move(placing), "editor.islands.placing", "placing an island");
}

// After a deletion nothing stays selected and the panel shows the map again.
void back_to_document_page(MapViewer& viewer) {
    // A kept pick would still hold the index of what was just deleted.
    viewer.editor_session->selection = EditorPick{};
    if (viewer.hud && viewer.hud->editor_panel) viewer.hud->editor_panel->show_document();
}

// Indexes count from 0 and the numbers on screen from 1, so index 0 is shown as "1".
std::string shown_number(std::uint64_t index) {
    return std::to_string(index + 1);
}

// The index is tested first because the use test already needs it, and the use before any edit is
// made. The last branch takes every kind left over as a deletion, which holds because
// editor_island_request lets just four kinds through.
void island_edit_request(MapViewer& viewer, const EditorRequest& request) {
    const sim::World& world = *viewer.editor_session->document.world;
    if (request.index >= world.islands.size()) return;
    const std::uint8_t use = world.island_use(request.index);
    if (!island_use_allows(use, request)) {
        viewer.editor_notice(use_note(use), true, "the island is in use");
        return;
    }
    if (request.is(Kind::move_island) || request.is(Kind::copy_island)) {
        place_existing_island(viewer, request);
    } else if (request.is(Kind::turn_island)) {
        // A refused step ends the request here, so that the notice of success does not follow it.
        if (!viewer.editor_perform(editor::rotate_island(world, request.index, viewer.buildings))) return;
        viewer.editor_notice(ui::tr("editor.islands.rotated", {shown_number(request.index)}), false,
                             "island turned");
    } else if (viewer.editor_perform(editor::remove_island(world, request.index, viewer.buildings))) {
        // Runs after the step has succeeded; a refused deletion keeps the selection and the page.
        back_to_document_page(viewer);
        viewer.editor_notice(ui::tr("editor.islands.removed", {shown_number(request.index)}), false,
                             "island deleted");
    }
}

// The plan is dereferenced without a check: editor_placeholder_request has passed the index
// through placeholder_open first.
void move_placeholder_request(MapViewer& viewer, std::uint64_t index) {
    IslandPlacing placing;
    placing.mode = IslandPlacing::Mode::moving_placeholder;
    placing.index = index;
    // A copy of the entry travels with the placing, so the plan itself stays unchanged until the
    // click.
    placing.plan_island = viewer.editor_session->document.world->planned_islands->plan.islands[index];
    const editor::PlaceholderSize size = editor::placeholder_size(placing.plan_island);
    placing.width = size.width;
    placing.height = size.height;
    placing.page = EditorPanel::Page::selection;
    engage_placing(viewer, std::move(placing), "editor.placeholder.placing", "placing a placeholder");
}

void remove_placeholder_request(MapViewer& viewer, std::uint64_t index) {
    if (!viewer.editor_perform(editor::remove_placeholder(*viewer.editor_session->document.world, index)))
        return;
    back_to_document_page(viewer);
    // The number shown is the one the placeholder had before it was deleted.
    viewer.editor_notice(ui::tr("editor.placeholder.removed", {shown_number(index)}), false,
                         "placeholder deleted");
}

// The first size class of the tries that fits wins; the plan change is a
// step of its own that leaves the islands as they are.
void change_placeholder_sizes(MapViewer& viewer, const EditorRequest& request) {
    EditorSession& session = *viewer.editor_session;
    sim::World& world = *session.document.world;
    // A copy to try the classes on. The world sees nothing of it until a change that fits is
    // performed.
    assets::ScenarioPlan::Island entry = world.planned_islands->plan.islands[request.index];
    const std::uint8_t old_class = entry.size_class;
    // The climate is part of each try. When the class stays as it was, there is one try, and a
    // change of climate alone takes the same path.
    entry.climate = request.island_climate;
    std::string refusal;
    for (const std::uint8_t size_class : placeholder_size_tries(old_class, request.island_size)) {
        entry.size_class = size_class;
        auto changed = editor::change_placeholder(world, request.index, entry);
        if (changed.ok()) {
            session.document.history.perform(world, std::move(changed).value());
            return;
        }
        // Each refusal overwrites the one before, so the log gets the reason for the last class
        // tried.
        refusal = changed.error().message;
    }
    viewer.editor_notice(ui::tr("editor.placeholder.no_room"), true, refusal);
}

}  // namespace

// --- free pieces ------------------------------------------------------------

std::string use_note(std::uint8_t use) {
    // Yields an empty text for 0 and for unknown values. Both callers in this file ask after they
    // have found a use other than 0.
    switch (use) {
        case 1:
            return ui::tr("editor.islands.in_use.cities");
        case 2:
            return ui::tr("editor.islands.in_use.buildings");
        case 3:
            return ui::tr("editor.islands.in_use.units");
        case 4:
            return ui::tr("editor.islands.in_use.game");
        default:
            return {};
    }
}

// Lists the classes to try in order, the wanted one first, then on in the direction of the change
// until the old class or three more are reached. From 1 to 2 gives 2, 3, 4, 0; from 3 to 2 gives
// 2, 1, 0, 4.
std::vector<std::uint8_t> placeholder_size_tries(std::uint8_t old_class, std::uint8_t wanted) {
    std::vector<std::uint8_t> tries = {wanted};
    if (wanted == old_class) return tries;
    // A remainder in C++ takes the sign of its dividend, so a second round brings it into 0 to 4.
    // From class 4 to 0 it is -4, then 1, which counts as one step up.
    const int difference =
        ((int{wanted} - int{old_class}) % kPlaceholderClasses + kPlaceholderClasses) % kPlaceholderClasses;
    // Going up by four classes modulo five is one step down. Any difference other than 1 counts as
    // downward: from 0 to 2 the tries are 2 and 1, and the old class 0 ends them.
    const int step = difference == 1 ? 1 : kPlaceholderClasses - 1;
    int size_class = wanted;
    for (int more = 0; more < 3; ++more) {
        size_class = (size_class + step) % kPlaceholderClasses;
        if (size_class == old_class) break;
        tries.push_back(static_cast<std::uint8_t>(size_class));
    }
    return tries;
}

// The catalogue's text is in code page 1252 while paths are built from UTF-8, so it is converted
// before the ending is added.
std::string island_file_name(std::uint32_t number) {
    const std::string name = ui::tr("editor.islands.file_name", {std::to_string(number)});
    return hc::cp1252_to_utf8(name) + std::string(kScenarioEnding);
}

// Looks upward from the given number, with 0 taken as 1, up to and including kIslandFileLimit. The
// name is free at this moment and no longer than that; the move settles it.
std::optional<std::uint32_t> free_island_file(const fs::path& folder, std::uint32_t from,
                                              const IslandFileName& name_of) {
    for (std::uint32_t number = std::max<std::uint32_t>(from, 1); number <= kIslandFileLimit; ++number) {
        std::error_code error;
        // The link itself is looked at and not its target, so a link that leads nowhere still
        // counts as a taken name.
        const fs::file_status status =
            fs::symlink_status(folder / hc::path_from_utf8(name_of(number)), error);
        // An error ends the search as well, instead of meeting the same error at thousands of
        // further names. The attempt to write there then gives the cause.
        if (status.type() == fs::file_type::not_found || error) return number;
    }
    return std::nullopt;
}

// Repeats search, write and move until a name holds. The bytes are written anew for each name
// tried, and the temporary file is removed on every path that does not end in a move.
hc::Result<fs::path> write_island_file(const fs::path& folder, std::span<const std::uint8_t> bytes,
                                       const IslandFileName& name_of,
                                       const std::function<void(const fs::path&)>& before_move) {
    std::uint32_t from = 1;
    while (const std::optional<std::uint32_t> number = free_island_file(folder, from, name_of)) {
        const fs::path target = folder / hc::path_from_utf8(name_of(*number));
        // Beside the target and so on the same file system, without which neither the rename nor
        // the hard link could work.
        const fs::path temporary = hc::path_from_utf8(hc::path_to_utf8(target) + ".tmp");
        const hc::Result<hc::Ok> written = write_island_temporary(temporary, bytes);
        if (!written.ok()) {
            ::unlink(temporary.c_str());
            return written.error();
        }
        // Called when the temporary file is complete and the target does not yet exist under its
        // name; an empty function is skipped.
        if (before_move) before_move(target);
        int code = 0;
        const IslandMove moved = move_island_file(temporary, target, code);
        if (moved == IslandMove::done) {
            sync_island_folder(folder);
            return target;
        }
        ::unlink(temporary.c_str());
        if (moved == IslandMove::failed) return own_file_error("cannot write", target, code);
        // Someone took the name between the look and the move. If that was number 4, the search
        // goes on at 5, so the loop moves forward and ends at the limit.
        from = *number + 1;
    }
    return hc::Error{hc::ErrorKind::limit, "no free name for an island file"};
}

// --- the game screen's island requests --------------------------------------

fs::path MapViewer::own_island_folder() const {
    // A folder that cannot be created is not reported here; the save then fails when it opens its
    // temporary file.
    fs::path folder = data_folder() / "islands";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

// Kinds that are not listed here fall through without effect, as does a cancel while nothing is
// being placed.
void MapViewer::editor_island_request(const EditorRequest& request) {
    if (!editor_session) return;
    if (request.is(Kind::place_island)) {
        if (request.island_placeholder) return place_new_placeholder(*this, request);
        return place_new_island(*this, request);
    }
    if (request.is(Kind::cancel_placing)) {
        if (editor_session->placing) (void)editor_cancel_place();
        return;
    }
    if (request.is(Kind::move_island) || request.is(Kind::turn_island) || request.is(Kind::copy_island) ||
        request.is(Kind::remove_island)) {
        island_edit_request(*this, request);
    }
}

void MapViewer::editor_placeholder_request(const EditorRequest& request) {
    // The order matters: without a session there is no document to ask. An index that names no
    // open placeholder ends the request silently.
    if (!editor_session || !editor::placeholder_open(*editor_session->document.world, request.index)) return;
    if (request.is(Kind::place_placeholder)) return move_placeholder_request(*this, request.index);
    if (request.is(Kind::remove_placeholder)) return remove_placeholder_request(*this, request.index);
    if (request.is(Kind::change_placeholder)) change_placeholder_sizes(*this, request);
}

void MapViewer::editor_save_island(std::uint64_t index) {
    if (!editor_session) return;
    const sim::World& world = *editor_session->document.world;
    if (index >= world.islands.size()) return;
    // Stricter than moving: an island with a city or buildings is refused here too.
    if (const std::uint8_t use = world.island_use(index); use != 0) {
        editor_notice(use_note(use), true, "the island is in use");
        return;
    }
    hc::Result<std::vector<std::uint8_t>> bytes = editor::save_island(world, index, buildings);
    // The file is written, and its folder created, when there are bytes for it. An error from
    // save_island is wrapped into the same result type, so the single check below reports both
    // kinds of failure.
    hc::Result<fs::path> written =
        bytes.ok() ? write_island_file(own_island_folder(), bytes.value(), island_file_name)
                   : hc::Result<fs::path>(bytes.error());
    if (!written.ok()) {
        editor_notice(ui::tr("editor.save_failed", {ui::error_text(written.error(), "editor")}), true,
                      written.error().message);
        return;
    }
    const fs::path& file = written.value();
    editor_notice(ui::tr("editor.islands.saved", {shown_name(file)}), false,
                  "island saved " + hc::path_to_utf8(file));
}

// Reads the file, builds the island and hands it to the cursor. The document stays as it is until
// the click, and a failure at either step leaves it untouched.
void MapViewer::editor_load_island(const fs::path& path, std::uint8_t south) {
    if (!editor_session) return;
    // read_file refuses a file above its cap before it reads a byte.
    const hc::Result<std::vector<std::uint8_t>> bytes = hc::read_file(path);
    if (!bytes.ok()) return island_not_made(*this, bytes.error());
    std::vector<std::string> warnings;
    hc::Result<sim::WorldIsland> island =
        editor::load_island(bytes.value(), buildings, &directory, &warnings, south);
    // As with a new island, the warnings come before the check so that they also explain a
    // failure.
    log_island_warnings(warnings);
    if (!island.ok()) return island_not_made(*this, island.error());
    place_ready_island(*this, std::move(island).value(), "placing an island from " + hc::path_to_utf8(path));
}

}  // namespace tavro::app
