#pragma once
// Saved characters in the room: the list of character cells (newest first), a cell with its
// preview, renaming, deleting and editing, and the two components that draw a character from its
// saved record, still in a cell (RoomGridRole) or animated as a room object (RoomRole).
#include <memory>
#include <string>
#include <vector>

#include "data/LocalRoleData.h"
#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class InputField;
class Node;
}  // namespace engine

// Draws the record's layers under the component's node, one layer object per worn id in saved
// order, with the hand and hair overlays; `animate` attaches the frame animation to animated rows.
void DrawSavedCharacter(engine::Node& root, const LocalRoleData& record, engine::Color& outColor,
                        bool animate);

class RoomGridRole : public engine::Behaviour {
public:
    engine::Color outColor{0, 0, 0, 0};
    void CreateRole(const LocalRoleData* localRoleData);
};

class RoomRole : public engine::Behaviour {
public:
    engine::Color outColor{0, 0, 0, 0};
    void CreateRole(const LocalRoleData* localRoleData);
};

class RoomGridBodyItem : public std::enable_shared_from_this<RoomGridBodyItem> {
public:
    RoomGridBodyItem(engine::Node* transform, LocalRoleData localRoleData);
    static std::shared_ptr<RoomGridBodyItem> Make(engine::Node* transform, LocalRoleData localRoleData);

    engine::Weak<engine::Node> transform;
    LocalRoleData localRoleData;
    engine::Weak<engine::Node> CreateTransform;
    engine::Weak<engine::InputField> inputName;

    // Puts a copy of the character into the room; returns its node.
    engine::Node* AddRoomPlayer();
    // The card's delete button: asks first (the room screen's question), then Delete.
    void AskDelete();
    // Deletes the character's file and its card.
    void Delete();
    void Edit();
    void ChangeNickName(const std::string& name);
    // The name the card shows, or the default name when the player cleared it.
    std::string ShownName() const;

    // Longest name, in code points.
    static constexpr int kNameLimit = 16;

private:
    void Wire();
};

// A saved character file found in "BodyDir": its number, taken from the name.
struct SavedCharacterFile {
    std::string name;  // file name inside BodyDir
    int number = 0;
};

// The character files of "BodyDir" in list order, newest character first. Every save replaces a
// file through a rename, which renews its creation time, so the order comes from the character's
// number instead: numbers are handed out in creation order and never reused. Files whose names
// carry no number ("BodySave_<n>.data") are left out; the folder is created when missing.
std::vector<SavedCharacterFile> ListSavedCharacters();

// Reads each listed character and builds its cell under `parent`; unreadable files are logged and
// skipped. Returns the cells in list order.
std::vector<std::shared_ptr<RoomGridBodyItem>> BuildCharacterList(engine::Node& parent);
