#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::app {

// A party of the map that no player leads, each present at most once.
enum class EditorNeutral : std::uint8_t { natives = 0, pirates = 1, trader = 2 };

// One human or computer player of the edited map, with how it stands
// towards the others and towards the neutral parties.
struct EditorPlayer {
    struct Standing {
        bool peace = false;
        bool trade = false;

        friend bool operator==(const Standing&, const Standing&) = default;
    };
    // Towards natives, pirates or the free trader; without a value of the
    // model: at peace, trading, goodwill 200, not lasting.
    struct Towards {
        bool peace = true;
        bool trade = true;
        std::uint32_t goodwill = 200;
        bool lasting = false;

        friend bool operator==(const Towards&, const Towards&) = default;
    };

    std::uint8_t slot = 0;
    std::string label;
    std::string name;
    bool human = false;
    std::uint16_t banner = 0;
    std::int32_t money = 0;
    std::uint16_t monuments = 0;
    std::uint16_t arches = 0;
    std::string colour;
    std::uint8_t faction = 0;
    std::string faction_name;
    std::vector<Standing> standings;  // one per editor player, itself included
    std::vector<Towards> towards;     // one per neutral party

    friend bool operator==(const EditorPlayer&, const EditorPlayer&) = default;
};

}  // namespace tavro::app
