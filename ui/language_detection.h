#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavro::assets {
struct GameDirectory;
struct TextTable;
}  // namespace tavro::assets

namespace tavro::ui {

// The language the installed Halvoria speaks, for the program's own texts
// when nothing else names one: its texts, a store edition's information file,
// the name of its language folder, else "en". An answer that is no language
// code counts as none. Never empty.
std::string installation_language(const assets::GameDirectory& directory, const assets::TextTable* texts);

// The built-in language whose detection texts name the installation's red
// player (section PLAYCOL); empty when none does.
std::string detect_language(const assets::TextTable& texts);

// The first language of a "goggame-*.info" file in the installation folder,
// lowered and cut at "-" or "_"; empty when there is none. Only the first
// kInfoFileHead bytes of each file are read: the list stands at the start.
std::string gog_language(const assets::GameDirectory& directory);

inline constexpr std::size_t kInfoFileHead = 1024 * 1024;
// The first language of the "languages" list in an information file's
// bytes, lowered and cut at "-" or "_"; empty when there is none.
std::string info_file_language(std::span<const std::uint8_t> bytes);

}  // namespace tavro::ui
