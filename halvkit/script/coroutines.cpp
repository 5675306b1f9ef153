// Coroutines as the library has them, with two differences. The count hook
// counts per thread and a thread starts with a fresh countdown, so a
// coroutine that runs less than one interval before it yields would never be
// counted: before every resume (and every close, which runs the coroutine's
// pending __close handlers on its thread) its hook starts afresh at a short
// interval and the resume is paid for that interval in advance. And closing
// coroutines inside each other's __close handlers is bounded, since the
// library runs out of C stack there.
#include "halvkit/script/sandbox_state.h"

namespace halvkit::script {

namespace {

constexpr int kResumeInterval = 100;
constexpr int kMostClosing = 100;

// Prepares the thread `co` to run on behalf of `L`.
void pay_resume(lua_State* L, lua_State* co) {
    charge(L, kResumeInterval);
    lua_sethook(co, count_instructions, LUA_MASKCOUNT, kResumeInterval);
}

// A call that ran past the limit inside the coroutine stops its caller too.
void stop_when_over(lua_State* L) {
    const State& s = state_of(L);
    if (s.instructions > s.limits.instructions) stop_running(L);
}

lua_State* coroutine_argument(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argexpected(L, co != nullptr, 1, "coroutine");
    return co;
}

// Moves `count` arguments to the coroutine and resumes it: the number of
// results moved back, or -1 with the error on top.
int resume(lua_State* L, lua_State* co, int count) {
    if (!lua_checkstack(co, count)) {
        lua_pushliteral(L, "too many arguments to resume");
        return -1;
    }
    pay_resume(L, co);
    lua_xmove(L, co, count);
    int results = 0;
    State& s = state_of(L);
    s.running = co;
    const int status = lua_resume(co, L, count, &results);
    s.running = L;
    stop_when_over(L);
    if (status == LUA_OK || status == LUA_YIELD) {
        if (!lua_checkstack(L, results + 1)) {
            lua_pop(co, results);
            lua_pushliteral(L, "too many results to resume");
            return -1;
        }
        lua_xmove(co, L, results);
        return results;
    }
    lua_xmove(co, L, 1);
    return -1;
}

// Runs the coroutine's pending __close handlers on its thread.
int close_thread(lua_State* L, lua_State* co) {
    State& s = state_of(L);
    if (s.closing >= kMostClosing) {
        return luaL_error(L, "coroutine.close: coroutines closed inside each other more than %d deep",
                          kMostClosing);
    }
    pay_resume(L, co);
    ++s.closing;
    s.running = co;
    const int status = lua_resetthread(co);
    s.running = L;
    --s.closing;
    stop_when_over(L);
    return status;
}

int safe_resume(lua_State* L) {
    lua_State* co = coroutine_argument(L);
    const int results = resume(L, co, lua_gettop(L) - 1);
    if (results < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(results + 1));
    return results + 1;
}

int wrapped_call(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int results = resume(L, co, lua_gettop(L));
    if (results >= 0) return results;
    int status = lua_status(co);
    if (status != LUA_OK && status != LUA_YIELD) {
        status = close_thread(L, co);
        lua_xmove(co, L, 1);
    }
    if (status != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

int safe_wrap(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, wrapped_call, 1);
    return 1;
}

enum class Status { running, dead, suspended, normal };

Status status_of(lua_State* L, lua_State* co) {
    if (L == co) return Status::running;
    switch (lua_status(co)) {
        case LUA_YIELD:
            return Status::suspended;
        case LUA_OK: {
            lua_Debug frame;
            if (lua_getstack(co, 0, &frame)) return Status::normal;
            return lua_gettop(co) == 0 ? Status::dead : Status::suspended;
        }
        default:
            return Status::dead;
    }
}

int safe_close(lua_State* L) {
    lua_State* co = coroutine_argument(L);
    const Status status = status_of(L, co);
    if (status == Status::running || status == Status::normal) {
        return luaL_error(L, "cannot close a %s coroutine", status == Status::running ? "running" : "normal");
    }
    if (close_thread(L, co) == LUA_OK) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    lua_xmove(co, L, 1);
    return 2;
}

}  // namespace

void open_coroutines(lua_State* L) {
    lua_getglobal(L, LUA_COLIBNAME);
    lua_pushcfunction(L, safe_resume);
    lua_setfield(L, -2, "resume");
    lua_pushcfunction(L, safe_wrap);
    lua_setfield(L, -2, "wrap");
    lua_pushcfunction(L, safe_close);
    lua_setfield(L, -2, "close");
    lua_pop(L, 1);
}

}  // namespace halvkit::script
