#pragma once

#include <string>
#include <vector>

#include "app/hud/key_help.h"
#include "ui/font.h"

namespace tavro::app {

// A key help page's measures for a box width, in units: the column width,
// the widest keys text, the keys' and the descriptions' widths.
struct HelpColumns {
    double column = 0.0;
    double widest_keys = 0.0;
    double keys_width = 0.0;
    double text_width = 0.0;
};

HelpColumns help_columns(const ui::Font* font, const KeyHelpPage& page, double width);

// Every line's description in rows, by section and line; an empty text is
// one empty row.
using HelpRows = std::vector<std::vector<std::vector<std::string>>>;
HelpRows help_wrapped(const ui::Font* font, const KeyHelpPage& page, double text_width);

// The page's rows of a line as `key_help_rows` and `key_help_cell` count them.
KeyHelpHeight help_height(const HelpRows& rows);

}  // namespace tavro::app
