#pragma once
// The room picker, opened from the editing bar: one row per room with its background, its name
// (typed over to rename it) and a button to clear it after a question; a tap on a row goes to that
// room. The open room's row is highlighted.
#include <string>
#include <vector>

#include "engine/Object.h"

namespace engine {
class CanvasGroup;
class InputField;
class Node;
}  // namespace engine
class RoomPanel;

class RoomPicker {
public:
    RoomPicker(RoomPanel& panel, engine::Node& root);

    void Open();
    void Close();
    bool IsOpen() const { return open_; }
    // Names, backgrounds and the highlight, as they are now.
    void Refresh();
    void InitText();
    // The question before a room is cleared, and its answer.
    void AskClear(int room);
    void AnswerClear(bool yes);
    // The name typed for a room (trimmed; empty or the default: the default again).
    void Rename(int room, const std::string& typed);
    // Longest room name, in code points.
    static constexpr int kNameLimit = 20;

private:
    struct Row {
        engine::Weak<engine::Node> node;
        engine::Weak<engine::InputField> name;
    };
    RoomPanel& panel_;
    engine::Weak<engine::Node> root_;
    engine::Weak<engine::CanvasGroup> group_, clearTip_;
    std::vector<Row> rows_;
    bool open_ = false;
    int clearing_ = -1;
};
