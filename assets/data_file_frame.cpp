#include "assets/data_file_frame.h"

namespace tavro::assets {

std::string line_of(std::string_view label, std::uint64_t line) {
    std::string out(label);
    out += " line ";
    out += std::to_string(line);
    out += ": ";
    return out;
}

}  // namespace tavro::assets
