#pragma once
// The grid of ready-made hair colours on the dress screen, shown while a hair tab is open; its
// "Draw" button opens the free colour editor.
#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class CanvasGroup;
class Node;
}  // namespace engine

class ColorPanel : public engine::Behaviour {
public:
    static inline ColorPanel* _instance = nullptr;
    static constexpr const char* kColorItemTemplate = "Prefabs/Role/ColorItem";

    engine::Weak<engine::Node> Grid;
    engine::Color outColor{};
    engine::Weak<engine::CanvasGroup> canvasGroup;

    void Start() override;
    void OnDestroy() override;
    void Show(bool isShow);
};
