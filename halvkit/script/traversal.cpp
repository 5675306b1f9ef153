// The order of a table's keys that every machine shares. Lua's own next
// visits keys in the order of their hashes, which are seeded from the clock
// and from addresses: the same table traversed on two peers gives two
// orders. So next (and pairs) visit first the boolean, number and string keys
// in key order (false, true; numbers by value; strings byte by byte, a
// prefix first), then keys of other types in the library's order, which no
// two machines share anyway.
//
// A traversal keeps a sorted snapshot of the keys, built at its second step
// and held in a registry table weak in its keys; a step finds the previous
// key by a cursor or by binary search and answers the next one that still
// has a value. A build costs one per key and comparison, a step one per key
// it looks at.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "halvkit/script/sandbox_state.h"

namespace halvkit::script {

namespace {

int rank(OrderedKey::Kind kind) {
    switch (kind) {
        case OrderedKey::Kind::boolean:
            return 0;
        case OrderedKey::Kind::integer:
        case OrderedKey::Kind::number:
            return 1;
        case OrderedKey::Kind::text:
            return 2;
    }
    return 3;
}

constexpr double kTwoTo63 = 9223372036854775808.0;

// i < f and f < i exactly, as Lua's < compares an integer with a float (keys
// are never NaN).
bool integer_below(lua_Integer i, lua_Number f) {
    if (f >= kTwoTo63) return true;
    if (f < -kTwoTo63) return false;
    return i < static_cast<lua_Integer>(std::ceil(f));
}

bool number_below(lua_Number f, lua_Integer i) {
    if (f >= kTwoTo63) return false;
    if (f < -kTwoTo63) return true;
    return static_cast<lua_Integer>(std::floor(f)) < i;
}

bool text_less(const OrderedKey& a, const OrderedKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const std::size_t common = std::min(a.length, b.length);
    const int order = common == 0 ? 0 : std::memcmp(a.text, b.text, common);
    return order != 0 ? order < 0 : a.length < b.length;
}

// Appends without letting an exception reach Lua; false when it failed.
bool append(std::vector<OrderedKey>& keys, const OrderedKey& key) noexcept {
    try {
        keys.push_back(key);
        return true;
    } catch (...) {
        return false;
    }
}

std::uint64_t sort_keys(std::vector<OrderedKey>& keys) {
    std::uint64_t comparisons = 0;
    std::sort(keys.begin(), keys.end(), [&comparisons](const OrderedKey& a, const OrderedKey& b) {
        ++comparisons;
        return key_less(a, b);
    });
    return comparisons;
}

bool size_places(std::vector<std::uint32_t>& places, std::size_t count) noexcept {
    try {
        places.resize(count);
        return true;
    } catch (...) {
        return false;
    }
}

// Scratch that grew for a huge table goes back to the system.
template <typename T>
void release_large(std::vector<T>& scratch) {
    constexpr std::size_t kKept = 4096;
    if (scratch.capacity() > kKept) std::vector<T>().swap(scratch);
}

// Upvalues of next: the registry's table of snapshots.
constexpr int kSnapshots = 1;
// Stack slots of next.
constexpr int kWalked = 1;
constexpr int kPreviousKey = 2;
constexpr int kSnapshotSlot = 3;

bool snapshot_found(lua_State* L) {
    lua_settop(L, kPreviousKey);
    lua_pushvalue(L, kWalked);
    return lua_rawget(L, lua_upvalueindex(kSnapshots)) == LUA_TTABLE;
}

void build_snapshot(lua_State* L) {
    lua_settop(L, kPreviousKey);
    push_sorted_keys(L, kWalked);
    lua_pushvalue(L, kWalked);
    lua_pushvalue(L, kSnapshotSlot);
    lua_rawset(L, lua_upvalueindex(kSnapshots));
}

void drop_snapshot(lua_State* L) {
    lua_pushvalue(L, kWalked);
    lua_pushnil(L);
    lua_rawset(L, lua_upvalueindex(kSnapshots));
}

// The first place in the snapshot whose key is not less than the previous
// key; `found` tells whether it is that key.
lua_Integer locate(lua_State* L, lua_Integer count, bool& found) {
    const OrderedKey previous = ordered_key(L, kPreviousKey, 0);
    lua_rawgeti(L, kSnapshotSlot, 0);
    const lua_Integer cursor = lua_tointegerx(L, -1, nullptr);
    lua_pop(L, 1);
    if (cursor >= 1 && cursor <= count) {
        lua_rawgeti(L, kSnapshotSlot, cursor);
        found = lua_rawequal(L, -1, kPreviousKey) != 0;
        lua_pop(L, 1);
        if (found) return cursor;
    }
    lua_Integer low = 1;
    lua_Integer high = count + 1;
    while (low < high) {
        const lua_Integer middle = low + (high - low) / 2;
        lua_rawgeti(L, kSnapshotSlot, middle);
        const bool below = key_less(ordered_key(L, -1, 0), previous);
        lua_pop(L, 1);
        if (below) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    found = false;
    if (low <= count) {
        lua_rawgeti(L, kSnapshotSlot, low);
        found = lua_rawequal(L, -1, kPreviousKey) != 0;
        lua_pop(L, 1);
    }
    return low;
}

// After the key on top of the stack, the next key of another type in the
// library's order and its value; else the end. The keys looked at so far
// are charged with those looked at here.
int step_through_others(lua_State* L, std::uint64_t looked_at) {
    while (lua_next(L, kWalked) != 0) {
        ++looked_at;
        if (!orderable(lua_type(L, -2))) {
            charge(L, looked_at);
            return 2;
        }
        lua_pop(L, 1);
    }
    drop_snapshot(L);
    charge(L, looked_at);
    lua_pushnil(L);
    return 1;
}

// From place `from` of the snapshot on, the first key that still has a
// value; else the keys of other types in the library's order; else the end.
int step_from(lua_State* L, lua_Integer from) {
    const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(L, kSnapshotSlot));
    std::uint64_t looked_at = 1;
    for (lua_Integer place = from; place <= count; ++place, ++looked_at) {
        lua_rawgeti(L, kSnapshotSlot, place);
        lua_pushvalue(L, -1);
        if (lua_rawget(L, kWalked) != LUA_TNIL) {
            lua_pushinteger(L, place);
            lua_rawseti(L, kSnapshotSlot, 0);
            charge(L, looked_at);
            return 2;
        }
        lua_pop(L, 2);
    }
    lua_settop(L, kSnapshotSlot);
    lua_pushnil(L);
    return step_through_others(L, looked_at);
}

// The keys of other types, in the library's order, after the given one.
int step_after_other(lua_State* L) {
    lua_settop(L, kPreviousKey);
    return step_through_others(L, 1);
}

// The first step needs only the least key: one pass, no snapshot. It drops
// the snapshot of an earlier traversal, so this one sees the keys as they
// are now.
int first_step(lua_State* L) {
    drop_snapshot(L);
    lua_settop(L, kPreviousKey);  // the least key so far goes to kPreviousKey
    OrderedKey least{};
    bool any = false;
    std::uint64_t looked_at = 1;
    lua_pushnil(L);
    while (lua_next(L, kWalked) != 0) {
        ++looked_at;
        lua_pop(L, 1);
        if (!orderable(lua_type(L, -1))) continue;
        const OrderedKey key = ordered_key(L, -1, 0);
        if (!any || key_less(key, least)) {
            lua_copy(L, -1, kPreviousKey);
            least = ordered_key(L, kPreviousKey, 0);
            any = true;
        }
    }
    charge(L, looked_at);
    if (!any) return step_after_other(L);
    lua_pushvalue(L, kPreviousKey);
    lua_pushvalue(L, kPreviousKey);
    lua_rawget(L, kWalked);
    return 2;
}

int ordered_next(lua_State* L) {
    luaL_checktype(L, kWalked, LUA_TTABLE);
    lua_settop(L, kPreviousKey);
    const int type = lua_type(L, kPreviousKey);
    if (type == LUA_TNIL) return first_step(L);
    if (!orderable(type)) return step_after_other(L);
    if (!snapshot_found(L)) build_snapshot(L);
    lua_Integer count = static_cast<lua_Integer>(lua_rawlen(L, kSnapshotSlot));
    bool found = false;
    lua_Integer place = locate(L, count, found);
    if (!found) {
        // A key that is missing from the snapshot but in the table came after
        // it was built: build it again. A key that is gone was cleared during
        // the traversal; the traversal goes on after it.
        lua_pushvalue(L, kPreviousKey);
        if (lua_rawget(L, kWalked) != LUA_TNIL) {
            build_snapshot(L);
            count = static_cast<lua_Integer>(lua_rawlen(L, kSnapshotSlot));
            place = locate(L, count, found);
        }
        lua_settop(L, kSnapshotSlot);
    }
    return step_from(L, found ? place + 1 : place);
}

// pairs with the ordered next (the upvalue); __pairs keeps working.
int ordered_pairs(lua_State* L) {
    luaL_checkany(L, 1);
    if (luaL_getmetafield(L, 1, "__pairs") == LUA_TNIL) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, 1);
        lua_pushnil(L);
    } else {
        lua_pushvalue(L, 1);
        lua_callk(L, 1, 3, 0, nullptr);
    }
    return 3;
}

}  // namespace

void push_ordered_key(lua_State* L, const OrderedKey& key) {
    switch (key.kind) {
        case OrderedKey::Kind::boolean:
            lua_pushboolean(L, static_cast<int>(key.integer));
            break;
        case OrderedKey::Kind::integer:
            lua_pushinteger(L, key.integer);
            break;
        case OrderedKey::Kind::number:
            lua_pushnumber(L, key.number);
            break;
        case OrderedKey::Kind::text:
            lua_pushlstring(L, key.text, key.length);
            break;
    }
}

bool orderable(int type) {
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING;
}

OrderedKey ordered_key(lua_State* L, int index, std::uint32_t position) {
    OrderedKey key{};
    key.position = position;
    switch (lua_type(L, index)) {
        case LUA_TBOOLEAN:
            key.kind = OrderedKey::Kind::boolean;
            key.integer = lua_toboolean(L, index);
            break;
        case LUA_TNUMBER:
            if (lua_isinteger(L, index)) {
                key.kind = OrderedKey::Kind::integer;
                key.integer = lua_tointegerx(L, index, nullptr);
            } else {
                key.kind = OrderedKey::Kind::number;
                key.number = lua_tonumberx(L, index, nullptr);
            }
            break;
        default:
            key.kind = OrderedKey::Kind::text;
            key.text = lua_tolstring(L, index, &key.length);
            for (std::size_t i = 0; i < 8; ++i) {
                const auto byte = i < key.length ? static_cast<unsigned char>(key.text[i]) : 0u;
                key.prefix = key.prefix << 8 | byte;
            }
            break;
    }
    return key;
}

bool key_less(const OrderedKey& a, const OrderedKey& b) {
    const int a_rank = rank(a.kind);
    const int b_rank = rank(b.kind);
    if (a_rank != b_rank) return a_rank < b_rank;
    switch (a.kind) {
        case OrderedKey::Kind::boolean:
            return a.integer < b.integer;
        case OrderedKey::Kind::integer:
            return b.kind == OrderedKey::Kind::integer ? a.integer < b.integer
                                                       : integer_below(a.integer, b.number);
        case OrderedKey::Kind::number:
            return b.kind == OrderedKey::Kind::number ? a.number < b.number
                                                      : number_below(a.number, b.integer);
        case OrderedKey::Kind::text:
            return text_less(a, b);
    }
    return false;
}

std::uint64_t push_sorted_keys(lua_State* L, int index, const EntryFilter* filter) {
    State& s = state_of(L);
    index = lua_absindex(L, index);
    std::vector<OrderedKey>& keys = s.keys;
    keys.clear();
    std::uint64_t entries = 0;
    const auto kept = [L, filter] {
        return orderable(lua_type(L, -2)) &&
               (filter == nullptr || filter->keep(lua_type(L, -1), filter->depth));
    };
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        ++entries;
        if (kept() && !append(keys, ordered_key(L, -2, static_cast<std::uint32_t>(keys.size())))) {
            raise_memory_error(L);
        }
        lua_pop(L, 1);
    }
    charge(L, saturating_add(entries, sort_keys(keys)));
    if (!size_places(s.places, keys.size())) raise_memory_error(L);
    for (std::size_t i = 0; i < keys.size(); ++i) s.places[keys[i].position] = static_cast<std::uint32_t>(i);
    lua_createtable(L, static_cast<int>(std::min<std::size_t>(keys.size(), INT_MAX)), 1);
    // The second walk meets the same keys in the same order: nothing has
    // changed the table in between.
    std::uint32_t found = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (kept()) {
            lua_pushvalue(L, -2);
            lua_rawseti(L, -4, static_cast<lua_Integer>(s.places[found++]) + 1);
        }
        lua_pop(L, 1);
    }
    release_large(s.keys);
    release_large(s.places);
    return entries;
}

bool first_keys(lua_State* L, int index, std::size_t count, std::vector<OrderedKey>& keys,
                std::uint64_t& work) {
    index = lua_absindex(L, index);
    keys.clear();
    bool others = false;
    std::uint64_t comparisons = 0;
    const auto greater_last = [&comparisons](const OrderedKey& a, const OrderedKey& b) {
        ++comparisons;
        return key_less(a, b);
    };
    // A heap of the least keys so far, its greatest on top.
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        lua_pop(L, 1);
        ++work;
        if (!orderable(lua_type(L, -1))) {
            others = true;
            continue;
        }
        keys.push_back(ordered_key(L, -1, 0));
        std::push_heap(keys.begin(), keys.end(), greater_last);
        if (keys.size() > count) {
            std::pop_heap(keys.begin(), keys.end(), greater_last);
            keys.pop_back();
        }
    }
    std::sort_heap(keys.begin(), keys.end(), greater_last);
    work = saturating_add(work, comparisons);
    return others;
}

void open_traversal(lua_State* L) {
    // The snapshots, weak in their keys: a table's snapshot goes with it.
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, ordered_next, 1);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "next");
    lua_pushcclosure(L, ordered_pairs, 1);
    lua_setglobal(L, "pairs");
}

}  // namespace halvkit::script
