#pragma once
// Composite formatting with numbered placeholders: "{0}", "{1}" … are replaced by the decimal or
// text form of the arguments. Placeholders without an argument are left as they are.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

std::string FormatPatternList(std::string_view pattern, const std::vector<std::string>& args);

template <typename T>
std::string ToPatternArg(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else {
        std::ostringstream out;
        out << value;
        return out.str();
    }
}

template <typename... Args>
std::string FormatPattern(std::string_view pattern, const Args&... args) {
    return FormatPatternList(pattern, {ToPatternArg(args)...});
}

}  // namespace engine
