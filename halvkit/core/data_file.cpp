/*
 * Reads and edits the text of a small format of tables and keys, one line at a time. The text is
 * split into numbered lines, a LineReader moves along each line by its position, and
 * parse_data_file gathers what it reads into tables, stopping at the first error. set_data_table
 * edits the raw text instead of writing the tables out again: the parsed line numbers tell it
 * which lines to leave out and where the new ones go, so comments and spacing on other lines
 * survive. Its result must pass the same parser before it is returned.
 */
#include "halvkit/core/data_file.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_set>
#include <utility>

#include "halvkit/core/ascii.h"
#include "halvkit/core/text_encoding.h"

namespace halvkit::core {

namespace {

constexpr std::string_view kNotClosed =
    "a string is not closed on its line (multi-line strings are not supported)";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The dot is left out because it joins key parts. set_data_table also relies on this: a table name
// with a dot fails here and is written in quotes.
bool is_bare(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The caller has already refused surrogates and values above 0x10FFFF. For 0x20AC the third branch
// gives E2 (0xE0 | 2), 82 (0x80 | 2) and AC (0x80 | 0x2C).
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The length of the UTF-8 sequence a byte starts, so an error message never
// cuts a character in half.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Decimal or 0x-hexadecimal, optional sign, underscores between digits.
std::optional<std::int64_t> parse_integer(std::string_view token) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    unsigned base = 10;
    // The prefix is looked for behind the sign, so -0x10 is -16. Only a small x counts; with 0X
    // the X fails as a digit below.
    if (token.size() - i >= 2 && token[i] == '0' && token[i + 1] == 'x') {
        base = 16;
        i += 2;
    }
    const std::string_view digits = token.substr(i);
    // Also refuses a sign or a 0x with nothing behind it.
    if (digits.empty() || digits.front() == '_' || digits.back() == '_') {
        return std::nullopt;
    }
    // The negative side reaches one further: 2^63 is allowed after a minus sign, 2^63 - 1
    // otherwise.
    const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (const char c : digits) {
        if (c == '_') continue;
        const int d = hex_digit(c);
        // The letters a to f have digit values from 10 up, so this comparison is what keeps them
        // out of decimal numbers.
        if (d < 0 || static_cast<unsigned>(d) >= base) {
            return std::nullopt;
        }
        // Tested before multiplying, so the magnitude can never wrap. At 922337203685477580 with
        // the positive limit, a next digit 7 gives a bound of 922337203685477580 and passes; an 8
        // gives 922337203685477579 and is refused.
        if (magnitude > (limit - static_cast<std::uint64_t>(d)) / base) {
            return std::nullopt;
        }
        magnitude = magnitude * base + static_cast<std::uint64_t>(d);
    }
    if (negative) {
        // Two's complement of the magnitude, which also gives the smallest value.
        return static_cast<std::int64_t>(~magnitude + 1);
    }
    return static_cast<std::int64_t>(magnitude);
}

// One line of the text being read.
struct LineReader {
    // A view without its line end; the text behind it must outlive the reader.
    std::string_view line;
    // Used in error messages only. set_data_table passes 0 because it drops the reader's messages
    // and writes its own.
    std::uint64_t number = 0;
    // Never goes beyond line.size(), which the subtractions line.size() - pos below depend on.
    std::size_t pos = 0;

    bool at_end() const { return pos >= line.size(); }
    void skip_blanks() {
        while (pos < line.size() && is_blank(line[pos])) ++pos;
    }

    Error error(std::string_view text) const {
        return Error{ErrorKind::damaged, "line " + std::to_string(number) + ": " + std::string(text)};
    }

    // Standing on an opening quote; leaves the position behind the closing one.
    Result<std::string> string() {
        // Takes the quote without a check, so callers must have seen one at this position.
        const char quote = line[pos++];
        if (quote == '\'') {
            // Single quotes know no escapes: a backslash is kept as it is, and the next single
            // quote ends the string.
            const std::size_t end = line.find('\'', pos);
            if (end == std::string_view::npos) return error(kNotClosed);
            std::string out(line.substr(pos, end - pos));
            pos = end + 1;
            return out;
        }
        std::string out;
        for (;;) {
            // Everything up to the next quote or backslash is copied in one piece, so only those
            // two characters need a decision.
            const std::size_t stop = line.find_first_of("\"\\", pos);
            if (stop == std::string_view::npos) return error(kNotClosed);
            out.append(line.substr(pos, stop - pos));
            pos = stop + 1;
            if (line[stop] == '"') return out;
            // A backslash was the last character of the line, so there is no escape letter to
            // read.
            if (at_end()) return error(kNotClosed);
            const char e = line[pos++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                case 'U': {
                    const std::size_t count = e == 'u' ? 4 : 8;
                    if (line.size() - pos < count) return error("an incomplete \\u escape");
                    std::uint32_t cp = 0;
                    for (std::size_t k = 0; k < count; ++k) {
                        const int d = hex_digit(line[pos + k]);
                        if (d < 0) return error("an incomplete \\u escape");
                        // Eight digits can overflow 32 bits; anything that large is no character anyway.
                        cp = cp > 0x10FFFF ? cp : (cp << 4) | static_cast<std::uint32_t>(d);
                    }
                    pos += count;
                    // Surrogates are refused even in pairs, since each escape must be a character
                    // by itself: U+1F600 has to be written \U0001F600.
                    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                        return error("a \\u escape that is no character");
                    }
                    append_utf8(out, cp);
                    break;
                }
                default: {
                    // The position is already one behind the escape character, hence the + 1 for
                    // the bytes left from that character on. The smaller of the two lengths keeps
                    // the message inside the line.
                    const std::size_t length =
                        std::min(sequence_length(static_cast<unsigned char>(e)), line.size() - pos + 1);
                    return error("an unknown escape \\" + std::string(line.substr(pos - 1, length)));
                }
            }
        }
    }

    // Parts joined by single dots; leaves the position on the first
    // non-blank character behind the key.
    Result<std::string> key() {
        std::string text;
        for (;;) {
            skip_blanks();
            if (at_end()) return error("a key is missing");
            const char c = line[pos];
            if (is_bare(c)) {
                const std::size_t start = pos;
                while (pos < line.size() && is_bare(line[pos])) ++pos;
                text.append(line.substr(start, pos - start));
            } else if (c == '"' || c == '\'') {
                // A quoted part joins the flat text without its quotes, so "a.b" and a.b are the
                // same key and count as given twice in one table.
                HALVKIT_TRY(auto part, string());
                text += part;
            } else {
                return error("a key is missing");
            }
            // Blanks may stand around the dots: a . b reads as a.b. Skipping them here also lets
            // callers test the next character for '=' or ']' directly.
            skip_blanks();
            if (pos < line.size() && line[pos] == '.') {
                ++pos;
                text += '.';
                // Another part must follow the dot; a key ending in one fails as missing on the
                // next round.
                continue;
            }
            return text;
        }
    }

    // Standing on the first character of a value; leaves the position
    // behind it.
    Result<DataValue> value() {
        if (at_end()) return error("a value is missing");
        const std::string_view rest = line.substr(pos);
        const char c = rest.front();
        if (c == '[' || c == '{') return error("arrays and inline tables are not supported");
        // Must come before the single-quote case, which would take the first two quotes as an
        // empty string and then complain about the rest.
        if (rest.starts_with("\"\"\"") || rest.starts_with("'''")) {
            return error("multi-line strings are not supported");
        }
        if (c == '"' || c == '\'') {
            HALVKIT_TRY(auto text, string());
            return DataValue(std::in_place_index<0>, std::move(text));
        }
        // A comment may touch the value: 5#x reads as 5. With nothing before the '#' the token is
        // empty and ends in the error below.
        std::size_t end = pos;
        while (end < line.size() && !is_blank(line[end]) && line[end] != '#') ++end;
        const std::string_view token = line.substr(pos, end - pos);
        pos = end;
        if (token == "true") return DataValue(true);
        if (token == "false") return DataValue(false);
        if (const auto number = parse_integer(token)) return DataValue(*number);
        std::string message(1, '\'');
        message.append(token).append("' is no string, integer or boolean (strings need quotes)");
        return error(message);
    }
};

// Moves the reader past the blanks as it looks, and is used once a header or a value is complete.
bool rest_is_comment(LineReader& reader) {
    reader.skip_blanks();
    return reader.at_end() || reader.line[reader.pos] == '#';
}

// Calls visit(line_view, number) for each line, a final carriage return
// dropped from each.
template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit) {
    // Numbers start at 1, and visit returns false to stop. Text ending in a line feed gets one
    // more, empty line: "a\n" is visited as "a" and "".
    std::uint64_t number = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        std::string_view line =
            text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        if (!visit(line, number)) return;
        if (lf == std::string_view::npos) return;
        start = lf + 1;
    }
}

// Completes an unfinished last line. A carriage return there already began
// the line end the reader drops, so only the line feed is missing; another
// newline behind it would leave a stray carriage return in the line.
void end_last_line(std::string& out, std::string_view newline) {
    if (out.empty() || out.back() == '\n') return;
    out.append(out.back() == '\r' ? std::string_view("\n") : newline);
}

// A lone carriage return counts too, since the reader would accept one inside a quoted string.
bool has_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

const DataValue* DataTable::find(std::string_view key) const {
    // Parsed tables hold each key once, so the first match is the only one. The pointer leads into
    // `entries` and lasts only while that vector is unchanged.
    for (const DataEntry& entry : entries) {
        if (entry.key == key) return &entry.value;
    }
    return nullptr;
}

Result<std::vector<DataTable>> parse_data_file(std::string_view text) {
    text = skip_utf8_bom(text);
    // Checked once for the whole text, so the reader can copy bytes from 0x80 up without looking
    // at them.
    if (!is_utf8(text)) {
        return Error{ErrorKind::damaged, "the file is not UTF-8"};
    }
    std::vector<DataTable> tables;
    if (text.empty()) return tables;

    tables.emplace_back();  // the root table, dropped again when it stays empty
    // Names given twice are found among the few names so far by comparing
    // them; only past a handful are they kept in a set, so a file of small
    // tables makes no set node for each name.
    constexpr std::size_t kCompared = 16;
    std::unordered_set<std::string> table_names;
    std::unordered_set<std::string> keys;
    // Records the name once the set is in use, so it is asked once for each header and before the
    // table is added. The root table is skipped, as its empty name would clash with a header [""].
    const auto new_table_name = [&](const std::string& name) {
        if (tables.size() < kCompared) {
            return std::none_of(tables.begin() + 1, tables.end(),
                                [&](const DataTable& table) { return table.name == name; });
        }
        // The set is filled on first need, with the 15 names behind the root when the 16th table
        // stands. Later names enter through the insert below, so it stays complete.
        if (table_names.empty()) {
            for (auto table = tables.begin() + 1; table != tables.end(); ++table)
                table_names.insert(table->name);
        }
        return table_names.insert(name).second;
    };
    const auto new_key = [&](const std::string& key) {
        const std::vector<DataEntry>& entries = tables.back().entries;
        if (entries.size() < kCompared) {
            return std::none_of(entries.begin(), entries.end(),
                                [&](const DataEntry& entry) { return entry.key == key; });
        }
        // An empty set means this table has only now reached 16 entries, because each new header
        // clears the set.
        if (keys.empty()) {
            for (const DataEntry& entry : entries) keys.insert(entry.key);
        }
        return keys.insert(key).second;
    };
    // The visitor can only say stop or go on, so the error leaves the loop through this variable.
    std::optional<Error> failure;

    for_each_line(text, [&](std::string_view line, std::uint64_t number) {
        LineReader reader{line, number, 0};
        reader.skip_blanks();
        if (reader.at_end() || line[reader.pos] == '#') return true;

        if (line[reader.pos] == '[') {
            if (reader.pos + 1 < line.size() && line[reader.pos + 1] == '[') {
                failure = reader.error("arrays of tables are not supported");
                return false;
            }
            ++reader.pos;
            auto name = reader.key();
            if (!name.ok()) {
                failure = std::move(name).error();
                return false;
            }
            if (reader.at_end() || line[reader.pos] != ']') {
                failure = reader.error("a table header must end with ']'");
                return false;
            }
            ++reader.pos;
            if (!rest_is_comment(reader)) {
                failure = reader.error("a table header must end with ']'");
                return false;
            }
            std::string& table_name = name.value();
            if (!new_table_name(table_name)) {
                failure = reader.error("the table [" + table_name + "] is given twice");
                return false;
            }
            tables.push_back(DataTable{std::move(table_name), number, {}});
            // The same key may appear again under another header.
            keys.clear();
            return true;
        }

        auto key = reader.key();
        if (!key.ok()) {
            failure = std::move(key).error();
            return false;
        }
        std::string& key_text = key.value();
        if (reader.at_end() || line[reader.pos] != '=') {
            failure = reader.error("'=' is missing after '" + key_text + "'");
            return false;
        }
        ++reader.pos;
        reader.skip_blanks();
        auto value = reader.value();
        if (!value.ok()) {
            failure = std::move(value).error();
            return false;
        }
        if (!rest_is_comment(reader)) {
            failure = reader.error("something follows the value of '" + key_text + "'");
            return false;
        }
        // Asked before the entry is added, or the key would find itself.
        if (!new_key(key_text)) {
            failure = reader.error("'" + key_text + "' is given twice");
            return false;
        }
        tables.back().entries.push_back(DataEntry{std::move(key_text), std::move(value).value(), number});
        return true;
    });

    if (failure) return std::move(*failure);
    if (tables.front().entries.empty()) tables.erase(tables.begin());
    return tables;
}

std::string data_string(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        // Unsigned, so that bytes from 0x80 up do not look like control characters below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

Result<std::string> set_data_table(std::string_view text, std::string_view table,
                                   const std::vector<DataLine>& lines,
                                   const std::vector<std::string>& keys_to_remove) {
    // Damaged text is refused before any edit, with the parser's own error.
    HALVKIT_TRY(auto parsed, parse_data_file(text));
    const std::vector<DataTable>& tables = parsed;

    // Only whole keys and single values go in: a caller's text can never
    // become a line break, another key or a table header.
    std::unordered_set<std::string> replaced(keys_to_remove.begin(), keys_to_remove.end());
    for (const DataLine& line : lines) {
        std::optional<std::string> key;
        if (!has_line_break(line.key)) {
            LineReader key_reader{line.key, 0, 0};
            auto read = key_reader.key();
            // The key must fill the whole text: a = 1 stops at the '=' and is refused.
            if (read.ok() && key_reader.at_end()) key = std::move(read).value();
        }
        if (!key) {
            return Error{ErrorKind::invalid, "not a key of a data file: " + data_string(line.key)};
        }
        LineReader value_reader{line.value, 0, 0};
        // value() has to run before at_end(), since it moves the position. Blanks on either side
        // of the value, or a comment behind it, are refused.
        if (has_line_break(line.value) || !value_reader.value().ok() || !value_reader.at_end()) {
            return Error{ErrorKind::invalid, "not one value of a data file: " + data_string(line.value)};
        }
        // Stored as read, without quotes, so a line for "a" also replaces an entry written as a.
        replaced.insert(std::move(*key));
    }

    // One CRLF anywhere in the text is enough for the added lines to use it.
    const std::string_view newline = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::string block;
    for (const DataLine& line : lines) {
        block.append(line.key).append(" = ").append(line.value).append(newline);
    }

    const DataTable* target = nullptr;
    for (const DataTable& t : tables) {
        if (t.line > 0 && t.name == table) {
            target = &t;
            break;
        }
    }

    std::string out;
    out.reserve(text.size() + block.size() + table.size() + 8);
    if (target == nullptr) {
        out.append(text);
        end_last_line(out, newline);
        // Leaves an empty line between the existing text and the new header.
        if (!out.empty()) out.append(newline);
        // An empty name has no bare form and is written [""].
        bool bare = !table.empty();
        for (const char c : table) bare = bare && is_bare(c);
        out.append("[").append(bare ? std::string(table) : data_string(table)).append("]").append(newline);
        out.append(block);
    } else {
        // Entries are in file order with one on a line, so these numbers rise and a single index
        // can follow them in the copy below.
        std::vector<std::uint64_t> dropped;
        std::uint64_t insertion = 0;
        // Starts at the header, so in a table without entries the new lines go directly under it.
        std::uint64_t last = target->line;
        for (const DataEntry& entry : target->entries) {
            last = entry.line;
            if (replaced.count(entry.key) != 0) {
                // The whole line goes, with any comment behind the value.
                dropped.push_back(entry.line);
                if (insertion == 0) insertion = entry.line;
            }
        }
        if (insertion == 0) insertion = last + 1;

        auto put_block = [&] {
            end_last_line(out, newline);
            out.append(block);
        };
        std::size_t next_dropped = 0;
        std::uint64_t number = 0;
        std::size_t start = 0;
        // Splits at line feeds as the parser does, so the numbers agree, but keeps the line ends
        // in each piece to copy them unchanged.
        while (start < text.size()) {
            const std::size_t lf = text.find('\n', start);
            const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
            ++number;
            // Comes before the test for dropped lines, because the line at the insertion point is
            // often one of them.
            if (number == insertion) put_block();
            if (next_dropped < dropped.size() && dropped[next_dropped] == number) {
                ++next_dropped;
            } else {
                out.append(text.substr(start, end - start));
            }
            start = end;
        }
        // The table's last entry, or its bare header, was the last line of the text, so the loop
        // never reached the insertion point.
        if (insertion > number) put_block();
    }

    // Catches what the checks on single lines cannot see, such as two of `lines` naming the same
    // key.
    HALVKIT_TRY(std::ignore, parse_data_file(out));
    return out;
}

}  // namespace halvkit::core
