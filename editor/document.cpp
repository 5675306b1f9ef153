/*
 * Carries one map from bytes to an edited world and back to bytes. Opening picks the decoder,
 * drops the records of towers that no longer stand and wraps the world in a document. Edits then
 * go through perform, which leaves it to the history to run them on the world and to keep the
 * serial of the current state. Both ways of saving validate the world before encoding it and note
 * the serial only when the encoding succeeds, so changed() compares against the last bytes
 * produced.
 */
#include "editor/document.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "editor/fallen_towers.h"
#include "editor/operation.h"
#include "sim/construction/builder.h"
#include "sim/generation/world_start.h"
#include "sim/save/savegame.h"
#include "sim/world/building_at.h"
#include "sim/world/load_world.h"
#include "sim/world/scenario_checks.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Result;

namespace {

// 1024 * 1024 bytes. The message in check_scenario spells this limit and the next one out in
// words, so they have to be changed together.
constexpr std::size_t kMaxScript = 1'048'576;
constexpr std::size_t kMaxEditorState = 4'194'304;

// Used by save and save_game alike, so a change here affects both kinds of output.
const sim::SaveOptions kSaveOptions{true, false};

// Whether the record's tower still stands: a watch tower whose origin is the
// record's place.
bool tower_stands(const sim::World& world, const assets::BuildingTable& buildings, const sim::Tower& tower) {
    // A record naming an island that does not exist counts as fallen, and the lookup below is not
    // reached with a bad index.
    if (tower.island >= world.islands.size()) return false;
    const sim::TilePos place{tower.x, tower.y};
    const std::optional<sim::BuildingAt> at = sim::building_at(world, buildings, tower.island, place);
    // Being covered by a tower is not enough: if the tower's origin is (10, 4), a record at (11,
    // 4) is dropped. An empty tile ends the test before the optional is read.
    return at && at->type->production_kind == sim::production_kind::kWatchTower && at->origin == place;
}

// The predicate runs while remove_if is still moving records, so it may look at the record it is
// given and at the rest of the world, but must not rely on world.towers.
template <typename Doomed>
std::size_t erase_towers(sim::World& world, Doomed doomed) {
    const auto first = std::remove_if(world.towers.begin(), world.towers.end(), doomed);
    // Counted before the erase, which invalidates the iterator.
    const auto dropped = static_cast<std::size_t>(world.towers.end() - first);
    world.towers.erase(first, world.towers.end());
    return dropped;
}

// Reading, step 2 to 4: one of Halvoria's chunk files, its plan of islands
// kept as it stands.
Result<sim::World> read_original(std::span<const std::uint8_t> bytes, const assets::BuildingTable& buildings,
                                 const assets::GameDirectory* game, std::vector<std::string>* warnings) {
    // The game directory is needed on this path alone; an own savegame opens without it.
    if (game == nullptr) {
        return Error{ErrorKind::unsupported, "editor: a file of the original needs the game's directory"};
    }
    HALVKIT_TRY(const assets::ChunkFile chunks,
                assets::ChunkFile::from_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    sim::WorldStart start;
    start.keep_plan = true;
    return sim::load_world(chunks, buildings, *game, warnings, start);
}

}  // namespace

// All methods work through the plain pointer, and the owning one only decides who frees the world.
// It is null for a document over someone else's world.
Document::Document(std::unique_ptr<sim::World> owned_world, sim::World* edited, std::uint64_t budget)
    : owned(std::move(owned_world)), world(edited), history(budget) {}

Document::Document(sim::World world_to_own, std::uint64_t budget)
    : Document(std::make_unique<sim::World>(std::move(world_to_own)), nullptr, budget) {
    // Set in the body because the address is known only once the world has its place on the heap.
    // It stays there when the document is moved, so the pointer remains valid.
    world = owned.get();
}

// The caller keeps the world and must let it live longer than the document, whose history and
// saves go on using it.
Document Document::edit(sim::World& world, std::uint64_t budget) {
    return Document(nullptr, &world, budget);
}

// Defaulted here and not in the header, where World is only declared: destroying a unique_ptr to
// it needs the complete type.
Document::Document(Document&& other) = default;
Document& Document::operator=(Document&& other) noexcept = default;
Document::~Document() = default;

Result<sim::World> Document::read(std::span<const std::uint8_t> bytes, const assets::BuildingTable& buildings,
                                  const assets::GameDirectory* game, std::vector<std::string>* warnings,
                                  const assets::FigureTable* figures) {
    // A damaged own file stays an own file: it is never tried as a chunk file.
    if (sim::is_tavrolan_save(bytes)) return sim::read_game(bytes, buildings, warnings, figures);
    return read_original(bytes, buildings, game, warnings);
}

Result<Document> Document::open(std::span<const std::uint8_t> bytes, const assets::BuildingTable& buildings,
                                const assets::GameDirectory* game, std::vector<std::string>* warnings,
                                const assets::FigureTable* figures) {
    HALVKIT_TRY(sim::World world, read(bytes, buildings, game, warnings, figures));
    // Done before the document exists, so the cleaning is no step in the history and cannot be
    // undone.
    forget_fallen_towers(world, buildings);
    return Document(std::move(world), kBudget);
}

// Gathers all problems for display, whereas save reports only the first. A missing description is
// not among them, since save adds one.
std::vector<std::string> Document::check_scenario() const {
    std::vector<std::string> problems;
    if (world->scenario_info) problems = sim::check_scenario_info(*world->scenario_info);
    const std::vector<std::string> markers = sim::check_markers(world->markers, world->width, world->height);
    problems.insert(problems.end(), markers.begin(), markers.end());
    if (world->scenario_script.size() > kMaxScript) problems.emplace_back("the script is larger than 1 MiB");
    if (world->editor_state.size() > kMaxEditorState) {
        problems.emplace_back("the editor's state is larger than 4 MiB");
    }
    return problems;
}

Result<std::vector<std::uint8_t>> Document::save(const assets::BuildingTable& buildings) {
    const std::vector<std::string> problems = check_scenario();
    if (!problems.empty()) return Error{ErrorKind::damaged, "scenario: " + problems.front()};
    HALVKIT_TRY(std::ignore, sim::validate(*world));
    const bool describe = !world->scenario_info;
    // Goes through the history like any edit, so the user can undo the added description. It comes
    // after the checks, so a refused save adds nothing.
    if (describe) perform(std::make_unique<ScenarioInfoEdit>(std::nullopt, sim::ScenarioInfo{}));
    Result<std::vector<std::uint8_t>> bytes = sim::write_game(*world, buildings, nullptr, kSaveOptions);
    if (bytes.ok()) {
        // Read after the description was added, so that step counts as saved too.
        saved_serial = history.current_serial();
    } else if (describe) {
        // Takes back the description added above, so a failed encoding does not leave it on the
        // map.
        history.undo(*world);
    }
    return bytes;
}

// Runs only the general validation, not check_scenario, so a script over the scenario limit does
// not stop it.
Result<std::vector<std::uint8_t>> Document::save_game(const assets::BuildingTable& buildings) {
    HALVKIT_TRY(std::ignore, sim::validate(*world));
    // Not an edit: the mark stays, also when the encoding fails.
    world->edited = true;
    Result<std::vector<std::uint8_t>> bytes = sim::write_game(*world, buildings, nullptr, kSaveOptions);
    if (bytes.ok()) saved_serial = history.current_serial();
    return bytes;
}

void Document::perform(std::unique_ptr<Operation> operation) {
    history.perform(*world, std::move(operation));
}

std::size_t forget_fallen_towers(sim::World& world, const assets::BuildingTable& buildings) {
    return erase_towers(world,
                        [&](const sim::Tower& tower) { return !tower_stands(world, buildings, tower); });
}

// Tests the towers of one island only. With three islands and island 1 asked for, a record on
// island 2 is kept untested, one on island 1 is tested, and one naming island 5 is dropped because
// no such island exists.
std::size_t forget_fallen_towers(sim::World& world, const assets::BuildingTable& buildings,
                                 std::uint16_t island) {
    const std::size_t count = world.islands.size();
    return erase_towers(world, [&](const sim::Tower& tower) {
        if (tower.island >= count) return true;
        return tower.island == island && !tower_stands(world, buildings, tower);
    });
}

}  // namespace tavro::editor
