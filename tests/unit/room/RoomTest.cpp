// The room screen: the catalogue and its advert locks, placing, pressing, dragging and deleting
// objects, typing in a bubble, saving and loading the room, and the screen's buttons.
#include "RoomScene.h"

#include <SDL.h>

#include <fstream>

#include "assets/ILoader.h"
#include "book/BookPanel.h"
#include "data/TableManager.h"
#include "engine/DrawList.h"
#include "engine/Resources.h"

namespace roomtest {
namespace {

using T = RoomMoveType;

TEST(RoomTableTest, RowsKeepTheFileOrderAndABadTableIsRejectedWhole) {
    // The resource root is shared by the whole process, so it is put back at the end of the test.
    engine::Resources::SetRoot(WARDROBE_TEST_DATA "/room_tables");
    // Categories 1 to 5 exist, so the row of the second bad table that asks for category 9 has no
    // page to go to.
    std::map<int, PathJsonObject> categories;
    for (int k = 1; k <= 5; ++k) categories[k].ID = k;
    RoomData data;
    data.LoadRoomTable("Table/order", categories);
    // The ids are deliberately not ascending: an order taken from a sorted map would begin with
    // 20001.
    EXPECT_EQ(data.TableOrder(), (std::vector<int>{30009, 20001, 30002}));
    struct Bad {
        const char* path;
        const char* why;
    };
    for (const Bad& bad :
         {Bad{"Table/duplicate", "duplicate key 30001"}, Bad{"Table/nopage", "category 9"}}) {
        RoomData fresh;
        // A good table goes in first, so that a rejected one can be seen to leave exactly these
        // three rows.
        fresh.LoadRoomTable("Table/order", categories);
        try {
            fresh.LoadRoomTable(bad.path, categories);
            // ADD_FAILURE records the failure without leaving the loop, so the row counts below
            // and the other table are still checked.
            ADD_FAILURE() << bad.path << " was accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(bad.why), std::string::npos) << e.what();
        }
        EXPECT_EQ(fresh.TableOrder().size(), 3u) << "nothing of " << bad.path << " was kept";
        EXPECT_EQ(fresh.RoomTableData().size(), 3u);
    }
    // The checks above are EXPECTs, which do not return, so a failed one still reaches this line.
    engine::Resources::SetRoot(WARDROBE_RES_DIR);
}

TEST(RoomTextTest, ABubbleKeepsWhatTheFontsCanDraw) {
    engine::Resources::SetRoot(WARDROBE_RES_DIR);
    struct Case {
        std::string in, out;
    };
    // Characters are dropped, not replaced: the newline and tab vanish without leaving a space,
    // giving "abc". The family emoji goes together with the invisible joiners between its parts,
    // while the ordinary space after it stays. The last case is U+FFFD, the replacement character,
    // which is dropped too.
    for (const Case& c :
         {Case{"Hello", "Hello"}, Case{"你好 こんにちは 안녕", "你好 こんにちは 안녕"},
          Case{"Привет, Ünïcødé", "Привет, Ünïcødé"}, Case{"hi🌸!", "hi!"}, Case{"a\nb\tc\x01", "abc"},
          Case{"👩‍👩‍👧 ok", " ok"}, Case{"\xEF\xBF\xBDx", "x"}})
        EXPECT_EQ(RoomMoveItem::Drawable(c.in), c.out) << c.in;
}

class RoomTest : public RoomScene {
protected:
    // Whether the pictures of `below` are all drawn before the first of `above`.
    bool DrawnBefore(engine::Node& below, engine::Node& above) {
        std::vector<engine::DrawEntry> entries;
        engine::CollectDrawEntries(eng->SceneRoot(), entries);
        // Walks up the parents from n, so a node counts as inside itself.
        auto inside = [](const engine::Node* n, const engine::Node& top) {
            for (; n; n = n->Parent())
                if (n == &top) return true;
            return false;
        };
        // Entries are in drawing order, and -1 means that nothing was found. With `below` at 3 and
        // 4 and `above` at 5 and 7, the test is 5 > 4 and holds; one picture of `above` at 2 makes
        // it fail.
        long lastBelow = -1, firstAbove = -1;
        for (size_t i = 0; i < entries.size(); ++i) {
            const engine::Node* n = entries[i].graphic->node();
            if (inside(n, below)) lastBelow = static_cast<long>(i);
            if (firstAbove < 0 && inside(n, above)) firstAbove = static_cast<long>(i);
        }
        // False as well when either node draws nothing, so a hidden object cannot pass by
        // accident.
        return lastBelow >= 0 && firstAbove > lastBelow;
    }
};

TEST_F(RoomTest, EveryRowGetsACellOnItsPageAndTheCharacterPageOpensFirst) {
    ASSERT_TRUE(OpenRoom());
    RoomData& data = RoomData::Instance();
    // Equal sizes, together with the lookup of each table id below, rule out both missing and
    // surplus cells.
    EXPECT_EQ(data.RoomAllGridItem().size(), data.RoomTableData().size());
    for (int id : data.TableOrder()) {
        const RoomJsonObject& row = data.RoomTableData().at(id);
        EXPECT_EQ(Cell(id).transform->Parent(),
                  data.RoomVerticalGroup().at(row.categoryId)->CreateTransform.Get())
            << id;
        // Despite its name, isUnlock is true for a row that has to be unlocked by an advert, so it
        // is the icon's expected state as it stands.
        EXPECT_EQ(Cell(id).AdsIcon()->ActiveSelf(), row.isUnlock) << id;
    }
    EXPECT_EQ(data.currentOpenGroup, T::Body);
    // Both pages stay in place and are told apart by alpha, so checking whether they are active
    // would prove nothing.
    EXPECT_EQ(data.RoomVerticalGroup().at(T::Body)->canvasGroup->alpha(), 1.f);
    EXPECT_EQ(data.RoomVerticalGroup().at(T::Decorate)->canvasGroup->alpha(), 0.f);
    // Switching, closing and opening again starts on the character page.
    data.RoomHorizontal().at(T::Decorate)->OnClickItem();
    EXPECT_EQ(data.RoomVerticalGroup().at(T::Decorate)->canvasGroup->alpha(), 1.f);
    EXPECT_EQ(data.RoomVerticalGroup().at(T::Body)->canvasGroup->alpha(), 0.f);
    EXPECT_TRUE(data.RoomHorizontal().at(T::Decorate)->bg->enabled());
    EXPECT_FALSE(data.RoomHorizontal().at(T::Body)->bg->enabled());
    EXPECT_EQ(ads->shown, 0) << "no interstitial is due";
    // This flag is what makes an interstitial due; the tab click before it, with the flag not set
    // here, showed none.
    CommonData::Instance().canPlayInsert = true;
    data.RoomHorizontal().at(T::Decorate)->OnClickItem();
    EXPECT_EQ(ads->shown, 1) << "a due interstitial shows on a tab switch, the open tab's too";
    CloseRoom();
    // Closing the screen drops the catalogue, so `data` must not be used from here on; the last
    // check asks for the instance again.
    EXPECT_FALSE(RoomData::HasInstance());
    ASSERT_TRUE(OpenRoom());
    EXPECT_EQ(RoomData::Instance().currentOpenGroup, T::Body);
}

TEST_F(RoomTest, NewObjectsStepAlongTheDiagonalAndWrapAfterThirty) {
    ASSERT_TRUE(OpenRoom());
    std::vector<engine::Node*> placed;
    // Two kinds of object alternate, which shows that the offset is shared by the room and not
    // counted per kind.
    for (int i = 0; i < 31; ++i)
        placed.push_back(RoomItemMgr::Instance().OnClickRoomItem(Cell(i % 2 ? 30004 : 50004)));
    // Object i lands at 10 * i on both axes, so the thirtieth is at (290, 290) and the next one is
    // back at (0, 0).
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(placed[i]->anchoredPosition(), (engine::Vec2{10.f * i, 10.f * i})) << i;
    EXPECT_EQ(placed[30]->anchoredPosition(), (engine::Vec2{0, 0}));
    // RoomPos holds the offset for the next object, not the last: the thirty-first took 0 and left
    // 10.
    EXPECT_EQ(CommonData::Instance().GameData().RoomPos(), 10);
    // A background cell changes the background, creates nothing and leaves the offset alone.
    EXPECT_EQ(RoomItemMgr::Instance().OnClickRoomItem(Cell(20004)), nullptr);
    EXPECT_EQ(RoomPanel::_instance->BGID(), 20004);
    EXPECT_EQ(RoomPanel::_instance->BgImage()->sprite()->name, "20004");
    EXPECT_EQ(Content().ChildCount(), 31u);
    EXPECT_EQ(CommonData::Instance().GameData().RoomPos(), 10);
    // Delete-all empties the room and the next object lands at the centre.
    RoomPanel::_instance->DeleteAll();
    // The deleted objects leave the child list only once a frame has run.
    Frames(1);
    EXPECT_EQ(Content().ChildCount(), 0u);
    EXPECT_EQ(RoomItemMgr::Instance().OnClickRoomItem(Cell(30004))->anchoredPosition(), (engine::Vec2{0, 0}));
}

TEST_F(RoomTest, APressBringsToTheFrontAndADragKeepsTheGrabPointUnderTheFinger) {
    ASSERT_TRUE(OpenRoom());
    engine::Node* under = RoomItemMgr::Instance().OnClickRoomItem(Cell(30004));  // at (0, 0)
    engine::Node* over = RoomItemMgr::Instance().OnClickRoomItem(Cell(30008));   // at (10, 10)
    ASSERT_TRUE(under && over);
    // A point on the lower object only (its bottom left corner area).
    const engine::Vec2 c = ScreenOf(*under);
    // Four pixels inside the bottom left corner; y is added because pixels count downwards. The
    // other object is centred ten units up and to the right, which leaves this corner uncovered.
    const engine::Vec2 corner{c.x - under->Size().x / 2 + 4, c.y + under->Size().y / 2 - 4};
    Press(corner.x, corner.y);
    Release(corner.x, corner.y);
    // The last child is drawn on top, so coming to the front means moving to the end of the list.
    // Saving relies on the same order.
    EXPECT_EQ(ContentNames(), (std::vector<std::string>{"RoomItem_30008", "RoomItem_30004"}));
    EXPECT_EQ(under->anchoredPosition(), (engine::Vec2{0, 0})) << "pressing does not move it";

    // Grabbed off-centre: the object does not jump when the drag begins (the first move, past
    // the threshold) and then moves with the finger, so it ends moved by the finger's way from there.
    Press(corner.x, corner.y);
    Move(corner.x - 50, corner.y - 75);
    EXPECT_EQ(under->anchoredPosition(), (engine::Vec2{0, 0})) << "no jump by the drag threshold";
    // The grab point is taken again at the first move, so only the way after it counts: from (-50,
    // -75) to (-200, -300) is (-150, -225) in pixels. With y turned upwards the object ends at
    // (-150, 225).
    Move(corner.x - 125, corner.y - 150);
    Move(corner.x - 200, corner.y - 300);
    Release(corner.x - 200, corner.y - 300);
    EXPECT_EQ(under->anchoredPosition(), (engine::Vec2{-150, 225}));
    EXPECT_FALSE(RoomPanel::_instance->DeleteIcon->ActiveSelf())
        << "the delete zone shows only while dragging";
    // Dragged out of view is allowed; it stays where it was released (moved by the finger's way
    // from the drag's first step, the first quarter of it).
    const engine::Vec2 now = ScreenOf(*under);
    Drag(now.x, now.y, 1070, 10);
    Frames(1);
    ASSERT_TRUE(engine::Weak<engine::Node>(under));
    const engine::Vec2 end = ScreenOf(*under);
    EXPECT_NEAR(end.x, now.x + (1070 - now.x) * 0.75f, 0.01f);
    EXPECT_NEAR(end.y, now.y + (10 - now.y) * 0.75f, 0.01f);
}

TEST_F(RoomTest, DroppingOnTheDeleteZoneRemovesTheObjectAndOnlyThere) {
    ASSERT_TRUE(OpenRoom());
    // The weak reference empties itself when the node is destroyed, so it can be asked about an
    // object that may be gone.
    engine::Weak<engine::Node> keep = RoomItemMgr::Instance().OnClickRoomItem(Cell(30004));
    const engine::Vec2 a = ScreenOf(*keep);
    Press(a.x, a.y);
    Move(a.x, a.y + 100);
    EXPECT_TRUE(RoomPanel::_instance->DeleteIcon->ActiveSelf());
    Move(a.x, a.y + 150);
    Release(a.x, a.y + 150);
    Frames(1);
    EXPECT_TRUE(keep) << "released over the room";
    // While dragged, an object is drawn above the editing bar; the release has to put it back
    // among the others, or it would cover the bar.
    EXPECT_TRUE(DrawnBefore(*keep, *RoomPanel::_instance->panelTransform->Find("UI/Scroll")))
        << "back under the editing bar once let go";
    engine::Weak<engine::Node> gone = keep.Get();
    const engine::Vec2 b = ScreenOf(*gone);
    Press(b.x, b.y);
    // Ends exactly on (540, 1600), where the release must count as a drop on the zone. Several
    // small steps make it a real drag.
    for (int i = 1; i <= 4; ++i)
        Move(b.x + (540 - b.x) * i / 4, b.y + (1600 - b.y) * i / 4);  // the middle of the bar
    EXPECT_TRUE(DrawnBefore(*RoomPanel::_instance->DeleteIcon, *gone))
        << "held over the delete zone, the object stays in sight";
    Release(540, 1600);
    Frames(1);
    EXPECT_FALSE(gone);
    EXPECT_FALSE(RoomPanel::_instance->DeleteIcon->ActiveSelf());
    EXPECT_EQ(Content().ChildCount(), 0u);
}

TEST_F(RoomTest, AChatBubbleIsTypedIntoOnATapButNotAfterADrag) {
    ASSERT_TRUE(OpenRoom());
    engine::Node* bubble = RoomItemMgr::Instance().OnClickRoomItem(Cell(40004));
    auto* move = bubble->GetComponent<RoomMoveItem>();
    engine::InputField* field = move->Text();
    ASSERT_TRUE(field);
    const std::string initial = move->ChatText();
    const engine::Vec2 p = ScreenOf(*bubble);
    // The pointer goes down and up on the same bubble, which would count as a click if the drag
    // did not cancel it.
    Drag(p.x, p.y, p.x + 100, p.y);
    EXPECT_FALSE(field->isFocused()) << "the click that ends a drag is swallowed";
    const engine::Vec2 q = ScreenOf(*bubble);
    // No move between the two events, so this one is a tap and gives the field the focus.
    Press(q.x, q.y);
    Release(q.x, q.y);
    ASSERT_TRUE(field->isFocused());
    // size() counts bytes, which is at least the number of characters, so the field is surely
    // emptied; a surplus Backspace finds nothing to delete.
    for (size_t i = 0; i < initial.size(); ++i) eng->PostKey(engine::Key::Backspace);
    const float before = bubble->Size().x;
    eng->PostText("Bonjour à tous, 你好");
    eng->RunFrame();
    EXPECT_EQ(move->ChatText(), "Bonjour à tous, 你好");
    EXPECT_GT(bubble->Size().x, before) << "the bubble grows with its text";
    // Text still being composed by an input method is displayed with the caret behind it, "ni|",
    // but ChatText leaves it out until it is committed.
    eng->PostComposition("ni");
    eng->RunFrame();
    EXPECT_EQ(bubble->Get("Text").GetComponent<engine::Text>()->text(), "Bonjour à tous, 你好ni|");
    EXPECT_EQ(move->ChatText(), "Bonjour à tous, 你好") << "a composition is not text yet";
    eng->PostText("你");
    // The 18 characters there, the committed one and these 60 make 79, more than the field takes.
    // The surplus is cut off and the rest of the paste is kept.
    eng->PostText(std::string(60, 'x'));
    eng->PostKey(engine::Key::Return);
    eng->RunFrame();
    EXPECT_FALSE(field->isFocused());
    const std::string text = move->ChatText();
    // The limit counts characters, not bytes, so the text is decoded first: each Chinese character
    // takes three bytes in UTF-8 but counts once.
    EXPECT_EQ(engine::FontSystem::DecodeUtf8(text).size(),
              static_cast<size_t>(RoomMoveItem::kChatCharacterLimit));
    // With the focus gone, the caret must be gone from the displayed text too.
    EXPECT_EQ(bubble->Get("Text").GetComponent<engine::Text>()->text(), text);
    EXPECT_LE(bubble->Size().x, RoomMoveItem::kChatMaxWidth);
}

TEST_F(RoomTest, TheRoomComesBackInOrderWithItsPositionsPicturesAndTexts) {
    // The character has to be on disk before the room opens, as the room builds its character
    // cells from the saved ones; hence the single entry in bodyItems below.
    SaveCharacter(Character(3, {1002, 2003, 3002}));
    ASSERT_TRUE(OpenRoom());
    RoomItemMgr::Instance().OnClickRoomItem(Cell(20006));
    std::vector<engine::Node*> objects;
    // Forty objects take the automatic offset past its wrap at thirty, but each gets a position of
    // its own below.
    for (int i = 0; i < 40; ++i) {
        const int id = std::vector<int>{30004, 40004, 50004, 30012}[i % 4];
        objects.push_back(RoomItemMgr::Instance().OnClickRoomItem(Cell(id)));
        // Steps of 7.5 and 11.25 are exact in a float, so the positions can be compared for
        // equality after loading. Object 1, for instance, is at (-92.5, 288.75).
        objects.back()->SetAnchoredPosition({i * 7.5f - 100, 300 - i * 11.25f});
    }
    // Object 1 is the first of the chat bubbles. The emoji is dropped as the text is set, which is
    // why the saved text ends in a space.
    objects[1]->GetComponent<RoomMoveItem>()->SetText("Привет 🌸");
    ASSERT_EQ(RoomPanel::_instance->bodyItems.size(), 1u);
    engine::Node* mia = RoomPanel::_instance->bodyItems[0]->AddRoomPlayer();
    mia->SetAnchoredPosition({-321.5f, 77.25f});
    // What a press does (tested with the pointer above): the object goes to the end of the list.
    objects[0]->SetAsLastSibling();
    // Losing the focus is one of the moments at which the room saves itself.
    eng->PostFocus(false);
    eng->RunFrame();
    auto saved = SavedRoom();
    ASSERT_TRUE(saved);
    // Forty catalogue objects and one character.
    ASSERT_EQ(saved->localRoomDataItems->Count(), 41);
    EXPECT_EQ(saved->BGID, 20006);
    const auto& items = saved->localRoomDataItems->Items();
    // Object 0 was moved to the end, so everything else slid down by one: the character from 40 to
    // 39, and the bubble with the Russian text from 1 to 0.
    EXPECT_EQ(items.back().type, T::Decorate);
    EXPECT_EQ(items.back().ID, 30004);
    EXPECT_EQ(items[39].type, T::Body);
    EXPECT_EQ(items[39].SaveNameID, 3);
    // A character is found by its SaveNameID and has no catalogue id, so ID stays 0.
    EXPECT_EQ(items[39].ID, 0);
    EXPECT_EQ(items[0].type, T::Chat);
    EXPECT_EQ(items[0].Text, std::optional<std::string>("Привет "));
    // This was object 2, which is no chat bubble: its text is absent rather than an empty string.
    EXPECT_EQ(items[1].Text, std::nullopt);

    std::vector<std::string> names = ContentNames();
    std::vector<engine::Vec2> positions;
    for (const auto& c : Content().Children()) positions.push_back(c->anchoredPosition());
    CloseRoom();
    ASSERT_TRUE(OpenRoom());
    EXPECT_EQ(ContentNames(), names);
    std::vector<engine::Vec2> again;
    for (const auto& c : Content().Children()) again.push_back(c->anchoredPosition());
    EXPECT_EQ(again, positions);
    EXPECT_EQ(RoomPanel::_instance->BGID(), 20006);
    EXPECT_EQ(Content().GetChild(0)->GetComponent<RoomMoveItem>()->ChatText(), "Привет ");
    EXPECT_EQ(Content().GetChild(0)->GetComponent<engine::Image>()->sprite()->name, "40004");
    // Saving the loaded room again writes nothing new, and drifts nothing.
    const auto firstBytes = std::filesystem::last_write_time(dataDir / "RoomSave_0.data");
    // Save returns false when the room equals what is on disk. The unchanged file time confirms
    // that it was not simply rewritten with the same content.
    EXPECT_FALSE(RoomPanel::_instance->Save());
    EXPECT_EQ(std::filesystem::last_write_time(dataDir / "RoomSave_0.data"), firstBytes);
}

TEST_F(RoomTest, GoingToTheBackgroundSavesTheRoomBeforeThePlatformSuspendsTheGame) {
    ASSERT_TRUE(OpenRoom());
    RoomItemMgr::Instance().OnClickRoomItem(Cell(50004));
    SDL_Event ev{};
    ev.type = SDL_APP_WILLENTERBACKGROUND;
    // SDL runs event watches inside SDL_PushEvent itself, so the save can happen within this call,
    // with no frame to pick the event up. A negative result is an error; 0 means that a filter
    // dropped the event.
    ASSERT_GE(SDL_PushEvent(&ev), 0) << SDL_GetError();
    // No frame has run since: on Android the app may be gone after this.
    auto saved = SavedRoom();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->localRoomDataItems->Count(), 1);
    EXPECT_EQ(saved->localRoomDataItems->Items()[0].ID, 50004);
}

TEST_F(RoomTest, AnUnreadableRoomFileGivesAnEmptyRoomAndIsKeptAsideBeforeTheFirstSaveOverIt) {
    const std::string junk = "not a room at all";
    std::ofstream(dataDir / "RoomSave_0.data", std::ios::binary) << junk;
    std::vector<std::string> warnings;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(line);
    });
    ASSERT_TRUE(OpenRoom());
    EXPECT_EQ(Content().ChildCount(), 0u);
    EXPECT_EQ(RoomPanel::_instance->BGID(), CommonData::Instance().GetGlobalInt("DefaultBGID"));
    // The file named by the save reader, then what the room makes of it.
    std::string all;
    // Joined into one text, so the checks depend neither on how many warnings there are nor on
    // their order.
    for (const auto& line : warnings) all += line + "\n";
    EXPECT_NE(all.find("RoomSave_0.data cannot be read ("), std::string::npos) << all;
    EXPECT_NE(all.find("room file could not be read"), std::string::npos) << all;
    // Gives an empty string for a file that does not exist, so a missing copy fails the comparison
    // instead of stopping the test.
    auto content = [](const std::filesystem::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Losing focus with nothing changed leaves the file alone.
    eng->PostFocus(false);
    eng->RunFrame();
    EXPECT_EQ(content(dataDir / "RoomSave_0.data"), junk);
    EXPECT_FALSE(std::filesystem::exists(dataDir / "RoomSave_0.unreadable"));
    // The first change is saved, the old file kept aside first.
    RoomItemMgr::Instance().OnClickRoomItem(Cell(30004));
    // Closing saves the changed room, and the unreadable file must have been copied before that
    // save replaces it.
    CloseRoom();
    EXPECT_EQ(content(dataDir / "RoomSave_0.unreadable"), junk);
    auto saved = SavedRoom();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->localRoomDataItems->Count(), 1);
    // Broken again another day: that copy goes beside the first, which stays as it was.
    std::ofstream(dataDir / "RoomSave_0.data", std::ios::binary) << "broken again";
    ASSERT_TRUE(OpenRoom());
    RoomItemMgr::Instance().OnClickRoomItem(Cell(30004));
    CloseRoom();
    EXPECT_EQ(content(dataDir / "RoomSave_0.unreadable"), junk);
    // The name gets a number when the plain one is taken, so an earlier copy is not overwritten.
    EXPECT_EQ(content(dataDir / "RoomSave_0.unreadable.2"), "broken again");
    ASSERT_TRUE(SavedRoom());
}

TEST_F(RoomTest, ALockedCellOpensTheUnlockWindowAndTheRewardUnlocksItForGood) {
    // The list of unlocked items is read while the cells are built, so both ids have to be there
    // before the room opens.
    CommonData::Instance().GameData().SetRoomItem(20008);  // unlocked before
    CommonData::Instance().GameData().SetRoomItem(99999);  // no such row: skipped
    ASSERT_TRUE(OpenRoom());
    EXPECT_FALSE(Cell(20008).isAdsItem);
    EXPECT_FALSE(Cell(20008).AdsIcon()->ActiveSelf());
    RoomGridItem& locked = Cell(30020);
    ASSERT_TRUE(locked.isAdsItem);
    // The tap reaches the recording hook, which stores the reward; the cell stays locked until
    // that is run.
    locked.OnClickItem();
    EXPECT_EQ(unlockWindows, std::vector<int>{30020});
    EXPECT_EQ(Content().ChildCount(), 0u) << "a locked cell places nothing";
    ASSERT_TRUE(pendingReward);
    // Stands for the video watched to its end: it unlocks the cell, stores the id, reports the
    // event and asks for the congratulation, in which the object is not placed yet.
    pendingReward();
    EXPECT_FALSE(locked.isAdsItem);
    EXPECT_FALSE(locked.AdsIcon()->ActiveSelf());
    EXPECT_EQ(congratulations, std::vector<int>{30020});
    EXPECT_EQ(analytics->events, std::vector<std::string>{"RewardItem Room=30020"});
    EXPECT_EQ(CommonData::Instance().GameData().GetRoomItem().back(), 30020);
    EXPECT_EQ(Content().ChildCount(), 0u) << "nothing is placed while the congratulation shows";
    ASSERT_EQ(afterCongratulations.size(), 1u);
    afterCongratulations.back()();
    EXPECT_EQ(Content().ChildCount(), 1u) << "closing the congratulation places the object, as a tap would";
    // A reward arriving after the screen is gone reaches no cell, but the video was watched: the
    // unlock is kept and reported.
    Cell(30024).OnClickItem();
    // Taken out of the fixture and called after the screen has closed, so the reward must not
    // touch the cell it came from.
    auto late = std::move(pendingReward);
    CloseRoom();
    late();
    EXPECT_EQ(CommonData::Instance().GameData().GetRoomItem().back(), 30024);
    EXPECT_EQ(analytics->events.back(), "RewardItem Room=30024");
    EXPECT_EQ(congratulations.size(), 1u) << "no congratulation for a screen that is gone";
    ASSERT_TRUE(OpenRoom());
    // `locked` referred to a cell of the closed room, so the cell is looked up again by its id.
    EXPECT_FALSE(Cell(30020).isAdsItem) << "still unlocked after reopening";
    EXPECT_FALSE(Cell(30024).isAdsItem);
}

TEST_F(RoomTest, FoldingMusicAndDeleteAllConfirmation) {
    // A known start: with music off the mark is visible, and a single switch has to turn it on and
    // hide the mark.
    CommonData::Instance().GameData().SetMusicSwitch(false);
    RoomPanel* room = OpenRoom();
    ASSERT_TRUE(room);
    EXPECT_TRUE(room->MusicDis->ActiveSelf()) << "the music-off mark shows";
    room->SetBGSwitch();
    EXPECT_TRUE(CommonData::Instance().GameData().MusicSwitch());
    EXPECT_FALSE(room->MusicDis->ActiveSelf());

    struct Fold {
        bool folded;
        engine::Vec2 flex, content;
        float ui;
    };
    // The room layer sits above the bar; folding moves it 230 down from there, unfolding back.
    const engine::Vec2 rest = room->Content->anchoredPosition();
    // Each row calls Flex once on the state left by the row before, so their order matters: the
    // first folds the bar, the second unfolds it.
    for (const Fold& f :
         {Fold{true, {88.8f, 88.8f}, {0, -230}, 0.f}, Fold{false, {88.8f, 738.4f}, {0, 0}, 1.f}}) {
        room->Flex();
        EXPECT_EQ(room->flexState, f.folded);
        EXPECT_EQ(room->FlexObj->anchoredPosition(), f.flex);
        // Measured from the position at rest, not from zero, since the room layer does not have to
        // start at the origin.
        EXPECT_EQ(room->Content->anchoredPosition(), rest + f.content);
        EXPECT_EQ(room->UI->alpha(), f.ui);
        // Two pictures share the fold button, and exactly one of them shows in either state.
        EXPECT_EQ(room->Flex1->node()->ActiveSelf(), !f.folded);
        EXPECT_EQ(room->Flex2->node()->ActiveSelf(), f.folded);
    }

    RoomItemMgr::Instance().OnClickRoomItem(Cell(30004));
    RoomItemMgr::Instance().OnClickRoomItem(Cell(30008));
    EXPECT_EQ(room->panelTransform->Get("UI/DeleteTip/bg/Text").GetComponent<engine::Text>()->text(),
              CommonData::Instance().LanguageData.at(10015).text);
    struct Answer {
        const char* button;
        size_t left;
    };
    // Yes comes last because it empties the room; No and Close need both objects still there to
    // prove that they delete nothing.
    for (const Answer& a : {Answer{"UI/DeleteTip/bg/No", 2}, Answer{"UI/DeleteTip/bg/Close", 2},
                            Answer{"UI/DeleteTip/bg/Yes", 0}}) {
        room->panelTransform->Get("UI/DeleteAll").GetComponent<engine::Button>()->onClick.Invoke();
        // Lets the confirmation finish fading in before its alpha is compared with exactly 1.
        Frames(15);
        EXPECT_EQ(room->DeleteCanvas->alpha(), 1.f) << a.button;
        // The confirmation's shade lies over the fold button too: a tap there folds nothing away.
        const engine::Vec2 fold = ScreenOf(*room->FlexObj);
        Press(fold.x, fold.y);
        Release(fold.x, fold.y);
        // Enough frames for a fold to begin, had the tap got through to the button beneath.
        Frames(15);
        EXPECT_FALSE(room->flexState) << a.button;
        room->panelTransform->Get(a.button).GetComponent<engine::Button>()->onClick.Invoke();
        Frames(15);
        EXPECT_EQ(room->DeleteCanvas->alpha(), 0.f) << a.button;
        EXPECT_EQ(ContentNames().size(), a.left) << a.button;
    }
    // Deleting everything also resets the offset, which the two objects placed above had moved on
    // to 20.
    EXPECT_EQ(CommonData::Instance().GameData().RoomPos(), 0);
}

// The shipped loader with the suit book's entry template missing, as in a broken install.
struct NoBookLoader : ILoader {
    explicit NoBookLoader(ILoader& real) : real(real) {}
    // Only borrowed: the real loader must outlive this one, as the other calls are passed on to
    // it.
    ILoader& real;
    engine::Routine Init() override { return real.Init(); }
    TemplatePtr LoadTemplate(const std::string& path) override {
        // A null template is how this loader reports that the entry is missing; other paths load
        // as usual.
        return path == BookPanel::kBookItemTemplate ? nullptr : real.LoadTemplate(path);
    }
    SpritePtr LoadDressThumbSprite(BigEquipType t, int id) override {
        return real.LoadDressThumbSprite(t, id);
    }
    SpritePtr LoadImgSprite(BigEquipType t, int id) override { return real.LoadImgSprite(t, id); }
    SpritePtr LoadFrameImgSprite(BigEquipType t, const std::string& n) override {
        return real.LoadFrameImgSprite(t, n);
    }
    SpritePtr LoadhandImgSprite(BigEquipType t, int id) override { return real.LoadhandImgSprite(t, id); }
    SpritePtr LoadHairLightSprite(BigEquipType t, int id) override { return real.LoadHairLightSprite(t, id); }
    SpritePtr LoadDressCommonSprite(const std::string& n) override { return real.LoadDressCommonSprite(n); }
    SpritePtr LoadRoomCommonSprite(const std::string& n) override { return real.LoadRoomCommonSprite(n); }
    SpritePtr LoadRoomThumbSprite(RoomMoveType t, int id) override { return real.LoadRoomThumbSprite(t, id); }
    SpritePtr LoadRoomImgSprite(RoomMoveType t, int id) override { return real.LoadRoomImgSprite(t, id); }
    SpritePtr LoadBookSprite(int id) override { return real.LoadBookSprite(id); }
    void UnloadUnUsedAtlas() override { real.UnloadUnUsedAtlas(); }
};

TEST_F(RoomTest, ABookThatCannotOpenLeavesTheRoomAsItIsAndTheButtonWorksOnceItCan) {
    RoomPanel* room = OpenRoom();
    ASSERT_TRUE(room);
    RoomItemMgr::Instance().OnClickRoomItem(Cell(30004));
    std::vector<std::string> errors;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    auto& loaders = LoaderManager::Instance();
    std::unique_ptr<ILoader> shipped = std::move(loaders.loader);
    loaders.loader = std::make_unique<NoBookLoader>(*shipped);
    engine::Button* book = room->panelTransform->Get("UI/BookButton").GetComponent<engine::Button>();
    // Pressed twice to show that a failed opening leaves nothing behind that blocks the next; each
    // press must log an error of its own.
    for (int press = 0; press < 2; ++press) {
        book->onClick.Invoke();
        Frames(15);
    }
    // Put back before the ASSERT below: that one returns on failure, and the shared LoaderManager
    // would be left with a loader whose target is destroyed.
    loaders.loader = std::move(shipped);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("suit book could not be opened"), std::string::npos) << errors[0];
    EXPECT_EQ(PanelController::Instance().Get<RoomPanel>(), room) << "the room stays open";
    EXPECT_EQ(ContentNames(), std::vector<std::string>{"RoomItem_30004"});
    // Both places are checked: the controller must not list the panel, and its component must not
    // remain on the UI root.
    EXPECT_EQ(PanelController::Instance().Find(BookPanel::Name()), nullptr);
    EXPECT_EQ(PanelController::Instance().root->GetComponent<BookPanel>(), nullptr)
        << "no half-built book is left behind";
    // A broken book is no reason to lose the room.
    eng->PostFocus(false);
    // The lost focus triggers a save, which has to work as usual after the failed openings.
    eng->RunFrame();
    ASSERT_TRUE(SavedRoom());
    EXPECT_EQ(SavedRoom()->localRoomDataItems->Count(), 1);

    book->onClick.Invoke();
    Frames(15);
    EXPECT_NE(PanelController::Instance().Get<BookPanel>(), nullptr);

    RoomPanel::openBook = {};
    // With its hook emptied, OpenBook answers false, so a caller can tell that no book was opened.
    EXPECT_FALSE(RoomPanel::OpenBook());
}

}  // namespace
}  // namespace roomtest
