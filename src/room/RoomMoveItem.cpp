#include "room/RoomMoveItem.h"

#include <algorithm>
#include <cmath>

#include "data/CommonData.h"
#include "data/GameData.h"
#include "engine/Canvas.h"
#include "engine/FontSystem.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "room/RoomPanel.h"
#include "shell/CommonObject.h"

namespace {
// Room of the bubble around its text (the art's tail sits in the bottom border).
constexpr float kChatPadX = 112, kChatPadY = 104, kChatMinHeight = 200;
// A bubble drawn whole (a cloud, a burst: no straight edges to stretch) grows with its text, and
// its text keeps to the part of the drawing inside the outline: this share of its width and
// height, a little above the middle (the tail hangs below).
constexpr float kWholeTextWidth = 0.64f, kWholeTextHeight = 0.46f, kWholeTextRise = 0.06f;
}  // namespace

std::string RoomMoveItem::Drawable(const std::string& utf8) {
    std::u32string out;
    engine::FontSystem& fonts = engine::FontSystem::Instance();
    // Without fonts (a broken install) nothing can be told apart: keep the text for when they are back.
    const bool checkFaces = !fonts.FaceFor(U'a', true).file.empty();
    for (char32_t c : engine::FontSystem::DecodeUtf8(utf8)) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFFFD) continue;
        // Joiners and variation selectors only make sense inside emoji, which are dropped.
        if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F)) continue;
        if (checkFaces && c != U' ' && fonts.FaceFor(c, true).file.empty()) continue;
        out += c;
    }
    return engine::FontSystem::EncodeUtf8(out);
}

void RoomMoveItem::TakeBaseScale() {
    if (baseTaken_) return;
    baseTaken_ = true;
    const engine::Vec2 s = node()->localScale();
    baseScale_ = {std::abs(s.x), std::abs(s.y)};
}

float RoomMoveItem::SnapRotation(float degrees) {
    const float quarter = std::round(degrees / 90.0f) * 90.0f;
    return RoomLooksFile::NormalRotation(std::abs(degrees - quarter) <= 4.0f ? quarter : degrees);
}

void RoomMoveItem::SetLook(float scale, float rotation, bool flipped) {
    TakeBaseScale();
    lookScale = RoomLooksFile::ClampScale(scale);
    lookRotation = RoomLooksFile::NormalRotation(rotation);
    lookFlipped = flipped;
    node()->SetLocalScale({baseScale_.x * lookScale * (flipped ? -1.0f : 1.0f), baseScale_.y * lookScale});
    node()->SetLocalRotation(lookRotation);
    // The bubble's art mirrors, its words read as written.
    if (engine::Node* label = node()->Find("Text")) {
        const engine::Vec2 ls = label->localScale();
        label->SetLocalScale({std::abs(ls.x) * (flipped ? -1.0f : 1.0f), ls.y});
    }
}

RoomObjectLook RoomMoveItem::Look() const {
    RoomObjectLook look;
    look.type = moveType;
    look.key = SaveDataID;
    look.scale = lookScale;
    look.rotation = lookRotation;
    look.flipped = lookFlipped;
    return look;
}

void RoomMoveItem::OnTwoPointerBegin(engine::TwoPointerEventData& e) {
    pinching_ = true;
    const engine::Vec2 d = e.second - e.first;
    pinchDistance_ = std::max(d.Length(), 1.0f);
    pinchAngle_ = std::atan2(d.y, d.x);
    pinchScale_ = lookScale;
    pinchRotation_ = lookRotation;
    pinchOffset_ = node()->Position() - (e.first + e.second) * 0.5f;
}

void RoomMoveItem::OnTwoPointerMove(engine::TwoPointerEventData& e) {
    if (!pinching_) return;
    const engine::Vec2 d = e.second - e.first;
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
    const float turned = (std::atan2(d.y, d.x) - pinchAngle_) * 180.0f / 3.14159265f;
    SetLook(pinchScale_ * d.Length() / pinchDistance_, SnapRotation(pinchRotation_ + turned), lookFlipped);
    node()->SetPosition((e.first + e.second) * 0.5f + pinchOffset_);
}

void RoomMoveItem::OnTwoPointerEnd(engine::TwoPointerEventData&) {
    pinching_ = false;
}

void RoomMoveItem::Awake() {
    TakeBaseScale();
    m_Rect = node();
    image = node()->GetComponent<engine::Image>();
    if (engine::InputField* field = Text()) {
        field->characterLimit = kChatCharacterLimit;
        if (!wired_) {
            wired_ = true;
            // Typed text is filtered before the field keeps it, so the save holds what is shown.
            field->onValueChanged.AddListener(this, [this](const std::string& value) {
                const std::string clean = Drawable(value);
                if (clean != value) {
                    if (engine::InputField* f = Text()) f->SetText(clean);
                }
            });
            field->onDisplayChanged.AddListener(this, [this](const std::string& shown) { ShowChat(shown); });
        }
        ShowChat(field->DisplayText());
    }
}

engine::InputField* RoomMoveItem::Text() {
    if (!text) {
        if (engine::Node* n = node()->Find("InputField")) text = n->GetComponent<engine::InputField>();
    }
    return text.Get();
}

void RoomMoveItem::SetSprite(std::shared_ptr<engine::Sprite> sprite) {
    engine::Image* img = image ? image.Get() : node()->GetComponent<engine::Image>();
    if (!img) return;
    image = img;
    const bool has = sprite != nullptr;
    img->SetSprite(std::move(sprite));
    // A missing picture is not drawn (no white box), but the object can still be grabbed.
    engine::Color c = img->color();
    c.a = has ? 1.f : 0.f;
    img->SetColor(c);
    if (has) img->SetNativeSize();
    if (engine::InputField* field = Text()) ShowChat(field->DisplayText());
}

void RoomMoveItem::SetText(const std::string& value) {
    storedText_.reset();
    if (engine::InputField* field = Text()) {
        field->characterLimit = kChatCharacterLimit;
        field->SetText(Drawable(value));
        ShowChat(field->DisplayText());
    }
}

void RoomMoveItem::LoadText(const std::string& stored) {
    SetText(stored);
    if (engine::InputField* field = Text()) {
        storedText_ = stored;
        shownText_ = field->text();
    }
}

std::string RoomMoveItem::ChatText() {
    engine::InputField* field = Text();
    if (!field) return storedText_.value_or(std::string());
    // Untouched since it was read: the file's own text, not the part of it this build shows.
    if (storedText_ && field->text() == shownText_) return *storedText_;
    return field->text();
}

void RoomMoveItem::ShowChat(const std::string& shown) {
    engine::Node* label = node()->Find("Text");
    engine::Text* t = label ? label->GetComponent<engine::Text>() : nullptr;
    if (!t) return;
    t->SetText(shown);
    // The bubble fits its text: as wide as the line needs within the limits, taller when it wraps.
    engine::TextStyle style = t->style();
    style.bestFit = false;
    const auto* picture = node()->GetComponent<engine::Image>();
    const bool whole = picture && picture->sprite() && !picture->sprite()->HasBorder();
    const float shareX = whole ? kWholeTextWidth : 1.f, shareY = whole ? kWholeTextHeight : 1.f;
    const float padX = whole ? 0.f : kChatPadX, padY = whole ? 0.f : kChatPadY;
    const int maxText = static_cast<int>(kChatMaxWidth * shareX - padX);
    const auto size = engine::FontSystem::Instance().Measure(shown.empty() ? " " : shown, style, maxText);
    const float w =
        std::round(std::clamp(static_cast<float>(size.width) / shareX + padX, kChatMinWidth, kChatMaxWidth));
    const float h = std::round(std::max(kChatMinHeight, static_cast<float>(size.height) / shareY + padY));
    node()->SetSize({w, h});
    if (whole) {
        label->SetSizeDelta({-std::round(w * (1 - shareX)), -std::round(h * (1 - shareY))});
        label->SetAnchoredPosition({0, std::round(h * kWholeTextRise)});
    } else {
        label->SetSizeDelta({-kChatPadX, -kChatPadY});
        label->SetAnchoredPosition({0, 18});
    }
}

void RoomMoveItem::SetOffset() {
    GameData& game = CommonData::Instance().GameData();
    const int p = game.RoomPos();
    node()->SetAnchoredPosition({static_cast<float>(p), static_cast<float>(p)});
    game.SetRoomPos(p + 10);
}

void RoomMoveItem::OnPointerDown(engine::PointerEventData&) {
    node()->SetAsLastSibling();
    if (RoomPanel* panel = RoomPanel::_instance) panel->Select(this);
}

void RoomMoveItem::OnBeginDrag(engine::PointerEventData& e) {
    isDrag = true;
    if (RoomPanel* panel = RoomPanel::_instance) panel->SetDeleteIcon(true);
    Lift(true);
    // Screen-space UI: the pointer's world point lies on the object's plane already. The grab
    // point is where the drag began (the threshold crossed), so the object does not jump by the
    // threshold and then follows the finger's moves exactly; after a pinch, the finger that stayed
    // down holds the object where it is now.
    m_offset = m_isPrecision ? node()->Position() - e.position : engine::Vec2{};
    OnDrag(e);
}

void RoomMoveItem::OnDrag(engine::PointerEventData& e) {
    if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) return;
    node()->SetPosition(e.position + m_offset);
}

void RoomMoveItem::Lift(bool on) {
    if (on == Lifted()) return;
    if (on) {
        auto* canvas = node()->AddComponent<engine::Canvas>();
        canvas->SetOverrideSorting(true);
        lift_ = canvas;
        auto* group = node()->AddComponent<engine::CanvasGroup>();
        group->SetBlocksRaycasts(false);
        liftGroup_ = group;
        return;
    }
    if (engine::Canvas* c = lift_.Get()) engine::Node::Destroy(c);
    if (engine::CanvasGroup* g = liftGroup_.Get()) engine::Node::Destroy(g);
    lift_.Reset();
    liftGroup_.Reset();
}

void RoomMoveItem::OnEndDrag(engine::PointerEventData& e) {
    if (RoomPanel* panel = RoomPanel::_instance) panel->SetDeleteIcon(false);
    // The pointer went through the lifted object, so no click follows this drag: there is none to
    // swallow, and the next tap on a bubble starts typing.
    Lift(false);
    isDrag = false;
    engine::Node* over = e.pointerCurrentRaycast;
    if (over && over->Name() == "Delete") {
        CommonObject::Play(SoundEffect::Drop);
        engine::Node::Destroy(node());
    }
}

void RoomMoveItem::OnPointerClick(engine::PointerEventData&) {
    if (moveType != RoomMoveType::Chat) return;
    if (isDrag) {
        isDrag = false;
        return;
    }
    if (engine::InputField* field = Text()) field->ActivateInputField();
}
