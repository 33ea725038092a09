// Saved characters in the room: the list and its order, the cell's rename, delete and edit, and the
// character drawn from its record, still in the cell and animated in the room.
#include <fstream>
#include <set>

#include "RoomScene.h"
#include "dress/DressRole.h"
#include "dress/RoleItem.h"

namespace roomtest {
namespace {

class CharactersTest : public RoomScene {
protected:
    // Gives the order of the panel's own list. CellNames gives the order of the nodes on screen,
    // and the two have to agree.
    std::vector<int> ListedNumbers() {
        std::vector<int> out;
        for (auto& cell : RoomPanel::_instance->bodyItems) out.push_back(cell->localRoleData.SaveNameID);
        return out;
    }
    std::vector<std::string> CellNames() {
        std::vector<std::string> out;
        // A destroyed node can remain among the children for a while, so those already on their
        // way out are not counted.
        for (const auto& c : RoomPanel::_instance->CreateBodyGridTransform->Children())
            if (!c->IsDestroying()) out.push_back(c->Name());
        return out;
    }
    static std::vector<std::string> LayerSprites(engine::Node& role) {
        std::vector<std::string> out;
        for (const auto& layer : role.Children()) {
            auto* img = layer->GetComponent<engine::Image>();
            // A layer without a picture still gets an entry, so that the positions in the result
            // match the child indices.
            out.push_back(img && img->sprite() ? img->sprite()->name : "<none>");
        }
        return out;
    }
};

TEST_F(CharactersTest, NewestFirstByNumberWhateverTheFileTimesAndUnreadableFilesAreSkipped) {
    // Written out of order, the oldest last: every save renews a file's times.
    for (int n : {10, 2, 9, 1}) SaveCharacter(Character(n, {1002}, "c"));
    std::ofstream(dataDir / "BodyDir/BodySave_5.data") << "garbage";
    std::ofstream(dataDir / "BodyDir/notes.txt") << "not a character";
    std::vector<std::string> warnings;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(line);
    });
    ASSERT_TRUE(OpenRoom());
    EXPECT_EQ(ListedNumbers(), (std::vector<int>{10, 9, 2, 1}));
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"AddBG", "RoomGridBodyItem_10", "RoomGridBodyItem_9",
                                                     "RoomGridBodyItem_2", "RoomGridBodyItem_1"}));
    auto logged = [&](const std::string& what) {
        for (const auto& w : warnings)
            if (w.find(what) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logged("BodySave_5.data could not be read"));
    EXPECT_TRUE(logged("notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(dataDir / "BodyDir/BodySave_5.data")) << "an unreadable file is kept";
    CloseRoom();
    SaveCharacter(Character(11, {1002}, "new"));
    SaveCharacter(Character(2, {1002}, "rewritten"));
    ASSERT_TRUE(OpenRoom());
    EXPECT_EQ(ListedNumbers(), (std::vector<int>{11, 10, 9, 2, 1}));
}

TEST_F(CharactersTest, RenameWritesTheFileDeleteRemovesCellAndFileEditOpensTheDressScreen) {
    SaveCharacter(Character(1, {1002, 2003}, "Mia"));
    SaveCharacter(Character(2, {1002}, "Leo"));
    const auto before = std::filesystem::last_write_time(dataDir / "BodyDir/BodySave_1.data");
    ASSERT_TRUE(OpenRoom());
    EXPECT_EQ(std::filesystem::last_write_time(dataDir / "BodyDir/BodySave_1.data"), before)
        << "filling in the saved name is no rename";
    auto mia = RoomPanel::_instance->bodyItems[1];
    ASSERT_EQ(mia->inputName->text(), "Mia");
    mia->inputName->SetText("Mimi 小美🌸");
    auto read = LocalDataManager::Instance().ReadData<LocalRoleData>("/BodyDir/BodySave_1.data");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->NickName, std::optional<std::string>("Mimi 小美"));
    EXPECT_EQ(read->RoleDataIDList().Items(), (std::vector<int32_t>{1002, 2003}));

    auto leo = RoomPanel::_instance->bodyItems[0];
    engine::Node* placed = leo->AddRoomPlayer();
    ASSERT_TRUE(placed);
    leo->Delete();
    Frames(1);
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"AddBG", "RoomGridBodyItem_1"}));
    EXPECT_FALSE(std::filesystem::exists(dataDir / "BodyDir/BodySave_2.data"));
    leo->Delete();  // the file is already gone: nothing happens
    // Editing closes the room, saving it with the deleted character still placed.
    mia->Edit();
    Frames(2);
    EXPECT_EQ(RoomPanel::_instance, nullptr);
    ASSERT_EQ(dressOpenings.size(), 1u);
    EXPECT_EQ(dressOpenings[0].type, DressOpenType::Edit);
    EXPECT_EQ(dressOpenings[0].id, 1);
    EXPECT_EQ(CommonData::Instance().currentSaveID, 1);
    auto room = SavedRoom();
    ASSERT_TRUE(room);
    EXPECT_EQ(room->localRoomDataItems->Count(), 1);
    // Reopened: the character whose file is gone is dropped; the next save drops it for good.
    ASSERT_TRUE(OpenRoom());
    EXPECT_EQ(Content().ChildCount(), 0u);
    EXPECT_EQ(ListedNumbers(), std::vector<int>{1});
    EXPECT_EQ(RoomPanel::_instance->bodyItems[0]->inputName->text(), "Mimi 小美");
    // The add button: a new character on the dress screen.
    RoomData::Instance().RoomVerticalGroup().at(RoomMoveType::Body)->OnClickAdd();
    Frames(2);
    ASSERT_EQ(dressOpenings.size(), 2u);
    EXPECT_EQ(dressOpenings[1].type, DressOpenType::Create);
    EXPECT_EQ(dressOpenings[1].id, 0);
    room = SavedRoom();
    ASSERT_TRUE(room);
    EXPECT_EQ(room->localRoomDataItems->Count(), 0);
}

TEST_F(CharactersTest, TheCharacterIsDrawnInSavedOrderWithTintsAndAnimatesOnlyInTheRoom) {
    // Wing 17001 animates (Yoyo), bag 16001 is a hand item, 2003 front hair, 3002 back hair. The
    // order is deliberately not the dress screen's layer order.
    const std::vector<int32_t> worn = {2003, 1002, 17001, 16001, 3002, 4242};
    LocalRoleData r = Character(1, worn);
    r.BodyColor = 2;
    SaveCharacter(r);
    ASSERT_TRUE(OpenRoom());
    auto cell = RoomPanel::_instance->bodyItems.at(0);
    engine::Node& preview = *cell->CreateTransform->GetChild(0);
    ASSERT_TRUE(preview.GetComponent<RoomGridRole>());
    EXPECT_EQ(LayerSprites(preview), (std::vector<std::string>{"2003", "1002", "17001", "16001", "3002"}))
        << "one layer per known id, in saved order";
    std::vector<engine::Node*> copies;
    for (int i = 0; i < 3; ++i) copies.push_back(cell->AddRoomPlayer());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(copies[i]->anchoredPosition(), (engine::Vec2{10.f * i, 10.f * i}));
    engine::Node& role = *copies[0];
    EXPECT_EQ(LayerSprites(role), LayerSprites(preview));

    auto overlay = [](engine::Node& layer) {
        return layer.ChildCount() ? layer.GetChild(0)->GetComponent<engine::Image>() : nullptr;
    };
    const engine::Color skin = DressRole::ParseColorText(CommonData::Instance().BodyColor.at(2).colorLabel);
    const engine::Color hair = DressRole::ParseHairColor("D96E9A");
    engine::Node& bag = *role.GetChild(3);
    ASSERT_TRUE(overlay(bag));
    EXPECT_EQ(overlay(bag)->color(), skin) << "the hand line takes the body colour";
    EXPECT_EQ(bag.GetComponent<engine::Image>()->color(), engine::Color::White());
    engine::Node& front = *role.GetChild(0);
    EXPECT_EQ(front.GetComponent<engine::Image>()->color(), hair) << "hair is tinted";
    // Both hairs have a light in the shipped art: it shows over the hair, untinted.
    for (engine::Node* hairLayer : {&front, role.GetChild(4)}) {
        engine::Image* light = overlay(*hairLayer);
        ASSERT_TRUE(light) << hairLayer->Name();
        EXPECT_TRUE(light->node()->ActiveSelf());
        ASSERT_TRUE(light->sprite());
        EXPECT_EQ(light->sprite()->name, hairLayer->GetComponent<engine::Image>()->sprite()->name + "light");
        EXPECT_EQ(light->color(), engine::Color::White()) << "the hair light is not tinted";
    }
    EXPECT_EQ(role.GetChild(1)->ChildCount(), 0u) << "the body has no overlay";

    // Only the placed copy animates: its wing changes frames, the cell's stays.
    EXPECT_TRUE(role.GetChild(2)->GetComponent<RoleItem>());
    EXPECT_FALSE(preview.GetChild(2)->GetComponent<RoleItem>());
    std::set<std::string> roomFrames, cellFrames;
    for (int i = 0; i < 240; ++i) {
        eng->RunFrame();
        roomFrames.insert(role.GetChild(2)->GetComponent<engine::Image>()->sprite()->name);
        cellFrames.insert(preview.GetChild(2)->GetComponent<engine::Image>()->sprite()->name);
    }
    EXPECT_GT(roomFrames.size(), 1u);
    EXPECT_EQ(cellFrames.size(), 1u);
}

TEST_F(CharactersTest, WithoutADressScreenEditAndAddKeepTheRoomOpen) {
    SaveCharacter(Character(1, {1002}));
    RoomPanel::openDressScreen = {};
    ASSERT_TRUE(OpenRoom());
    RoomPanel::_instance->bodyItems[0]->Edit();
    RoomData::Instance().RoomVerticalGroup().at(RoomMoveType::Body)->OnClickAdd();
    Frames(2);
    EXPECT_NE(RoomPanel::_instance, nullptr) << "closing would leave an empty screen";
    EXPECT_TRUE(PanelController::Instance().Get<RoomPanel>());
}

TEST_F(CharactersTest, ACellTappedThriceGivesThreeCopiesThatMoveAndGoLikeAnyObject) {
    SaveCharacter(Character(4, {1002, 2003, 3002}));
    ASSERT_TRUE(OpenRoom());
    auto cell = RoomPanel::_instance->bodyItems.at(0);
    std::vector<engine::Weak<engine::Node>> copies;
    for (int i = 0; i < 3; ++i) copies.emplace_back(cell->AddRoomPlayer());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copies[i]->anchoredPosition(), (engine::Vec2{10.f * i, 10.f * i})) << i;
        EXPECT_EQ(copies[i]->GetComponent<RoomMoveItem>()->SaveDataID, 4);
    }
    // A tap on a character brings it to the front and does nothing else: the first copy is tapped
    // by the bottom left corner of its box, which the later copies leave uncovered.
    engine::Vec2 corners[4];
    copies[0]->GetWorldCorners(corners);
    const engine::Vec2 first{corners[0].x + 4, 1920 - corners[0].y - 4};
    Press(first.x, first.y);
    Release(first.x, first.y);
    EXPECT_EQ(Content().GetChild(2), copies[0].Get());
    EXPECT_TRUE(dressOpenings.empty());
    EXPECT_EQ(eng->Events().selected.Get(), nullptr);
    // Dragged elsewhere it stays; dropped on the delete zone it goes.
    // The drag begins at the first of its four steps; the copy follows the finger from there.
    Drag(first.x, first.y, first.x + 100, first.y - 50);
    EXPECT_EQ(copies[0]->anchoredPosition(), (engine::Vec2{75, 37.5f}));
    const engine::Vec2 moved = ScreenOf(*copies[0]);
    Drag(moved.x, moved.y, 540, 1600);
    Frames(1);
    EXPECT_FALSE(copies[0]);
    EXPECT_EQ(ContentNames(), (std::vector<std::string>{"RoomRole_4", "RoomRole_4"}));
    EXPECT_TRUE(std::filesystem::exists(dataDir / "BodyDir/BodySave_4.data")) << "the character itself stays";
}

TEST_F(CharactersTest, AnEmptyOrBrokenHairColourGivesTheDefaultHair) {
    for (const char* text : {"", "zzz"}) {
        LocalRoleData r = Character(1, {1002, 2003});
        r.HairColor = text;
        engine::Node* root = eng->SceneRoot().CreateChild("probe");
        engine::Color out;
        DrawSavedCharacter(*root, r, out, false);
        EXPECT_EQ(root->GetChild(1)->GetComponent<engine::Image>()->color(),
                  DressRole::ParseHairColor(DressRole::kDefaultHairColor))
            << text;
        engine::Node::DestroyImmediate(root);
    }
}

}  // namespace
}  // namespace roomtest
