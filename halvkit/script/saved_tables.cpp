// Global tables of a script as bytes: a version byte, then one table. A value
// is a tag and its payload (1 false, 2 true, 3 integer, 4 float, 5 string,
// 6 table with its pairs in key order), numbers little-endian. The same
// table always gives the same bytes, and the reader takes only what the
// writer can make. Saving is bounded by the memory limit (an entry left out
// counts 16 bytes, so that walking a table again and again is bounded too)
// and by 32 levels of tables.
#include <cstring>
#include <new>

#include "halvkit/core/byte_io.h"
#include "halvkit/script/sandbox_state.h"

namespace halvkit::script {

namespace {

// Saving and loading are two mirrored recursive walks that start from the protected entries
// save_global and load_global. Saving goes down through write_table and write_value, which call
// each other and append to the State's byte buffer, where the host picks the result up. Loading
// goes through read_value and read_table, which consume a ByteReader and build the table on the
// Lua stack; the global is assigned only after the whole input has been accepted. Failures leave
// either walk as Lua errors, so the growing bytes live in the State and not in a local vector.
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kTagFalse = 1;
constexpr std::uint8_t kTagTrue = 2;
constexpr std::uint8_t kTagInteger = 3;
constexpr std::uint8_t kTagFloat = 4;
constexpr std::uint8_t kTagString = 5;
constexpr std::uint8_t kTagTable = 6;
// Depths count from 0 at the global itself, so 31 allows 32 levels.
constexpr int kDeepestTable = 31;
constexpr std::uint64_t kLeftOutBytes = 16;
constexpr std::uint64_t kMostCount = 0xFFFFFFFFu;

int too_large(lua_State* L) {
    return luaL_error(L, "the script's state is too large to save");
}

// Room for `count` more bytes within the limit, or the save fails.
void make_room(lua_State* L, State& s, std::uint64_t count) {
    // Left-out entries use up the same limit as real bytes: with a limit of 100, 60 bytes saved
    // and 32 counted as left out, 8 more bytes fit and 9 fail.
    const std::uint64_t used = saturating_add(s.saved.size(), s.left_out);
    if (saturating_add(used, count) > s.limits.memory) too_large(L);
}

// Turns an allocation failure into false, because no C++ exception may cross a Lua frame; the
// caller raises the Lua error once the handler has been left.
bool append_bytes(std::vector<std::uint8_t>& bytes, const void* data, std::size_t count) noexcept {
    try {
        const auto* first = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), first, first + count);
        return true;
    } catch (...) {
        return false;
    }
}

void append(lua_State* L, State& s, const void* data, std::size_t count) {
    make_room(L, s, count);
    if (!append_bytes(s.saved, data, count)) too_large(L);
}

void append_tag(lua_State* L, State& s, std::uint8_t tag) {
    append(L, s, &tag, 1);
}

void append_u32(lua_State* L, State& s, std::uint32_t value) {
    std::uint8_t bytes[4];
    // Shifting makes the order independent of the host's: 0x0102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    append(L, s, bytes, 4);
}

void append_u64(lua_State* L, State& s, std::uint64_t value) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    append(L, s, bytes, 8);
}

// An entry is written when its key is a boolean, number or string (which
// the sorted keys hold) and its value one too, or a table above the deepest
// level.
bool writable(int type, int depth) {
    // The depth is that of the table holding the entry. A table at depth 30 may hold another; at
    // depth 31 such an entry is left out and the save goes on.
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING ||
           (type == LUA_TTABLE && depth < kDeepestTable);
}

void write_value(lua_State* L, State& s, int index, int depth);

void write_table(lua_State* L, State& s, int index, int depth) {
    luaL_checkstack(L, 8, "the script's state is nested too deep");
    // The pushes below would shift a relative index, so it is fixed first.
    index = lua_absindex(L, index);
    const EntryFilter filter{writable, depth};
    // The list holds just the keys of kept entries, while the returned number covers all of them.
    // Five entries with one function value give four written and one left out, which counts 16
    // bytes.
    const std::uint64_t entries = push_sorted_keys(L, index, &filter);
    const int keys = lua_gettop(L);
    const auto count = static_cast<lua_Integer>(lua_rawlen(L, keys));
    const auto written = static_cast<std::uint64_t>(count);
    if (written > kMostCount) luaL_error(L, "a table of the script's state is too large to save");
    // What is left out costs the walk but no bytes; it is counted all the same.
    const std::uint64_t left_out = entries - written;
    // Saturates the product, which could otherwise wrap round to a small number and pass the
    // check.
    make_room(L, s, left_out > UINT64_MAX / kLeftOutBytes ? UINT64_MAX : left_out * kLeftOutBytes);
    s.left_out = saturating_add(s.left_out, left_out * kLeftOutBytes);
    append_tag(L, s, kTagTable);
    append_u32(L, s, static_cast<std::uint32_t>(written));
    for (lua_Integer i = 1; i <= count; ++i) {
        lua_rawgeti(L, keys, i);
        // lua_rawget replaces the copy with the value, leaving the key at -2 and the value at -1.
        // The raw access runs no metamethod.
        lua_pushvalue(L, -1);
        lua_rawget(L, index);
        write_value(L, s, -2, depth + 1);
        write_value(L, s, -1, depth + 1);
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
}

void write_value(lua_State* L, State& s, int index, int depth) {
    switch (lua_type(L, index)) {
        case LUA_TBOOLEAN:
            append_tag(L, s, lua_toboolean(L, index) ? kTagTrue : kTagFalse);
            return;
        case LUA_TNUMBER:
            // Integers and floats keep separate tags, so 1 and 1.0 load again as the subtypes they
            // had.
            if (lua_isinteger(L, index)) {
                append_tag(L, s, kTagInteger);
                append_u64(L, s, static_cast<std::uint64_t>(lua_tointegerx(L, index, nullptr)));
            } else {
                const double number = lua_tonumberx(L, index, nullptr);
                std::uint64_t bits = 0;
                std::memcpy(&bits, &number, sizeof bits);
                append_tag(L, s, kTagFloat);
                append_u64(L, s, bits);
            }
            return;
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            if (length > kMostCount) luaL_error(L, "a string of the script's state is too long to save");
            append_tag(L, s, kTagString);
            append_u32(L, s, static_cast<std::uint32_t>(length));
            append(L, s, text, length);
            return;
        }
        // Only tables get here: save_global checks the outermost value, and the filter lets no
        // other type through.
        default:
            write_table(L, s, index, depth);
            return;
    }
}

int damaged(lua_State* L) {
    return luaL_error(L, "the saved state of the script is damaged");
}

// Reads one value and pushes it.
void read_value(lua_State* L, core::ByteReader& reader, int depth);

void read_table(lua_State* L, core::ByteReader& reader, int depth) {
    const auto count = reader.u32();
    // Each entry needs at least two bytes, a tag for the key and one for the value. With 10 bytes
    // left a count above 5 is therefore damaged, which is found before anything is built.
    if (!count || depth > kDeepestTable || *count > reader.remaining() / 2) damaged(L);
    luaL_checkstack(L, 4, "the saved state of the script is nested too deep");
    lua_newtable(L);
    for (std::uint32_t i = 0; i < *count; ++i) {
        // Looks at the key's tag without consuming it, so a table as key is refused before its
        // contents are read. A missing tag is left to read_value.
        const auto tag = reader.u8_at(reader.position());
        if (tag && *tag == kTagTable) damaged(L);
        read_value(L, reader, depth + 1);
        if (lua_type(L, -1) == LUA_TNUMBER && !lua_isinteger(L, -1)) {
            const lua_Number key = lua_tonumberx(L, -1, nullptr);
            // Only NaN differs from itself, and Lua accepts no NaN as a key.
            if (key != key) damaged(L);
        }
        read_value(L, reader, depth + 1);
        lua_rawset(L, -3);
    }
}

// Pushes exactly one value or raises; read_table relies on this for its stack positions.
void read_value(lua_State* L, core::ByteReader& reader, int depth) {
    const auto tag = reader.u8();
    if (!tag) damaged(L);
    switch (*tag) {
        case kTagFalse:
        case kTagTrue:
            lua_pushboolean(L, *tag == kTagTrue);
            return;
        case kTagInteger: {
            const auto value = reader.i64();
            if (!value) damaged(L);
            lua_pushinteger(L, static_cast<lua_Integer>(*value));
            return;
        }
        case kTagFloat: {
            const auto bits = reader.u64();
            if (!bits) damaged(L);
            double number = 0;
            std::memcpy(&number, &*bits, sizeof number);
            lua_pushnumber(L, number);
            return;
        }
        case kTagString: {
            const auto length = reader.u32();
            if (!length) damaged(L);
            const auto bytes = reader.bytes(*length);
            if (!bytes) damaged(L);
            lua_pushlstring(L, reinterpret_cast<const char*>(bytes->data()), bytes->size());
            return;
        }
        case kTagTable:
            read_table(L, reader, depth);
            return;
        default:
            damaged(L);
    }
}

// Leaves the globals table with the name above it, ready for a raw get, or for a raw set once a
// value is pushed.
void push_global(lua_State* L, std::string_view name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L, name.data(), name.size());
}

}  // namespace

int save_global(lua_State* L) {
    State& s = state_of(L);
    const auto& request = *static_cast<const TableRequest*>(lua_touserdata(L, 1));
    s.saved.clear();
    // The count survives in the State between saves; without the reset, earlier saves would shrink
    // the room of this one.
    s.left_out = 0;
    push_global(L, request.name);
    // A global that is no table leaves the buffer empty, whereas an empty table gives six bytes:
    // version, tag and a count of four bytes.
    if (lua_rawget(L, -2) != LUA_TTABLE) return 0;
    append_tag(L, s, kVersion);
    write_table(L, s, -1, 0);
    return 0;
}

int load_global(lua_State* L) {
    const auto& request = *static_cast<const TableRequest*>(lua_touserdata(L, 1));
    if (request.bytes.empty()) return 0;
    if (request.bytes[0] != kVersion)
        return luaL_error(L, "the saved state of the script is of a newer version");
    core::ByteReader reader(request.bytes);
    reader.skip(1);
    read_value(L, reader, 0);
    // The outermost value may have been of any type, and bytes after it also count as damage.
    if (reader.remaining() != 0 || lua_type(L, -1) != LUA_TTABLE) return damaged(L);
    push_global(L, request.name);
    // The stack holds the loaded table, the globals and the name, so -3 is the loaded table. As
    // this comes last, damaged bytes leave the old global untouched.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    return 0;
}

}  // namespace halvkit::script
