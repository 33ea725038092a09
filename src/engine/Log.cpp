#include "engine/Log.h"

#include <cstdio>
#include <string>

namespace engine::Log {
namespace {
Sink& CurrentSink() {
    static Sink sink;
    return sink;
}
const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "I";
        case LogLevel::Warning: return "W";
        case LogLevel::Error: return "E";
    }
    return "?";
}
}  // namespace

void SetSink(Sink sink) { CurrentSink() = std::move(sink); }

void Write(LogLevel level, std::string_view line) {
    // A log line is exactly one line, wherever it goes: embedded newlines (an exception's text,
    // say) would split it for log readers.
    std::string flat(line);
    for (char& c : flat)
        if (c == '\n' || c == '\r') c = ' ';
    if (auto& sink = CurrentSink()) {
        sink(level, flat);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", LevelName(level), flat.c_str());
}

void Info(std::string_view line) { Write(LogLevel::Info, line); }
void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Error(std::string_view line) { Write(LogLevel::Error, line); }

}  // namespace engine::Log
