/*
 * Turns a request for an island into a finished island record, from the shape generator or from a
 * template file. On the template path the seed picks a number, the number decides between
 * Halvoria's files and the package islands, and the file's first island is taken. Both paths meet
 * in the step that resets the header for a fresh start and then builds the map. Climate and size
 * class are normalised in one place, so that counting, choosing and loading agree on them.
 */
#include "editor/new_island.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/island_templates.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Result;

namespace {

namespace templates = assets::templates;

// Keeps bit 0 only, so that a climate of 3 counts as 1 and the result can index the two climates.
std::uint8_t climate_of(const NewIsland& request) {
    return request.climate & 1;
}

// Caps the class before it serves as a table index: 7 becomes 4, while 0 to 4 stay as they are.
std::uint8_t class_of(const NewIsland& request) {
    return std::min<std::uint8_t>(request.size_class, 4);
}

std::uint16_t halvoria_count(const NewIsland& request) {
    return templates::kTemplateCount[climate_of(request)][class_of(request)];
}

// Halvoria's templates of the climate and class plus the package islands of both.
std::uint64_t template_count(const NewIsland& request) {
    // The islands' own values are compared as they stand; only the request's are normalised.
    const auto same = [&](const sim::PackageIsland& island) {
        return island.climate == climate_of(request) && island.size_class == class_of(request);
    };
    return halvoria_count(request) +
           static_cast<std::uint64_t>(
               std::count_if(request.package_islands.begin(), request.package_islands.end(), same));
}

// A template file and the name its refusals give.
struct TemplateFile {
    assets::ChunkFile file;
    std::string name;
};

// Needs the game directory, which may be null for package templates and generated shapes because
// neither of them comes through here.
Result<TemplateFile> halvoria_template(const NewIsland& request, std::uint16_t number,
                                       const assets::GameDirectory* game) {
    if (game == nullptr) return Error{ErrorKind::not_found, "the original's island templates are not there"};
    const std::string name = templates::template_path(climate_of(request), class_of(request), number, false);
    const std::optional<std::filesystem::path> path = game->resolve(name);
    if (!path) return Error{ErrorKind::not_found, "island template not found: " + name};
    HALVKIT_TRY(assets::ChunkFile file, assets::ChunkFile::load(*path));
    return TemplateFile{std::move(file), name};
}

Result<TemplateFile> package_template_file(const NewIsland& request, std::uint16_t number) {
    // The number goes in as it was chosen, without Halvoria's count taken off, together with the
    // same climate and class that the choice was made with.
    const sim::PackageIsland* island =
        sim::package_template(request.package_islands, climate_of(request), class_of(request), number);
    if (island == nullptr) {
        return Error{ErrorKind::not_found, "island template not found: " + std::to_string(number)};
    }
    HALVKIT_TRY(assets::ChunkFile file, assets::ChunkFile::load(island->file));
    return TemplateFile{std::move(file), island->id};
}

// The chosen template's first island, its header marked with where it came from.
Result<assets::Island> template_island(const NewIsland& request, const assets::GameDirectory* game) {
    const std::uint16_t number = template_choice(request);
    // With 12 templates of Halvoria, numbers 0 to 11 are Halvoria's and 12 is the first that goes
    // to the package islands.
    const bool halvoria = number < halvoria_count(request);
    HALVKIT_TRY(TemplateFile chosen,
                halvoria ? halvoria_template(request, number, game) : package_template_file(request, number));
    HALVKIT_TRY(assets::Island island, first_island(chosen.file, chosen.name));
    // A package island has no number among Halvoria's templates, so it is marked 0xFFFF. Preparing
    // the header later leaves this field and the size class alone.
    island.header.template_number = halvoria ? number : 0xFFFF;
    island.header.size_class = class_of(request);
    return island;
}

// Only the two per-game bits are taken out of the flags, the others survive: 0x07 becomes 0x02.
void clear_game_values(assets::IslandHeader& header) {
    header.player_bits = 0;
    header.drought = 0;
    header.explored = 0;
    header.drought_time = 0;
    header.drought_start = 0;
    header.flag2 = 0;
    header.flags &= static_cast<std::uint8_t>(~(kDroughtStartBit | kFlag2Bit));
}

// Overwrites whatever the template or the generator put into these fields, so both kinds of island
// start alike: at position 0, 0, without deposits or craters and with the same crops.
void prepare_header(assets::IslandHeader& header, const NewIsland& request, std::uint16_t number) {
    header.number = number;
    header.x = 0;
    header.y = 0;
    header.climate = climate_of(request);
    header.deposits.clear();
    header.craters.clear();
    header.fertility = kFreshCrops;
    header.no_template = true;
    clear_game_values(header);
    // The template's stored record holds its per-game bytes; nothing reads it after the load.
    header.raw.clear();
}

// One filled layer is enough; an island without layers counts as having no tiles.
bool has_tiles(const assets::Island& island) {
    return std::any_of(island.layers.begin(), island.layers.end(),
                       [](const std::vector<assets::IslandTile>& layer) { return !layer.empty(); });
}

}  // namespace

sim::shapes::ShapeRequest shape_request(const NewIsland& request, std::uint16_t number) {
    const std::uint8_t size_class = class_of(request);
    const auto width = static_cast<std::uint16_t>(templates::kClassWidth[size_class]);
    const auto height = static_cast<std::uint16_t>(templates::kClassHeight[size_class]);
    // Widened before multiplying, since two 16-bit values would otherwise be multiplied as signed
    // int.
    const std::uint32_t area = std::uint32_t{width} * height;
    sim::shapes::ShapeRequest shape;
    shape.width = width;
    shape.height = height;
    shape.climate = climate_of(request);
    shape.size_class = size_class;
    // Only the low byte fits the generator's request, so 300 arrives as 44. The island still gets
    // its full number when its header is prepared.
    shape.number = static_cast<std::uint8_t>(number & 0xFF);
    // Big mountains round down and small ones to the nearest 2000 tiles: an area of 9000 gives
    // 9000 / 3500 = 2 big and 10000 / 2000 = 5 small ones.
    shape.big_mountains = static_cast<std::uint8_t>(area / 3500);
    shape.small_mountains = static_cast<std::uint8_t>((area + 1000) / 2000);
    shape.volcano = 0;
    shape.lakes = 0;
    shape.lake_mountains = 255;
    shape.coast = sim::shapes::Roughness::natural;
    shape.branched = false;
    shape.forest = 1;
    shape.land_share = 0;
    shape.seed = request.seed;
    return shape;
}

std::uint16_t template_choice(const NewIsland& request) {
    // At least 1, to keep the remainder below from dividing by zero. Without any template the
    // choice is 0, which is not below Halvoria's count of 0 and so goes to the package lookup.
    const std::uint64_t count = std::max<std::uint64_t>(template_count(request), 1);
    // The same seed picks the same template only while the count stays the same: seed 17 takes
    // number 2 of 15, but number 1 of 16.
    return static_cast<std::uint16_t>(request.seed % count);
}

Result<assets::Island> first_island(const assets::ChunkFile& file, const std::string& name) {
    HALVKIT_TRY(std::vector<assets::Island> islands, assets::load_islands(file));
    // The empty check has to come first, because front() on an empty list is undefined.
    if (islands.empty() || !has_tiles(islands.front())) {
        return Error{ErrorKind::damaged, "island file without tiles: " + name};
    }
    return std::move(islands.front());
}

Result<sim::WorldIsland> finish_island(assets::Island island, const NewIsland& request, std::uint16_t number,
                                       const assets::BuildingTable& buildings,
                                       std::vector<std::string>* warnings) {
    // The header is prepared before the map is built from the island, and moved out only
    // afterwards; moved earlier, the map would be built from an emptied header.
    prepare_header(island.header, request, number);
    sim::WorldIsland made;
    made.map = sim::IslandMap::from_island(island, buildings, warnings, nullptr);
    made.header() = std::move(island.header);
    made.x = 0;
    made.y = 0;
    made.climate_index = request.package_climate;
    return made;
}

Result<sim::WorldIsland> make_island(const NewIsland& request, std::uint16_t number,
                                     const assets::BuildingTable& buildings,
                                     const assets::GameDirectory* game, std::vector<std::string>* warnings) {
    if (request.kind == NewIsland::kShape) {
        // The generator needs no game directory, so a shape can be made when `game` is null.
        return finish_island(sim::shapes::make_island(shape_request(request, number)), request, number,
                             buildings, warnings);
    }
    HALVKIT_TRY(assets::Island island, template_island(request, game));
    return finish_island(std::move(island), request, number, buildings, warnings);
}

}  // namespace tavro::editor
