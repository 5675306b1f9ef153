// Reading a mods folder of 200 packages (160 folders, 40 zips, 30 files of
// about 4 KB each) whose zip copies are already unpacked, beside the least
// any reader must do: read each folder file once and hash it with XXH64,
// read each zip once and inflate and hash its entries with zlib. And the
// load order of 1,000 packages, each needing the next and the last one
// needing a package that is not there: every removal starts the scan again
// (1,000 scans, about 500,000 needs looked at).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "assets/load_order.h"
#include "assets/mod_package.h"
#include "bench/compare.h"
#include "bench/package_set.h"

namespace {

namespace fs = std::filesystem;
namespace ta = tavro::assets;

fs::path scratch() {
    static const fs::path folder =
        fs::temp_directory_path() / ("tavro_bench_packages_" + std::to_string(::getpid()));
    return folder;
}

fs::path mods_folder() {
    return scratch() / "mods";
}

std::vector<std::uint8_t> whole_file(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        bytes.resize(at);
    }
    ::close(fd);
    return bytes;
}

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Every entry of a zip that the set wrote, by its local headers, inflated
// into a buffer of its size and hashed.
std::uint64_t inflate_zip(const std::vector<std::uint8_t>& zip) {
    std::uint64_t hash = 0;
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    while (at + 30 <= zip.size() && le(zip, at, 4) == 0x04034b50) {
        const std::uint32_t packed = le(zip, at + 18, 4);
        const std::uint32_t size = le(zip, at + 22, 4);
        const std::size_t data = at + 30 + le(zip, at + 26, 2) + le(zip, at + 28, 2);
        out.resize(size);
        z_stream s{};
        inflateInit2(&s, -15);
        s.next_in = const_cast<Bytef*>(zip.data() + data);
        s.avail_in = packed;
        s.next_out = out.data();
        s.avail_out = size;
        inflate(&s, Z_FINISH);
        inflateEnd(&s);
        hash = XXH64(out.data(), out.size(), hash);
        at = data + packed;
    }
    return hash;
}

void load_kit(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> warnings;
        benchmark::DoNotOptimize(ta::load_mod_packages(mods_folder(), warnings, {}));
        if (!warnings.empty()) state.SkipWithError(warnings.front().c_str());
    }
}

void load_reference(benchmark::State& state) {
    for (auto _ : state) {
        std::uint64_t hash = 0;
        for (const auto& entry : fs::directory_iterator(mods_folder())) {
            if (entry.is_directory()) {
                for (const auto& file : fs::recursive_directory_iterator(entry.path())) {
                    if (!file.is_regular_file()) continue;
                    const std::vector<std::uint8_t> bytes = whole_file(file.path());
                    hash = XXH64(bytes.data(), bytes.size(), hash);
                }
            } else {
                hash ^= inflate_zip(whole_file(entry.path()));
            }
        }
        benchmark::DoNotOptimize(hash);
    }
}

std::vector<ta::ModPackage> chain(int count) {
    std::vector<ta::ModPackage> packages(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ta::ModPackage& p = packages[static_cast<std::size_t>(i)];
        p.id = tavro_bench::package_set_id(i);
        p.name = p.id;
        p.version = "1.0";
        const std::string next = i + 1 < count ? tavro_bench::package_set_id(i + 1) : "missing";
        p.depends.push_back({next, ">=1.0"});
    }
    return packages;
}

void order_chain(benchmark::State& state) {
    const std::vector<ta::ModPackage> packages = chain(1000);
    for (auto _ : state) {
        std::vector<std::string> warnings;
        benchmark::DoNotOptimize(ta::order_packages(packages, warnings, {}));
        if (warnings.size() != packages.size()) state.SkipWithError("every package is dropped");
    }
}

}  // namespace

BENCHMARK(load_kit)->Name("load_mod_packages_warm/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(load_reference)->Name("load_mod_packages_warm/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(order_chain)->Name("order_packages_1000_chain")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
    tavro_bench::write_package_set(mods_folder());
    // The first load unpacks the zips; the timed ones reuse the copies.
    std::vector<std::string> warnings;
    if (ta::load_mod_packages(mods_folder(), warnings, {}).size() != 200 || !warnings.empty()) {
        std::fprintf(stderr, "bench_packages: the package set does not load\n");
        return 1;
    }
    const int result = tavro_bench::run_and_compare(argc, argv);
    fs::remove_all(scratch(), ignored);
    return result;
}
