#pragma once
// The grid of ready-made hair colours on the dress screen, shown while a hair tab is open; its
// "Draw" button opens the free colour editor.
#include <string>
#include <vector>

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
    // Keeps the mark on the swatch of the hair colour worn, however the colour came (a swatch, the
    // editor, undo, a saved character).
    void Update() override;
    void OnDestroy() override;
    void Show(bool isShow);

private:
    struct Swatch {
        std::string label;
        engine::Weak<engine::Node> chosen;
    };
    std::vector<Swatch> swatches_;
    std::string marked_;
    bool markedOnce_ = false;
};
