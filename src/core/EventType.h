#pragma once
#include <cstdint>
#include <string>

enum class EventType : int32_t { Music = 0 };

// The event's name as the bus writes it into its messages.
std::string EventTypeName(EventType type);
