#include "assets/text_table.h"

#include "assets/cod.h"
#include "assets/game_directory.h"
#include "halvkit/core/files.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

std::string_view trim_end(std::string_view line, std::string_view blanks) {
    const std::size_t last = line.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1);
}

bool is_header(std::string_view line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// "[[" digits "]]": a line that only points at one of the re-released
// edition's texts.
bool is_bare_reference(std::string_view line) {
    if (line.size() < 5 || !line.starts_with("[[") || !line.ends_with("]]")) return false;
    for (const char c : line.substr(2, line.size() - 4)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The re-released edition puts references of its own into the status bar's
// section, where the old game had none; dropping them keeps the section's
// line numbers those of the old game.
std::string drop_bar_references(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inside = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(pos, next - pos);
        pos = next;
        const std::string_view tested = trim_end(line, " \t\r\n");
        if (is_bare_reference(tested)) {
            if (inside) continue;
        } else if (is_header(tested)) {
            inside = tested == "[LEISTE]";
        }
        out.append(line);
    }
    return out;
}

}  // namespace

hc::Result<TextTable> TextTable::load(const GameDirectory& directory) {
    const auto path = directory.resolve("Text.cod");
    if (!path) return hc::Error{hc::ErrorKind::not_found, "Text.cod not found"};
    HALVKIT_TRY(const std::vector<std::uint8_t> bytes, hc::read_file(*path));
    std::string text = decode_cod(bytes);
    if (directory.texts) {
        // The expansion goes through UTF-8 and back, which loses the five bytes
        // that Windows-1252 leaves unassigned; the game's texts never use them.
        text = directory.expand(drop_bar_references(text));
    }
    return parse(text);
}

TextTable TextTable::parse(std::string_view text) {
    TextTable table;
    std::vector<std::string>* current = nullptr;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim_end(text.substr(pos, end - pos), " \t\r");
        pos = end + 1;
        if (is_header(line)) {
            const std::string_view name = line.substr(1, line.size() - 2);
            if (name == "END") {
                current = nullptr;
            } else {
                auto found = table.sections.find(name);
                if (found == table.sections.end())
                    found = table.sections.emplace(std::string(name), std::vector<std::string>{}).first;
                current = &found->second;
            }
        } else if (current != nullptr) {
            current->emplace_back(line);
        }
    }
    return table;
}

const std::vector<std::string>& TextTable::section(std::string_view name) const {
    static const std::vector<std::string> kEmpty;
    const auto found = sections.find(name);
    return found == sections.end() ? kEmpty : found->second;
}

}  // namespace tavro::assets
