/*
 * Turns the text of a package's track table into MusicTrack entries appended to the caller's list.
 * Each table becomes a Candidate, which read_entries fills key by key and add_candidate then
 * judges as a whole. Warnings gather in the caller's vector along the way, and a rejected table
 * does not keep the next one from being read. The title check searches the same list that is being
 * appended to, so of two new tracks with equal titles the earlier one stays. Only a text that does
 * not parse ends the work early, with one warning and no track added.
 */
#include "audio/music_file.h"

#include <algorithm>

#include "assets/data_file_frame.h"
#include "assets/package_path.h"
#include "assets/package_sounds.h"
#include "halvkit/core/data_file.h"
#include "halvkit/core/files.h"

namespace tavro::audio {

namespace hc = halvkit::core;

namespace {

// Measured with std::string::size, so in bytes: a UTF-8 title made of two-byte letters may hold 32
// of them.
constexpr std::size_t kLongestText = 64;

// A track as its table makes it, before the checks that need the list.
struct Candidate {
    MusicTrack track;
    // Kept as written for the warnings; still empty after read_entries when no 'file' was
    // accepted.
    std::string file_text;
    // Cleared by a bad value and not set again, so a later good key does not bring the track back.
    bool valid = true;
};

// A value of another type gives a null pointer here instead of an exception, and a true result is
// what lets read_entries call std::get on the same value without throwing.
bool short_text(const hc::DataValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr && !text->empty() && text->size() <= kLongestText;
}

// Step 3: the table's entries, each by its key.
void read_entries(const hc::DataTable& table, std::string_view label, Candidate& candidate,
                  std::vector<std::string>& warnings) {
    // Goes on after a bad value, so one pass reports the problems of the whole table.
    for (const hc::DataEntry& entry : table.entries) {
        const std::string prefix = assets::line_of(label, entry.line) + "'" + entry.key + "' ";
        if (entry.key == "file") {
            const auto* text = std::get_if<std::string>(&entry.value);
            // This has to be settled before add_candidate joins the text to the package folder,
            // because an absolute path on the right of operator/ replaces the left side.
            if (text != nullptr && assets::safe_package_path(*text)) {
                candidate.file_text = *text;
            } else {
                warnings.push_back(prefix +
                                   "is the path of a sound file in the package, folders split by '/'");
                candidate.valid = false;
            }
        } else if (entry.key == "title") {
            if (short_text(entry.value)) {
                candidate.track.title = std::get<std::string>(entry.value);
            } else {
                warnings.push_back(prefix + "is a text of 1 to " + std::to_string(kLongestText) + " bytes");
                candidate.valid = false;
            }
        } else if (entry.key == "battle") {
            if (const auto* flag = std::get_if<bool>(&entry.value)) {
                candidate.track.battle = *flag;
            } else {
                warnings.push_back(prefix + "is true or false");
                candidate.valid = false;
            }
        } else if (entry.key == "replaces") {
            if (short_text(entry.value)) {
                candidate.track.replaces = std::get<std::string>(entry.value);
            } else {
                warnings.push_back(prefix + "is the title of a MUSIC8 track, 1 to " +
                                   std::to_string(kLongestText) + " bytes");
                candidate.valid = false;
            }
        } else {
            // An unknown key leaves `valid` alone: the track can still be accepted.
            warnings.push_back(prefix + "is no field of a track and is passed over");
        }
    }
}

// Tracks that stand in for another are left out, as their title is unused. The comparison is
// exact, so "Harbour" and "harbour" can both be listed.
bool title_taken(const std::vector<MusicTrack>& tracks, const std::string& title) {
    return std::any_of(tracks.begin(), tracks.end(),
                       [&](const MusicTrack& t) { return t.replaces.empty() && t.title == title; });
}

// Step 4: the checks of a whole track, then the list.
void add_candidate(std::vector<MusicTrack>& tracks, const hc::DataTable& table, std::string_view label,
                   const std::filesystem::path& folder, Candidate candidate,
                   std::vector<std::string>& warnings) {
    // read_entries has already warned about the bad value, so nothing is added here.
    if (!candidate.valid) return;
    const std::string prefix = assets::line_of(label, table.line);
    if (candidate.file_text.empty()) {
        warnings.push_back(prefix + "[" + table.name + "] needs a 'file'");
        return;
    }
    candidate.track.file = folder / hc::path_from_utf8(candidate.file_text);
    if (!assets::is_sound_file(candidate.track.file)) {
        warnings.push_back(prefix + candidate.file_text + " is missing or no WAV, Ogg Vorbis or FLAC file");
        return;
    }
    // Tested before the push, or the track would find its own title in the list.
    if (candidate.track.replaces.empty() && title_taken(tracks, candidate.track.title)) {
        warnings.push_back(prefix + "a track is called \"" + candidate.track.title +
                           "\" already; this one is passed over");
        return;
    }
    // Moved out last, since the warnings above still read the candidate's title.
    tracks.push_back(std::move(candidate.track));
}

}  // namespace

void apply_music_file(std::vector<MusicTrack>& tracks, std::string_view package,
                      const std::filesystem::path& folder, std::string_view text,
                      std::vector<std::string>& warnings) {
    const std::string label = std::string(package) + "/music.toml";
    auto parsed = hc::parse_data_file(text);
    if (!parsed.ok()) {
        warnings.push_back(label + " " + parsed.error().message);
        return;
    }
    for (const hc::DataTable& table : parsed.value()) {
        Candidate candidate;
        // The default title, set before read_entries so that a 'title' key can override it: a
        // table [harbour] without one is listed as "harbour".
        candidate.track.title = table.name;
        read_entries(table, label, candidate, warnings);
        add_candidate(tracks, table, label, folder, std::move(candidate), warnings);
    }
}

}  // namespace tavro::audio
