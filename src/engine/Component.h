#pragma once
// A component lives on a node and is owned by it.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/Object.h"

namespace engine {

class Node;

class Component : public Object {
public:
    ~Component() override = default;

    Node* node() const { return node_; }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on a node that is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    // Destroy was called on this component or on its node or an ancestor of it.
    bool Doomed() const override;

    // Settings from a template; unknown members are ignored, wrong types throw.
    virtual void Configure(const nlohmann::json& settings);
    // Settings after every component of a template copy exists, so references by path resolve.
    virtual void Resolve(const nlohmann::json& settings);

    // Called by the node when the component is attached, and when the node's activity in the
    // hierarchy or its place in the scene changes (it entered or left the scene).
    virtual void OnAttached() {}
    virtual void OnActiveChanged(bool /*activeInHierarchy*/) {}
    virtual void OnEnabledChanged() {}
    // Called when the component is about to be deleted.
    virtual void OnRemoved() {}

private:
    friend class Node;
    Node* node_ = nullptr;
    bool enabled_ = true;
};

}  // namespace engine
