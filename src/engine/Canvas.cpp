/*
 * Computes canvas scale and placement, reads canvas settings, and decides whether groups let input
 * through. Fit takes its scale from the CanvasScaler on the same node, then sizes the node in
 * canvas units so that it covers the screen. Settings absent from the JSON leave the fields as
 * they were.
 */
#include "engine/Canvas.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/TemplateJson.h"

namespace engine {

float CanvasScaler::ScaleFor(int screenWidth, int screenHeight) const {
    // The logarithms below need positive ratios; a zero or negative size falls back to scale 1.
    if (referenceResolution_.x <= 0 || referenceResolution_.y <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return 1;
    // Blending logarithms treats doubling and halving as equal and opposite. With a 1080x1920
    // reference, a 2160x1920 screen and match 0.5, the logs are 1 and 0, the blend is 0.5 and the
    // scale is about 1.41.
    const float logW = std::log2(static_cast<float>(screenWidth) / referenceResolution_.x);
    const float logH = std::log2(static_cast<float>(screenHeight) / referenceResolution_.y);
    return std::pow(2.f, Lerp(logW, logH, match_));
}

void CanvasScaler::Configure(const nlohmann::json& s) {
    Component::Configure(s);
    if (auto it = s.find("referenceResolution"); it != s.end())
        referenceResolution_ = json_read::Vec2Value(*it);
    if (auto it = s.find("matchWidthOrHeight"); it != s.end()) match_ = Clamp01(it->get<float>());
}

void Canvas::Fit(int screenWidth, int screenHeight) {
    if (overrideSorting_) return;
    const CanvasScaler* scaler = node()->GetComponent<CanvasScaler>();
    SceneChanges::Assign(scaleFactor_,
                         scaler && scaler->enabled() ? scaler->ScaleFor(screenWidth, screenHeight) : 1.f);
    Node* n = node();
    n->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    n->SetPivot({0.5f, 0.5f});
    n->SetLocalRotation(0);
    n->SetLocalScale({scaleFactor_, scaleFactor_});
    // Size times scale gives the screen again: 2160 pixels at scale 2 become 1080 units.
    n->SetSizeDelta(
        {static_cast<float>(screenWidth) / scaleFactor_, static_cast<float>(screenHeight) / scaleFactor_});
    n->SetPosition({static_cast<float>(screenWidth) / 2, static_cast<float>(screenHeight) / 2});
}

void Canvas::Configure(const nlohmann::json& s) {
    Component::Configure(s);
    if (auto it = s.find("sortingOrder"); it != s.end()) sortingOrder_ = it->get<int>();
    if (auto it = s.find("overrideSorting"); it != s.end()) overrideSorting_ = it->get<bool>();
    if (auto it = s.find("minHitSize"); it != s.end()) SetMinHitSize(it->get<float>());
}

void CanvasGroup::Configure(const nlohmann::json& s) {
    Component::Configure(s);
    if (auto it = s.find("alpha"); it != s.end()) alpha_ = Clamp01(it->get<float>());
    if (auto it = s.find("interactable"); it != s.end()) interactable_ = it->get<bool>();
    if (auto it = s.find("blocksRaycasts"); it != s.end()) blocksRaycasts_ = it->get<bool>();
    if (auto it = s.find("ignoreParentGroups"); it != s.end()) ignoreParentGroups_ = it->get<bool>();
}

// Walks from the node itself up to the root. A group that is not interactable refuses even if it
// ignores its parents; an interactable one that ignores them ends the walk with a yes.
bool GroupsAllowInteraction(const Node* node) {
    for (const Node* n = node; n; n = n->Parent()) {
        for (auto* g : n->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!g->interactable()) return false;
            if (g->ignoreParentGroups()) return true;
        }
    }
    return true;
}

}  // namespace engine
