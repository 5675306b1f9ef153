/*
 * Fills printf-style texts from typed arguments without calling printf. One pass copies plain
 * characters and, at each percent sign, reads the specification up to its conversion letter and
 * takes the next argument. The argument's own type decides how it is read, so a letter that does
 * not fit it converts the value instead of misreading it. Both overloads run the same loop.
 */
#include "ui/format_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tavro::ui {

namespace {

constexpr std::size_t kRealLimit = 63;

std::string as_integer(const FormatArg& value) {
    if (const auto* text = std::get_if<std::string_view>(&value)) return std::string(*text);
    long long number = 0;
    if (const auto* integer = std::get_if<long long>(&value)) {
        number = *integer;
    } else {
        // Converting a real beyond long long is undefined; such values
        // saturate and NaN reads as 0.
        const double real = std::trunc(std::get<double>(value));
        // A double holds 2^63 exactly but not the largest long long, one below it. Hence ">=" at
        // the top, while -2^63 itself still converts.
        constexpr double kTop = 9223372036854775808.0;  // 2^63
        if (std::isnan(real)) {
            number = 0;
        } else if (real >= kTop) {
            number = std::numeric_limits<long long>::max();
        } else if (real < -kTop) {
            number = std::numeric_limits<long long>::min();
        } else {
            number = static_cast<long long>(real);
        }
    }
    return std::to_string(number);
}

// C's "%.*f" as the "C" locale writes it, cut at 63 characters. std::to_chars
// never looks at the process locale, and its fixed form is printf's.
void append_real(std::string& out, double value, int precision) {
    // The longest text: a sign, 309 digits, the point and 999 decimals.
    char buffer[1400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc{}) return;
    const std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
    out.append(buffer, std::min(length, kRealLimit));
}

bool is_spec_character(char c) {
    return c == ' ' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

}  // namespace

std::string format_text(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size());
    std::size_t next_arg = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        if (format[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        std::size_t at = i + 1;
        bool has_precision = false;
        int number = 0;
        while (at < format.size() && is_spec_character(format[at])) {
            const char s = format[at];
            if (s == '.') {
                has_precision = true;
                number = 0;
            } else if (s >= '0' && s <= '9' && number <= 99) {
                // Digits stop counting once the number has three, so it never passes 999 and fits
                // append_real's buffer: "%.12345f" reads as 123. A point starts the number anew,
                // which drops the width: "%5.2f" ends with 2.
                number = number * 10 + (s - '0');
            }
            ++at;
        }
        // The text ended before a conversion letter, so the rest stays as written, percent sign
        // included.
        if (at == format.size()) {
            out.append(format.substr(i));
            break;
        }
        const char conversion = format[at];
        const FormatArg* arg = next_arg < args.size() ? &args[next_arg] : nullptr;
        switch (conversion) {
            case 'd':
            case 'i':
            case 'u':
            case 's':
                if (arg != nullptr) out.append(as_integer(*arg));
                ++next_arg;
                break;
            case 'f':
                if (arg != nullptr) {
                    if (const auto* text = std::get_if<std::string_view>(arg)) {
                        out.append(*text);
                    } else {
                        const double real = std::holds_alternative<double>(*arg)
                                                ? std::get<double>(*arg)
                                                : static_cast<double>(std::get<long long>(*arg));
                        append_real(out, real, has_precision ? number : 6);
                    }
                }
                ++next_arg;
                break;
            default:
                // No argument is used up here: "%x %d" with the single argument 7 gives "%x 7".
                out.append(format.substr(i, at + 1 - i));
                break;
        }
        i = at + 1;
    }
    return out;
}

std::string format_text(std::string_view format, std::initializer_list<FormatArg> args) {
    return format_text(format, std::span<const FormatArg>(args.begin(), args.size()));
}

}  // namespace tavro::ui
