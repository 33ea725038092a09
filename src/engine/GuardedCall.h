#pragma once
// The callback boundary: an exception thrown by game code is logged in one line and abandons only
// the operation it came from.
#include <exception>
#include <string>

#include "engine/Log.h"

namespace engine {

template <typename Describe, typename Body, typename OnError>
bool GuardedCall(Describe&& describe, Body&& body, OnError&& onError) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        Log::Error("scene: exception in " + describe() + ": " + e.what());
    } catch (...) {
        Log::Error("scene: exception in " + describe() + ": unknown error");
    }
    onError();
    return false;
}

template <typename Describe, typename Body>
bool GuardedCall(Describe&& describe, Body&& body) {
    return GuardedCall(std::forward<Describe>(describe), std::forward<Body>(body), [] {});
}

}  // namespace engine
