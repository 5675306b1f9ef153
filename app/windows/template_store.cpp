/*
 * Keeps building templates as small text files in one folder, with a copy in memory sorted by
 * name. load fills the list from the folder; add, rename and remove change the file first and the
 * list only when that worked, so a failure leaves the list as it was. Reading is lenient: a bad
 * line is skipped, and a template is refused only without a valid size or without an item that
 * fits it. Callers name templates by position, and positions can shift with each of these calls.
 */
#include "app/windows/template_store.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <system_error>
#include <utility>

#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// Counted in bytes, which are whole characters in Windows-1252, so the cut never splits one.
constexpr std::size_t kNameLimit = 24;
constexpr std::size_t kItemLimit = 4096;
// The size and footprint limits also keep the sums in read_template small: at most 1023 + 16 =
// 1039.
constexpr std::int64_t kSizeLimit = 1024;
constexpr std::int64_t kFootprintLimit = 16;

// A value of decimal numbers apart by blanks or tabs. A number that does not
// fit 64 bits, or anything else than a blank, a tab or the end right after a
// number, makes the whole value unreadable.
std::optional<std::vector<std::int64_t>> numbers(std::string_view value) {
    std::vector<std::int64_t> out;
    std::size_t at = 0;
    while (true) {
        while (at < value.size() && hc::is_blank(value[at])) ++at;
        // An empty value gives an empty list and not a failure; the callers test how many numbers
        // they got.
        if (at == value.size()) return out;
        const bool negative = value[at] == '-';
        if (negative) ++at;
        // The negative side reaches one further than the positive, so the lowest 64-bit number can
        // be read too.
        const std::uint64_t limit =
            negative ? std::uint64_t{1} << 63
                     : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        const std::size_t digits = at;
        std::uint64_t magnitude = 0;
        while (at < value.size() && value[at] >= '0' && value[at] <= '9') {
            const auto digit = static_cast<std::uint64_t>(value[at] - '0');
            // Tested before the multiplication, so that it cannot overflow. With
            // 922337203685477580 read so far, a 7 still fits the positive limit, while an 8 is
            // refused.
            if (magnitude > (limit - digit) / 10) return std::nullopt;
            magnitude = magnitude * 10 + digit;
            ++at;
        }
        // No digit was read, as for a lone "-" or a letter.
        if (at == digits) return std::nullopt;
        if (at < value.size() && value[at] != ' ' && value[at] != '\t') return std::nullopt;
        // The subtraction is done unsigned because 2^63 has no positive signed counterpart that
        // could be negated.
        out.push_back(negative ? static_cast<std::int64_t>(0 - magnitude)
                               : static_cast<std::int64_t>(magnitude));
    }
}

bool within(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

// The template files are named by the store; a name that would reach out of
// the folder is never written or deleted.
bool is_plain_file_name(std::string_view file) {
    // System calls end a name at a zero byte and would act on another file than the one tested
    // here.
    if (file.find('\0') != std::string_view::npos) return false;
    const fs::path path = halvkit::core::path_from_utf8(file);
    // A name with a folder in it differs from its own last part: "a/b.txt" against "b.txt". The
    // two dot names equal theirs and need their own test.
    return path.has_filename() && path == path.filename() && path != "." && path != "..";
}

// The number of a file named like "7.txt" or "007.txt", when it fits 32 bits.
std::optional<std::uint64_t> file_number(std::string_view file) {
    constexpr std::string_view kExtension = ".txt";
    // The name must be longer than the extension, so ".txt" alone does not count as number 0.
    if (file.size() <= kExtension.size() || !file.ends_with(kExtension)) return std::nullopt;
    const std::string_view digits = file.substr(0, file.size() - kExtension.size());
    std::uint64_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after every digit, which keeps the next multiplication far within 64 bits however
        // long the name is.
        if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return number;
}

}  // namespace

std::string clean_template_name(std::string_view text) {
    std::string name;
    for (const char c : hc::trim_blanks(text)) {
        if (name.size() == kNameLimit) break;
        // Where char is signed, letters above 127 would be negative and dropped as control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        // Dropping line breaks keeps a name on its one line in the file. Dropped characters do not
        // count towards the limit.
        if (byte < 32 || byte == 127) continue;
        name.push_back(c);
    }
    // Trimmed again because the cut can leave a blank at the end: 23 letters, a blank and more
    // text gives 23 letters.
    return std::string(hc::trim_blanks(name));
}

std::string write_template(const BuildTemplate& entry) {
    std::string text = "# Tavrolan template\n";
    text += "name = " + halvkit::core::cp1252_to_utf8(entry.name) + "\n";
    text += "size = " + std::to_string(entry.layout.width) + " " + std::to_string(entry.layout.height) + "\n";
    // The six numbers must keep the order read_template expects. "item = 12 3 0 1 2 2" is id 12 at
    // dx 3, dy 0, with rotation 1, width 2 and height 2.
    for (const BuildTool::Layout::Item& item : entry.layout.items) {
        text += "item = " + std::to_string(item.id) + " " + std::to_string(item.dx) + " " +
                std::to_string(item.dy) + " " + std::to_string(item.rotation) + " " +
                std::to_string(item.width) + " " + std::to_string(item.height) + "\n";
    }
    return text;
}

std::optional<BuildTemplate> read_template(std::string_view text) {
    // A byte order mark would otherwise become part of the first line's key.
    text = halvkit::core::skip_utf8_bom(text);
    BuildTemplate entry;
    bool sized = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = hc::trim_blanks(text.substr(0, end));
        // The last line may lack its line break; then the whole rest is removed and the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = hc::trim_blanks(line.substr(0, equals));
        const std::string_view value = hc::trim_blanks(line.substr(equals + 1));
        if (key == "name") {
            // A value that is not valid UTF-8 is taken to be in Windows-1252 already.
            entry.name = clean_template_name(
                halvkit::core::is_utf8(value) ? halvkit::core::utf8_to_cp1252(value) : std::string(value));
        } else if (key == "size") {
            const auto read = numbers(value);
            // A bad size line leaves an earlier good one in force; of several good ones the last
            // counts.
            if (!read || read->size() != 2 || !within((*read)[0], 1, kSizeLimit) ||
                !within((*read)[1], 1, kSizeLimit)) {
                continue;
            }
            entry.layout.width = static_cast<std::int32_t>((*read)[0]);
            entry.layout.height = static_cast<std::int32_t>((*read)[1]);
            sized = true;
        } else if (key == "item") {
            if (entry.layout.items.size() >= kItemLimit) continue;
            const auto read = numbers(value);
            if (!read || read->size() != 6) continue;
            const std::vector<std::int64_t>& n = *read;
            // The ranges are tested in 64 bits, ahead of the narrowing casts below, so no value is
            // cut short there.
            if (!within(n[0], 1, std::numeric_limits<std::uint32_t>::max()) ||
                !within(n[1], 0, kSizeLimit - 1) || !within(n[2], 0, kSizeLimit - 1) || !within(n[3], 0, 3) ||
                !within(n[4], 1, kFootprintLimit) || !within(n[5], 1, kFootprintLimit)) {
                continue;
            }
            entry.layout.items.push_back({static_cast<std::uint32_t>(n[0]), static_cast<std::int32_t>(n[1]),
                                          static_cast<std::int32_t>(n[2]), static_cast<std::uint8_t>(n[3]),
                                          static_cast<std::int32_t>(n[4]), static_cast<std::int32_t>(n[5])});
        }
    }
    if (!sized) return std::nullopt;
    const BuildTool::Layout& layout = entry.layout;
    // Done after the loop because the size line may come behind the items. At width 10, an item at
    // dx 8 of width 2 stays, and one at dx 9 is dropped. Rotation plays no part in the sum.
    std::erase_if(entry.layout.items, [&layout](const BuildTool::Layout::Item& item) {
        return item.dx + item.width > layout.width || item.dy + item.height > layout.height;
    });
    if (entry.layout.items.empty()) return std::nullopt;
    return entry;
}

void TemplateStore::load() {
    templates.clear();
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    // An error of the folder itself, such as a missing one, ends the loop and keeps what was read
    // so far.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const fs::path& path = entry->path();
        if (path.extension().native() != ".txt") continue;
        // An error code of its own, so trouble with one entry skips only that entry and does not
        // end the loop.
        std::error_code kind_error;
        if (!entry->is_regular_file(kind_error)) continue;
        const auto bytes = halvkit::core::read_file(path);
        if (!bytes.ok()) continue;
        const std::vector<std::uint8_t>& data = bytes.value();
        std::optional<BuildTemplate> read =
            read_template(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (!read) continue;
        read->file = halvkit::core::path_to_utf8(path.filename());
        // A file without a usable name line is listed by its file name: "7.txt" appears as "7".
        if (read->name.empty())
            read->name = halvkit::core::utf8_to_cp1252(halvkit::core::path_to_utf8(path.stem()));
        templates.push_back(std::move(*read));
    }
    sort();
}

void TemplateStore::sort() {
    // Compares bytes, so capitals come before small letters; templates of the same name keep their
    // order.
    std::stable_sort(templates.begin(), templates.end(),
                     [](const BuildTemplate& a, const BuildTemplate& b) { return a.name < b.name; });
}

bool TemplateStore::write(const BuildTemplate& entry) const {
    if (!is_plain_file_name(entry.file)) return false;
    // The result can be ignored, since writing the file fails if the folder could not be made.
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const std::string text = write_template(entry);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return halvkit::core::write_file_atomic(folder / halvkit::core::path_from_utf8(entry.file), bytes).ok();
}

bool TemplateStore::add(std::string_view name, const BuildTool::Layout& layout) {
    if (layout.items.empty()) return false;
    std::uint64_t number = 1;
    for (const BuildTemplate& stored : templates) {
        // Takes one more than the highest number in the list: with 2.txt and 5.txt the new one is
        // 6, and gaps are not filled. Files with other names do not count.
        if (const auto taken = file_number(stored.file)) number = std::max(number, *taken + 1);
    }
    // The folder can hold files that are not in the list, such as ones load could not read, and
    // these must not be overwritten. The status of the link itself is asked, so a link to nothing
    // also counts as taken.
    std::error_code error;
    while (fs::exists(fs::symlink_status(folder / (std::to_string(number) + ".txt"), error))) ++number;
    BuildTemplate entry;
    entry.name = clean_template_name(name);
    if (entry.name.empty()) entry.name = next_name();
    entry.layout.items = layout.items;
    entry.layout.width = layout.width;
    entry.layout.height = layout.height;
    entry.file = std::to_string(number) + ".txt";
    if (!write(entry)) return false;
    templates.push_back(std::move(entry));
    sort();
    return true;
}

std::string TemplateStore::next_name() const {
    // Of count + 1 numbers one is free, unless a translation's text leaves the
    // number out; then its one name is given again rather than searched for ever.
    const std::uint64_t first = templates.size() + 1;
    std::string name;
    // Three templates give the numbers 4 to 8 to try, and three names can block at most three of
    // them.
    for (std::uint64_t number = first; number <= 2 * first; ++number) {
        name = ui::tr("template.default", {std::to_string(number)});
        if (std::none_of(templates.begin(), templates.end(),
                         [&name](const BuildTemplate& stored) { return stored.name == name; })) {
            break;
        }
    }
    return name;
}

bool TemplateStore::rename(std::uint64_t index, std::string_view name) {
    std::string cleaned = clean_template_name(name);
    if (index >= templates.size() || cleaned.empty()) return false;
    // Works on a copy, so the list still matches the file when writing fails. The file keeps its
    // name; only the name line in it changes.
    BuildTemplate renamed = templates[index];
    renamed.name = std::move(cleaned);
    if (!write(renamed)) return false;
    templates[index] = std::move(renamed);
    // The template may now stand at another index than the one passed in.
    sort();
    return true;
}

bool TemplateStore::remove(std::uint64_t index) {
    if (index >= templates.size()) return false;
    const BuildTemplate& stored = templates[index];
    if (!is_plain_file_name(stored.file)) return false;
    std::error_code error;
    fs::remove(folder / halvkit::core::path_from_utf8(stored.file), error);
    // A file that is already gone is no error to fs::remove, so its entry still leaves the list.
    if (error) return false;
    templates.erase(templates.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

}  // namespace tavro::app
