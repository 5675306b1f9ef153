#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::app {

// What the template window asks the game screen to do with the store.
struct TemplateRequest {
    static constexpr std::uint8_t kTake = 0;
    static constexpr std::uint8_t kRename = 1;
    static constexpr std::uint8_t kRemove = 2;
    static constexpr std::uint8_t kSave = 3;

    std::uint8_t kind = kTake;
    std::uint64_t index = 0;  // into the store's sorted list; 0 for a save
    std::string name;         // Windows-1252; for a rename or a save
    friend bool operator==(const TemplateRequest&, const TemplateRequest&) = default;
};

// One template as the window lists it. The previews and bills come with the
// window itself; the list needs only the name and the size.
struct TemplateEntry {
    std::string name;  // Windows-1252; empty for the layout about to be saved
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const TemplateEntry&, const TemplateEntry&) = default;
};

// The stored templates in the store's order, and the layout the build tool
// holds in copy mode (an empty entry when it holds none).
struct TemplatesModel {
    std::vector<TemplateEntry> entries;
    TemplateEntry pending;
};

// The window of the stored templates; only its pages so far.
struct TemplateWindow {
    static constexpr std::uint8_t kClosed = 0;
    static constexpr std::uint8_t kList = 1;
    static constexpr std::uint8_t kSave = 2;

    std::uint8_t page = kClosed;
    // The name field of the save page, Windows-1252.
    std::string name_text;

    bool is_open() const { return page != kClosed; }
    void open_list() { page = kList; }
    // The save page, proposing the name.
    void open_save(std::string_view name);
    void close() { page = kClosed; }
};

}  // namespace tavro::app
