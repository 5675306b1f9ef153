#pragma once

#include <vector>

#include "tools/halvwrite/text_cod_writer.h"

namespace halvwrite {

// Words of their own, in German as an installation's texts are, for every
// line of the sample's texts that still reads as its section and number
// ("GAME 38"); the lines the sample game names already stay as they are.
void add_sample_words(std::vector<TextSection>& sections);

}  // namespace halvwrite
