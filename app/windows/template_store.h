#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/input/build_tool.h"

namespace tavro::app {

// A group of buildings saved under a name, one text file each.
struct BuildTemplate {
    std::string name;  // Windows-1252
    BuildTool::Layout layout;
    std::string file;  // UTF-8, the file's name inside the store's folder
    friend bool operator==(const BuildTemplate&, const BuildTemplate&) = default;
};

// The file text of a template: a comment line, the name, the size and one
// line per building.
std::string write_template(const BuildTemplate& entry);
// A template from a file's bytes, read line by line; lines that cannot be
// read are passed over. None without a valid size or without a building
// inside it. Its `file` stays empty.
std::optional<BuildTemplate> read_template(std::string_view text);
// The name without control characters, blanks around it and anything past
// 24 characters; it may become empty.
std::string clean_template_name(std::string_view text);

// The player's saved templates: the files of one folder, kept sorted by name.
// Nothing here writes messages; what fails answers false and changes nothing.
struct TemplateStore {
    std::filesystem::path folder;
    std::vector<BuildTemplate> templates;

    // Reads every template file of the folder again; files that are no
    // templates are passed over, and a missing folder holds none.
    void load();
    // By the names' bytes, keeping the order of equal names.
    void sort();
    bool write(const BuildTemplate& entry) const;
    // Stores the layout under the cleaned name (a default name when nothing
    // is left of it) in a new numbered file.
    bool add(std::string_view name, const BuildTool::Layout& layout);
    // "template.default" with the first number from the count on that no
    // template is named by.
    std::string next_name() const;
    bool rename(std::uint64_t index, std::string_view name);
    // A file already gone is no error: the template is dropped all the same.
    bool remove(std::uint64_t index);
};

}  // namespace tavro::app
