#pragma once
// One-line log output through SDL's log: standard error on the desktop, logcat on Android.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

namespace Log {
void Debug(std::string_view line);
void Info(std::string_view line);
void Warning(std::string_view line);
void Error(std::string_view line);
void Write(LogLevel level, std::string_view line);

// Lines below this level are dropped (Info by default). Tests' sinks see every line that passes.
void SetLevel(LogLevel level);
LogLevel Level();
bool Enabled(LogLevel level);
// "debug", "info", "warning" or "error"; false for anything else.
bool ParseLevel(std::string_view name, LogLevel& out);

// Tests capture log lines through a sink; passing an empty function restores the default.
using Sink = std::function<void(LogLevel, std::string_view)>;
void SetSink(Sink sink);
}  // namespace Log

}  // namespace engine
