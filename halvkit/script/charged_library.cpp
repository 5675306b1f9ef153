// Library calls whose work runs without Lua instructions, charged by that
// work before it starts, from the bounds and the length the library itself
// uses (so a __len cannot hide work). The table functions are the library's
// own, written again with their charge; the string and utf8 functions with a
// range known from their arguments charge first and then run the library's.
#include <climits>
#include <cstdint>

#include "halvkit/script/sandbox_state.h"

namespace halvkit::script {

namespace {

// Elements from `first` to `last`, both included; none when last < first.
std::uint64_t range_size(lua_Integer first, lua_Integer last) {
    if (last < first) return 0;
    // The subtraction is unsigned because the distance between two signed bounds may not fit a
    // lua_Integer. From -2 to 3 it gives 6.
    return static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first) + 1;
}

std::uint64_t per_64_bytes(std::uint64_t bytes) {
    // Rounds up without adding 63 first, which could wrap: 0 gives 0, 1 and 64 give 1, 65 gives 2.
    return bytes / 64 + (bytes % 64 != 0 ? 1 : 0);
}

// The library's check that the argument is a table or behaves like one.
constexpr int kRead = 1;
// The flags are single bits, so a caller combines them with | and check_table tests each one
// separately.
constexpr int kWrite = 2;
constexpr int kLength = 4;

// `depth` is the metatable's distance from the top once the key is pushed. The rawget replaces the
// key by the value, which stays on the stack, so the next lookup needs a depth one greater.
bool has_field(lua_State* L, const char* key, int depth) {
    lua_pushstring(L, key);
    return lua_rawget(L, -depth) != LUA_TNIL;
}

void check_table(lua_State* L, int argument, int what) {
    if (lua_type(L, argument) == LUA_TTABLE) return;
    // Counts the metatable and then each looked-up field, so it serves both as the depth for
    // has_field and as the number of slots to pop. With all three flags it ends at 4.
    int pushed = 1;
    if (lua_getmetatable(L, argument) && (!(what & kRead) || has_field(L, "__index", ++pushed)) &&
        (!(what & kWrite) || has_field(L, "__newindex", ++pushed)) &&
        (!(what & kLength) || has_field(L, "__len", ++pushed))) {
        lua_pop(L, pushed);
    } else {
        // Raises the library's usual type error. It does not return, so the slots pushed above
        // need no pop.
        luaL_checktype(L, argument, LUA_TTABLE);
    }
}

lua_Integer checked_length(lua_State* L, int argument, int what) {
    check_table(L, argument, what | kLength);
    // luaL_len honours __len and raises an error when the result is no integer. Callers keep this
    // one result for both the charge and the loop, so a second __len call cannot give them
    // different lengths.
    return luaL_len(L, argument);
}

int table_insert(lua_State* L) {
    lua_Integer end = checked_length(L, 1, kRead | kWrite);
    // Added as unsigned because a __len may return LUA_MAXINTEGER, where a signed addition would
    // overflow.
    end = static_cast<lua_Integer>(static_cast<lua_Unsigned>(end) + 1u);  // the first empty element
    lua_Integer position = end;
    switch (lua_gettop(L)) {
        case 2:
            break;
        case 3: {
            position = luaL_checkinteger(L, 2);
            // One unsigned comparison checks both ends, since position 0 wraps to the largest
            // value. With a length of 3, `end` is 4 and positions 1 to 4 pass.
            luaL_argcheck(L, static_cast<lua_Unsigned>(position) - 1u < static_cast<lua_Unsigned>(end), 2,
                          "position out of bounds");
            charge(L, range_size(position, end - 1));
            // Goes from the top down so that each element is copied before its slot is
            // overwritten. Inserting at 2 into 5 elements moves 4 of them, the number charged
            // above.
            for (lua_Integer i = end; i > position; --i) {
                lua_geti(L, 1, i - 1);
                lua_seti(L, 1, i);
            }
            break;
        }
        default:
            return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    // The new value is on top of the stack in both accepted forms, and `position` is still `end`
    // when appending.
    lua_seti(L, 1, position);
    return 0;
}

int table_remove(lua_State* L) {
    const lua_Integer size = checked_length(L, 1, kRead | kWrite);
    lua_Integer position = luaL_optinteger(L, 2, size);
    // The default position skips the check, so removing from an empty table, where both are 0, is
    // no error. Otherwise 1 to size + 1 is accepted.
    if (position != size) {
        luaL_argcheck(L, static_cast<lua_Unsigned>(position) - 1u <= static_cast<lua_Unsigned>(size), 2,
                      "position out of bounds");
    }
    if (position < size) charge(L, range_size(position, size - 1));
    // The removed element stays at the bottom of what is pushed here and becomes the result, since
    // the loop and the final store each pop what they push.
    lua_geti(L, 1, position);
    for (; position < size; ++position) {
        lua_geti(L, 1, position + 1);
        lua_seti(L, 1, position);
    }
    // After a shift `position` equals `size`, so this clears the slot whose value has just been
    // copied down.
    lua_pushnil(L);
    lua_seti(L, 1, position);
    return 1;
}

int table_move(lua_State* L) {
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    const lua_Integer to = luaL_checkinteger(L, 4);
    const int target = !lua_isnoneornil(L, 5) ? 5 : 1;
    check_table(L, 1, kRead);
    check_table(L, target, kWrite);
    if (last >= first) {
        // Ensures that the count fits a lua_Integer. A positive `first` cannot make it too large,
        // and the sum is evaluated only for `first` at or below 0, where it cannot overflow.
        luaL_argcheck(L, first > 0 || last < LUA_MAXINTEGER + first, 3, "too many elements to move");
        const lua_Integer count = last - first + 1;
        luaL_argcheck(L, to <= LUA_MAXINTEGER - count + 1, 4, "destination wrap around");
        charge(L, static_cast<std::uint64_t>(count));
        // Copying upwards is right unless the destination starts inside the source range of the
        // same table. Moving 1 to 3 onto 2 would then overwrite element 2 before it is read, so
        // that case runs downwards, writing 4, 3, 2. The comparison may call an __eq.
        if (to > last || to <= first || (target != 1 && !lua_compare(L, 1, target, LUA_OPEQ))) {
            for (lua_Integer i = 0; i < count; ++i) {
                lua_geti(L, 1, first + i);
                lua_seti(L, target, to + i);
            }
        } else {
            for (lua_Integer i = count - 1; i >= 0; --i) {
                lua_geti(L, 1, first + i);
                lua_seti(L, target, to + i);
            }
        }
    }
    lua_pushvalue(L, target);
    return 1;
}

void add_field(lua_State* L, luaL_Buffer* buffer, lua_Integer i) {
    lua_geti(L, 1, i);
    // Numbers pass too, since lua_isstring accepts them and luaL_addvalue converts them.
    if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid value (at index %I) in table for 'concat'", static_cast<LUAI_UACINT>(i));
    }
    luaL_addvalue(buffer);
}

int table_concat(lua_State* L) {
    lua_Integer last = checked_length(L, 1, kRead);
    std::size_t separator_length = 0;
    const char* separator = luaL_optlstring(L, 2, "", &separator_length);
    lua_Integer i = luaL_optinteger(L, 3, 1);
    last = luaL_optinteger(L, 4, last);
    charge(L, range_size(i, last));
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    // The last element is added after the loop, so no separator follows it and `i` never has to
    // step past a `last` of LUA_MAXINTEGER.
    for (; i < last; ++i) {
        add_field(L, &buffer, i);
        luaL_addlstring(&buffer, separator, separator_length);
    }
    if (i == last) add_field(L, &buffer, i);
    luaL_pushresult(&buffer);
    return 1;
}

int table_unpack(lua_State* L) {
    lua_Integer i = luaL_optinteger(L, 2, 1);
    const lua_Integer last = lua_isnoneornil(L, 3) ? luaL_len(L, 1) : luaL_checkinteger(L, 3);
    if (i > last) return 0;
    // This is one less than the number of elements until the ++count below. Testing it against
    // INT_MAX first keeps the incremented count within an int.
    lua_Unsigned count = static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(i);
    if (count >= static_cast<unsigned int>(INT_MAX) || !lua_checkstack(L, static_cast<int>(++count))) {
        return luaL_error(L, "too many results to unpack");
    }
    charge(L, count);
    // As in table_concat, the last element is fetched separately so that `i` cannot overflow.
    for (; i < last; ++i) lua_geti(L, 1, i);
    lua_geti(L, 1, last);
    return static_cast<int>(count);
}

// The library's positions: string.byte's end, utf8's relative one.
std::size_t end_position(lua_Integer position, std::size_t length) {
    // With a length of 5, position 9 gives 5, -1 gives 5, -5 gives 1 and -7 gives 0.
    if (position > static_cast<lua_Integer>(length)) return length;
    if (position >= 0) return static_cast<std::size_t>(position);
    if (position < -static_cast<lua_Integer>(length)) return 0;
    return length + static_cast<std::size_t>(position) + 1;
}

lua_Integer utf8_position(lua_Integer position, std::size_t length) {
    if (position >= 0) return position;
    // Negated as unsigned, since the smallest lua_Integer has no positive counterpart. Unlike
    // end_position, a position past the end is returned unchanged, and bytes_within clips it for
    // the charge.
    if (0u - static_cast<std::size_t>(position) > length) return 0;
    return static_cast<lua_Integer>(length) + position + 1;
}

// The bytes from `start` to `end` that lie in a string of `length` bytes;
// bounds beyond it fail in the library's own checks.
std::uint64_t bytes_within(lua_Integer start, lua_Integer end, std::size_t length) {
    return range_size(start < 1 ? 1 : start,
                      end > static_cast<lua_Integer>(length) ? static_cast<lua_Integer>(length) : end);
}

// Runs the library's function kept as the closure's upvalue.
int run_library(lua_State* L) {
    // A direct C call, not a Lua call: the function works on the wrapper's own frame, with its
    // arguments and results. It would also see the wrapper's upvalues, so only functions without
    // upvalues of their own can be run this way.
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

int string_byte(lua_State* L) {
    std::size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer first = luaL_optinteger(L, 2, 1);
    const std::size_t start = start_position(first, length);
    // The default end is `first` as given, not the resolved start, so a negative value is resolved
    // here by the end's own rule.
    const std::size_t end = end_position(luaL_optinteger(L, 3, first), length);
    if (start <= end) charge(L, end - start + 1);
    return run_library(L);
}

// A repetition longer than the script may hold fails as being out of memory,
// before anything is copied (the library would call any result over 2 GiB
// too large, and try to allocate the rest).
int string_rep(lua_State* L) {
    std::size_t length = 0;
    std::size_t separator_length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer count = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &separator_length);
    if (count > 0) {
        const State& s = state_of(L);
        const auto times = static_cast<std::uint64_t>(count);
        const std::uint64_t piece = saturating_add(length, separator_length);
        // The division detects a product that would wrap before the multiplication is made; such a
        // total becomes UINT64_MAX.
        const std::uint64_t total = piece != 0 && times > UINT64_MAX / piece ? UINT64_MAX : piece * times;
        // There is one separator fewer than there are pieces: "ab" three times with "," is 3 * 3 -
        // 1 = 8 bytes.
        if (total - separator_length > s.limits.memory - s.memory) return raise_memory_error(L);
    }
    return run_library(L);
}

int utf8_char(lua_State* L) {
    charge(L, static_cast<std::uint64_t>(lua_gettop(L)));
    return run_library(L);
}

int utf8_codepoint(lua_State* L) {
    std::size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer start = utf8_position(luaL_optinteger(L, 2, 1), length);
    // The default is the start already resolved, which is never negative and so passes through
    // unchanged, selecting a single position.
    const lua_Integer end = utf8_position(luaL_optinteger(L, 3, start), length);
    charge(L, bytes_within(start, end, length));
    return run_library(L);
}

int utf8_len(lua_State* L) {
    std::size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer start = utf8_position(luaL_optinteger(L, 2, 1), length);
    const lua_Integer end = utf8_position(luaL_optinteger(L, 3, -1), length);
    // Counting costs one per 64 bytes, where utf8_codepoint pays for each byte: 130 bytes cost 3.
    charge(L, per_64_bytes(bytes_within(start, end, length)));
    return run_library(L);
}

bool continuation(const char* at) {
    return (static_cast<unsigned char>(*at) & 0xC0) == 0x80;
}

// The library's utf8.offset, charged one per 64 bytes it passes: how far it
// goes depends on the bytes, not only on the arguments.
int utf8_offset(lua_State* L) {
    std::size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    lua_Integer n = luaL_checkinteger(L, 2);
    const lua_Integer default_start = n >= 0 ? 1 : static_cast<lua_Integer>(length) + 1;
    lua_Integer position = utf8_position(luaL_optinteger(L, 3, default_start), length);
    // The condition also turns `position` into a zero-based offset. One past the end is allowed,
    // so a length of 5 accepts 1 to 6 and leaves 0 to 5.
    luaL_argcheck(L, 1 <= position && --position <= static_cast<lua_Integer>(length), 3,
                  "position out of bounds");
    const lua_Integer from = position;
    if (n == 0) {
        while (position > 0 && continuation(s + position)) --position;
    } else {
        if (continuation(s + position)) return luaL_error(L, "initial position is a continuation byte");
        if (n < 0) {
            while (n < 0 && position > 0) {
                // Each round steps back over one whole character, continuation bytes included, and
                // brings `n` one nearer to 0.
                do {
                    --position;
                } while (position > 0 && continuation(s + position));
                ++n;
            }
        } else {
            // The first character is the one at the start position itself, so n = 1 moves nowhere.
            --n;
            while (n > 0 && position < static_cast<lua_Integer>(length)) {
                do {
                    ++position;
                } while (continuation(s + position));  // stops at the string's closing zero
                --n;
            }
        }
    }
    charge(L, per_64_bytes(static_cast<std::uint64_t>(position > from ? position - from : from - position)));
    // A non-zero `n` means that the string ended before enough characters were passed, and the
    // result is nil.
    if (n == 0) {
        lua_pushinteger(L, position + 1);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

void set_function(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushcfunction(L, function);
    lua_setfield(L, -2, name);
}

// Replaces the field by `function` with the library's function as upvalue.
void wrap_function(lua_State* L, const char* name, lua_CFunction function) {
    // The current field becomes the upvalue, so this must run once per field: wrapping a wrapper
    // would make run_library call the same wrapper without end.
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, name);
}

}  // namespace

lua_Integer writable_length(lua_State* L, int argument) {
    return checked_length(L, argument, kRead | kWrite);
}

// Needs the standard table, string and utf8 libraries already open as globals, because their
// tables are changed in place and some of their functions are kept as upvalues. Each block leaves
// the stack as it found it.
void open_charged_library(lua_State* L) {
    lua_getglobal(L, LUA_TABLIBNAME);
    set_function(L, "insert", table_insert);
    set_function(L, "remove", table_remove);
    set_function(L, "move", table_move);
    set_function(L, "concat", table_concat);
    set_function(L, "unpack", table_unpack);
    set_function(L, "sort", stable_sort);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_STRLIBNAME);
    wrap_function(L, "byte", string_byte);
    wrap_function(L, "rep", string_rep);
    set_function(L, "find", pattern_find);
    set_function(L, "match", pattern_match);
    set_function(L, "gmatch", pattern_gmatch);
    set_function(L, "gsub", pattern_gsub);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_UTF8LIBNAME);
    wrap_function(L, "char", utf8_char);
    wrap_function(L, "codepoint", utf8_codepoint);
    wrap_function(L, "len", utf8_len);
    // Set outright, not wrapped, since utf8_offset does the whole search itself and has no use for
    // the library's function.
    set_function(L, "offset", utf8_offset);
    lua_pop(L, 1);
}

}  // namespace halvkit::script
