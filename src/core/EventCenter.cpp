/*
 * Gives the header's templates one shared listener table and readable event names for their error
 * messages.
 */
#include "core/EventCenter.h"

std::string EventTypeName(EventType type) {
    switch (type) {
        case EventType::Music:
            return "Music";
    }
    return std::to_string(static_cast<int32_t>(type));
}

EventCenter::Table& EventCenter::m_EventTable() {
    static Table table;
    return table;
}

// Listeners whose object is gone still count until a broadcast drops them.
int EventCenter::ListenerCount(EventType eventType) {
    auto& table = m_EventTable();
    auto it = table.find(eventType);
    return it == table.end() ? -1 : static_cast<int>(it->second->Size());
}
