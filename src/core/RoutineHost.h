#pragma once
// The behaviour that hosts routines which must outlive any one screen (the launch component sets
// itself here when it wakes). Lower layers start long-lived routines through it without knowing
// what the launch component is.
#include "engine/Behaviour.h"
#include "engine/Object.h"

class RoutineHost {
public:
    static engine::Behaviour* Get() { return host_.Get(); }
    static void Set(engine::Behaviour* host) { host_ = host; }

private:
    static inline engine::Weak<engine::Behaviour> host_;
};
