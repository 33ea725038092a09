#pragma once
// One-line log output to the platform's debug log (stderr on desktop, logcat on Android).
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Info(std::string_view line);
void Warning(std::string_view line);
void Error(std::string_view line);
void Write(LogLevel level, std::string_view line);

// Tests capture log lines through a sink; passing an empty function restores the default.
using Sink = std::function<void(LogLevel, std::string_view)>;
void SetSink(Sink sink);
}  // namespace Log

}  // namespace engine
