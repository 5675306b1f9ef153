#include "app/windows/template_window.h"

#include "app/windows/template_store.h"

namespace tavro::app {

void TemplateWindow::open_save(std::string_view name) {
    page = kSave;
    name_text = clean_template_name(name);
}

}  // namespace tavro::app
