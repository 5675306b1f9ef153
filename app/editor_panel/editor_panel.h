#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::app {

// The map editor's side panel: one page at a time. It reads only the
// editor's snapshots and answers with requests; until its pages are drawn
// it holds the page and the typed text.
struct EditorPanel {
    enum class Page : std::uint8_t {
        document = 0,
        new_map = 1,
        open = 2,
        save = 3,
        selection = 4,
        view = 5,
        check = 6,
        islands = 7,
        world_size = 8,
        fertility = 9,
        open_island = 10,
        terrain = 11,
        objects = 12,
        city_name = 13,
        city_goods = 14,
        city_trade = 15,
        city_ware = 16,
        ship_cargo = 17,
        ship_route = 18,
        players = 19,
        player_name = 20,
        relations = 21,
        rules = 22,
        random = 23,
        goals = 24,
        goal_text = 25,
        scenario = 26,
        scenario_text = 27,
        find = 28,
        markers = 29,
        marker_name = 30,
        script = 31,
        open_script = 32,
        packages = 33,
        package_save = 34,
        campaign = 35,
        neutrals = 36,
        sound = 37,
        test_as = 38,
    };

    // The islands page's choices, sent with its requests: a template or an
    // own shape, an island or a placeholder, the climate (0 north, 1 south,
    // from 2 the world's climates), the size class and the template number
    // or the own shape's seed.
    struct IslandDraft {
        bool own_shape = false;
        bool placeholder = false;
        std::uint8_t climate = 0;
        std::uint8_t size_class = 2;
        std::uint64_t number = 0;

        friend bool operator==(const IslandDraft&, const IslandDraft&) = default;
    };

    Page page = Page::document;
    // What is being typed on a name page, and the find text.
    std::string text;
    IslandDraft island_draft;
    // The player chosen on the players pages, which a rename changes; it
    // may lie past the last player, whoever reads it clamps it.
    std::uint64_t player_row = 0;

    void show_document() { page = Page::document; }
    // The map's selection changed: whether the panel may show it. Until its
    // pages are drawn it keeps its page and lets every selection through.
    bool show_selection() { return true; }
    // The page takes typed text.
    bool takes_text() const { return false; }
    // The typed text while the find page shows.
    std::string find_text() const { return {}; }
    // The name page, to save the map under a name.
    void ask_name(std::string_view name);
    // The name with the blanks at both ends dropped.
    static std::string clean_name(std::string_view name);
};

}  // namespace tavro::app
