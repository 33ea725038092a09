#pragma once
// Every object placed in a room carries this: a press brings it to the front, a drag moves it
// keeping the grab point under the finger and shows the delete zone, a release over the delete zone
// removes it, and a tap on a chat bubble starts typing its text (the bubble grows with the text).
#include <memory>
#include <optional>
#include <string>

#include "data/GameEnums.h"
#include "data/RoomLooks.h"
#include "engine/Behaviour.h"
#include "engine/EventSystem.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture.h"

namespace engine {
class Canvas;
class CanvasGroup;
class Image;
class InputField;
class Node;
class Text;
}  // namespace engine

class RoomMoveItem : public engine::Behaviour,
                     public engine::IPointerDownHandler,
                     public engine::IPointerClickHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::ITwoPointerHandler {
public:
    RoomMoveType moveType = RoomMoveType::Decorate;
    bool m_isPrecision = true;
    int SaveDataID = 0;
    engine::Vec2 m_offset{};
    engine::Weak<engine::Node> m_Rect;
    engine::Weak<engine::Image> image;
    // Set when a drag begins; cleared when it ends (no click follows a drag, see Lift) or by a click.
    bool isDrag = false;

    // Longest bubble text, in code points: one line of chat, and what a bubble can still show.
    static constexpr int kChatCharacterLimit = 40;
    // Bubble width grows with the text between these (UI units); the text wraps past the widest.
    static constexpr float kChatMinWidth = 360, kChatMaxWidth = 860;

    // How the player sized, turned and mirrored the object: a scale against the template's own
    // (within the limits of RoomLooksFile), degrees counter-clockwise, mirrored left to right. A
    // chat bubble's text is never mirrored, only its bubble.
    float lookScale = 1.0f;
    float lookRotation = 0.0f;
    bool lookFlipped = false;
    void SetLook(float scale, float rotation, bool flipped);
    void SetLook(const RoomObjectLook& look) { SetLook(look.scale, look.rotation, look.flipped); }
    RoomObjectLook Look() const;
    // Within a few degrees of a quarter turn, the quarter turn: upright is easy to hit.
    static float SnapRotation(float degrees);
    bool Pinching() const { return pinching_; }

    void SetSprite(std::shared_ptr<engine::Sprite> sprite);
    void SetText(const std::string& text);
    // A bubble's text as read from the room file: it shows what the fonts can draw of it, and
    // until the player edits the bubble it is saved back exactly as it was read (a longer text,
    // or one with characters this build cannot draw, loses nothing). The typing limit applies
    // only to what is typed.
    void LoadText(const std::string& stored);
    // The text a chat bubble holds (what was typed, without the caret or a composition).
    std::string ChatText();
    void SetOffset();
    engine::InputField* Text();

    void Awake() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;
    // Two fingers on the object: it follows their middle, grows and shrinks with their spread and
    // turns with them.
    void OnTwoPointerBegin(engine::TwoPointerEventData& e) override;
    void OnTwoPointerMove(engine::TwoPointerEventData& e) override;
    void OnTwoPointerEnd(engine::TwoPointerEventData& e) override;

    // Keeps what the fonts can draw: code points no shipped font has (most emoji) are dropped
    // rather than shown as boxes; line breaks and controls go too (a bubble holds one line).
    static std::string Drawable(const std::string& utf8);

    // While dragged, the object is drawn over the editing bar (so it stays in sight over the delete
    // zone) and lets the pointer through to what lies under it, so a release finds the zone.
    void Lift(bool on);
    bool Lifted() const { return static_cast<bool>(lift_); }

private:
    // The text the room file held and what the field was given of it (LoadText).
    std::optional<std::string> storedText_;
    std::string shownText_;
    void ShowChat(const std::string& shown);
    void TakeBaseScale();
    engine::Vec2 baseScale_{1, 1};
    bool baseTaken_ = false;
    bool pinching_ = false;
    float pinchDistance_ = 1, pinchAngle_ = 0, pinchScale_ = 1, pinchRotation_ = 0;
    engine::Vec2 pinchOffset_{};
    engine::Weak<engine::Canvas> lift_;
    engine::Weak<engine::CanvasGroup> liftGroup_;
    engine::Weak<engine::InputField> text;
    bool wired_ = false;
};
