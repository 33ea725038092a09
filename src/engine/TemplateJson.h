/*
 * Converts template JSON values to engine types and throws on a wrong shape; the template builder
 * adds the resource and node to the message.
 */
#pragma once
// Readers for the value shapes templates use: [x, y] vectors, "#RRGGBB" colours, anchor names.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/FontSystem.h"
#include "engine/Math.h"

namespace engine::json_read {

// A single number fills both axes, so "scale": 2 means [2, 2].
inline Vec2 Vec2Value(const nlohmann::json& v) {
    if (v.is_array() && v.size() == 2) return {v[0].get<float>(), v[1].get<float>()};
    if (v.is_number()) return {v.get<float>(), v.get<float>()};
    throw std::runtime_error("expected [x, y], got " + v.dump());
}

// Array channels are taken unscaled, and alpha defaults to 1 when only three are given.
inline Color ColorValue(const nlohmann::json& v) {
    if (v.is_string()) {
        Color c;
        const std::string s = v.get<std::string>();
        if (TryParseHtmlColor(s.c_str(), c)) return c;
        throw std::runtime_error("not a colour: " + s);
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4))
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                v.size() == 4 ? v[3].get<float>() : 1.f};
    throw std::runtime_error("expected a colour, got " + v.dump());
}

// The position in kNames is cast to the enum, so both must keep the same order: "MiddleCenter" is
// 4.
inline TextAnchor Anchor(const nlohmann::json& v) {
    static const char* const kNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                         "MiddleLeft", "MiddleCenter", "MiddleRight",
                                         "LowerLeft",  "LowerCenter",  "LowerRight"};
    const std::string s = v.get<std::string>();
    for (int i = 0; i < 9; ++i)
        if (s == kNames[i]) return static_cast<TextAnchor>(i);
    throw std::runtime_error("unknown alignment " + s);
}

}  // namespace engine::json_read
