#include "halvkit/update/installation.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

#include "halvkit/core/files.h"

namespace halvkit::update {

namespace hc = halvkit::core;
namespace fs = std::filesystem;

namespace {

// What an interrupted install left: the first line of the journal.
constexpr std::string_view kWholeLayout = "whole";
constexpr std::string_view kFilesLayout = "files";

std::function<bool(detail::PlacingStep, const fs::path&)>& placing_hook() {
    static std::function<bool(detail::PlacingStep, const fs::path&)> hook;
    return hook;
}

// The hook's word on a step: an empty code lets it run.
std::error_code hook_allows(detail::PlacingStep step, const fs::path& path) {
    const auto& hook = placing_hook();
    if (hook && !hook(step, path)) return std::make_error_code(std::errc::io_error);
    return {};
}

// The staging folder's parts.
fs::path new_folder(const Installation& installation) {
    return installation.staging / "new";
}
fs::path new_target(const Installation& installation) {
    return new_folder(installation) / (installation.whole ? "tree" : "files");
}
fs::path previous_folder(const Installation& installation) {
    return installation.staging / "previous";
}
fs::path previous_tree(const Installation& installation) {
    return previous_folder(installation) / "tree";
}
fs::path previous_files(const Installation& installation) {
    return previous_folder(installation) / "files";
}
fs::path journal_path(const Installation& installation) {
    return previous_folder(installation) / "placing";
}
fs::path discarded_folder(const Installation& installation) {
    return installation.staging / "discarded";
}

hc::Error fs_error(std::string_view what, const fs::path& path, const std::error_code& code) {
    return hc::Error{hc::ErrorKind::io,
                     "update: " + std::string(what) + " " + hc::path_to_utf8(path) + ": " + code.message()};
}

std::span<const std::uint8_t> text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether anything is at the path, a link counted as itself.
bool is_present(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

// Creates the folders above `to`, then renames; an empty code on success.
std::error_code move(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (ec) return ec;
    fs::rename(from, to, ec);
    return ec;
}

// A move that the test hook may refuse, as the system might. The hook sees
// the path of the installation that changes.
std::error_code move_step(detail::PlacingStep step, const fs::path& from, const fs::path& to) {
    const fs::path& changed = step == detail::PlacingStep::set_aside ? from : to;
    if (std::error_code ec = hook_allows(step, changed)) return ec;
    return move(from, to);
}

fs::path new_discard_folder(const Installation& installation) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string name = std::to_string(ticks);
    fs::path candidate = discarded_folder(installation) / name;
    for (int i = 0; i < 100; ++i) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(candidate, ec);
        if (status.type() == fs::file_type::not_found || (ec && status.type() == fs::file_type::none)) break;
        candidate = discarded_folder(installation) / (name + "-" + std::to_string(i));
    }
    return candidate;
}

void remove_or_discard(const Installation& installation, const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec && is_present(path)) {
        std::ignore = move(path, new_discard_folder(installation));
    }
}

std::string read_text(const fs::path& path) {
    auto bytes = hc::read_file(path);
    if (!bytes.ok()) return {};
    return std::string(bytes.value().begin(), bytes.value().end());
}

// Every folder between `folder` and folder/REL, as far as it exists, must be
// a folder by its own status: a link there would carry the change to
// wherever it points.
hc::Result<hc::Ok> check_folders_on_the_way(const fs::path& folder, const fs::path& rel) {
    fs::path at = folder;
    for (const fs::path& part : rel.parent_path()) {
        at /= part;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(at, ec);
        if (status.type() == fs::file_type::not_found) return hc::Ok{};
        if (status.type() != fs::file_type::directory) {
            return hc::Error{hc::ErrorKind::io,
                             "update: " + hc::path_to_utf8(at) + " is not a folder of the installation"};
        }
    }
    return hc::Ok{};
}

hc::Error path_not_allowed(std::string_view path) {
    return hc::Error{hc::ErrorKind::damaged,
                     "update: the package's path \"" + std::string(path) + "\" is not allowed"};
}

// The first part of the staging folder's path when it lies inside `folder`.
std::optional<fs::path> staging_inside(const Installation& installation) {
    const fs::path rel =
        installation.staging.lexically_normal().lexically_relative(installation.folder.lexically_normal());
    if (rel.empty() || rel == ".") return std::nullopt;
    const fs::path first = *rel.begin();
    if (first == ".." || first == ".") return std::nullopt;
    return first;
}

// Before anything is written: every path safe, none inside the staging
// folder and none given twice (placed twice, the second would be kept as the
// first's old file).
hc::Result<hc::Ok> check_package_paths(const Installation& installation, std::span<const PackageFile> files) {
    const std::optional<fs::path> staging_part = staging_inside(installation);
    std::vector<std::string_view> paths;
    paths.reserve(files.size());
    for (const PackageFile& file : files) {
        if (!is_safe_path(file.path)) return path_not_allowed(file.path);
        if (staging_part && *hc::path_from_utf8(file.path).begin() == *staging_part) {
            return path_not_allowed(file.path);
        }
        paths.push_back(file.path);
    }
    std::sort(paths.begin(), paths.end());
    const auto twice = std::adjacent_find(paths.begin(), paths.end());
    if (twice != paths.end()) {
        return hc::Error{hc::ErrorKind::damaged,
                         "update: the package's path \"" + std::string(*twice) + "\" is given twice"};
    }
    return hc::Ok{};
}

// Step 3: the package's files below the staging target, with their modes.
hc::Result<hc::Ok> stage_files(const Installation& installation, std::span<const PackageFile> files) {
    const fs::path target = new_target(installation);
    std::error_code ignored;
    fs::remove_all(target, ignored);
    for (const PackageFile& file : files) {
        const fs::path destination = target / hc::path_from_utf8(file.path);
        std::error_code ec;
        fs::create_directories(destination.parent_path(), ec);
        if (ec) return fs_error("cannot make the folder", destination.parent_path(), ec);
        HALVKIT_TRY(std::ignore, hc::write_file(destination, file.bytes));
        const fs::perms mode = file.executable ? fs::perms(0755) : fs::perms(0644);
        fs::permissions(destination, mode, fs::perm_options::replace, ec);
        if (ec) return fs_error("cannot set the permissions of", destination, ec);
    }
    return hc::Ok{};
}

// The staged files reach the device before the first change to the
// installation, so a stopped machine cannot leave empty new files in place.
hc::Result<hc::Ok> flush_staged(const Installation& installation, std::span<const PackageFile> files) {
    const fs::path target = new_target(installation);
#if defined(__linux__)
    std::ignore = files;
    const int descriptor = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0 || ::syncfs(descriptor) != 0) {
        const std::error_code code(errno, std::generic_category());
        if (descriptor >= 0) ::close(descriptor);
        return fs_error("cannot flush", target, code);
    }
    ::close(descriptor);
#else
    for (const PackageFile& file : files) {
        const fs::path staged = target / hc::path_from_utf8(file.path);
        const int descriptor = ::open(staged.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0 || ::fsync(descriptor) != 0) {
            const std::error_code code(errno, std::generic_category());
            if (descriptor >= 0) ::close(descriptor);
            return fs_error("cannot flush", staged, code);
        }
        ::close(descriptor);
    }
#endif
    return hc::Ok{};
}

// Step 4 and the journal: a fresh `previous`, and the record that placing
// has begun, written whole before the first change to `folder`. The version
// held so far goes to the discard folder in one rename, for the last
// clean-up to delete once the new version is in place: deleted here, its
// removal would have to reach the device with the journal.
hc::Result<hc::Ok> begin_placing(const Installation& installation, std::span<const PackageFile> files) {
    const fs::path previous = previous_folder(installation);
    if (is_present(previous) && move(previous, new_discard_folder(installation))) {
        remove_or_discard(installation, previous);
    }
    std::error_code ec;
    fs::create_directories(previous, ec);
    if (ec) return fs_error("cannot make the folder", previous, ec);
    std::string journal(installation.whole ? kWholeLayout : kFilesLayout);
    journal.push_back('\n');
    for (const PackageFile& file : files) {
        journal += file.path;
        journal.push_back('\n');
    }
    return hc::write_file_atomic(journal_path(installation), text_bytes(journal));
}

// Step 5: the folder aside, the new tree in its place.
hc::Result<hc::Ok> place_whole(const Installation& installation) {
    std::error_code ec =
        move_step(detail::PlacingStep::set_aside, installation.folder, previous_tree(installation));
    if (ec) return fs_error("cannot move aside", installation.folder, ec);
    ec = move_step(detail::PlacingStep::put_in_place, new_target(installation), installation.folder);
    if (ec) return fs_error("cannot put in place", installation.folder, ec);
    return hc::Ok{};
}

// Keeps the old file at previous/files/REL. A hard link keeps the target
// filled until the new file is renamed over it; a link at the target, or a
// volume without hard links, takes the two moves.
std::error_code set_aside(const fs::path& target, const fs::path& kept, fs::file_type type) {
    if (std::error_code ec = hook_allows(detail::PlacingStep::set_aside, target)) return ec;
    if (type == fs::file_type::regular) {
        std::error_code ec;
        fs::create_directories(kept.parent_path(), ec);
        if (ec) return ec;
        fs::create_hard_link(target, kept, ec);
        if (!ec) return ec;
    }
    return move(target, kept);
}

// Step 6: each file in package order, replacing or adding one file below
// `folder`; the names of the added files go into `added`.
hc::Result<hc::Ok> install_by_files(const Installation& installation, std::span<const PackageFile> files,
                                    std::string& added) {
    for (const PackageFile& file : files) {
        const fs::path rel = hc::path_from_utf8(file.path);
        const fs::path target = installation.folder / rel;
        HALVKIT_TRY(std::ignore, check_folders_on_the_way(installation.folder, rel));
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(target, ec);
        if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::none) {
            added += file.path;
            added.push_back('\n');
        } else if (status.type() == fs::file_type::directory) {
            return hc::Error{hc::ErrorKind::io, "update: " + hc::path_to_utf8(target) +
                                                    " is a folder where the package has a file"};
        } else if ((ec = set_aside(target, previous_files(installation) / rel, status.type()))) {
            return fs_error("cannot move aside", target, ec);
        }
        ec = move_step(detail::PlacingStep::put_in_place, new_target(installation) / rel, target);
        if (ec) return fs_error("cannot put in place", target, ec);
        if ((ec = hook_allows(detail::PlacingStep::placed, target)))
            return fs_error("cannot put in place", target, ec);
    }
    return hc::Ok{};
}

hc::Result<hc::Ok> write_step(detail::PlacingStep step, const fs::path& path, std::string_view text) {
    if (hook_allows(step, path))
        return hc::Error{hc::ErrorKind::io, "cannot write file: " + hc::path_to_utf8(path)};
    return hc::write_file(path, text_bytes(text));
}

// Steps 7 and 8: the list of added files and the kept version's text, then
// the journal goes; from here on the install counts as done.
hc::Result<hc::Ok> finish_placing(const Installation& installation, std::string_view added,
                                  std::string_view version) {
    const fs::path previous = previous_folder(installation);
    if (!installation.whole) {
        HALVKIT_TRY(std::ignore, write_step(detail::PlacingStep::write_added, previous / "added", added));
    }
    HALVKIT_TRY(std::ignore, write_step(detail::PlacingStep::write_version, previous / "version", version));
    const fs::path journal = journal_path(installation);
    std::error_code ec = hook_allows(detail::PlacingStep::remove_journal, journal);
    if (!ec) fs::remove(journal, ec);
    if (ec) return fs_error("cannot remove", journal, ec);
    return hc::Ok{};
}

// Any failure once placing has begun: the journal's undo puts the old
// version back (the same one that serves an install stopped half-way).
hc::Error undo_placing(const Installation& installation, hc::Error error) {
    const auto undone = undo_interrupted_install(installation);
    if (undone.ok()) clean_up(installation);
    return error;
}

// Restore step 3, and the undo of the whole layout: the folder aside (unless
// a stopped restore or install already moved it), the kept tree back.
hc::Result<hc::Ok> put_back_whole(const Installation& installation, const fs::path& discard) {
    const fs::path aside = discard / "tree";
    if (is_present(installation.folder)) {
        std::error_code ec = move_step(detail::PlacingStep::set_aside, installation.folder, aside);
        if (ec) return fs_error("cannot move aside", installation.folder, ec);
    }
    std::error_code ec =
        move_step(detail::PlacingStep::put_back, previous_tree(installation), installation.folder);
    if (ec) {
        std::error_code ignored;
        if (is_present(aside)) fs::rename(aside, installation.folder, ignored);
        return fs_error("cannot put back", installation.folder, ec);
    }
    return hc::Ok{};
}

// One listed path of the file-by-file undo. A kept old file is renamed back
// over the new one (the path never empties); a placed new file without an old
// one goes to the discard folder; a path not reached yet is left alone.
hc::Result<hc::Ok> undo_path(const Installation& installation, const fs::path& rel, const fs::path& discard) {
    const fs::path target = installation.folder / rel;
    const fs::path kept = previous_files(installation) / rel;
    const fs::path staged = new_target(installation) / rel;
    if (is_present(kept)) {
        HALVKIT_TRY(std::ignore, check_folders_on_the_way(installation.folder, rel));
        // An undo stopped after this path must not take the old file for an
        // added one: the staged name marks the path as not placed again.
        if (!is_present(staged)) {
            std::error_code ec;
            fs::create_directories(staged.parent_path(), ec);
            if (ec) return fs_error("cannot make the folder", staged.parent_path(), ec);
            HALVKIT_TRY(std::ignore, hc::write_file(staged, {}));
        }
        if (std::error_code ec = move_step(detail::PlacingStep::put_back, kept, target)) {
            return fs_error("cannot put back", target, ec);
        }
    } else if (!is_present(staged)) {
        HALVKIT_TRY(std::ignore, check_folders_on_the_way(installation.folder, rel));
        if (!is_present(target)) return hc::Ok{};
        if (std::error_code ec = move_step(detail::PlacingStep::set_aside, target, discard / rel)) {
            return fs_error("cannot move aside", target, ec);
        }
    }
    return hc::Ok{};
}

// Splits the text at line feeds; a last line without one counts too.
std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Restore step 4.1: the files the install added go to the discard folder.
hc::Result<hc::Ok> discard_added(const Installation& installation, const fs::path& discard) {
    const std::string added = read_text(previous_folder(installation) / "added");
    for (const std::string_view line : text_lines(added)) {
        if (!is_safe_path(line)) continue;
        const fs::path rel = hc::path_from_utf8(line);
        const fs::path target = installation.folder / rel;
        HALVKIT_TRY(std::ignore, check_folders_on_the_way(installation.folder, rel));
        std::error_code ec;
        if (!fs::exists(target, ec)) continue;
        ec = move_step(detail::PlacingStep::set_aside, target, discard / rel);
        if (ec) return fs_error("cannot move aside", target, ec);
    }
    return hc::Ok{};
}

// Restore step 4.2: every kept regular file, relative to previous/files.
hc::Result<std::vector<fs::path>> kept_files(const Installation& installation) {
    const fs::path root = previous_files(installation);
    std::vector<fs::path> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code status_ec;
        if (it->is_regular_file(status_ec)) found.push_back(it->path().lexically_relative(root));
    }
    if (ec) return fs_error("cannot read", root, ec);
    return found;
}

// Restore step 4.3: each kept file back. A regular file in its place is
// renamed over, so the path never empties; anything else goes aside first.
hc::Result<hc::Ok> put_back_files(const Installation& installation, const std::vector<fs::path>& rels,
                                  const fs::path& discard) {
    for (const fs::path& rel : rels) {
        const fs::path target = installation.folder / rel;
        HALVKIT_TRY(std::ignore, check_folders_on_the_way(installation.folder, rel));
        std::error_code ec;
        const bool exists = fs::exists(target, ec);
        const fs::file_status own = fs::symlink_status(target, ec);
        if (exists && own.type() != fs::file_type::regular) {
            ec = move_step(detail::PlacingStep::set_aside, target, discard / rel);
            if (ec) return fs_error("cannot move aside", target, ec);
        }
        ec = move_step(detail::PlacingStep::put_back, previous_files(installation) / rel, target);
        if (ec) return fs_error("cannot put back", target, ec);
    }
    return hc::Ok{};
}

// Writes and removes an empty probe file in the folder.
bool probe(const fs::path& folder) {
    const fs::path path = folder / ".update-probe";
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return false;
    ::close(descriptor);
    std::error_code ignored;
    fs::remove(path, ignored);
    return true;
}

}  // namespace

void detail::set_placing_hook(std::function<bool(PlacingStep, const fs::path&)> hook) {
    placing_hook() = std::move(hook);
}

hc::Result<hc::Ok> check_writable(const Installation& installation) {
    const fs::path tested = installation.whole ? installation.folder.parent_path() : installation.folder;
    std::error_code ec;
    fs::create_directories(installation.staging, ec);
    if (ec) return fs_error("cannot make the folder", installation.staging, ec);
    for (const fs::path& folder : {tested, installation.staging}) {
        if (!probe(folder))
            return hc::Error{hc::ErrorKind::io, "update: cannot write in " + hc::path_to_utf8(folder)};
    }
    return hc::Ok{};
}

hc::Result<hc::Ok> install_files(const Installation& installation, std::span<const PackageFile> files,
                                 std::string_view version) {
    if (files.empty()) return hc::Error{hc::ErrorKind::damaged, "update: the package holds no files"};
    HALVKIT_TRY(std::ignore, check_package_paths(installation, files));
    // An install stopped earlier is undone first; one that cannot be undone
    // keeps its journal and its kept files, so nothing goes on over it.
    HALVKIT_TRY(std::ignore, undo_interrupted_install(installation));
    clean_up(installation);

    auto staged = stage_files(installation, files);
    if (staged.ok()) staged = flush_staged(installation, files);
    if (!staged.ok()) {
        clean_up(installation);
        return std::move(staged).error();
    }
    auto begun = begin_placing(installation, files);
    if (!begun.ok()) {
        remove_or_discard(installation, previous_folder(installation));
        clean_up(installation);
        return std::move(begun).error();
    }

    std::string added;
    auto placed =
        installation.whole ? place_whole(installation) : install_by_files(installation, files, added);
    if (placed.ok()) placed = finish_placing(installation, added, version);
    if (!placed.ok()) return undo_placing(installation, std::move(placed).error());
    clean_up(installation);
    return hc::Ok{};
}

hc::Result<bool> undo_interrupted_install(const Installation& installation) {
    const fs::path journal = journal_path(installation);
    if (!is_present(journal)) return false;
    HALVKIT_TRY(const std::vector<std::uint8_t> bytes, hc::read_file(journal));
    const std::string text(bytes.begin(), bytes.end());
    const std::vector<std::string_view> lines = text_lines(text);
    if (lines.empty() || (lines[0] != kWholeLayout && lines[0] != kFilesLayout)) {
        return hc::Error{hc::ErrorKind::damaged,
                         "update: the install journal " + hc::path_to_utf8(journal) + " is damaged"};
    }
    if (lines[0] == kWholeLayout) {
        if (is_present(previous_tree(installation))) {
            HALVKIT_TRY(std::ignore, put_back_whole(installation, new_discard_folder(installation)));
        }
    } else {
        const fs::path discard = new_discard_folder(installation);
        for (std::size_t i = lines.size(); i-- > 1;) {
            if (!is_safe_path(lines[i])) continue;
            HALVKIT_TRY(std::ignore, undo_path(installation, hc::path_from_utf8(lines[i]), discard));
        }
    }
    remove_or_discard(installation, previous_folder(installation));
    return true;
}

void clean_up(const Installation& installation) {
    std::ignore = undo_interrupted_install(installation);
    std::error_code ignored;
    // An undo that could not finish still needs the staged files to tell
    // placed paths from those not reached.
    if (!is_present(journal_path(installation))) fs::remove_all(new_folder(installation), ignored);
    const fs::path discarded = discarded_folder(installation);
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(discarded, ignored); !ignored && it != fs::directory_iterator();
         it.increment(ignored)) {
        entries.push_back(it->path());
    }
    for (const fs::path& entry : entries) fs::remove_all(entry, ignored);
    fs::remove(discarded, ignored);
    fs::remove(installation.staging, ignored);
}

std::optional<std::string> previous_version(const Installation& installation) {
    const fs::path kept = installation.whole ? previous_tree(installation) : previous_files(installation);
    const fs::path version = previous_folder(installation) / "version";
    std::error_code ec;
    if (is_present(journal_path(installation)) || !fs::exists(kept, ec) || !fs::exists(version, ec)) {
        return std::nullopt;
    }
    std::string text = read_text(version);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

hc::Result<hc::Ok> restore_previous(const Installation& installation) {
    if (!previous_version(installation)) {
        return hc::Error{hc::ErrorKind::not_found, "update: no previous version is kept"};
    }
    const fs::path discard = new_discard_folder(installation);
    if (installation.whole) {
        HALVKIT_TRY(std::ignore, put_back_whole(installation, discard));
    } else {
        HALVKIT_TRY(std::ignore, discard_added(installation, discard));
        HALVKIT_TRY(const std::vector<fs::path> rels, kept_files(installation));
        HALVKIT_TRY(std::ignore, put_back_files(installation, rels, discard));
    }
    remove_or_discard(installation, previous_folder(installation));
    clean_up(installation);
    return hc::Ok{};
}

}  // namespace halvkit::update
