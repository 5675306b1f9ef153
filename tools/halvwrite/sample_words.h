#pragma once

#include <vector>

#include "tools/halvwrite/text_cod_writer.h"

namespace halvwrite {

// Words of their own for every line of the sample's texts that still reads
// as its section and number ("GAME 38"), in English: the sample's other
// lines are English and its player colours make the program read it as an
// English installation, so the side panel reads in one language. The lines
// the sample game names already stay as they are.
void add_sample_words(std::vector<TextSection>& sections);

}  // namespace halvwrite
