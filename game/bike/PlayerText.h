#pragma once
// Text typed by players (rider names, chat lines) reaches every other player's screen. Before it
// is shown or published it is cleaned: malformed UTF-8 is dropped, control characters (C0, DEL,
// C1, line and paragraph separators, bidirectional overrides and isolates) are removed, and
// rich-text tags ("<b>", "</color>", "<size=40>") are taken out, so a line cannot break the chat
// layout, reorder other text or restyle it. Cuts keep whole characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace game::playertext {

// `s` cleaned as described above.
std::string Clean(std::string_view s);
// Clean(s), then cut to at most `maxBytes` bytes at a character boundary.
std::string Clean(std::string_view s, size_t maxBytes);
// The longest prefix of well-formed `s` that has at most `maxBytes` bytes and ends on a
// character boundary.
std::string_view CutAtCharacter(std::string_view s, size_t maxBytes);

}  // namespace game::playertext
