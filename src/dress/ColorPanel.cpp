#include "dress/ColorPanel.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "assets/LoaderManager.h"
#include "data/CommonData.h"
#include "dress/CustomColor.h"
#include "dress/DressPanel.h"
#include "dress/DressRole.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "shell/Helper.h"

void ColorPanel::Start() {
    _instance = this;
    Grid = &node()->Get("Grid");
    ILoader* loader = LoaderManager::Instance().loader.get();
    TemplatePtr swatch = loader ? loader->LoadTemplate(kColorItemTemplate) : nullptr;
    if (!swatch) throw std::runtime_error(std::string("no swatch template at \"") + kColorItemTemplate + "\"");
    const CommonData& common = CommonData::Instance();
    for (int id : InTableOrder(common.BodyColor, common.BodyColorOrder)) {
        const ColoObject& row = common.BodyColor.at(id);
        if (row.type != 0) continue;
        engine::Node* item = swatch->Instantiate(Grid.Get());
        item->SetName("ColorItem" + std::to_string(id));
        if (!engine::TryParseHtmlColor(("#" + row.colorLabel).c_str(), outColor)) {
            engine::Log::Warning("hair swatch " + std::to_string(id) + ": \"" + row.colorLabel + "\" is not a colour");
            outColor = engine::Color::White();
        }
        swatches_.push_back({row.colorLabel, item->Find("chosen")});
        if (engine::Node* colour = item->Find("color"))
            if (auto* picture = colour->GetComponent<engine::Image>()) picture->SetColor(outColor);
        if (auto* button = item->GetComponent<engine::Button>()) {
            const std::string label = row.colorLabel;
            button->onClick.AddListener(item, [label] {
                if (!DressRole::_instance) return;
                DressRole::_instance->HairColorID(label);
                if (DressPanel::_instance) DressPanel::_instance->NoteChange();
            });
        }
    }
    canvasGroup = node()->GetComponent<engine::CanvasGroup>();
    if (engine::Node* draw = node()->Find("Draw"))
        if (auto* button = draw->GetComponent<engine::Button>())
            button->onClick.AddListener(this, [] {
                if (CustomColor::_instance) CustomColor::_instance->Open();
            });
}

void ColorPanel::Update() {
    const std::string hair = DressRole::_instance ? DressRole::_instance->HairColorID() : std::string();
    if (markedOnce_ && hair == marked_) return;
    markedOnce_ = true;
    marked_ = hair;
    // Colour texts are read as HTML colours, so "f49ab8" and "F49AB8" are the same swatch.
    auto same = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
               });
    };
    for (const Swatch& s : swatches_)
        if (engine::Node* mark = s.chosen.Get()) mark->SetActive(!hair.empty() && same(s.label, hair));
}

void ColorPanel::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void ColorPanel::Show(bool isShow) { Helper::SetActive(canvasGroup.Get(), isShow); }
