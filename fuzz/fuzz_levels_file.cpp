#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/goods.h"
#include "assets/infra_levels.h"
#include "assets/resident_classes.h"
#include "fuzz/package_folder.h"
#include "tests/assets/class_fixture.h"
#include "tools/halvwrite/sample_packages.h"

namespace ta = tavro::assets;

namespace levels_file_fuzz {

// The five classes of a full installation and the sample harbour's sailors.
std::vector<ta::ResidentClass> sample_classes() {
    ta::Goods goods;
    if (!goods.add({0, "harbour:pearls", 120, 21, "", {{"en", "Pearls"}}}).ok()) std::abort();
    std::vector<ta::ResidentClass> classes = tavro_test::installed_classes();
    std::vector<std::string> warnings;
    ta::apply_classes_file(classes, "harbour", halvwrite::kHarbourClasses, warnings, goods, {});
    if (!warnings.empty() || classes.size() != 6) std::abort();
    return classes;
}

// Level 0 first and as it was, at most 256 levels, each of a known class
// with a message that looks like a reference, package levels once each.
void check(const std::vector<ta::InfraLevel>& levels, std::size_t classes) {
    if (levels.empty() || levels.size() > ta::kMostLevels || !(levels[0] == ta::InfraLevel{})) std::abort();
    std::set<std::string> ids;
    for (const ta::InfraLevel& level : levels) {
        if (level.resident_class >= classes || level.min_residents > 10000000) std::abort();
        if (!level.name.empty() && !ids.insert(level.name).second) std::abort();
        if (level.message && !level.message->empty() &&
            (level.message->find(':') == std::string::npos || level.message->size() > 130)) {
            std::abort();
        }
    }
}

void read(std::vector<ta::InfraLevel> levels, std::string_view text,
          const std::vector<ta::ResidentClass>& classes) {
    std::vector<std::string> warnings;
    ta::apply_levels_file(levels, "pack", text, warnings, classes);
    if (!tavro_fuzz::labelled(warnings, "pack/levels.toml")) std::abort();
    if (levels.empty()) return;  // a file that does not parse adds not even level 0
    check(levels, classes.size());
    const std::size_t kept = levels.size();
    ta::apply_levels_file(levels, "pack", text, warnings, classes);
    if (levels.size() != kept) std::abort();
}

}  // namespace levels_file_fuzz

// Any text, over the 33 levels of a full installation and over an empty
// list: the list stays one a game can hold, and reading the same text again
// adds no level.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<ta::ResidentClass> classes = levels_file_fuzz::sample_classes();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    levels_file_fuzz::read(tavro_test::installed_levels(), text, classes);
    levels_file_fuzz::read({}, text, classes);
    return 0;
}
