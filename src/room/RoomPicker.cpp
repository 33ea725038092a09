/*
 * Builds the list of rooms and turns taps on it into calls on the room screen: open a room, rename
 * it, or empty it after a question. The constructor makes one row per room and wires the buttons,
 * and Open refreshes the rows before showing them. The room handlers hold a weak reference to the
 * screen and the room's index, and reach the picker through the screen when they run. clearing_
 * carries the room in question from AskClear to AnswerClear, with -1 meaning none.
 */
#include "room/RoomPicker.h"

#include "data/CommonData.h"
#include "data/ConstClass.h"
#include "data/GameData.h"
#include "data/LocalDataManager.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "room/RoomAssets.h"
#include "room/RoomData.h"
#include "room/RoomMoveItem.h"
#include "room/RoomPanel.h"
#include "shell/Helper.h"

namespace {
constexpr const char* kRowTemplate = "Prefabs/Room/RoomPickItem";
constexpr const char* kRowSprite = "dressItemUnSelect";
constexpr const char* kRowSpriteHere = "dressItemSelect";

// A missing id gives an empty string and a warning in the log, so the label goes blank and the
// screen still works.
std::string Text(int id) {
    auto& texts = CommonData::Instance().LanguageData;
    if (auto it = texts.find(id); it != texts.end()) return it->second.text;
    engine::Log::Warning("room: text " + std::to_string(id) + " is missing from the language table");
    return {};
}

// Does nothing when the root is null, the path is not found or the node has no Text component.
void Label(engine::Node* root, const char* path, const std::string& text) {
    engine::Node* n = root ? root->Find(path) : nullptr;
    if (auto* t = n ? n->GetComponent<engine::Text>() : nullptr) t->SetText(text);
}
}  // namespace

RoomPicker::RoomPicker(RoomPanel& panel, engine::Node& root) : panel_(panel), root_(&root) {
    group_ = root.GetComponent<engine::CanvasGroup>();
    clearTip_ = root.Get("ClearTip").GetComponent<engine::CanvasGroup>();
    engine::Node& list = root.Get("bg/List");
    TemplatePtr rowTemplate = RoomTemplate(kRowTemplate);
    engine::Weak<RoomPanel> owner = &panel;
    auto button = [](engine::Node& n) { return n.GetComponent<engine::Button>(); };
    for (int room = 0; room < ConstClass::RoomCount; ++room) {
        engine::Node* row = rowTemplate->Instantiate(&list);
        row->SetName("Room" + std::to_string(room));
        Row r;
        r.node = row;
        r.name = row->Get("InputField").GetComponent<engine::InputField>();
        if (engine::InputField* field = r.name.Get()) {
            field->characterLimit = kNameLimit;
            // Through the screen: a field may end its editing as the screen goes, after the picker.
            field->onEndEdit.AddListener(field, [owner, room](const std::string& typed) {
                if (RoomPanel* p = owner.Get())
                    if (RoomPicker* picker = p->Picker()) picker->Rename(room, typed);
            });
        }
        panel.OnClickEventForButton(button(*row), [owner, room] {
            if (RoomPanel* p = owner.Get()) {
                // Closing comes first, so a pending clear question is dropped before the other
                // room is loaded.
                p->Picker()->Close();
                p->OpenRoom(room);
            }
        });
        // The name is typed over after the pencil; a tap anywhere else on the row goes to the room.
        engine::Weak<engine::InputField> name = r.name;
        if (auto* edit = button(row->Get("Edit")))
            edit->onClick.AddListener(row, [name] {
                if (engine::InputField* field = name.Get()) field->ActivateInputField();
            });
        panel.OnClickEventForButton(button(row->Get("Clear")), [owner, room] {
            if (RoomPanel* p = owner.Get()) p->Picker()->AskClear(room);
        });
        // Rows are added in room order, so rows_[n] is the row of room n; Refresh and Rename index
        // by it.
        rows_.push_back(r);
    }
    auto close = [owner] {
        if (RoomPanel* p = owner.Get()) p->Picker()->Close();
    };
    panel.OnClickEventForButton(button(root.Get("bg/Close")), close);
    panel.OnClickEventForButton(button(root.Get("ClearTip/bg/Yes")), [owner] {
        if (RoomPanel* p = owner.Get()) p->Picker()->AnswerClear(true);
    });
    for (const char* no : {"ClearTip/bg/No", "ClearTip/bg/Close"})
        panel.OnClickEventForButton(button(root.Get(no)), [owner] {
            if (RoomPanel* p = owner.Get()) p->Picker()->AnswerClear(false);
        });
}

void RoomPicker::InitText() {
    engine::Node* root = root_.Get();
    Label(root, "bg/Title", Text(10290));
    Label(root, "ClearTip/bg/No/Text", Text(10019));
    Label(root, "ClearTip/bg/Yes/Text", Text(10018));
}

void RoomPicker::Open() {
    // Drops the selection so that no object's handles stay up while the list is open.
    panel_.Select(nullptr);
    Refresh();
    open_ = true;
    Helper::SetActive(group_.Get(), true);
}

// Also forgets a pending clear question, so a late "yes" finds -1 and empties nothing.
void RoomPicker::Close() {
    open_ = false;
    clearing_ = -1;
    Helper::SetActive(clearTip_.Get(), false);
    Helper::SetActive(group_.Get(), false);
}

// Reads the file of every room but the open one each time it runs, so the pictures follow what was
// last saved.
void RoomPicker::Refresh() {
    // The open room as it is on screen; the others as their files hold them.
    const int here = panel_.CurrentRoom();
    const int defaultBg = CommonData::Instance().GetGlobalInt("DefaultBGID");
    for (int room = 0; room < static_cast<int>(rows_.size()); ++room) {
        engine::Node* row = rows_[room].node.Get();
        if (!row) continue;
        if (engine::InputField* field = rows_[room].name.Get()) field->SetText(RoomPanel::RoomTitle(room));
        if (auto* img = row->GetComponent<engine::Image>())
            if (SpritePtr s = RoomLoader().LoadRoomCommonSprite(room == here ? kRowSpriteHere : kRowSprite))
                img->SetSprite(std::move(s));
        // With room 1 open, its row takes the background on screen even if not yet saved. Room 2
        // starts from the default and changes only if its file yields a record.
        int bg = room == here ? panel_.BGID() : defaultBg;
        if (room != here)
            if (auto record = LocalDataManager::Instance().ReadData<LocalRoomData>(RoomPanel::RoomFile(room)))
                bg = record->BGID;
        auto& table = RoomData::Instance().RoomTableData();
        engine::Node* thumbNode = row->Find("Thumb");
        auto* thumb = thumbNode ? thumbNode->GetComponent<engine::Image>() : nullptr;
        // A background id that is not in the room table leaves the thumbnail as it was.
        if (thumb && table.count(bg))
            if (SpritePtr s = RoomLoader().LoadRoomThumbSprite(RoomMoveType::Bg, bg))
                thumb->SetSprite(std::move(s));
    }
}

// Trims spaces at both ends: in "  My den " the first other character is at 2 and the last at 7,
// so 7 - 2 + 1 = 6 characters are kept. Only spaces gives an empty name.
void RoomPicker::Rename(int room, const std::string& typed) {
    std::string name = RoomMoveItem::Drawable(typed);
    const auto first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string()
                                      : name.substr(first, name.find_last_not_of(' ') - first + 1);
    GameData& game = CommonData::Instance().GameData();
    // Cleared, or typed as its default: the room shows its default name (in any language).
    if (!name.empty() && game.RoomName(room).empty() && name == RoomPanel::RoomTitle(room)) name.clear();
    // Stored only when it differs, so ending an edit without a change writes nothing.
    if (name != game.RoomName(room)) game.SetRoomName(room, name);
    // Puts the resulting title back in the field, replacing the raw typing with the trimmed name
    // or the default one.
    if (room < static_cast<int>(rows_.size()))
        if (engine::InputField* field = rows_[room].name.Get()) field->SetText(RoomPanel::RoomTitle(room));
}

void RoomPicker::AskClear(int room) {
    clearing_ = room;
    std::string question = Text(10292);
    // Only the first "{0}" is replaced; a translation without it is shown as it stands.
    if (const auto at = question.find("{0}"); at != std::string::npos)
        question.replace(at, 3, RoomPanel::RoomTitle(room));
    Label(root_.Get(), "ClearTip/bg/Text", question);
    Helper::SetActive(clearTip_.Get(), true);
}

void RoomPicker::AnswerClear(bool yes) {
    // Taken out before the reset, so each question is answered at most once.
    const int room = clearing_;
    clearing_ = -1;
    Helper::SetActive(clearTip_.Get(), false);
    if (!yes || room < 0) return;
    panel_.ClearRoom(room);
    // The list is still open, and the emptied room's thumbnail has to go back to the default
    // background.
    Refresh();
}
