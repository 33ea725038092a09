#pragma once
// The grid of ready-made hair colours on the dress screen, shown while a hair tab is open; its
// "Draw" button opens the free colour editor.
#include <string>
#include <vector>

#include "data/GameEnums.h"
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
    // Shown for the open tab `category`: the hair swatches on a hair tab, the palette of the worn
    // item on the tab of a recolourable category (kept in step with what is worn), else hidden.
    void ShowFor(BigEquipType category);
    // The item the swatches and the editor colour now; 0 for the hair.
    int TargetItem() const { return target_; }

private:
    struct Swatch {
        std::string label;
        engine::Weak<engine::Node> chosen;
    };
    std::vector<Swatch> swatches_;
    std::vector<Swatch> itemSwatches_;
    std::vector<engine::Weak<engine::Node>> itemNodes_;
    bool hasCategory_ = false;
    BigEquipType category_{};
    int target_ = 0;
    int builtFor_ = 0;
    int WornTarget() const;
    void BuildItemSwatches();
    std::string marked_;
    bool markedOnce_ = false;
};
