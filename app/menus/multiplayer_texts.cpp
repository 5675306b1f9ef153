/*
 * Turns message values, end and refusal reasons and byte counts into catalogue text. Plain
 * messages take their key from the shared table through mp_key, while the two reason types index
 * key arrays of their own, and every translated text comes from ui::tr. The log form stops at the
 * key and skips translation.
 */
#include "app/menus/multiplayer_texts.h"

#include <array>
#include <string>

#include "assets/mod_package.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

constexpr std::uint64_t kMiB = 1048576;

// Reasons count from 1 here, so reason 1 reads entry 0 and reason 6 the last one; 0 and 7 give "".
constexpr std::array<const char*, 6> kEndKeys = {
    "net.end.connect_failed", "net.end.host_left",   "net.end.refused",
    "net.end.protocol_error", "net.end.load_failed", "net.end.desync",
};

// Indexed by the reason itself, without the shift of kEndKeys, so entry order must follow the
// numbering of net::RefuseReason.
constexpr std::array<const char*, 10> kRefuseKeys = {
    "net.refused.version", "net.refused.content",  "net.refused.full",     "net.refused.closed",
    "net.refused.desync",  "net.refused.invalid",  "net.refused.password", "net.refused.kicked",
    "net.refused.taken",   "net.refused.packages",
};

// Labels come as UTF-8 from the manifests; the texts around them are
// Windows-1252 for the fonts.
std::string package_names(std::span<const assets::ContentPackage> packages) {
    std::string names;
    bool first = true;
    for (const assets::ContentPackage& package : packages) {
        if (!first) names += ", ";
        first = false;
        names += halvkit::core::utf8_to_cp1252(assets::package_label(package));
    }
    return names;
}

}  // namespace

std::string_view mp_key(MpText text) {
    return kTexts[static_cast<std::size_t>(text)].key;
}

std::string mp_text(MpText text) {
    return ui::tr(mp_key(text));
}

std::string mp_text(MpText text, std::string_view first) {
    return ui::tr(mp_key(text), {first});
}

std::string mp_text(MpText text, std::string_view first, std::string_view second) {
    return ui::tr(mp_key(text), {first, second});
}

std::string mp_text(net::EndReason reason) {
    const auto value = static_cast<std::size_t>(reason);
    if (value < 1 || value > kEndKeys.size()) return {};
    return ui::tr(kEndKeys[value - 1]);
}

std::string mp_text(net::RefuseReason reason, std::span<const assets::ContentPackage> packages) {
    const auto value = static_cast<std::size_t>(reason);
    if (value >= kRefuseKeys.size()) return {};
    if (reason == net::RefuseReason::MissingPackages)
        return ui::tr(kRefuseKeys[value], {package_names(packages)});
    return ui::tr(kRefuseKeys[value]);
}

// The key stands in for the translation, so a log line reads the same in every language.
std::string mp_log(MpText text, std::string_view argument) {
    std::string line{mp_key(text)};
    if (argument.empty()) return line;
    line += ' ';
    line += halvkit::core::cp1252_to_utf8(argument);
    return line;
}

std::string mp_size(unsigned long long bytes) {
    if (bytes < kMiB) {
        // An empty download still shows 1 KB; 1024 bytes give 1, 1025 give 2, and 1048575 give
        // 1024.
        const unsigned long long kib = bytes == 0 ? 1 : (bytes + 1023) / 1024;
        return ui::tr("net.size_kb", {std::to_string(kib)});
    }
    // Whole MiB first, then the rounded tenth of the rest, so no byte count
    // overflows on the way.
    const unsigned long long tenths = bytes / kMiB * 10 + (bytes % kMiB * 10 + kMiB / 2) / kMiB;
    // 1572864 bytes make 15 tenths, shown as 1 and 5; 2097151 bytes round up to 20 tenths, so the
    // carry reaches the whole part and gives 2 and 0.
    return ui::tr("net.size_mb", {std::to_string(tenths / 10), std::to_string(tenths % 10)});
}

std::string mp_package_offer(std::span<const assets::ContentPackage> packages, unsigned long long bytes) {
    return ui::tr("net.fetch_question", {package_names(packages), mp_size(bytes)});
}

}  // namespace tavro::app
