// The update kit beside the libraries it stands on, on inputs of a release's
// size: verifying a 4 KiB manifest's signature (libsodium's verify alone),
// reading the signed manifest (two verifies and the data-file parser),
// reading a 64 MiB package of 1000 files as .tar.gz and as .zip (zlib's raw
// inflate and the CRC-32 of the same bodies) and installing its files file
// by file over an installed version (writing the same files into a fresh
// folder and one syncfs), and fetching a 64 MiB body from a local HTTPS
// server (a bare libcurl transfer into a growing vector from the same server).
// The update page's share of a frame has budgets of its own: the game
// screen's `apply_updates` on page 6 (the status copy, the model and the
// kept version read from the staging folder) at most 50 µs, and the fullest
// page drawn at most 100 µs.
#include <SDL3/SDL.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "app/hud/hud.h"
#include "app/menus/main_menu.h"
#include "app/screen/map_viewer.h"
#include "app/update/update_menu.h"
#include "app/update/updater.h"
#include "assets/game_directory.h"
#include "bench/compare.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/data_file.h"
#include "halvkit/core/files.h"
#include "halvkit/update/hex.h"
#include "halvkit/update/http_client.h"
#include "halvkit/update/installation.h"
#include "halvkit/update/manifest.h"
#include "halvkit/update/package.h"
#include "halvkit/update/signature.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tests/support/gzip_builder.h"
#include "tests/support/https_server.h"
#include "tests/support/tar_builder.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/zip_writer.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hu = halvkit::update;

constexpr std::size_t kUpdateFiles = 1000;
// 67,108,864 bytes. Divided among the 1000 files this rounds down to 67,108 bytes each, so the
// files hold 864 bytes less than the figure that the throughput of the package and install
// benchmarks is counted with.
constexpr std::size_t kUpdatePackageBytes = 64 << 20;
constexpr hu::PackageLimits kUpdaterLimits{4096, 536870912};

// Where a deflated body lies in a package, and what it unpacks to.
struct PackedBody {
    std::size_t offset = 0;
    std::size_t packed = 0;
    std::size_t size = 0;
};

// What the benchmarks read and do not change. main fills it before the first benchmark runs, so
// the cost of making the inputs stays out of the timings, and each kit benchmark and its reference
// work on the same bytes.
struct UpdateInputs {
    std::string manifest;
    std::array<std::uint8_t, 64> signature{};
    std::string signature_text;
    // Two keys, of which only the second made the signature that is kept. A reader that tries them
    // in order fails on keys[0] and succeeds on keys[1].
    std::vector<std::array<std::uint8_t, 32>> keys;

    // The source of both packages and of the install benchmarks. The packages put the top folder
    // in front of each path, while an install joins the path to its target folder as it stands.
    std::vector<hu::PackageFile> files;  // paths below the package's top folder
    std::vector<std::uint8_t> tar_gz;
    PackedBody tar_body;
    std::vector<std::uint8_t> zip;
    std::vector<PackedBody> zip_bodies;
    fs::path root;

    std::unique_ptr<tavro_test::HttpsServer> server;  // null when it could not start
    std::string server_error;
};

// One instance for the whole program, made at the first call. Benchmarks are plain functions
// without an argument for shared data, so they and main meet here.
UpdateInputs& update_inputs() {
    static UpdateInputs all;
    return all;
}

// A view without a copy: the text must outlive the span and stay unchanged while the span is in
// use.
std::span<const std::uint8_t> update_bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A release table and package tables up to 4 KiB, as a release with many
// platforms would publish it.
std::string make_update_manifest() {
    std::string text = "format = 1\nversion = \"1.4.0\"\nnotes = \"https://example.org/releases/1.4.0\"\n";
    for (int i = 0;; ++i) {
        // Each digest is 64 times one letter from a to f, which keeps it a well-formed hexadecimal
        // SHA-256 although it belongs to no file.
        const std::string table = "\n[platform-" + std::to_string(i) +
                                  "]\nurl = \"https://example.org/releases/tavrolan-1.4.0-" +
                                  std::to_string(i) + ".tar.gz\"\nsize = " + std::to_string(40000000 + i) +
                                  "\nsha256 = \"" + std::string(64, static_cast<char>('a' + i % 6)) + "\"\n";
        // The check comes before the append, so the tables end at or below 4000 bytes. With these
        // strings that is 23 tables and 3941 bytes, which leaves room for the closing comment.
        if (text.size() + table.size() > 4000) break;
        text += table;
    }
    // A closing comment fills the text to 4 KiB exactly.
    text += "\n#";
    // Pads with dashes up to 4095 and leaves the last byte for the newline. resize would cut a
    // longer text, which the 4000-byte stop above rules out.
    text.resize(4095, '-');
    text += "\n";
    return text;
}

// Bytes of a program's kind: instructions and tables from a small alphabet
// with repeated runs, deflating to about half.
std::vector<std::uint8_t> program_bytes_of(std::mt19937& rng, std::size_t size) {
    static const std::uint8_t kAlphabet[] = {0x48, 0x89, 0x8b, 0xe8, 0x00, 0xff, 0x0f, 0x85,
                                             0xc3, 0x41, 0x5d, 0x31, 0xc0, 0x74, 0x24, 0x10};
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t r = rng();
        // Bits 8 and 9 choose the kind and the low bits give the value. Both bits are zero in one
        // case of four, which takes the whole low byte at random; the other three take one of the
        // 16 alphabet bytes. So r = 0x0042 gives 0x42 itself and r = 0x0142 gives kAlphabet[2].
        bytes[i] = (r & 0x300) == 0 ? static_cast<std::uint8_t>(r) : kAlphabet[r & 15];
    }
    return bytes;
}

std::vector<hu::PackageFile> make_update_files() {
    // The fixed seed gives the same files in each run, so that timings can be compared between
    // runs. One generator serves all files in turn, so changing the size or number of files also
    // changes the bytes of those after them.
    std::mt19937 rng(1400);
    std::vector<hu::PackageFile> files;
    for (std::size_t i = 0; i < kUpdateFiles; ++i) {
        // File 0 stands at the top like a program and the rest go into ten folders: i = 257
        // becomes lib/part-2/file-257. An install thus has to create folders as well as files.
        std::string path =
            i == 0 ? "tavrolan" : "lib/part-" + std::to_string(i / 100) + "/file-" + std::to_string(i);
        files.push_back(
            {std::move(path), program_bytes_of(rng, kUpdatePackageBytes / kUpdateFiles), i % 3 == 0});
    }
    return files;
}

// Packs the same files both ways, then notes where the deflated bodies lie, so that the references
// can inflate them without reading any archive structure inside the timed loop. in.files must be
// filled first.
void make_update_packages(UpdateInputs& in) {
    std::vector<tavro_test::TarTestEntry> entries;
    std::vector<halvwrite::ZipArchiveEntry> zipped;
    for (const hu::PackageFile& f : in.files) {
        tavro_test::TarTestEntry e;
        e.name = "tavrolan-1.4.0/" + f.path;
        e.data = f.bytes;
        e.mode = f.executable ? 0755 : 0644;
        entries.push_back(std::move(e));
        halvwrite::ZipArchiveEntry z;
        z.name = "tavrolan-1.4.0/" + f.path;
        z.data = f.bytes;
        // Zip keeps the Unix mode in the upper 16 bits of the external attributes. Unlike the tar
        // mode above it includes the file type, 0100000 for a regular file.
        z.external = (f.executable ? 0100755u : 0100644u) << 16;
        zipped.push_back(std::move(z));
    }
    const std::vector<std::uint8_t> tar = tavro_test::make_tar(entries);
    in.tar_gz = tavro_test::make_gzip(tar);
    // A gzip stream without optional header fields has 10 bytes before the deflated data and 8
    // after it, the CRC-32 and the length, hence the 18. If make_gzip wrote a file name into the
    // header, the offset would no longer hit the body.
    in.tar_body = {10, in.tar_gz.size() - 18, tar.size()};
    in.zip = halvwrite::make_zip({std::move(zipped)});
    // The local headers in order: sizes at 18 and 22, name and extra lengths
    // at 26 and 28, then the name, the extra field and the body.
    std::size_t at = 0;
    // Zip numbers are little-endian: the bytes 34 12 read as 0x1234. u32 joins two such halves,
    // the lower one first.
    auto u16 = [&](std::size_t p) { return std::size_t{in.zip[p]} | std::size_t{in.zip[p + 1]} << 8; };
    auto u32 = [&](std::size_t p) { return u16(p) | u16(p + 2) << 16; };
    for (std::size_t i = 0; i < kUpdateFiles; ++i) {
        // The fixed part of a local header is 30 bytes. The first name, tavrolan-1.4.0/tavrolan,
        // has 23 characters, so its body begins at 53 plus the length of the extra field.
        const std::size_t body = at + 30 + u16(at + 26) + u16(at + 28);
        in.zip_bodies.push_back({body, u32(at + 18), u32(at + 22)});
        // The next header is taken to follow right after the packed body. This holds as long as
        // the headers carry the real sizes and no data descriptor stands between the entries.
        at = body + u32(at + 18);
    }
}

// Inflates a whole body with a single call, for which the exact unpacked size must be known
// beforehand. A body that does not end within that size, or is damaged, aborts the program, since
// a reference time from a partial inflate would mean nothing.
std::vector<std::uint8_t> zlib_raw_inflate_body(std::span<const std::uint8_t> packed, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    z_stream s{};
    // Negative window bits make zlib expect bare deflate data, with no zlib or gzip header and no
    // checksum, and 15 allows the full 32 KiB window. As zlib checks no sum in this mode, the
    // callers compute the CRC-32 themselves.
    inflateInit2(&s, -15);
    // next_in is not const in zlib's default declaration, though inflate only reads through it.
    s.next_in = const_cast<Bytef*>(packed.data());
    s.avail_in = static_cast<uInt>(packed.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    if (inflate(&s, Z_FINISH) != Z_STREAM_END) std::abort();
    inflateEnd(&s);
    return out;
}

// Uses keys[1], the key that signed, so the time is that of a signature that verifies.
void update_verify_kit(benchmark::State& state) {
    const UpdateInputs& in = update_inputs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            hu::verify_signature(in.signature, in.keys[1], update_bytes_of(in.manifest)));
    }
}

// The same signature, key and text passed straight to libsodium; the difference from the kit's
// time is what the wrapper adds.
void update_verify_reference(benchmark::State& state) {
    const UpdateInputs& in = update_inputs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(crypto_sign_verify_detached(
            in.signature.data(), reinterpret_cast<const unsigned char*>(in.manifest.data()),
            in.manifest.size(), in.keys[1].data()));
    }
}

void update_signed_manifest_kit(benchmark::State& state) {
    const UpdateInputs& in = update_inputs();
    for (auto _ : state) {
        auto r = hu::read_signed_manifest(update_bytes_of(in.manifest), in.signature_text, in.keys);
        if (!r.ok()) state.SkipWithError(r.error().message.c_str());
        benchmark::DoNotOptimize(r);
    }
}

// Does the steps of the kit's reader by hand: decode the hexadecimal signature, try the keys,
// parse the text.
void update_signed_manifest_reference(benchmark::State& state) {
    const UpdateInputs& in = update_inputs();
    const auto* text = reinterpret_cast<const unsigned char*>(in.manifest.data());
    for (auto _ : state) {
        const auto signature = hu::from_hex<64>(in.signature_text);
        int good = 0;
        for (const auto& key : in.keys) {
            // libsodium returns 0 for a good signature, so the comparison adds 1 for each key that
            // matches. The loop does not stop at a match, so both verifies are always paid for,
            // and the total must be 1 because only the second key signed.
            good += crypto_sign_verify_detached(signature->data(), text, in.manifest.size(), key.data()) == 0;
        }
        auto tables = hc::parse_data_file(in.manifest);
        if (good != 1 || !tables.ok()) state.SkipWithError("the reference failed");
        benchmark::DoNotOptimize(tables);
    }
}

// Shared body of the two package benchmarks, which differ only in the bytes and in the file name
// handed over with them. Counting the files of the result catches a package that reads without an
// error but is incomplete.
void update_read_package_kit(benchmark::State& state, bool zip) {
    const UpdateInputs& in = update_inputs();
    for (auto _ : state) {
        auto r = hu::read_package(zip ? in.zip : in.tar_gz, zip ? "p.zip" : "p.tar.gz", kUpdaterLimits);
        if (!r.ok() || r.value().size() != kUpdateFiles) state.SkipWithError("the package did not read");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUpdatePackageBytes));
}

void update_read_tar_gz_kit(benchmark::State& state) {
    update_read_package_kit(state, false);
}

void update_read_zip_kit(benchmark::State& state) {
    update_read_package_kit(state, true);
}

// A tar.gz is one deflate stream over the whole archive, so a single inflate and one CRC-32 cover
// all files. The output is left as one tar, not split into files.
void update_read_tar_gz_reference(benchmark::State& state) {
    const UpdateInputs& in = update_inputs();
    const PackedBody& b = in.tar_body;
    for (auto _ : state) {
        auto out = zlib_raw_inflate_body(std::span(in.tar_gz).subspan(b.offset, b.packed), b.size);
        benchmark::DoNotOptimize(hc::crc32(out));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUpdatePackageBytes));
}

// In a zip each file is deflated by itself, which makes this 1000 inflates, each with an output
// buffer and a CRC-32 of its own. The unpacked files are kept until the end of the iteration, so
// the memory for all of them is part of the cost.
void update_read_zip_reference(benchmark::State& state) {
    const UpdateInputs& in = update_inputs();
    for (auto _ : state) {
        std::vector<std::vector<std::uint8_t>> files;
        files.reserve(in.zip_bodies.size());
        for (const PackedBody& b : in.zip_bodies) {
            files.push_back(zlib_raw_inflate_body(std::span(in.zip).subspan(b.offset, b.packed), b.size));
            benchmark::DoNotOptimize(hc::crc32(files.back()));
        }
        benchmark::DoNotOptimize(files);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUpdatePackageBytes));
}

// Times the replacement of a full installed version. The old files are written before the loop and
// so are not timed.
void update_install_kit(benchmark::State& state) {
    const UpdateInputs& in = update_inputs();
    const hu::Installation installation{in.root / "installed", in.root / "installed" / ".update", false};
    // An installed version (the same files, older) that each install
    // replaces; the restore between installs brings it back untimed.
    for (const hu::PackageFile& f : in.files) {
        const fs::path path = installation.folder / f.path;
        fs::create_directories(path.parent_path());
        if (!hc::write_file(path, f.bytes).ok()) state.SkipWithError("write_file failed");
    }
    for (auto _ : state) {
        auto r = hu::install_files(installation, in.files, "1.3.0");
        if (!r.ok()) state.SkipWithError(r.error().message.c_str());
        state.PauseTiming();
        // Must succeed before the next iteration, or that install would start from another state
        // than the first. It runs between PauseTiming and ResumeTiming because its own file work
        // would otherwise be added to the install's.
        if (!hu::restore_previous(installation).ok()) state.SkipWithError("the restore failed");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUpdatePackageBytes));
}

// The lower bound for an install: the same files and folders written with nothing to replace or
// keep. Removing the last iteration's files is not timed.
void update_install_reference(benchmark::State& state) {
    const UpdateInputs& in = update_inputs();
    const fs::path fresh = in.root / "fresh";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(fresh);
        state.ResumeTiming();
        for (const hu::PackageFile& f : in.files) {
            const fs::path path = fresh / f.path;
            fs::create_directories(path.parent_path());
            if (!hc::write_file(path, f.bytes).ok()) state.SkipWithError("write_file failed");
        }
        // syncfs needs an open descriptor on the filesystem and a folder's will do. It waits for
        // that whole filesystem, so writes by other programs that are still pending there can
        // lengthen this time.
        const int folder = ::open(fresh.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::syncfs(folder);
        ::close(folder);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUpdatePackageBytes));
}

// The body the local server sends, 64 MiB with its length.
std::string update_body_url(const UpdateInputs& in) {
    return in.server->url("/sized/" + std::to_string(kUpdatePackageBytes));
}

// True means that the benchmark is already marked as skipped and the caller must return at once. A
// machine where the server cannot start still runs all the other benchmarks.
bool update_server_missing(benchmark::State& state, const UpdateInputs& in) {
    if (in.server) return false;
    state.SkipWithError(("skipped, no local https server: " + in.server_error).c_str());
    return true;
}

// The client is made once before the loop, so its creation is not timed, only the requests.
void update_fetch_kit(benchmark::State& state) {
    const UpdateInputs& in = update_inputs();
    if (update_server_missing(state, in)) return;
    auto client = hu::system_http_client();
    if (!client.ok()) {
        state.SkipWithError(client.error().message.c_str());
        return;
    }
    hu::HttpRequest request;
    request.url = update_body_url(in);
    // The server's certificate is a test one that no system store knows, so the request names the
    // file to verify it against.
    request.ca_file = in.server->ca_file();
    for (auto _ : state) {
        auto body = client.value()->get(request);
        if (!body.ok() || body.value().size() != kUpdatePackageBytes) state.SkipWithError("the fetch failed");
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUpdatePackageBytes));
}

// libcurl's write callback, called once for each piece that arrives. Returning anything other than
// size * count would make libcurl end the transfer with a write error.
std::size_t update_append_body(char* data, std::size_t size, std::size_t count, void* body) {
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(body);
    bytes.insert(bytes.end(), data, data + size * count);
    return size * count;
}

void update_fetch_reference(benchmark::State& state) {
    const UpdateInputs& in = update_inputs();
    if (update_server_missing(state, in)) return;
    const std::string url = update_body_url(in);
    const std::string ca = in.server->ca_file().string();
    for (auto _ : state) {
        std::vector<std::uint8_t> body;
        // A new handle for each iteration brings a new connection and TLS handshake, and these are
        // timed together with the body.
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &update_append_body);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&body));
        // The size is compared too, since a short error page would also end in CURLE_OK.
        if (curl_easy_perform(handle) != CURLE_OK || body.size() != kUpdatePackageBytes) {
            state.SkipWithError("the reference fetch failed");
        }
        curl_easy_cleanup(handle);
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUpdatePackageBytes));
}

// The game screen in the main menu on the update page, its updater made
// over a copy that keeps a previous version; nothing is fetched.
struct UpdatePageScreen {
    fs::path folder;
    std::unique_ptr<tavro::app::MapViewer> viewer;
};

// Kept apart from update_inputs because it owns a running game screen. main has to reset the
// viewer and remove the folder itself, in that order.
UpdatePageScreen& update_page_screen() {
    static UpdatePageScreen screen;
    return screen;
}

// Builds the screen in stages and returns false at the first one that fails. The folder is set
// before anything else, so main can remove it whatever stage was reached.
bool make_update_page_screen(UpdatePageScreen& screen) {
    namespace tapp = tavro::app;
    screen.folder = fs::temp_directory_path() / ("tavro-bench-update-page-" + std::to_string(::getpid()));
    fs::remove_all(screen.folder);
    fs::create_directories(screen.folder / "data");
    // These must be set before the viewer starts SDL. The dummy drivers let the benchmark run
    // without a display or a sound device, and the data folder keeps the game from touching the
    // user's own files.
    SDL_setenv_unsafe("SDL_VIDEO_DRIVER", "dummy", 1);
    SDL_setenv_unsafe("SDL_AUDIO_DRIVER", "dummy", 1);
    SDL_setenv_unsafe("XDG_DATA_HOME", (screen.folder / "data").c_str(), 1);
    const fs::path root = screen.folder / "Halvoria";
    if (!halvwrite::write_sample_installation(root).ok()) return false;
    auto directory = tavro::assets::GameDirectory::open(root);
    if (!directory.ok()) return false;
    const fs::path copy = screen.folder / "copy";
    fs::create_directories(copy);
    // A file that the install replaces, so that a version is kept.
    if (!hc::write_file(copy / "tavrolan", std::vector<std::uint8_t>{0}).ok()) return false;
    const hu::Installation installation{copy, copy / ".update", false};
    // Three bytes replace the single byte written above, which leaves a kept version for
    // apply_updates to find in the staging folder.
    const std::vector<hu::PackageFile> files = {{"tavrolan", {1, 2, 3}, true}};
    if (!hu::install_files(installation, files, "1.1.0").ok()) return false;
    tapp::ViewerOptions options;
    options.game_file = root / halvwrite::kSampleScenarioPath;
    options.menu = true;
    options.sound = false;
    options.music = false;
    options.videos = false;
    options.window_width = 1024;
    options.window_height = 768;
    tapp::MapViewer::Seams seams;
    // The lambda holds its own copy of the installation, so it does not depend on this function's
    // local variable.
    seams.updater_config = [installation](tapp::Updater::Config& config) {
        config.version = "1.2.0";
        config.target.kind = tapp::UpdateTarget::Kind::updates_itself;
        config.target.platform = "linux-x86_64";
        config.target.installation = installation;
        config.http = nullptr;
    };
    auto made = tapp::MapViewer::create(directory.value(), options, std::move(seams));
    if (!made.ok()) {
        std::fprintf(stderr, "update page: %s\n", made.error().message.c_str());
        return false;
    }
    screen.viewer = std::move(made).value();
    tapp::MapViewer& viewer = *screen.viewer;
    if (!viewer.updater || !viewer.hud || !viewer.hud->main_menu) return false;
    viewer.hud->menu_open = true;
    viewer.hud->main_menu->page = tapp::MainMenu::Page::updates;
    // Puts a finished check into the updater by hand, so that the page has a new version and notes
    // to show without any request.
    viewer.updater->set([](tapp::Updater::Status& status) {
        status.phase = tapp::Updater::Phase::available;
        status.latest = "1.3.0";
        status.notes = "https://releases.invalid/notes";
    });
    return true;
}

// Times the per-frame work alone: the viewer is built once in main and no frame is drawn here.
void update_page_apply(benchmark::State& state) {
    tavro::app::MapViewer* viewer = update_page_screen().viewer.get();
    if (viewer == nullptr) {
        state.SkipWithError("the game screen could not be made");
        return;
    }
    tavro::app::MainMenu& menu = *viewer->hud->main_menu;
    for (auto _ : state) {
        viewer->apply_updates(menu);
        benchmark::DoNotOptimize(menu.update);
    }
    // Without a kept version apply_updates would have less to read and the time would look better
    // than a real one, so such a run is not accepted.
    if (!menu.update.previous) state.SkipWithError("the kept version was not read");
}

// Every part of the page at once: the kind's explanation, the kept version,
// the message, the notes and the main button.
void update_page_draw(benchmark::State& state) {
    tavro::app::MapViewer* viewer = update_page_screen().viewer.get();
    if (viewer == nullptr || !viewer->hud->ui) {
        state.SkipWithError("the game screen could not be made");
        return;
    }
    tavro::app::Hud& hud = *viewer->hud;
    tavro::app::UpdateMenu& page = hud.main_menu->update_menu;
    // Filled by hand rather than by apply_updates, because the parts shown here together need not
    // occur together in a real game.
    tavro::app::UpdateModel model;
    model.version = "1.2.0";
    model.status.phase = tavro::app::Updater::Phase::available;
    model.status.latest = "1.3.0";
    model.status.notes = "https://releases.invalid/notes";
    model.kind = tavro::app::UpdateTarget::Kind::read_only;
    model.check_at_start = true;
    model.previous = "1.1.0";
    model.message = "The browser could not be opened. The address is https://releases.invalid/notes";
    // Fetched once, so that the loop times only the page's draw.
    const tavro::ui::Fonts fonts = hud.ui->fonts(hud.menu_scale);
    std::size_t items = 0;
    for (auto _ : state) {
        const std::vector<tavro::ui::DrawItem> drawn = page.draw(model, fonts);
        items = drawn.size();
        benchmark::DoNotOptimize(drawn.data());
    }
    state.counters["items"] = static_cast<double>(items);
}

}  // namespace

// The names of these two are repeated in main's list of budgets and must be changed in both
// places.
BENCHMARK(update_page_apply)->Name("update_page/apply_updates")->Unit(benchmark::kMicrosecond);
BENCHMARK(update_page_draw)->Name("update_page/draw_fullest")->Unit(benchmark::kMicrosecond);
BENCHMARK(update_verify_kit)->Name("verify_signature_4KiB/kit")->Unit(benchmark::kMicrosecond);
BENCHMARK(update_verify_reference)->Name("verify_signature_4KiB/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(update_signed_manifest_kit)->Name("read_signed_manifest/kit")->Unit(benchmark::kMicrosecond);
BENCHMARK(update_signed_manifest_reference)
    ->Name("read_signed_manifest/reference")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(update_read_tar_gz_kit)->Name("read_package_tar_gz_64MiB/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(update_read_tar_gz_reference)
    ->Name("read_package_tar_gz_64MiB/reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(update_read_zip_kit)->Name("read_package_zip_64MiB/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(update_read_zip_reference)->Name("read_package_zip_64MiB/reference")->Unit(benchmark::kMillisecond);
// Real time, since an install spends much of its time waiting for the disk, which CPU time would
// leave out. The fetches below wait for the server in the same way.
BENCHMARK(update_install_kit)->Name("install_files_64MiB/kit")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(update_install_reference)
    ->Name("install_files_64MiB/reference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(update_fetch_kit)->Name("https_get_64MiB/kit")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(update_fetch_reference)
    ->Name("https_get_64MiB/reference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Makes all inputs, runs the benchmarks and then cleans up. The order counts: libsodium before any
// key, the files before their packages, and the folders before the server that uses them. The
// result of the comparison is the exit code, returned only after the cleanup.
int main(int argc, char** argv) {
    UpdateInputs& in = update_inputs();
    if (sodium_init() < 0) return 1;
    std::array<std::uint8_t, 32> seed{};
    // Each pass overwrites the signature, so the one from the second pass stays while both public
    // keys are kept. The manifest comes out the same both times. The seeds are random, so the keys
    // and the signature differ from run to run.
    for (int i = 0; i < 2; ++i) {
        randombytes_buf(seed.data(), seed.size());
        const hu::KeyPair pair = hu::key_pair_from_seed(seed);
        in.keys.push_back(pair.public_key);
        in.manifest = make_update_manifest();
        in.signature = hu::sign(pair, update_bytes_of(in.manifest));
    }
    sodium_memzero(seed.data(), seed.size());
    in.signature_text = hu::to_hex(in.signature);
    in.files = make_update_files();
    make_update_packages(in);
    // The process id in the name keeps two runs at the same time out of each other's folder;
    // leftovers under a reused id are removed first.
    in.root = fs::temp_directory_path() / ("tavro-bench-update-" + std::to_string(::getpid()));
    fs::remove_all(in.root);
    fs::create_directories(in.root / "https");
    in.server = tavro_test::HttpsServer::start(in.root / "https", in.root / "https",
                                               tavro_test::ServerCertificate::address, in.server_error);
    if (!in.server) std::printf("note: the https benchmarks are skipped: %s\n", in.server_error.c_str());
    UpdatePageScreen& page = update_page_screen();
    if (!make_update_page_screen(page)) std::printf("note: the update page's benchmarks are skipped\n");
    // The budgets are in milliseconds: 0.05 is 50 µs and 0.1 is 100 µs.
    const int result = tavro_bench::run_and_compare(
        argc, argv,
        {{"update_page/apply_updates", "apply_updates of one frame on page 6", 0.05},
         {"update_page/draw_fullest", "UpdateMenu::draw of the fullest page", 0.1}});
    // The viewer goes before its folder and the server before its own, so neither is still running
    // on files that are being deleted. Left to the static objects, this would happen only after
    // main, when the folders are gone.
    page.viewer.reset();
    fs::remove_all(page.folder);
    in.server.reset();
    fs::remove_all(in.root);
    return result;
}
