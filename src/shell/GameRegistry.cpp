/*
 * Registers the launch component with the engine's registry under a string name.
 */
#include "shell/GameRegistry.h"

#include "engine/Template.h"
#include "shell/GameLanuch.h"

void RegisterGameComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<GameLanuch>("GameLanuch");
}
