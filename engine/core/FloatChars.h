#pragma once
// The shortest text that reads back as the same float or double, as std::to_chars writes it.
// Toolchains whose library lacks the floating-point to_chars (the browser build's) get the same
// text from printf, trying precisions until the value reads back unchanged.
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

namespace engine {

enum class FloatFormat { Shortest, Fixed, Scientific };

#ifndef __EMSCRIPTEN__
template <typename T>
std::string FloatChars(T value, FloatFormat format = FloatFormat::Shortest) {
    char buf[400];
    std::to_chars_result r = format == FloatFormat::Shortest ? std::to_chars(buf, buf + sizeof buf, value)
                             : format == FloatFormat::Fixed
                                 ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                                 : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}
#else
namespace detail {
template <typename T>
std::string ShortestPrintf(T value, char conversion) {
    constexpr int kMaxDigits = sizeof(T) == 4 ? 9 : 17;
    char fmt[8] = {'%', '.', '*', conversion, 0};
    char buf[400];
    for (int p = 0; p <= (conversion == 'f' ? 400 - 60 : kMaxDigits); ++p) {
        std::snprintf(buf, sizeof buf, fmt, p, static_cast<double>(value));
        T back = sizeof(T) == 4 ? static_cast<T>(std::strtof(buf, nullptr))
                                : static_cast<T>(std::strtod(buf, nullptr));
        if (back == value) break;
    }
    return buf;
}
}  // namespace detail

template <typename T>
std::string FloatChars(T value, FloatFormat format = FloatFormat::Shortest) {
    if (format == FloatFormat::Fixed) return detail::ShortestPrintf(value, 'f');
    if (format == FloatFormat::Scientific) return detail::ShortestPrintf(value, 'e');
    // The shorter of the two, plain digits when they are as short.
    std::string fixed = detail::ShortestPrintf(value, 'f');
    std::string sci = detail::ShortestPrintf(value, 'e');
    return sci.size() < fixed.size() ? sci : fixed;
}
#endif

// Reads a whole float from `text` as std::from_chars does (no leading '+', no spaces, the C
// locale's '.'): false, leaving `out` alone, unless every character is part of the number.
inline bool FloatFromChars(std::string_view text, float& out) {
#ifndef __EMSCRIPTEN__
    float v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    out = v;
    return true;
#else
    // The toolchain's library has no floating-point from_chars: strtof, fenced to the same forms.
    if (text.empty() || text.front() == '+' || text.front() == ' ' || text.size() > 200) return false;
    char buf[256];
    std::memcpy(buf, text.data(), text.size());
    buf[text.size()] = 0;
    char* end = nullptr;
    float v = std::strtof(buf, &end);
    if (end != buf + text.size()) return false;
    out = v;
    return true;
#endif
}

}  // namespace engine
