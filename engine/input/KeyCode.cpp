/*
 * Translates between key codes and their lower-case text names through one table indexed by the
 * code's number. The table is built at first use and then only read; going from code to name is an
 * index, going from name to code a linear search.
 */
#include "engine/input/KeyCode.h"

#include <array>
#include <cctype>
#include <string>

namespace engine {

namespace {
// A key added to KeyCode needs a name here too, or KeyCodeName gives an empty view for it.
struct Names {
    std::array<std::string, static_cast<int>(KeyCode::Count)> byKey;
    Names() {
        // Relies on A to Z being consecutive in the enum, as the digits and F1 to F12 below must
        // be: i = 2 names C "c".
        for (int i = 0; i < 26; ++i) byKey[static_cast<int>(KeyCode::A) + i] = std::string(1, char('a' + i));
        for (int i = 0; i < 10; ++i)
            byKey[static_cast<int>(KeyCode::Alpha0) + i] = std::string(1, char('0' + i));
        for (int i = 0; i < 12; ++i) byKey[static_cast<int>(KeyCode::F1) + i] = "f" + std::to_string(i + 1);
        auto set = [this](KeyCode k, const char* n) { byKey[static_cast<int>(k)] = n; };
        set(KeyCode::None, "none");
        set(KeyCode::UpArrow, "up");
        set(KeyCode::DownArrow, "down");
        set(KeyCode::LeftArrow, "left");
        set(KeyCode::RightArrow, "right");
        set(KeyCode::Space, "space");
        set(KeyCode::Return, "return");
        set(KeyCode::Escape, "escape");
        set(KeyCode::Backspace, "backspace");
        set(KeyCode::Tab, "tab");
        set(KeyCode::Delete, "delete");
        set(KeyCode::Insert, "insert");
        set(KeyCode::Home, "home");
        set(KeyCode::End, "end");
        set(KeyCode::PageUp, "page up");
        set(KeyCode::PageDown, "page down");
        set(KeyCode::LeftShift, "left shift");
        set(KeyCode::RightShift, "right shift");
        set(KeyCode::LeftControl, "left ctrl");
        set(KeyCode::RightControl, "right ctrl");
        set(KeyCode::LeftAlt, "left alt");
        set(KeyCode::RightAlt, "right alt");
        set(KeyCode::Minus, "-");
        set(KeyCode::Equals, "=");
        set(KeyCode::Comma, ",");
        set(KeyCode::Period, ".");
        set(KeyCode::Slash, "/");
    }
};
const Names& names() {
    // Lives until the program exits, so the views KeyCodeName returns stay valid.
    static const Names n;
    return n;
}
}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
    std::string lower(name);
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto& table = names().byKey;
    // Starts after None, so "none" and an unknown name give the same result.
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i)
        if (table[i] == lower) return static_cast<KeyCode>(i);
    return KeyCode::None;
}

std::string_view KeyCodeName(KeyCode key) {
    int i = static_cast<int>(key);
    if (i < 0 || i >= static_cast<int>(KeyCode::Count)) return "none";
    return names().byKey[i];
}

}  // namespace engine
