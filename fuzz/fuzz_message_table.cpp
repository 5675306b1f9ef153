#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/windows/message_table.h"

namespace fs = std::filesystem;
namespace tapp = tavro::app;

namespace {

void put_u16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

// A mono 16-bit WAVE file of a few hundred samples.
std::string small_wave() {
    const std::uint32_t samples = 400;
    std::string out = "RIFF";
    put_u32(out, 36 + samples * 2);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1);
    put_u16(out, 1);
    put_u32(out, 22050);
    put_u32(out, 44100);
    put_u16(out, 2);
    put_u16(out, 16);
    out += "data";
    put_u32(out, samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i) put_u16(out, (i * 97) & 0xFFFF);
    return out;
}

// A package folder with one sound and one video, removed when the process
// ends; the loader only reads it.
struct Package {
    fs::path root;

    Package() : root(fs::temp_directory_path() / ("tavro-fuzz-messages-" + std::to_string(::getpid()))) {
        std::error_code ec;
        fs::remove_all(root, ec);
        fs::create_directories(root / "sounds");
        fs::create_directories(root / "clips");
        std::ofstream(root / "sounds" / "bell.wav", std::ios::binary) << small_wave();
        std::ofstream(root / "clips" / "intro.webm", std::ios::binary) << std::string("\x1A\x45\xDF\xA3", 4);
    }
    ~Package() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
};

}  // namespace

// Whatever the file says, the built-in messages stay where they are, every
// id finds its own definition, and the package videos stay few, distinct and
// inside the package.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Package package;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tapp::MessageTable table;
    std::vector<std::string> problems;
    const auto result = table.load_package("fuzz", text, package.root, problems);
    if (!result.ok() && table.definitions.size() != 112) std::abort();
    if (table.definitions.size() < 112 || table.ids.size() != table.definitions.size()) std::abort();
    for (std::size_t i = 0; i < table.definitions.size(); ++i) {
        const auto found = table.find(table.definitions[i].id);
        if (!found || *found != i) std::abort();
        if (i >= 112 && table.definitions[i].id.rfind("fuzz:", 0) != 0) std::abort();
        (void)table.text(static_cast<std::uint32_t>(i), "en", {{"city", "{city}"}});
    }
    if (table.package_videos.size() > 1) std::abort();
    for (const fs::path& video : table.package_videos) {
        if (video != (package.root / "clips" / "intro.webm").lexically_normal()) std::abort();
    }
    return 0;
}
