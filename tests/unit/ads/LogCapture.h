/*
 * Redirects the log into a list for as long as the object lives, at the most detailed level used
 * here, and restores the previous level at the end.
 */
#pragma once
// Collects the log lines written while it lives.
#include <string>
#include <vector>

#include "engine/Log.h"

struct LogCapture {
    std::vector<std::string> lines;
    engine::LogLevel before = engine::Log::Level();
    LogCapture() {
        engine::Log::SetLevel(engine::LogLevel::Debug);
        engine::Log::SetSink([this](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() {
        // Removes the sink, which holds a pointer to this object. An earlier sink is not brought
        // back, so captures cannot be nested.
        engine::Log::SetSink({});
        engine::Log::SetLevel(before);
    }
    bool Has(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
};
