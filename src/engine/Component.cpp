/*
 * Keeps a component's enabled flag and combines its own state with its node's to tell whether it
 * is active or doomed.
 */
#include "engine/Component.h"

#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/SceneChanges.h"

namespace engine {

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    SceneChanges::Mark();
    OnEnabledChanged();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && node_ && node_->ActiveInHierarchy();
}

bool Component::Doomed() const {
    return destroying_ || (node_ && node_->Doomed());
}

void Component::Configure(const nlohmann::json& settings) {
    // Written directly, so unlike SetEnabled this does not call OnEnabledChanged.
    if (auto it = settings.find("enabled"); it != settings.end()) enabled_ = it->get<bool>();
}
void Component::Resolve(const nlohmann::json&) {}

}  // namespace engine
