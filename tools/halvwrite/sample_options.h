#pragma once

// The sample's options page: its start page, save slots, music and speech
// layouts and the texts they show.

#include <vector>

#include "tools/halvwrite/panel_builder.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/text_cod_writer.h"

namespace halvwrite {

// OPTION.GAD, DISK.GAD (twelve rows, no scroll buttons of its own) and
// HALV.GAD.
std::vector<SampleLayout> sample_options_layouts();
// The music page's gadgets beside the two arrows MUSIK.GAD already has.
void add_music_page(PanelBuilder& page);
// GAME's titles of the pages, SPEECHKIND and VIDEOKIND.
void add_options_texts(std::vector<TextSection>& sections);

}  // namespace halvwrite
