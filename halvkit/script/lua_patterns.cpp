// string.find, match, gmatch and gsub on the sandbox's own matcher of Lua
// 5.4's patterns, with the library's results and messages. The library's
// matcher backtracks without running a Lua instruction, so a hostile pattern
// would run for as long as it likes: this one charges one instruction for
// every character it tries. A plain search is linear (the two-way algorithm)
// and charged one per 64 bytes of text.
#include <cstdint>
#include <cstring>

#include "halvkit/script/sandbox_state.h"

namespace halvkit::script {

namespace {

constexpr int kMostCaptures = 32;  // the library's LUA_MAXCAPTURES
constexpr int kMostDepth = 200;    // the library's MAXCCALLS
constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// The matcher's work is charged in batches of this many steps.
constexpr std::uint64_t kChargeBatch = 1024;

// Both marks are negative, so neither can be taken for the length of a closed capture, which is
// zero or more.
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPosition = -2;

// One matching attempt's state, shared by the matcher's functions. Only the first `level` entries
// of `capture` hold meaning; the rest are left unset. The pointers refer into Lua strings, so
// those strings must stay reachable for as long as the state is used.
struct MatchState {
    const char* source_start;
    const char* source_end;
    const char* pattern_end;
    lua_State* L;
    int depth;  // calls of match left before the pattern is too complex
    int level;  // captures in use
    std::uint64_t steps;
    struct {
        const char* start;
        std::ptrdiff_t length;
    } capture[kMostCaptures];
};

// The count is cleared before charge runs, so the same steps are not charged twice even if charge
// leaves by an error.
void settle(MatchState& ms) {
    const std::uint64_t due = ms.steps;
    ms.steps = 0;
    charge(ms.L, due);
}

// Steps gather in the state until a batch is full, which spares a call of charge for each
// character. The callers settle what is left when they finish: 2500 single steps make two charges
// of 1024 and leave 452 to settle.
void count(MatchState& ms, std::uint64_t steps) {
    ms.steps += steps;
    if (ms.steps >= kChargeBatch) settle(ms);
}

// Turns the digit of a back reference into an index: '1' becomes 0. A '0' becomes -1 and is
// refused, as is a capture not yet opened or still open, since its text has no end yet. The
// message adds the 1 back to show the number as written.
int capture_index(MatchState& ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms.level || ms.capture[l].length == kUnfinished) {
        return luaL_error(ms.L, "invalid capture index %%%d", l + 1);
    }
    return l;
}

// The search runs from the newest capture down, so a ')' closes the innermost one still open: in
// "(a(b))" the first ')' closes index 1 and the second index 0. Position captures carry another
// mark and are passed over.
int capture_to_close(MatchState& ms) {
    for (int level = ms.level - 1; level >= 0; --level) {
        if (ms.capture[level].length == kUnfinished) return level;
    }
    return luaL_error(ms.L, "invalid pattern capture");
}

// The character at `p` of the pattern, or the zero that ends a Lua string.
unsigned char at(const char* p) {
    // The cast keeps bytes from 128 up positive, whether or not char is signed: byte 0xE9 is 233
    // here, so it sorts above the ASCII letters in a set's ranges and no class test sees a
    // negative number.
    return static_cast<unsigned char>(*p);
}

// Where the single-character class at `p` ends.
const char* class_end(MatchState& ms, const char* p) {
    switch (*p++) {
        case kEscape:
            // A '%' needs a character after it. Without this check the end returned would lie
            // beyond the pattern's end, and match would never meet pattern_end.
            if (p == ms.pattern_end) luaL_error(ms.L, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            if (*p == '^') p++;
            // The body runs before the first test for ']', so a ']' straight after '[' or '[^' is
            // a member of the set: "[]]" is a whole set holding ']'. An escaped character is
            // skipped together with its '%', so the ']' in "[%]]" does not close the set either.
            do {
                if (p == ms.pattern_end) luaL_error(ms.L, "malformed pattern (missing ']')");
                if (*(p++) == kEscape && p < ms.pattern_end) p++;
            } while (*p != ']');
            return p + 1;
        default:
            return p;
    }
}

// The C locale's classes, whatever locale the process has.
bool is_lower(int c) {
    return c >= 'a' && c <= 'z';
}
bool is_upper(int c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
bool is_alpha(int c) {
    return is_lower(c) || is_upper(c);
}
bool is_control(int c) {
    return c < 32 || c == 127;
}
bool is_graphic(int c) {
    return c > 32 && c < 127;
}
bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_hex(int c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int to_lower(int c) {
    return is_upper(c) ? c - 'A' + 'a' : c;
}

// The lower-case letter picks the test and an upper-case one turns the result round at the end:
// 'D' runs the test of 'd' and returns its opposite. Any character that names no class stands for
// itself, so "%." matches only a dot.
bool match_class(int c, int cl) {
    bool result = false;
    switch (to_lower(cl)) {
        case 'a':
            result = is_alpha(c);
            break;
        case 'c':
            result = is_control(c);
            break;
        case 'd':
            result = is_digit(c);
            break;
        case 'g':
            result = is_graphic(c);
            break;
        case 'l':
            result = is_lower(c);
            break;
        case 'p':
            result = is_graphic(c) && !is_alpha(c) && !is_digit(c);
            break;
        case 's':
            result = is_space(c);
            break;
        case 'u':
            result = is_upper(c);
            break;
        case 'w':
            result = is_alpha(c) || is_digit(c);
            break;
        case 'x':
            result = is_hex(c);
            break;
        case 'z':  // kept by the library, though no longer documented
            result = c == 0;
            break;
        default:
            return cl == c;
    }
    return is_upper(cl) ? !result : result;
}

// `p` is the '[' of a set whose ']' is at `end`.
bool match_bracket_class(int c, const char* p, const char* end) {
    bool inside = true;
    if (*(p + 1) == '^') {
        inside = false;
        p++;
    }
    // The increment comes first, which steps over the '[' or the '^'. Each member is an escape, a
    // range or a single character, and the first that fits decides the result.
    while (++p < end) {
        if (*p == kEscape) {
            p++;
            // The escape is tested ahead of the range, so a class such as %a cannot begin a range:
            // in "[%a-z]" the '-' and the 'z' are members of their own.
            if (match_class(c, at(p))) return inside;
        } else if (*(p + 1) == '-' && p + 2 < end) {
            p += 2;
            // A '-' makes a range only with a character after it inside the set, so the '-' of
            // "[a-]" is an ordinary member. Both ends belong to the range, and one whose first end
            // is the larger holds nothing.
            if (at(p - 2) <= c && c <= at(p)) return inside;
        } else if (at(p) == c) {
            return inside;
        }
    }
    return !inside;
}

// Tests one subject character against the single-character class from `p` to `ep`, without moving
// on. The step is counted before the test for the subject's end, so a try made there costs one as
// well.
bool single_match(MatchState& ms, const char* s, const char* p, const char* ep) {
    count(ms, 1);
    if (s >= ms.source_end) return false;
    const int c = at(s);
    switch (*p) {
        case '.':
            return true;
        case kEscape:
            return match_class(c, at(p + 1));
        case '[':
            return match_bracket_class(c, p, ep - 1);
        default:
            return at(p) == c;
    }
}

// `p` points at the two delimiters after "%b". For "%b()" on "(a(b))" the depth goes 1, 2, 1, 0
// and the result lies after the sixth character. The scan's length is counted once it stops,
// whether it found the closing delimiter or ran out of text.
const char* match_balance(MatchState& ms, const char* s, const char* p) {
    if (p >= ms.pattern_end - 1) luaL_error(ms.L, "malformed pattern (missing arguments to '%%b')");
    count(ms, 1);
    if (*s != *p) return nullptr;
    const char open = *p;
    const char close = *(p + 1);
    int depth = 1;
    const char* from = s;
    while (++s < ms.source_end) {
        // The closing delimiter is tested first, which matters when both are the same: "%b''" then
        // ends at the next quote instead of nesting deeper.
        if (*s == close) {
            if (--depth == 0) {
                count(ms, static_cast<std::uint64_t>(s - from));
                return s + 1;
            }
        } else if (*s == open) {
            depth++;
        }
    }
    count(ms, static_cast<std::uint64_t>(s - from));
    return nullptr;
}

// Matches the whole rest of the pattern from `p` at `s` and returns where the match ends, or null.
// The helpers below call it for whatever follows their own item, so a result they return already
// covers the pattern to its end and match has nothing left to do after them.
const char* match(MatchState& ms, const char* s, const char* p);

// Greedy repeat: counts how many characters fit, then tries the rest of the pattern from the
// longest run down to none. For "a*ab" on "aaab" it counts 3, fails to find "ab" there, and
// succeeds with 2.
const char* max_expand(MatchState& ms, const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (single_match(ms, s + i, p, ep)) i++;
    while (i >= 0) {
        const char* result = match(ms, s + i, ep + 1);
        if (result != nullptr) return result;
        i--;
    }
    return nullptr;
}

// Lazy repeat: tries the rest of the pattern first and takes one more character only when that
// fails, so the shortest run wins.
const char* min_expand(MatchState& ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* result = match(ms, s, ep + 1);
        if (result != nullptr) return result;
        if (!single_match(ms, s, p, ep)) return nullptr;
        s++;
    }
}

const char* start_capture(MatchState& ms, const char* s, const char* p, std::ptrdiff_t what) {
    const int level = ms.level;
    if (level >= kMostCaptures) luaL_error(ms.L, "too many captures");
    ms.capture[level].start = s;
    ms.capture[level].length = what;
    // The level has to rise before the rest is matched, because a later ')' or back reference
    // looks this capture up. When the rest fails the level drops again, so another alternative
    // starts with the captures it had.
    ms.level = level + 1;
    const char* result = match(ms, s, p);
    if (result == nullptr) ms.level--;
    return result;
}

const char* end_capture(MatchState& ms, const char* s, const char* p) {
    const int l = capture_to_close(ms);
    ms.capture[l].length = s - ms.capture[l].start;
    const char* result = match(ms, s, p);
    // Opens the capture again on failure. A caller that backtracks may reach the same ')' at
    // another place in the subject, and capture_to_close must then find it open.
    if (result == nullptr) ms.capture[l].length = kUnfinished;
    return result;
}

const char* match_capture(MatchState& ms, const char* s, int l) {
    l = capture_index(ms, l);
    const auto length = static_cast<std::size_t>(ms.capture[l].length);
    // The length test keeps memcmp within the subject. A position capture also stops here: its -2
    // turns into a huge unsigned number, so a back reference to it matches nothing.
    if (static_cast<std::size_t>(ms.source_end - s) >= length) {
        count(ms, length);
        if (std::memcmp(ms.capture[l].start, s, length) == 0) return s + length;
    }
    return nullptr;
}

// The library's matcher, step for step; the pattern and the subject are Lua
// strings, so a read one past their end finds their closing zero.
const char* match(MatchState& ms, const char* s, const char* p) {
    // Depth starts at 200, so the 201st nested call raises the error. This bounds the C stack,
    // since captures and repeats recurse; plain characters go round the loop below and use no
    // further depth.
    if (ms.depth-- == 0) luaL_error(ms.L, "pattern too complex");
    count(ms, 1);
    for (;;) {
        if (p == ms.pattern_end) break;
        switch (*p) {
            case '(':
                // "()" records the place alone and is complete at once, so both characters are
                // skipped and no ')' will look for it.
                if (*(p + 1) == ')') {
                    s = start_capture(ms, s, p + 2, kPosition);
                } else {
                    s = start_capture(ms, s, p + 1, kUnfinished);
                }
                break;
            case ')':
                s = end_capture(ms, s, p + 1);
                break;
            case '$':
                // A '$' is an anchor only as the pattern's last character; anywhere else it is
                // matched as itself.
                if (p + 1 != ms.pattern_end) goto single;
                s = s == ms.source_end ? s : nullptr;
                break;
            case kEscape:
                switch (*(p + 1)) {
                    case 'b':
                        s = match_balance(ms, s, p + 2);
                        if (s != nullptr) {
                            // Skips "%b" and its two delimiters, then goes on in this same call.
                            p += 4;
                            continue;
                        }
                        break;
                    case 'f': {
                        p += 2;
                        if (*p != '[') luaL_error(ms.L, "missing '[' after '%%f' in pattern");
                        const char* ep = class_end(ms, p);
                        // The frontier looks at the characters on both sides of `s` and consumes
                        // neither. The subject's start counts as a zero before it, and its end
                        // reads the closing zero, so "%f[%w]" can match at the first character and
                        // "%f[%W]" after the last.
                        const int previous = s == ms.source_start ? '\0' : at(s - 1);
                        count(ms, 1);
                        if (!match_bracket_class(previous, p, ep - 1) &&
                            match_bracket_class(at(s), p, ep - 1)) {
                            p = ep;
                            continue;
                        }
                        s = nullptr;
                        break;
                    }
                    case '0':
                    case '1':
                    case '2':
                    case '3':
                    case '4':
                    case '5':
                    case '6':
                    case '7':
                    case '8':
                    case '9':
                        s = match_capture(ms, s, at(p + 1));
                        if (s != nullptr) {
                            p += 2;
                            continue;
                        }
                        break;
                    default:
                        goto single;
                }
                break;
            default:
            single : {
                const char* ep = class_end(ms, p);
                if (!single_match(ms, s, p, ep)) {
                    // The character does not fit, but these three suffixes accept no repeat at
                    // all, so matching goes on after the suffix. A '+' is left out because it
                    // needs at least one.
                    if (*ep == '*' || *ep == '?' || *ep == '-') {
                        p = ep + 1;
                        continue;
                    }
                    s = nullptr;
                } else {
                    switch (*ep) {
                        case '?': {
                            // Tries the optional character as taken first. If the rest fails that
                            // way, the loop goes on with the same `s`, as if the character were
                            // absent.
                            const char* result = match(ms, s + 1, ep + 1);
                            if (result != nullptr) {
                                s = result;
                            } else {
                                p = ep + 1;
                                continue;
                            }
                            break;
                        }
                        case '+':
                            // The first character has matched already, so the greedy repeat starts
                            // after it and may then add none.
                            s = max_expand(ms, s + 1, p, ep);
                            break;
                        case '*':
                            s = max_expand(ms, s, p, ep);
                            break;
                        case '-':
                            s = min_expand(ms, s, p, ep);
                            break;
                        default:
                            s++;
                            p = ep;
                            continue;
                    }
                }
                break;
            }
        }
        break;
    }
    // Gives back the depth this call took; matches and failures both leave through here.
    ms.depth++;
    return s;
}

// The callers that honour a leading '^' remove it before this, so `p` and `lp` describe only what
// match will read. The subject is passed from its true start, not from the search position,
// because frontiers and position captures are measured from there.
void prepare(MatchState& ms, lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp) {
    ms.L = L;
    ms.depth = kMostDepth;
    ms.source_start = s;
    ms.source_end = s + ls;
    ms.pattern_end = p + lp;
    ms.level = 0;
    ms.steps = 0;
}

// Returns the length of capture i (or of the whole match), pushing a
// position capture's number instead.
std::ptrdiff_t get_capture(MatchState& ms, int i, const char* s, const char* e, const char** capture) {
    // With no captures, index 0 stands for the whole match from `s` to `e`. That is why "%1" in a
    // replacement works for a pattern without parentheses, while "%2" raises the error.
    if (i >= ms.level) {
        if (i != 0) luaL_error(ms.L, "invalid capture index %%%d", i + 1);
        *capture = s;
        return e - s;
    }
    const std::ptrdiff_t length = ms.capture[i].length;
    *capture = ms.capture[i].start;
    if (length == kUnfinished) luaL_error(ms.L, "unfinished capture");
    // Positions are counted from 1 as in Lua: a capture at the subject's first byte pushes 1. The
    // caller has to see kPosition in the result to know that a value is on the stack.
    if (length == kPosition) lua_pushinteger(ms.L, (ms.capture[i].start - ms.source_start) + 1);
    return length;
}

void push_capture(MatchState& ms, int i, const char* s, const char* e) {
    const char* capture = nullptr;
    const std::ptrdiff_t length = get_capture(ms, i, s, e, &capture);
    if (length != kPosition) lua_pushlstring(ms.L, capture, static_cast<std::size_t>(length));
}

// A null `s` means that the whole match is not wanted as a value: find passes it because it has
// pushed the two positions already, so a pattern without captures adds nothing.
int push_captures(MatchState& ms, const char* s, const char* e) {
    const int levels = (ms.level == 0 && s != nullptr) ? 1 : ms.level;
    luaL_checkstack(ms.L, levels, "too many captures");
    for (int i = 0; i < levels; i++) push_capture(ms, i, s, e);
    return levels;
}

// strpbrk stops at a zero byte, so the search starts again after each one: in "a\0b+" the first
// round sees "a" and the second finds the '+'. A lone ')' or ']' is not among the specials, so
// find looks for it as plain text.
bool no_specials(const char* p, std::size_t lp) {
    std::size_t upto = 0;
    do {
        if (std::strpbrk(p + upto, kSpecials) != nullptr) return false;
        upto += std::strlen(p + upto) + 1;
    } while (upto <= lp);
    return true;
}

// The two-way string search (Crochemore and Perrin): linear in the text
// whatever the needle, with no memory beyond a few numbers.

// The place before the needle's maximal suffix, under the byte order or
// under its reverse, and that suffix's period.
std::size_t maximal_suffix(const unsigned char* needle, std::size_t length, bool reversed,
                           std::size_t& period) {
    // SIZE_MAX stands for -1, a suffix that starts at the needle's first byte. The sums below rely
    // on unsigned wrap: with k at 1, `suffix + k` is 0.
    std::size_t suffix = SIZE_MAX;
    std::size_t j = 0;
    std::size_t k = 1;
    std::size_t p = 1;
    while (j + k < length) {
        const unsigned char a = needle[j + k];
        const unsigned char b = needle[suffix + k];
        if (reversed ? b < a : a < b) {
            j += k;
            k = 1;
            p = j - suffix;
        } else if (a == b) {
            if (k != p) {
                ++k;
            } else {
                j += p;
                k = 1;
            }
        } else {
            suffix = j++;
            k = p = 1;
        }
    }
    period = p;
    return suffix;
}

// Picks the later of the two starts as the place to split the needle, along with its period. For
// "abab" the suffixes start at 1 and 0, so the parts are "a" and "bab" and the period is 2.
std::size_t critical_factorization(const unsigned char* needle, std::size_t length, std::size_t& period) {
    const std::size_t suffix = maximal_suffix(needle, length, false, period);
    std::size_t reverse_period = 0;
    const std::size_t reverse_suffix = maximal_suffix(needle, length, true, reverse_period);
    // Adding 1 to both sides wraps SIZE_MAX to 0; compared as they are, a suffix at the very start
    // would count as the largest.
    if (reverse_suffix + 1 < suffix + 1) return suffix + 1;
    period = reverse_period;
    return reverse_suffix + 1;
}

// The first place of the needle in the text, or null.
const char* find_plain(const char* text, std::size_t text_length, const char* needle_text,
                       std::size_t length) {
    if (length == 0) return text;
    if (length > text_length) return nullptr;
    const auto* haystack = reinterpret_cast<const unsigned char*>(text);
    const auto* needle = reinterpret_cast<const unsigned char*>(needle_text);
    std::size_t period = 0;
    const std::size_t suffix = critical_factorization(needle, length, period);
    std::size_t j = 0;
    // A position whose first compared byte differs cannot match: memchr
    // jumps to the next one that may, which keeps the search linear.
    const auto skip_to = [&](std::size_t from) -> bool {
        // The last place where the needle still fits: 7 for 10 bytes of text and a needle of 3.
        // Returning before the memchr keeps its length from wrapping below zero.
        const std::size_t last = text_length - length;
        if (from > last) return false;
        const void* next = std::memchr(haystack + from + suffix, needle[suffix], last - from + 1);
        if (next == nullptr) return false;
        j = static_cast<std::size_t>(static_cast<const unsigned char*>(next) - haystack) - suffix;
        return true;
    };
    // The left part recurs one period later, so the needle may overlap itself. Shifts are then by
    // the period, and `memory` holds how many leading bytes are known to match after such a shift,
    // which keeps them from being compared again.
    if (std::memcmp(needle, needle + period, suffix) == 0) {
        std::size_t memory = 0;
        while (j + length <= text_length) {
            // The jump is allowed only with nothing remembered; moving `j` further would make the
            // remembered prefix untrue.
            if (memory == 0 && !skip_to(j)) return nullptr;
            std::size_t i = suffix > memory ? suffix : memory;
            while (i < length && needle[i] == haystack[i + j]) ++i;
            if (length <= i) {
                i = suffix - 1;
                while (memory < i + 1 && needle[i] == haystack[i + j]) --i;
                if (i + 1 < memory + 1) return text + j;
                j += period;
                // After a shift by the period, all but the last `period` bytes of the needle lie
                // on text that has been matched: for "abab" with period 2, that is 2 bytes.
                memory = length - period;
            } else {
                // A mismatch in the right part rules out each start up to the byte that differed:
                // with the split at 1 and a mismatch at 3, the needle moves by 3.
                j += i - suffix + 1;
                memory = 0;
            }
        }
        return nullptr;
    }
    // The needle does not repeat across the split, so a failure in the left part allows a shift
    // longer than either part. "abc" splits into "ab" and "c", which gives 3, and nothing needs to
    // be remembered.
    period = (suffix > length - suffix ? suffix : length - suffix) + 1;
    while (j + length <= text_length) {
        if (!skip_to(j)) return nullptr;
        std::size_t i = suffix;
        while (i < length && needle[i] == haystack[i + j]) ++i;
        if (length <= i) {
            i = suffix - 1;
            while (i != SIZE_MAX && needle[i] == haystack[i + j]) --i;
            if (i == SIZE_MAX) return text + j;
            j += period;
        } else {
            j += i - suffix + 1;
        }
    }
    return nullptr;
}

int find_or_match(lua_State* L, bool find) {
    std::size_t ls = 0;
    std::size_t lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const std::size_t init = start_position(luaL_optinteger(L, 3, 1), ls) - 1;
    // A start equal to the length is still allowed, so an empty pattern can match at the subject's
    // end; beyond that the answer is nil.
    if (init > ls) {
        lua_pushnil(L);
        return 1;
    }
    if (find && (lua_toboolean(L, 4) || no_specials(p, lp))) {
        const std::size_t searched = ls - init;
        // Charged before the search and rounded up: 130 bytes cost 3, and an empty rest costs
        // nothing.
        charge(L, searched / 64 + (searched % 64 != 0 ? 1 : 0));
        const char* found = find_plain(s + init, ls - init, p, lp);
        if (found != nullptr) {
            lua_pushinteger(L, (found - s) + 1);
            lua_pushinteger(L, static_cast<lua_Integer>((found - s) + lp));
            return 2;
        }
    } else {
        MatchState ms;
        const char* s1 = s + init;
        const bool anchor = *p == '^';
        if (anchor) {
            p++;
            lp--;
        }
        prepare(ms, L, s, ls, p, lp);
        do {
            ms.level = 0;
            const char* e = match(ms, s1, p);
            if (e != nullptr) {
                settle(ms);
                if (find) {
                    // `s1` is turned into a position from 1, while `e` lies one past the match and
                    // so needs no 1 added: "l+" in "hello" gives 3 and 4.
                    lua_pushinteger(L, (s1 - s) + 1);
                    lua_pushinteger(L, e - s);
                    return push_captures(ms, nullptr, nullptr) + 2;
                }
                return push_captures(ms, s1, e);
            }
        } while (s1++ < ms.source_end && !anchor);
        settle(ms);
    }
    lua_pushnil(L);
    return 1;
}

// What the iterator keeps between calls: where to search next, the pattern's start, and where the
// last match ended. It lives in a Lua userdata, and its pointers rely on the closure's other two
// upvalues.
struct GmatchState {
    const char* source;
    const char* pattern;
    const char* last_match;
    MatchState ms;
};

int gmatch_step(lua_State* L) {
    auto* gm = static_cast<GmatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than the one that made it, so charges,
    // errors and results must go to the present caller's state.
    gm->ms.L = L;
    for (const char* source = gm->source; source <= gm->ms.source_end; source++) {
        gm->ms.level = 0;
        const char* e = match(gm->ms, source, gm->pattern);
        // An empty match right where the last one ended is refused: "%w*" on "abc" gives "abc"
        // once and not an empty string after it.
        if (e != nullptr && e != gm->last_match) {
            gm->source = gm->last_match = e;
            settle(gm->ms);
            return push_captures(gm->ms, source, e);
        }
    }
    settle(gm->ms);
    return 0;
}

void add_text(MatchState& ms, luaL_Buffer* b, const char* s, const char* e) {
    std::size_t l = 0;
    lua_State* L = ms.L;
    // A number given as the replacement is turned into a string in place, so the pointer stays
    // good while the value is at index 3.
    const char* text = lua_tolstring(L, 3, &l);
    const char* p = nullptr;
    while ((p = static_cast<const char*>(std::memchr(text, kEscape, l))) != nullptr) {
        luaL_addlstring(b, text, static_cast<std::size_t>(p - text));
        p++;
        // After a '%', another '%' stands for itself, '0' for the whole match and another digit
        // for a capture. A '%' that ends the text reads the closing zero and falls through to the
        // error.
        if (*p == kEscape) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        } else if (is_digit(at(p))) {
            const char* capture = nullptr;
            const std::ptrdiff_t length = get_capture(ms, *p - '1', s, e, &capture);
            if (length == kPosition) {
                luaL_addvalue(b);
            } else {
                luaL_addlstring(b, capture, static_cast<std::size_t>(length));
            }
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEscape);
        }
        l -= static_cast<std::size_t>(p + 1 - text);
        text = p + 1;
    }
    luaL_addlstring(b, text, l);
}

// Adds the replacement of one match; false when the match stays as it was.
bool add_value(MatchState& ms, luaL_Buffer* b, const char* s, const char* e, int type) {
    lua_State* L = ms.L;
    switch (type) {
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            const int n = push_captures(ms, s, e);
            // There is no continuation, so the replacement function cannot yield out of gsub.
            lua_callk(L, n, 1, 0, nullptr);
            break;
        }
        case LUA_TTABLE:
            // The table is looked up with the first capture, or with the whole match when there
            // are none.
            push_capture(ms, 0, s, e);
            lua_gettable(L, 3);
            break;
        default:
            add_text(ms, b, s, e);
            return true;
    }
    if (!lua_toboolean(L, -1)) {
        // The value has to go before text is added, since the buffer may keep its own storage on
        // the stack and expects to find it on top.
        lua_pop(L, 1);
        luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        return false;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return true;
}

}  // namespace

int pattern_find(lua_State* L) {
    return find_or_match(L, true);
}

int pattern_match(lua_State* L) {
    return find_or_match(L, false);
}

// Prepares the search without running it; the matching happens in gmatch_step. A leading '^' is
// not treated as an anchor here and matches the character itself.
int pattern_gmatch(lua_State* L) {
    std::size_t ls = 0;
    std::size_t lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    std::size_t init = start_position(luaL_optinteger(L, 3, 1), ls) - 1;
    lua_settop(L, 2);  // the closure keeps both strings alive
    auto* gm = static_cast<GmatchState*>(lua_newuserdatauv(L, sizeof(GmatchState), 0));
    // Puts the start one past the subject's end, so the iterator's loop does not run and the first
    // call ends the iteration.
    if (init > ls) init = ls + 1;
    prepare(gm->ms, L, s, ls, p, lp);
    gm->source = s + init;
    gm->pattern = p;
    gm->last_match = nullptr;
    // The three values on the stack become the upvalues in order: subject, pattern, state.
    // gmatch_step reads the third.
    lua_pushcclosure(L, gmatch_step, 3);
    return 1;
}

int pattern_gsub(lua_State* L) {
    std::size_t source_length = 0;
    std::size_t lp = 0;
    const char* source = luaL_checklstring(L, 1, &source_length);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* last_match = nullptr;
    const int type = lua_type(L, 3);
    // The default is the largest number of matches there can be, one before each byte and one at
    // the end: an empty pattern on "abc" with "-" gives "-a-b-c-" and 4.
    const lua_Integer most = luaL_optinteger(L, 4, static_cast<lua_Integer>(source_length) + 1);
    const bool anchor = *p == '^';
    lua_Integer n = 0;
    bool changed = false;
    MatchState ms;
    luaL_Buffer b;
    luaL_argexpected(
        L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE, 3,
        "string/function/table");
    luaL_buffinit(L, &b);
    if (anchor) {
        p++;
        lp--;
    }
    prepare(ms, L, source, source_length, p, lp);
    while (n < most) {
        ms.level = 0;
        const char* e = match(ms, source, p);
        // As in gmatch_step, an empty match at the last match's end does not count. One character
        // is then copied and the search moves on, so the loop always advances or stops.
        if (e != nullptr && e != last_match) {
            n++;
            changed = add_value(ms, &b, source, e, type) || changed;
            source = last_match = e;
        } else if (source < ms.source_end) {
            luaL_addchar(&b, *source++);
        } else {
            break;
        }
        if (anchor) break;
    }
    settle(ms);
    // When no match was replaced, the subject itself is returned and the buffer is dropped. The
    // count may still be above zero, as it includes matches for which a function or table gave
    // false or nil.
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, source, static_cast<std::size_t>(ms.source_end - source));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

}  // namespace halvkit::script
