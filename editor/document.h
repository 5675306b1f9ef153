#pragma once

// The map under edit: its World, the undo history of the edits made to it and
// the serial of the state last written. It reads and writes byte spans; files,
// names and messages are the editor session's business.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "editor/history.h"
#include "halvkit/core/result.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
struct GameDirectory;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

class Document {
public:
    // What the editor session gives its documents.
    static constexpr std::uint64_t kBudget = 268'435'456;

    // Owns the world.
    Document(sim::World world, std::uint64_t budget);
    // A document over a world that belongs to someone else.
    static Document edit(sim::World& world, std::uint64_t budget);

    Document(Document&& other);
    Document& operator=(Document&& other) noexcept;
    ~Document();

    // The map in the bytes: an own savegame, else one of Halvoria's chunk
    // files, which needs the installation (`game`).
    static halvkit::core::Result<sim::World> read(std::span<const std::uint8_t> bytes,
                                                  const assets::BuildingTable& buildings,
                                                  const assets::GameDirectory* game,
                                                  std::vector<std::string>* warnings,
                                                  const assets::FigureTable* figures);
    // As read, without the records of fallen towers, in a new unchanged document.
    static halvkit::core::Result<Document> open(std::span<const std::uint8_t> bytes,
                                                const assets::BuildingTable& buildings,
                                                const assets::GameDirectory* game,
                                                std::vector<std::string>* warnings,
                                                const assets::FigureTable* figures);

    // Why the map cannot be saved as a scenario; empty when it can.
    std::vector<std::string> check_scenario() const;

    // The map as a scenario in the own savegame format, with a description.
    halvkit::core::Result<std::vector<std::uint8_t>> save(const assets::BuildingTable& buildings);
    // The map as an ordinary own savegame, marked as made in the editor.
    halvkit::core::Result<std::vector<std::uint8_t>> save_game(const assets::BuildingTable& buildings);

    void perform(std::unique_ptr<Operation> operation);
    // Whether the world differs from the state last saved.
    bool changed() const { return history.current_serial() != saved_serial; }

    // Declared first, so that it is destroyed after the history's steps.
    std::unique_ptr<sim::World> owned;
    sim::World* world = nullptr;
    History history;
    std::uint64_t saved_serial = 0;

private:
    Document(std::unique_ptr<sim::World> owned_world, sim::World* edited, std::uint64_t budget);
};

// Drops the tower records whose tower no longer stands, keeping the order of
// the others; answers how many it dropped.
std::size_t forget_fallen_towers(sim::World& world, const assets::BuildingTable& buildings);

}  // namespace tavro::editor
