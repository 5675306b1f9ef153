// table.sort as a stable merge sort: the library's quicksort picks its
// pivots from the clock on unbalanced input, so two machines could order
// equal elements differently. The table is read and written through
// lua_geti and lua_seti as the library does; the merging works on two lists
// of the sandbox, and every comparison is charged.
#include <algorithm>
#include <climits>
#include <vector>

#include "halvkit/script/sandbox_state.h"

namespace halvkit::script {

namespace {

// Stack slots of a sort.
constexpr int kSorted = 1;
constexpr int kOrder = 2;
constexpr int kFirstList = 3;
constexpr int kSecondList = 4;
constexpr int kLeftSlot = 5;
constexpr int kRightSlot = 6;

// Whether the value at `a` goes before the one at `b`.
bool less(lua_State* L, bool ordered_by_function, int a, int b) {
    charge(L, 1);
    if (!ordered_by_function) return lua_compare(L, a, b, LUA_OPLT) != 0;
    lua_pushvalue(L, kOrder);
    lua_pushvalue(L, a);
    lua_pushvalue(L, b);
    lua_callk(L, 2, 1, 0, nullptr);
    const bool result = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

void load(lua_State* L, int list, lua_Integer i, int slot) {
    lua_rawgeti(L, list, i);
    lua_replace(L, slot);
}

void store(lua_State* L, int slot, int list, lua_Integer i) {
    lua_pushvalue(L, slot);
    lua_rawseti(L, list, i);
}

void copy_run(lua_State* L, int from, int to, lua_Integer first, lua_Integer end) {
    for (lua_Integer i = first; i < end; ++i) {
        lua_rawgeti(L, from, i);
        lua_rawseti(L, to, i);
    }
}

// Merges the runs [first, middle) and [middle, end) of `from` into `to`;
// an element of the right run goes first only when it is less, which keeps
// equal elements in their order.
void merge(lua_State* L, bool by_function, int from, int to, lua_Integer first, lua_Integer middle,
           lua_Integer end) {
    load(L, from, middle - 1, kLeftSlot);
    load(L, from, middle, kRightSlot);
    if (!less(L, by_function, kRightSlot, kLeftSlot)) {
        copy_run(L, from, to, first, end);
        return;
    }
    lua_Integer left = first;
    lua_Integer right = middle;
    lua_Integer out = first;
    load(L, from, left, kLeftSlot);
    while (left < middle && right < end) {
        if (less(L, by_function, kRightSlot, kLeftSlot)) {
            store(L, kRightSlot, to, out++);
            if (++right < end) load(L, from, right, kRightSlot);
        } else {
            store(L, kLeftSlot, to, out++);
            if (++left < middle) load(L, from, left, kLeftSlot);
        }
    }
    for (; left < middle; ++left) {
        lua_rawgeti(L, from, left);
        lua_rawseti(L, to, out++);
    }
    for (; right < end; ++right) {
        lua_rawgeti(L, from, right);
        lua_rawseti(L, to, out++);
    }
}

// The numbers of the first list, when it holds only numbers (no NaN) and
// there is room for them; no script code runs meanwhile.
bool read_numbers(lua_State* L, lua_Integer count, std::vector<OrderedKey>& numbers) noexcept {
    numbers.clear();
    try {
        numbers.reserve(static_cast<std::size_t>(count));
    } catch (...) {
        return false;
    }
    for (lua_Integer i = 1; i <= count; ++i) {
        const bool number = lua_rawgeti(L, kFirstList, i) == LUA_TNUMBER;
        const OrderedKey key = number ? ordered_key(L, -1, 0) : OrderedKey{};
        lua_pop(L, 1);
        if (!number || (key.kind == OrderedKey::Kind::number && key.number != key.number)) return false;
        numbers.push_back(key);
    }
    return true;
}

std::uint64_t merge_passes(lua_Integer count) {
    std::uint64_t passes = 0;
    for (lua_Integer width = 1; width < count; width *= 2) ++passes;
    return passes;
}

// Numbers in the order of Lua's <, which for them is total: the sorted
// order is the one the merging below would give, found in the host.
void sort_numbers(lua_State* L, lua_Integer count, std::vector<OrderedKey>& numbers) {
    charge(L, static_cast<std::uint64_t>(count) * merge_passes(count));
    std::stable_sort(numbers.begin(), numbers.end(), key_less);
    for (lua_Integer i = 1; i <= count; ++i) {
        const OrderedKey& key = numbers[static_cast<std::size_t>(i - 1)];
        if (key.kind == OrderedKey::Kind::integer) {
            lua_pushinteger(L, key.integer);
        } else {
            lua_pushnumber(L, key.number);
        }
        lua_rawseti(L, kSecondList, i);
    }
}

void merge_sort(lua_State* L, lua_Integer count) {
    const bool by_function = !lua_isnil(L, kOrder);
    lua_createtable(L, static_cast<int>(count), 0);
    lua_createtable(L, static_cast<int>(count), 0);
    lua_settop(L, kRightSlot);
    for (lua_Integer i = 1; i <= count; ++i) {
        lua_geti(L, kSorted, i);
        lua_rawseti(L, kFirstList, i);
    }
    State& s = state_of(L);
    if (!by_function && read_numbers(L, count, s.numbers)) {
        sort_numbers(L, count, s.numbers);
        if (s.numbers.capacity() > 4096) std::vector<OrderedKey>().swap(s.numbers);
        // Written back from the list: a __newindex may sort again.
        for (lua_Integer i = 1; i <= count; ++i) {
            lua_rawgeti(L, kSecondList, i);
            lua_seti(L, kSorted, i);
        }
        return;
    }
    int from = kFirstList;
    int to = kSecondList;
    for (lua_Integer width = 1; width < count; width *= 2) {
        for (lua_Integer first = 1; first <= count; first += 2 * width) {
            const lua_Integer middle = first + width;
            const lua_Integer end = middle + width > count + 1 ? count + 1 : middle + width;
            if (middle >= end) {
                copy_run(L, from, to, first, end);
            } else {
                merge(L, by_function, from, to, first, middle, end);
            }
        }
        const int done = to;
        to = from;
        from = done;
    }
    for (lua_Integer i = 1; i <= count; ++i) {
        lua_rawgeti(L, from, i);
        lua_seti(L, kSorted, i);
    }
}

}  // namespace

int stable_sort(lua_State* L) {
    const lua_Integer count = writable_length(L, kSorted);
    if (count > 1) {
        luaL_argcheck(L, count < INT_MAX, 1, "array too big");
        if (!lua_isnoneornil(L, kOrder)) luaL_checktype(L, kOrder, LUA_TFUNCTION);
        lua_settop(L, kOrder);
        merge_sort(L, count);
    }
    return 0;
}

}  // namespace halvkit::script
