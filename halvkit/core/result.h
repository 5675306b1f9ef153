#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

namespace halvkit::core {

// The numbers are fixed: the user interface picks its text by them.
enum class ErrorKind : std::int32_t {
    io = 0,
    not_found = 1,
    damaged = 2,
    invalid = 3,
    limit = 4,
    unsupported = 5,
    platform = 6,
    script = 7,
    cancelled = 8,
};

// A failure: its kind and an English message that begins in lower case and
// has no full stop ("cannot open file: " + path).
struct Error {
    ErrorKind kind;
    std::string message;
};

// The value of an operation that succeeds without returning anything.
struct Ok {};

// Either the value (index 0) or the error (index 1), never both. Callers test
// with ok() before taking value() or error(); taking the wrong one throws
// std::bad_variant_access.
template <typename T>
class [[nodiscard]] Result : public std::variant<T, Error> {
public:
    using std::variant<T, Error>::variant;
    using std::variant<T, Error>::operator=;

    bool ok() const noexcept { return this->index() == 0; }

    T& value() & { return std::get<0>(*this); }
    const T& value() const& { return std::get<0>(*this); }
    T&& value() && { return std::get<0>(std::move(*this)); }

    Error& error() & { return std::get<1>(*this); }
    const Error& error() const& { return std::get<1>(*this); }
    Error&& error() && { return std::get<1>(std::move(*this)); }
};

// Puts context in front of an error's message and keeps its kind:
// with_context(e, path) turns "truncated chunk header at offset 3" into
// path + ": truncated chunk header at offset 3".
inline Error with_context(Error error, std::string_view context) {
    std::string message;
    message.reserve(context.size() + 2 + error.message.size());
    message.append(context);
    message.append(": ");
    message.append(error.message);
    return Error{error.kind, std::move(message)};
}

}  // namespace halvkit::core

// The early return: evaluates `expr` (a Result), returns its error from the
// enclosing function when it failed, else moves its value into `lhs`:
//     HALVKIT_TRY(auto table, load_table(path));
//     HALVKIT_TRY(std::ignore, write_file(path, bytes));
#define HALVKIT_TRY(lhs, expr) HALVKIT_TRY_AT(HALVKIT_TRY_NAME(halvkit_try_, __LINE__), lhs, expr)
#define HALVKIT_TRY_NAME(a, b) HALVKIT_TRY_NAME2(a, b)
#define HALVKIT_TRY_NAME2(a, b) a##b
#define HALVKIT_TRY_AT(tmp, lhs, expr)            \
    auto tmp = (expr);                            \
    if (!tmp.ok()) return std::move(tmp).error(); \
    lhs = std::move(tmp).value()
