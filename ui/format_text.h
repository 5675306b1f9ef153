#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tavro::ui {

// An argument of Halvoria's printf-style texts: an integer, a real number or a
// Windows-1252 text.
using FormatArg = std::variant<long long, double, std::string_view>;

// The format with its "%d", "%i", "%u", "%f" and "%s" filled from the
// arguments in order; "%%" is one percent sign, any other conversion stays
// as written and takes no argument. Flags and widths are read and have no
// effect; a precision is used by "%f" alone. Never fails and never reads past
// the arguments: a placeholder without one gives nothing.
std::string format_text(std::string_view format, std::span<const FormatArg> args);
std::string format_text(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace tavro::ui
