/*
 * Edits a colour with three sliders, previews it on the hair or on an item, and stores it as hex
 * text. Awake finds the widgets and connects them; Open takes the target from ColorPanel, prepares
 * the preview and loads the starting colour into the sliders. Every slider move runs through
 * ChannelChanged into SetColor, which tints only the preview. Save passes the result to DressRole,
 * while Close just hides the editor. `color` is the colour being edited, outColor the one it
 * started from, and targetItem_ decides whether Save writes to an item or to the hair.
 */
#include "dress/CustomColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/LoaderManager.h"
#include "data/CommonData.h"
#include "dress/ColorPanel.h"
#include "dress/DressData.h"
#include "dress/DressItem.h"
#include "dress/DressPanel.h"
#include "dress/DressRole.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "shell/Helper.h"

namespace {
// The node is fetched by path, but the component on it may be null, so the result has to be tested
// before use.
template <typename T>
T* At(engine::Node& root, std::string_view path) {
    return root.Get(path).GetComponent<T>();
}

int Channel(float v) {
    // Single precision on purpose, and the default rounding mode: a half goes to the even neighbour.
    const float scaled = v * 255.0f;
    // 0.5 scales to 127.5 and becomes 128. The clamp turns values outside 0 to 1 into 0 or 255,
    // which keeps HexText at two digits a channel.
    return std::clamp(static_cast<int>(std::nearbyint(scaled)), 0, 255);
}

// Shows `sprite` on `picture` sized to it; a missing sprite disables the picture when `hide`.
void Preview(engine::Image* picture, SpritePtr sprite, bool hideWhenMissing) {
    if (!picture) return;
    // Read before the sprite is moved away, as the pointer can no longer be relied on after that.
    const bool has = static_cast<bool>(sprite);
    picture->SetSprite(std::move(sprite));
    if (hideWhenMissing) picture->SetEnabled(has);
    if (has) picture->SetNativeSize();
}
}  // namespace

// The number beside a slider is rounded up, whereas HexText rounds to the nearest: 0.75 scales to
// 191.25, which is shown as 192 and saved as BF, or 191.
int CustomColor::ShownValue(float v) {
    const float scaled = v * 255.0f;
    return static_cast<int>(std::ceil(scaled));
}

std::string CustomColor::HexText(const engine::Color& c) {
    // Six digits and the terminating zero need seven bytes. The text has no "#"; code that parses
    // such labels puts it in front, so (1, 0.5, 0) is written as "FF8000".
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", Channel(c.r), Channel(c.g), Channel(c.b));
    return buf;
}

void CustomColor::Awake() {
    _instance = this;
    engine::Node& root = *node();
    canvasGroup = root.GetComponent<engine::CanvasGroup>();
    ColorR = At<engine::Slider>(root, "BG/ColorR");
    ColorG = At<engine::Slider>(root, "BG/ColorG");
    ColorB = At<engine::Slider>(root, "BG/ColorB");
    textR = At<engine::Text>(root, "BG/ColorR/Value");
    textG = At<engine::Text>(root, "BG/ColorG/Value");
    textB = At<engine::Text>(root, "BG/ColorB/Value");
    front = At<engine::Image>(root, "BG/Hair/fronthair");
    frontlight = At<engine::Image>(root, "BG/Hair/fronthair/light");
    back = At<engine::Image>(root, "BG/Hair/backhair");
    backlight = At<engine::Image>(root, "BG/Hair/backhair/light");
    // Starts from where the sliders stand; a missing slider counts as 0. This comes before the
    // handlers are connected, so they always work on an initialised colour.
    color = {ColorR ? ColorR->value() : 0, ColorG ? ColorG->value() : 0, ColorB ? ColorB->value() : 0, 1};
    if (auto* s = ColorR.Get()) s->onValueChanged.AddListener(this, [this](float v) { ColorRChange(v); });
    if (auto* s = ColorG.Get()) s->onValueChanged.AddListener(this, [this](float v) { ColorGChange(v); });
    if (auto* s = ColorB.Get()) s->onValueChanged.AddListener(this, [this](float v) { ColorBChange(v); });
    if (auto* b = At<engine::Button>(root, "BG/Yes")) b->onClick.AddListener(this, [this] { Save(); });
    if (auto* b = At<engine::Button>(root, "BG/No")) b->onClick.AddListener(this, [this] { Close(); });
    // The pills carry the game's own yes and no; a text table without them leaves them blank.
    auto& texts = CommonData::Instance().LanguageData;
    auto label = [&](std::string_view path, int id) {
        // The text is set only if both the node and the table entry exist.
        auto it = texts.find(id);
        if (engine::Node* t = root.Find(path); t && it != texts.end())
            if (auto* text = t->GetComponent<engine::Text>()) text->SetText(it->second.text);
    };
    label("BG/Yes/Text", 10018);
    label("BG/No/Text", 10019);
}

void CustomColor::OnDestroy() {
    // Leaves the pointer alone if another editor has registered itself since.
    if (_instance == this) _instance = nullptr;
}

// Shared by the slider events and ShowOutColor. The channel must be stored before SetColor runs,
// since that reads the whole of `color`; `text` may be null.
void CustomColor::ChannelChanged(float value, float& channel, engine::Text* text) {
    channel = value;
    if (text) text->SetText(std::to_string(ShownValue(value)));
    SetColor();
}

void CustomColor::ColorRChange(float value) {
    ChannelChanged(value, color.r, textR.Get());
}
void CustomColor::ColorGChange(float value) {
    ChannelChanged(value, color.g, textG.Get());
}
void CustomColor::ColorBChange(float value) {
    ChannelChanged(value, color.b, textB.Get());
}

// Only the base pictures are tinted, so the light overlays keep their own colours. Alpha is held
// at 1, which keeps the preview opaque.
void CustomColor::SetColor() {
    color.a = 1;
    const engine::Color tint{color.r, color.g, color.b, 1};
    if (auto* f = front.Get()) f->SetColor(tint);
    if (auto* b = back.Get()) b->SetColor(tint);
}

// Moves and scales the node that holds the front picture so that the content of the given sprites
// fits the preview. Either sprite may be null; with both null the hair framing is restored.
void CustomColor::FramePreview(const engine::Sprite* a, const engine::Sprite* b) {
    engine::Image* f = front.Get();
    engine::Node* box = f ? f->node()->Parent() : nullptr;
    if (!box) return;
    // The first call records the box before anything has moved it. Later calls work from these
    // values and not from the current ones, so opening one item after another does not add up
    // shifts.
    if (!hairPreviewKept_) {
        hairPreviewKept_ = true;
        hairPreviewPos_ = box->anchoredPosition();
        hairPreviewScale_ = box->localScale();
    }
    const engine::Vec2 canvas = box->sizeDelta();
    // The point of the character's canvas that the hair's framing puts in the middle of the
    // preview; an item's content box is brought there instead, as large as the preview allows.
    constexpr engine::Vec2 kMiddle{360, 575};
    // Where kMiddle appears under the hair framing. Vertical terms are reversed because picture
    // offsets grow downwards and box positions upwards. On a canvas of 720 by 1150 both terms are
    // zero and this equals hairPreviewPos_.
    const engine::Vec2 shown =
        hairPreviewPos_ + engine::Vec2{(kMiddle.x - canvas.x / 2) * hairPreviewScale_.x,
                                       (canvas.y / 2 - kMiddle.y) * hairPreviewScale_.y};
    if (!a && !b) {
        box->SetAnchoredPosition(hairPreviewPos_);
        box->SetLocalScale(hairPreviewScale_);
        return;
    }
    // Starts as an inside-out box, so the first sprite sets all four edges and a second one can
    // only widen them. At least one sprite is present here, as the case of none has returned.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const engine::Sprite* s : {a, b}) {
        if (!s) continue;
        x0 = std::min(x0, s->trimOffset.x);
        y0 = std::min(y0, s->trimOffset.y);
        x1 = std::max(x1, s->trimOffset.x + static_cast<float>(s->region.width));
        y1 = std::max(y1, s->trimOffset.y + static_cast<float>(s->region.height));
    }
    constexpr float kWide = 300, kTall = 210;
    // The tighter side decides, and the cap of 1 keeps small items from being enlarged. Content of
    // 600 by 300 gives 0.5 and 0.7, so the scale is 0.5. The inner maximum prevents division by
    // zero for an empty region.
    const float k = std::min({kWide / std::max(1.f, x1 - x0), kTall / std::max(1.f, y1 - y0), 1.f});
    const engine::Vec2 centre{(x0 + x1) / 2, (y0 + y1) / 2};
    box->SetLocalScale({k, k});
    // Scaling works about the canvas centre, so the content's scaled distance from it is taken
    // off. With a canvas width of 720, a content centre at x 460 and scale 0.5, the box goes 50 to
    // the left of `shown`.
    box->SetAnchoredPosition(shown -
                             engine::Vec2{(centre.x - canvas.x / 2) * k, (canvas.y / 2 - centre.y) * k});
}

void CustomColor::Open() {
    Helper::SetActive(canvasGroup.Get(), true);
    ILoader* loader = LoaderManager::Instance().loader.get();
    // Read once and kept while the editor is open, so Save colours the item that was previewed
    // even if the panel's target changes meanwhile.
    targetItem_ = ColorPanel::_instance ? ColorPanel::_instance->TargetItem() : 0;
    // Undoes the framing an earlier item may have left on the box.
    if (targetItem_ == 0) FramePreview(nullptr, nullptr);
    if (targetItem_ != 0) {
        // An item's colour: its tint picture, with its overlay, in place of the hair.
        const DressJsonObject& row = CommonData::Instance().DressTableData().at(targetItem_);
        if (engine::Image* f = front.Get()) {
            // An earlier opening for hair may have switched this node off when no front hair was
            // worn.
            f->node()->SetActive(true);
            if (loader) {
                SpritePtr fill = loader->LoadImgLayerSprite(row.BigEquipTypeID, row.ID, "tint");
                SpritePtr over = loader->LoadImgLayerSprite(row.BigEquipTypeID, row.ID, "over");
                // Must come before the two Preview calls: they move the sprites away, and the
                // framing needs them first.
                FramePreview(fill.get(), over.get());
                Preview(f, std::move(fill), true);
                Preview(frontlight.Get(), std::move(over), true);
            }
        }
        // An item is drawn with the front pictures alone; the hair path switches this node on
        // again when back hair is worn.
        if (engine::Image* b = back.Get()) b->node()->SetActive(false);
        const std::string chosen =
            DressRole::_instance ? DressRole::_instance->ItemColorID(targetItem_) : std::string();
        outColor = engine::Color::White();
        // The tint worked out by ItemTint is preferred, and the row's own tintLabel is parsed only
        // when it gives none.
        if (auto tint = DressRole::ItemTint(row, chosen,
                                            DressRole::_instance ? DressRole::_instance->HairColorID() : ""))
            outColor = *tint;
        else
            engine::TryParseHtmlColor(("#" + row.tintLabel).c_str(), outColor);
        ShowOutColor();
        return;
    }
    auto& selection = DressData::Instance().DressThumbItemDict();
    // Gives 0 for a category not present, an empty slot or a null cell. It uses find so that
    // looking does not add entries to the selection.
    auto wornIn = [&](BigEquipType category, int slot) -> int {
        auto c = selection.find(category);
        if (c == selection.end()) return 0;
        auto s = c->second.find(slot);
        return s == c->second.end() || !s->second ? 0 : s->second->m_table.ID;
    };
    auto& common = CommonData::Instance();
    const int frontId = wornIn(BigEquipType::FrontHair, common.GetGlobalInt("frontHairSmall"));
    if (engine::Image* f = front.Get()) {
        f->node()->SetActive(frontId != 0);
        if (frontId && loader) {
            Preview(f, loader->LoadImgSprite(BigEquipType::FrontHair, frontId), true);
            Preview(frontlight.Get(), loader->LoadHairLightSprite(BigEquipType::FrontHair, frontId), true);
        }
    }
    const int backId = wornIn(BigEquipType::BackHair, common.GetGlobalInt("backHairSmall"));
    if (engine::Image* b = back.Get()) {
        b->node()->SetActive(backId != 0);
        if (backId && loader) {
            // Passing false leaves the picture's enabled state alone when the sprite is missing,
            // unlike the other previews.
            Preview(b, loader->LoadImgSprite(BigEquipType::BackHair, backId), false);
            Preview(backlight.Get(), loader->LoadHairLightSprite(BigEquipType::BackHair, backId), true);
        }
    }
    // A new character has no colour text yet: the sliders start from the colour its hair shows.
    outColor =
        DressRole::ParseHairColor(DressRole::_instance ? DressRole::_instance->HairColorID() : std::string());
    ShowOutColor();
}

void CustomColor::ShowOutColor() {
    // These calls can fire the slider handlers, which write to `color` but not to outColor. The
    // starting values therefore stay intact for the direct calls below, which have the last word
    // on `color`.
    if (auto* s = ColorR.Get()) s->SetValue(outColor.r);
    if (auto* s = ColorG.Get()) s->SetValue(outColor.g);
    if (auto* s = ColorB.Get()) s->SetValue(outColor.b);
    // A slider already at its value reports no change, so the preview and the texts are set here
    // rather than left to the sliders.
    ChannelChanged(outColor.r, color.r, textR.Get());
    ChannelChanged(outColor.g, color.g, textG.Get());
    ChannelChanged(outColor.b, color.b, textB.Get());
}

// Without a role nothing is stored, yet the editor still closes. NoteChange comes last, when the
// role already has the new colour.
void CustomColor::Save() {
    if (DressRole::_instance && targetItem_ != 0)
        DressRole::_instance->ItemColorID(targetItem_, HexText(color));
    else if (DressRole::_instance)
        DressRole::_instance->HairColorID(HexText(color));
    Helper::SetActive(canvasGroup.Get(), false);
    if (DressPanel::_instance) DressPanel::_instance->NoteChange();
}

// Nothing needs undoing, because slider moves never reach DressRole; the abandoned values are
// overwritten at the next Open.
void CustomColor::Close() {
    Helper::SetActive(canvasGroup.Get(), false);
}
