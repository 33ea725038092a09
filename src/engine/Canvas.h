#pragma once
// Canvases are the roots that get drawn: each covers the screen, scaled by its scaler, and they
// draw in ascending sort order. Groups fade and switch off input for a subtree; masks clip it.
#include <algorithm>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneChanges.h"

namespace engine {

class Canvas : public Component {
public:
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { SceneChanges::Assign(sortingOrder_, order); }
    float scaleFactor() const { return scaleFactor_; }
    // A canvas inside another that keeps its place and size in the layout: its subtree is drawn
    // (and hit first) after the canvases of its own or a lower order, instead of in tree order. It
    // lifts one thing over its siblings' subtrees, such as an object being dragged over a bar.
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool v) { SceneChanges::Assign(overrideSorting_, v); }
    // The least width and height, in canvas units, over which a control on this canvas answers a
    // tap: a control drawn smaller still catches taps that land just beside it, up to this size
    // around its centre (0: controls answer only over what they draw). A finger is wider than
    // most icons.
    float minHitSize() const { return minHitSize_; }
    void SetMinHitSize(float units) { minHitSize_ = std::max(0.f, units); }
    // Places the canvas over the whole screen with the scale its scaler asks for (an override
    // canvas stays where the layout puts it).
    void Fit(int screenWidth, int screenHeight);
    void Configure(const nlohmann::json& settings) override;

private:
    int sortingOrder_ = 0;
    float scaleFactor_ = 1;
    bool overrideSorting_ = false;
    float minHitSize_ = 0;
};

// Scales with the screen size: the reference resolution maps to the screen by width, by height or
// by a logarithmic blend of the two (matchWidthOrHeight 0 = width, 1 = height).
class CanvasScaler : public Component {
public:
    Vec2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vec2 r) { referenceResolution_ = r; }
    float matchWidthOrHeight() const { return match_; }
    void SetMatchWidthOrHeight(float m) { match_ = Clamp01(m); }
    float ScaleFor(int screenWidth, int screenHeight) const;
    void Configure(const nlohmann::json& settings) override;

private:
    Vec2 referenceResolution_{1080, 1920};
    float match_ = 0;
};

class CanvasGroup : public Component {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { SceneChanges::Assign(alpha_, Clamp01(a)); }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool v) { ignoreParentGroups_ = v; }
    void Configure(const nlohmann::json& settings) override;

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

// Clips the drawing and the hit testing of everything below its node to its rectangle.
class RectMask : public Component {};

// Whether input may reach `node`: every enabled group above it lets it through.
bool GroupsAllowInteraction(const class Node* node);

}  // namespace engine
