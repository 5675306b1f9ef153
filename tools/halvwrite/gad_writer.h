#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "assets/gadget_layout.h"
#include "tools/halvwrite/cod_writer.h"

namespace halvwrite {

// Layout files ("GADDATA/*.GAD") are plain text in the object-table language;
// CodBuilder::text is the file as it lies on disk.

// The line include "name".
void gad_include(CodBuilder& b, std::string_view name);

// "NAME = value", a named constant of the layout.
void gad_constant(CodBuilder& b, std::string_view name, std::int32_t value);

// One GADGET record with every key the gadget has; a kind from 0 to 10 is
// written by its name. A slider whose size is 0 is written as such, so the
// reader's default shows. With `only_set`, a key whose values are all 0 (the
// reader's default) is left out.
void gad_gadget(CodBuilder& b, std::int64_t number, const tavro::assets::Gadget& gadget,
                bool only_set = false);

// A value as the language reads it back: the smallest 32-bit number has no
// literal of its own and is written as a difference.
std::string gad_number(std::int64_t value);

}  // namespace halvwrite
