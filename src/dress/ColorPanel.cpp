/*
 * Fills a grid with colour swatches and keeps a mark on the one in use. Start builds the hair
 * swatches once; ShowFor picks the target for the open tab, and BuildItemSwatches swaps in the
 * palette of a worn item when there is one. Clicks only write to DressRole, and Update reads the
 * colour back from there to move the mark. The shared key is target_: 0 means the hair, another
 * value is the table ID of the item, which CustomColor also reads when it opens.
 */
#include "dress/ColorPanel.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "assets/LoaderManager.h"
#include "data/CommonData.h"
#include "dress/CustomColor.h"
#include "dress/DressData.h"
#include "dress/DressItem.h"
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
    // Start gives up with an exception when the template is missing, while BuildItemSwatches later
    // just returns.
    if (!swatch)
        throw std::runtime_error(std::string("no swatch template at \"") + kColorItemTemplate + "\"");
    const CommonData& common = CommonData::Instance();
    for (int id : InTableOrder(common.BodyColor, common.BodyColorOrder)) {
        const ColoObject& row = common.BodyColor.at(id);
        // Rows of another type get no swatch in this grid.
        if (row.type != 0) continue;
        engine::Node* item = swatch->Instantiate(Grid.Get());
        item->SetName("ColorItem" + std::to_string(id));
        // The member outColor serves as scratch space for each row. A colour text that cannot be
        // parsed is logged and painted white, and the row still gets its swatch.
        if (!engine::TryParseHtmlColor(("#" + row.colorLabel).c_str(), outColor)) {
            engine::Log::Warning("dress: hair swatch " + std::to_string(id) + ": \"" + row.colorLabel +
                                 "\" is not a colour");
            outColor = engine::Color::White();
        }
        swatches_.push_back({row.colorLabel, item->Find("chosen")});
        if (engine::Node* colour = item->Find("color"))
            if (auto* picture = colour->GetComponent<engine::Image>()) picture->SetColor(outColor);
        if (auto* button = item->GetComponent<engine::Button>()) {
            // The handler outlives this loop, so it holds its own copy of the text. It looks up
            // the role and the panel at click time, as either may be absent by then.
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

// Gives the ID of the first worn item in the open category that is recolourable and has a palette,
// or 0. When several slots qualify, the first in the selection's order wins.
int ColorPanel::WornTarget() const {
    if (!hasCategory_ || !DressData::HasInstance()) return 0;
    auto& selection = DressData::Instance().DressThumbItemDict();
    auto c = selection.find(category_);
    if (c == selection.end()) return 0;
    for (const auto& [slot, cell] : c->second)
        if (cell && DressRole::Recolourable(cell->m_table) && !DressRole::Palette(cell->m_table).empty())
            return cell->m_table.ID;
    return 0;
}

void ColorPanel::ShowFor(BigEquipType category) {
    hasCategory_ = true;
    category_ = category;
    const bool hair = category == BigEquipType::FrontHair || category == BigEquipType::BackHair;
    // A hair tab shows the panel even with no hair worn; elsewhere target 0 hides it. The target
    // must be set before BuildItemSwatches, which reads it.
    target_ = hair ? 0 : WornTarget();
    BuildItemSwatches();
    Show(hair || target_ != 0);
}

// Rebuilds only when the target differs from builtFor_, which starts at 0 to match the hair
// swatches made by Start. Going from 0 to 12 hides those and builds the palette of item 12; going
// back to 0 removes the palette and shows them again.
void ColorPanel::BuildItemSwatches() {
    if (builtFor_ == target_) return;
    builtFor_ = target_;
    for (auto& n : itemNodes_)
        if (engine::Node* node = n.Get()) engine::Node::Destroy(node);
    itemNodes_.clear();
    itemSwatches_.clear();
    // Forces the next Update to place the mark. Without it, moving from hair "F49AB8" to an item
    // of the same colour would look unchanged and leave the new swatches unmarked.
    markedOnce_ = false;
    // Hair swatches are hidden rather than destroyed. Only the "chosen" node is stored, so the
    // swatch is reached as its parent.
    for (const Swatch& s : swatches_)
        if (engine::Node* mark = s.chosen.Get())
            if (engine::Node* item = mark->Parent()) item->SetActive(target_ == 0);
    if (target_ == 0) return;
    ILoader* loader = LoaderManager::Instance().loader.get();
    TemplatePtr swatch = loader ? loader->LoadTemplate(kColorItemTemplate) : nullptr;
    if (!swatch || !Grid) return;
    const DressJsonObject& row = CommonData::Instance().DressTableData().at(target_);
    // The item's own colours come first, then its palette.
    std::vector<std::string> labels{std::string()};
    for (const std::string& c : DressRole::Palette(row)) labels.push_back(c);
    for (size_t i = 0; i < labels.size(); ++i) {
        engine::Node* item = swatch->Instantiate(Grid.Get());
        item->SetName("ItemColor" + std::to_string(i));
        engine::Color shown = engine::Color::White();
        const std::string& label = labels[i];
        // The first label is empty, so its swatch is painted with the row's tintLabel; the others
        // use their own text. A palette of two colours gives three swatches, ItemColor0 to
        // ItemColor2.
        engine::TryParseHtmlColor(("#" + (label.empty() ? row.tintLabel : label)).c_str(), shown);
        if (engine::Node* colour = item->Find("color"))
            if (auto* picture = colour->GetComponent<engine::Image>()) picture->SetColor(shown);
        itemSwatches_.push_back({label, item->Find("chosen")});
        itemNodes_.push_back(item);
        if (auto* button = item->GetComponent<engine::Button>()) {
            // Captured by value, so a swatch keeps colouring the item it was built for even if
            // target_ has moved on.
            const int id = target_;
            button->onClick.AddListener(item, [id, label] {
                if (!DressRole::_instance) return;
                if (DressPanel::_instance && DressPanel::_instance->Busy()) return;
                DressRole::_instance->ItemColorID(id, label);
                if (DressPanel::_instance) DressPanel::_instance->NoteChange();
            });
        }
    }
}

// The target is brought up to date first, because the colour compared below depends on it.
void ColorPanel::Update() {
    if (hasCategory_ && category_ != BigEquipType::FrontHair && category_ != BigEquipType::BackHair) {
        // Putting another item on, or taking it off, changes whose palette is shown.
        if (const int now = WornTarget(); now != target_) {
            target_ = now;
            BuildItemSwatches();
            Show(target_ != 0);
        }
    }
    // Despite its name this holds the item's colour text when an item is the target.
    const std::string hair =
        target_ != 0 ? (DressRole::_instance ? DressRole::_instance->ItemColorID(target_) : std::string())
        : DressRole::_instance ? DressRole::_instance->HairColorID()
                               : std::string();
    // Marks are touched only when the text changes or after a rebuild.
    if (markedOnce_ && hair == marked_) return;
    markedOnce_ = true;
    marked_ = hair;
    // Colour texts are read as HTML colours, so "f49ab8" and "F49AB8" are the same swatch.
    auto same = [](const std::string& a, const std::string& b) {
        // The sizes are compared first because this form of std::equal would read past the end of
        // a shorter `b`. The casts are needed since toupper is undefined for negative char values.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) ==
                          std::toupper(static_cast<unsigned char>(y));
               });
    };
    if (target_ != 0) {
        // An empty text matches the first swatch, so the item's own colours can carry the mark.
        for (const Swatch& s : itemSwatches_)
            if (engine::Node* mark = s.chosen.Get()) mark->SetActive(same(s.label, hair));
        return;
    }
    for (const Swatch& s : swatches_)
        if (engine::Node* mark = s.chosen.Get()) mark->SetActive(!hair.empty() && same(s.label, hair));
}

void ColorPanel::OnDestroy() {
    // Another panel may have taken over the pointer in its Start, and that one must stay
    // registered.
    if (_instance == this) _instance = nullptr;
}

void ColorPanel::Show(bool isShow) {
    Helper::SetActive(canvasGroup.Get(), isShow);
}
