#pragma once

#include <cstdint>
#include <string>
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

// Either the value (index 0) or the error (index 1), never both.
template <typename T>
class Result : public std::variant<T, Error> {
public:
    using std::variant<T, Error>::variant;
    using std::variant<T, Error>::operator=;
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
