#include "engine/Log.h"

#include <SDL_log.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <atomic>
#include <mutex>
#include <string>

namespace engine::Log {
namespace {
// Lines may come from loader threads as well as the main thread.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
Sink& CurrentSink() {
    static Sink sink;
    return sink;
}
std::atomic<LogLevel> minimum{LogLevel::Info};

#ifndef __EMSCRIPTEN__
SDL_LogPriority Priority(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return SDL_LOG_PRIORITY_DEBUG;
        case LogLevel::Info:
            return SDL_LOG_PRIORITY_INFO;
        case LogLevel::Warning:
            return SDL_LOG_PRIORITY_WARN;
        case LogLevel::Error:
            return SDL_LOG_PRIORITY_ERROR;
    }
    return SDL_LOG_PRIORITY_INFO;
}
#endif
}  // namespace

void SetSink(Sink sink) {
    std::lock_guard lock(SinkMutex());
    CurrentSink() = std::move(sink);
}

void SetLevel(LogLevel level) {
    minimum = level;
}
LogLevel Level() {
    return minimum;
}
bool Enabled(LogLevel level) {
    return static_cast<int>(level) >= static_cast<int>(minimum.load());
}

bool ParseLevel(std::string_view name, LogLevel& out) {
    if (name == "debug")
        out = LogLevel::Debug;
    else if (name == "info")
        out = LogLevel::Info;
    else if (name == "warning")
        out = LogLevel::Warning;
    else if (name == "error")
        out = LogLevel::Error;
    else
        return false;
    return true;
}

void Write(LogLevel level, std::string_view line) {
    if (!Enabled(level)) return;
    // A log line is exactly one line, wherever it goes: embedded newlines (an exception's text,
    // say) would split it for log readers.
    std::string flat(line);
    for (char& c : flat)
        if (c == '\n' || c == '\r') c = ' ';
    {
        std::lock_guard lock(SinkMutex());
        if (auto& sink = CurrentSink()) {
            sink(level, flat);
            return;
        }
    }
#ifdef __EMSCRIPTEN__
    // SDL writes every line to the page's error stream; the console tells the levels apart.
    static constexpr const char* kNames[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    const int flags = level == LogLevel::Error     ? EM_LOG_CONSOLE | EM_LOG_ERROR
                      : level == LogLevel::Warning ? EM_LOG_CONSOLE | EM_LOG_WARN
                                                   : EM_LOG_CONSOLE;
    emscripten_log(flags, "%s: %s", kNames[static_cast<int>(level)], flat.c_str());
#else
    // We filter by our own level; SDL's own filter would otherwise drop debug lines.
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_VERBOSE);
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, Priority(level), "%s", flat.c_str());
#endif
}

void Debug(std::string_view line) {
    Write(LogLevel::Debug, line);
}
void Info(std::string_view line) {
    Write(LogLevel::Info, line);
}
void Warning(std::string_view line) {
    Write(LogLevel::Warning, line);
}
void Error(std::string_view line) {
    Write(LogLevel::Error, line);
}

}  // namespace engine::Log
