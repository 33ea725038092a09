// The composed character: holders per layer, overlays and tints, frame animation, saving and
// putting a saved character back on.
#include <cmath>
#include <set>

#include "DressScene.h"
#include "data/LocalDataManager.h"
#include "engine/Resources.h"
#include "shell/GameLanuch.h"

namespace dresstest {
namespace {

// The tolerance of 0.002 is about half of one 8-bit colour step (1/255 is roughly 0.0039).
// Rounding in the conversion from hex passes, while two colours one step apart in a channel still
// count as different.
bool SameColour(engine::Color a, engine::Color b) {
    return std::fabs(a.r - b.r) < 0.002f && std::fabs(a.g - b.g) < 0.002f && std::fabs(a.b - b.b) < 0.002f &&
           std::fabs(a.a - b.a) < 0.002f;
}
// Turns a colour text into the expected value of a comparison. A text that cannot be parsed fails
// the test with that text in the message but does not stop it, so the comparison after it still
// runs.
engine::Color Hex(const char* text) {
    engine::Color c;
    EXPECT_TRUE(engine::TryParseHtmlColor(text, c)) << text;
    return c;
}

// Adds nothing to the scene fixture. It gives these tests a suite name of their own and is the
// base that ArtOnItsWayTest extends.
class ComposerTest : public DressSceneTest {};

// The ids go on in a mixed layer order, and the layers are chosen so that comparing the holder
// names as text would fail: as text "100" sorts before "20", as integers it comes last.
TEST_F(ComposerTest, HoldersStandInAscendingLayerOrderComparedAsIntegers) {
    for (int id : {18003, 3001, 1001, 18002, 18001}) composer->CreateItem(id);  // layers 30 10 20 100 -5
    EXPECT_EQ(HolderNames(), (std::vector<std::string>{"-5", "10", "20", "30", "100"}));
    // Worn ids follow the layer and not the order of putting on: 18001 on -5, 3001 on 10, 1001 on
    // 20, 18003 on 30, 18002 on 100.
    EXPECT_EQ(composer->WornIds(), (std::vector<int>{18001, 3001, 1001, 18003, 18002}));
    for (const auto& holder : roleNode->Children()) {
        EXPECT_EQ(holder->localPosition().x, 0);
        EXPECT_EQ(holder->localScale().x, 1);
        // The one child is the layer object of the item; the holder itself only marks the place in
        // the drawing order.
        EXPECT_EQ(holder->ChildCount(), 1u);
    }
    // The save lists the same order: the drawing order, back to front.
    LocalRoleData record = composer->BuildSaveRecord();
    EXPECT_EQ(record.RoleDataIDList().Items(), (std::vector<int32_t>{18001, 3001, 1001, 18003, 18002}));
}

TEST_F(ComposerTest, TakingOffKeepsTheHolderAndALaterItemGetsANewLayerObject) {
    composer->CreateItem(9001);
    // A weak handle is needed because the object is destroyed during this test: it can be asked
    // whether its target still lives, where a raw pointer would dangle after the next frame.
    engine::Weak<RoleItem> first = Layer(9001);
    composer->RemoveItem(9001);
    EXPECT_TRUE(first) << "destruction waits for the end of the step";
    Frames(1);
    EXPECT_FALSE(first);
    EXPECT_EQ(Layer(9001), nullptr);
    // The emptied holder for layer 26 stays, so 9002, which is on the same layer, goes into it and
    // no second "26" appears.
    EXPECT_EQ(HolderNames(), std::vector<std::string>{"26"});
    composer->CreateItem(9002);
    EXPECT_EQ(HolderNames(), std::vector<std::string>{"26"});
    ASSERT_NE(Layer(9002), nullptr);
    EXPECT_EQ(SpriteName(Layer(9002)->image.Get()), "9002");
}

// Both items are on layer 26 and no frame runs between the two calls. The object made for 9001 is
// reused for 9002, and its entry in the registry moves from one id to the other.
TEST_F(ComposerTest, SameLayerInOneStepRetargetsTheLayerObject) {
    composer->CreateItem(9001);
    RoleItem* first = Layer(9001);
    composer->CreateItem(9002);
    EXPECT_EQ(Layer(9002), first);
    EXPECT_EQ(Layer(9001), nullptr);
    EXPECT_EQ(composer->WornIds(), std::vector<int>{9002});
    EXPECT_EQ(SpriteName(first->image.Get()), "9002");
    // Taking off the item that lost its layer leaves the one shown alone.
    composer->RemoveItem(9001);
    // Destruction takes effect at the end of a step, so only after a frame would a wrongly removed
    // layer object show up as gone.
    Frames(1);
    EXPECT_EQ(composer->WornIds(), std::vector<int>{9002});
}

TEST_F(ComposerTest, HandLineTakesTheBodyColourAndFollowsIt) {
    composer->CreateItem(1001);
    composer->CreateItem(16001);
    // The pointer is kept across the change of body below. The new colour therefore has to reach
    // the overlay that is already there, not one built afresh.
    engine::Image* line = OverlayOf(Layer(16001));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(SpriteName(line), "16001line");
    EXPECT_TRUE(SameColour(line->color(), Hex("#FFEBE1")));
    EXPECT_TRUE(SameColour(Layer(16001)->image->color(), engine::Color::White()))
        << "the item itself is not tinted";
    // Body 1002 takes layer 20 from 1001. Its row has colorId 2, which the fixture maps to 8C5A3C,
    // so both the composer's body colour and the line change.
    composer->CreateItem(1002);  // colorId 2
    EXPECT_EQ(composer->BodyColorID(), 2);
    EXPECT_TRUE(SameColour(line->color(), Hex("#8C5A3C")));
}

// The hair picture carries the tint, while its light is a separate image on a child object and
// must stay white through each colour change.
TEST_F(ComposerTest, HairIsTintedAndItsLightIsNot) {
    composer->CreateItem(2001);
    composer->CreateItem(3001);
    RoleItem* front = Layer(2001);
    RoleItem* back = Layer(3001);
    ASSERT_TRUE(front && back);
    EXPECT_EQ(SpriteName(OverlayOf(front)), "2001light");
    EXPECT_EQ(SpriteName(OverlayOf(back)), "3001light");
    // No colour chosen yet: a natural brown, not the white of the art.
    EXPECT_EQ(composer->HairColorID(), "");
    EXPECT_TRUE(SameColour(front->image->color(), Hex("#9A6A4E")));
    // Setting the colour has to repaint the front and the back hair already worn, with no item
    // being put on again. The text is given without the leading #, the form in which it is also
    // saved.
    composer->HairColorID("3C3656");
    EXPECT_TRUE(SameColour(front->image->color(), Hex("#3C3656")));
    EXPECT_TRUE(SameColour(back->image->color(), Hex("#3C3656")));
    EXPECT_TRUE(SameColour(OverlayOf(front)->color(), engine::Color::White()));
    EXPECT_TRUE(SameColour(OverlayOf(back)->color(), engine::Color::White()));
    // A hair put on later takes the chosen colour at once.
    composer->CreateItem(2002);
    EXPECT_TRUE(SameColour(Layer(2002)->image->color(), Hex("#3C3656")));
}

TEST_F(ComposerTest, MissingOverlayPicturesAreHiddenAndAMissingItemPictureKeepsTheOldOne) {
    // The loader returns null for these names, which is different from the names in onItsWay, for
    // which it throws.
    loader->missing = {"2001light", "16001line", "9002"};
    composer->CreateItem(2001);
    composer->CreateItem(16001);
    ASSERT_NE(OverlayOf(Layer(2001)), nullptr);
    // The overlay object is still created and only its image is switched off, so it can be shown
    // later if the picture turns up.
    EXPECT_FALSE(OverlayOf(Layer(2001))->enabled());
    EXPECT_FALSE(OverlayOf(Layer(16001))->enabled());
    composer->CreateItem(9001);
    composer->CreateItem(9002);
    // 9002 has taken over the layer object of 9001 and is the registered item, but a null sprite
    // does not replace the picture, so the one of 9001 stays visible.
    EXPECT_EQ(SpriteName(Layer(9002)->image.Get()), "9001");
}

TEST_F(ComposerTest, ArtArrivingLaterPutsTheWornItemsPicturesOn) {
    loader->missing = {"9001", "2001", "2001light"};
    composer->CreateItem(1000);
    // Body 1000 has colorId 1 in its row and 2 is then set by hand. Refreshing the pictures must
    // not apply the row's colour again, which the last check of this test would notice.
    composer->BodyColorID(2);
    composer->CreateItem(9001);
    composer->CreateItem(2001);
    ASSERT_NE(Layer(9001), nullptr);
    EXPECT_NE(SpriteName(Layer(9001)->image.Get()), "9001");
    loader->missing.clear();  // the package with them arrives
    DressRole::ArtArrived();
    EXPECT_EQ(SpriteName(Layer(9001)->image.Get()), "9001");
    EXPECT_EQ(SpriteName(Layer(2001)->image.Get()), "2001");
    ASSERT_NE(OverlayOf(Layer(2001)), nullptr);
    EXPECT_TRUE(OverlayOf(Layer(2001))->enabled()) << "the hair light shows too";
    EXPECT_EQ(composer->WornIds(), (std::vector<int>{1000, 9001, 2001}));
    EXPECT_EQ(composer->BodyColorID(), 2) << "the colour the player picked stays";
}

// Records, frame by frame, which picture the layer object shows.
std::vector<std::pair<double, std::string>> Watch(engine::Engine& eng, RoleItem* item, double seconds) {
    // Only changes are kept: an entry is added when the name differs from the previous one, so a
    // picture held over many frames gives one entry with the time it first appeared, counted from
    // the call. The first frame gives an entry in every case.
    std::vector<std::pair<double, std::string>> changes;
    const double start = eng.Clock().time();
    while (eng.Clock().time() - start < seconds) {
        eng.RunFrame();
        const auto* image = item->image.Get();
        // An image that is switched off still reports the name of its sprite. Hidden frames have
        // to be checked through enabled(), as the missing-frame test does.
        std::string name = image && image->sprite() ? image->sprite()->name : "<none>";
        if (changes.empty() || changes.back().second != name)
            changes.emplace_back(eng.Clock().time() - start, name);
    }
    return changes;
}

// The page saying the worn pictures are on their way, while `arriving` is true.
class ArtOnItsWayTest : public ComposerTest {
protected:
    // The hook set in SetUp reads this flag each time it is asked, so lowering it changes the
    // answer without registering the hook again.
    bool arriving = true;
    void SetUp() override {
        ComposerTest::SetUp();
        // The hook is global and captures this fixture, so TearDown has to clear it before the
        // fixture is gone; otherwise a later test would call into a dead object.
        engine::Resources::SetArrivingForTests(
            [this](std::string_view what) { return arriving && what == DressRole::kWornArt; });
    }
    void TearDown() override {
        engine::Resources::SetArrivingForTests(nullptr);
        ComposerTest::TearDown();
    }
    // The order matters: the loader must stop throwing and the page must stop saying the art is
    // coming before ArtArrived makes the worn items ask for their pictures again.
    void Arrive() {
        loader->onItsWay.clear();
        arriving = false;
        DressRole::ArtArrived();
    }
};

TEST_F(ArtOnItsWayTest, AnItemWhosePictureIsOnItsWayGoesOnBlankAndShowsWhenItArrives) {
    loader->onItsWay = {"9002", "10001", "2001light", "17002", "17002_1", "17002_2"};
    composer->CreateItem(9001);
    composer->CreateItem(9002);  // takes over the layer of 9001, whose picture must not stay
    composer->CreateItem(10001);
    composer->CreateItem(2001);
    composer->CreateItem(3001);
    composer->CreateItem(17002);  // animated: its frames are on their way too
    // Items without a picture count as worn and keep their place by layer: 17002 on 5, 3001 on 10,
    // 9002 on 26, 10001 on 28, 2001 on 60.
    EXPECT_EQ(composer->WornIds(), (std::vector<int>{17002, 3001, 9002, 10001, 2001}));
    EXPECT_EQ(composer->ArtOnItsWay(), (std::set<int>{17002, 9002, 10001}))
        << "a hair whose light is not in yet is not waiting: most items have no light";
    // The same three ids as in the waiting set, but listed in layer order instead of by number.
    EXPECT_EQ(composer->WornWithoutPicture(), (std::vector<int>{17002, 9002, 10001}));
    EXPECT_TRUE(SameColour(Layer(2001)->image->color(), Hex("#9A6A4E")))
        << "the hair goes on tinted all the same";
    EXPECT_FALSE(OverlayOf(Layer(2001))->enabled());
    Frames(30);  // the animation plays on without its frames
    composer->RemoveItem(10001);
    Frames(1);
    EXPECT_EQ(composer->ArtOnItsWay(), (std::set<int>{17002, 9002})) << "an item taken off waits for nothing";

    Arrive();
    EXPECT_TRUE(composer->ArtOnItsWay().empty());
    EXPECT_TRUE(composer->WornWithoutPicture().empty());
    EXPECT_EQ(SpriteName(Layer(9002)->image.Get()), "9002");
    EXPECT_EQ(SpriteName(OverlayOf(Layer(2001))), "2001light");
    EXPECT_TRUE(OverlayOf(Layer(2001))->enabled());
    std::set<std::string> shown;
    // One cycle of 17002 takes 3 x 0.1 s plus 0.2 s of rest, 0.5 s in all. Watching for one second
    // covers about two cycles, so both numbered frames must come up wherever the animation stands
    // at the start.
    for (const auto& [t, name] : Watch(*eng, Layer(17002), 1.0)) shown.insert(name);
    EXPECT_TRUE(shown.count("17002_1") && shown.count("17002_2")) << "the animation shows its frames";

    // Where nothing is on its way, a picture that cannot be read is an error, as it always was.
    loader->onItsWay = {"9001"};
    // Arrive() has lowered the flag, so the loader's exception is no longer taken as a sign to
    // wait and leaves CreateItem. The id must not stay behind in the waiting set.
    EXPECT_THROW(composer->CreateItem(9001), std::runtime_error);
    EXPECT_TRUE(composer->ArtOnItsWay().empty());
}

TEST_F(ComposerTest, FrameAnimationPlaysItsNamesThenRestsForTheDelay) {
    // A Yoyo row of 4 frames gives 7 names: the plain picture and _1 to _3 going up, then _2, _1
    // and the plain picture coming back. A Restar row of 4 gives just the first four.
    EXPECT_EQ(
        RoleItem::FrameNames(CommonData::Instance().DressTableData().at(17001)),
        (std::vector<std::string>{"17001", "17001_1", "17001_2", "17001_3", "17001_2", "17001_1", "17001"}));
    EXPECT_EQ(RoleItem::FrameNames(CommonData::Instance().DressTableData().at(15002)),
              (std::vector<std::string>{"15002", "15002_1", "15002_2", "15002_3"}));
    composer->CreateItem(17001);  // Yoyo, 4 frames of 0.1 s, one loop, 0.5 s rest
    composer->CreateItem(15002);  // Restar, the same timing
    RoleItem* yoyo = Layer(17001);
    RoleItem* restar = Layer(15002);
    Frames(1);  // the objects start
    loader->frameRequests.clear();
    // Both play side by side over the same frames.
    std::vector<std::pair<double, std::string>> yoyoShown, restarShown;
    const double start = eng->Clock().time();
    // Unlike Watch, this takes the time from the caller and runs no frames, so both items can be
    // sampled in the same frame.
    auto note = [](std::vector<std::pair<double, std::string>>& changes, RoleItem* item, double t) {
        const auto* image = item->image.Get();
        const std::string name = image && image->sprite() ? image->sprite()->name : "<none>";
        if (changes.empty() || changes.back().second != name) changes.emplace_back(t, name);
    };
    // The window is cut to give eight changes each. Yoyo's cycle lasts 7 x 0.1 + 0.5 = 1.2 s, so
    // its second _1 comes at about 1.3 s and the next _2 not before 1.4 s. Restar's lasts 0.9 s,
    // so its second run reaches _3 at about 1.2 s and holds it.
    while (eng->Clock().time() - start < 1.35) {
        eng->RunFrame();
        note(yoyoShown, yoyo, eng->Clock().time() - start);
        note(restarShown, restar, eng->Clock().time() - start);
    }
    auto names = [](const std::vector<std::pair<double, std::string>>& shown) {
        std::vector<std::string> out;
        for (auto& [t, n] : shown) out.push_back(n);
        return out;
    };
    // Yoyo: the seven names 0.1 s apart; the plain picture stays through its own 0.1 s and the
    // 0.5 s rest, and the next cycle shows it again for 0.1 s before moving on.
    EXPECT_EQ(names(yoyoShown), (std::vector<std::string>{"17001", "17001_1", "17001_2", "17001_3", "17001_2",
                                                          "17001_1", "17001", "17001_1"}));
    ASSERT_EQ(yoyoShown.size(), 8u);
    EXPECT_NEAR(yoyoShown[1].first - yoyoShown[0].first, 0.1, 0.02);
    // The last plain picture of the first cycle comes at about 0.6 s and the next change at 1.3 s:
    // its own 0.1 s, the rest of 0.5 s, and 0.1 s as the first frame of the new cycle.
    EXPECT_NEAR(yoyoShown[7].first - yoyoShown[6].first, 0.1 + 0.5 + 0.1, 0.02);
    // Restar: its four names 0.1 s apart, the last held through its 0.1 s and the 0.5 s rest, then
    // from the first again.
    EXPECT_EQ(names(restarShown), (std::vector<std::string>{"15002", "15002_1", "15002_2", "15002_3", "15002",
                                                            "15002_1", "15002_2", "15002_3"}));
    ASSERT_EQ(restarShown.size(), 8u);
    EXPECT_NEAR(restarShown[3].first - restarShown[2].first, 0.1, 0.02);
    EXPECT_NEAR(restarShown[4].first - restarShown[3].first, 0.1 + 0.5, 0.02);
    EXPECT_NEAR(restarShown[5].first - restarShown[4].first, 0.1, 0.02);
}

TEST_F(ComposerTest, RestarRowRestsOnItsLastFrame) {
    composer->CreateItem(15002);
    RoleItem* item = Layer(15002);
    Frames(1);
    auto shown = Watch(*eng, item, 0.6);  // 4 frames of 0.1 s, then 0.2 s into the rest
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().second, "15002_3");
    // The fourth name comes up after three frames of 0.1 s. No change may follow it, since the new
    // cycle starts only at 0.9 s and the watch ends at 0.6 s.
    EXPECT_NEAR(shown.back().first, 0.3, 0.02);
}

TEST_F(ComposerTest, AStartedLayerObjectTakenOverByAnotherItemPlaysThatItemsFrames) {
    composer->CreateItem(17001);
    RoleItem* item = Layer(17001);
    // Gets the animation of 17001 going first. Taken over before its start, the object would have
    // only the new row to play and the test would prove nothing.
    Frames(3);
    composer->CreateItem(17002);  // same layer, same step: the object is re-targeted
    ASSERT_EQ(Layer(17002), item);
    // Drops the requests made for 17001, so that each name left in the list was asked for after
    // the change of item.
    loader->frameRequests.clear();
    Frames(30);
    // Without this check the loop below would also pass if the animation had stopped and asked for
    // nothing.
    ASSERT_FALSE(loader->frameRequests.empty());
    for (const std::string& name : loader->frameRequests) EXPECT_EQ(name.rfind("17002", 0), 0u) << name;
}

TEST_F(ComposerTest, AMissingFrameShowsNothingForThatFrame) {
    // A frame that loads as null switches the image off for its 0.1 s. That differs from the plain
    // picture of an item, where a null sprite leaves the old picture showing.
    loader->missing = {"15002_2"};
    composer->CreateItem(15002);
    RoleItem* item = Layer(15002);
    Frames(1);
    bool sawHidden = false;
    for (int i = 0; i < 40; ++i) {
        eng->RunFrame();
        // Sampled after each frame, because the gap is only one part in nine of the 0.9 s cycle
        // and a single look could miss it.
        if (!item->image->enabled()) sawHidden = true;
    }
    EXPECT_TRUE(sawHidden);
    EXPECT_TRUE(item->image->enabled()) << "the next frame shows again";
}

TEST_F(ComposerTest, SavesTheRecordAndPutsItBackOn) {
    OpenLikeTheScreen();
    for (int id : {9001, 2001, 16001, 15001}) {
        // Each click gets a frame of its own, followed by another, so whatever it replaced is
        // destroyed before the next item goes on.
        ClickFrame({id});
        Frames(1);
    }
    composer->HairColorID("F2C46A");
    // The id goes into three places checked below: SaveNameID, the file name BodySave_7.data, and
    // the {0} of the nickname text, which gives "Cutie 7".
    CommonData::Instance().currentSaveID = 7;
    ASSERT_TRUE(composer->SaveRole());
    ASSERT_TRUE(std::filesystem::exists(dataDir_ / "BodyDir" / "BodySave_7.data"));
    auto saved = LocalDataManager::Instance().ReadData<LocalRoleData>("/BodyDir/BodySave_7.data");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->SaveNameID, 7);
    EXPECT_EQ(saved->BodyColor, 1);
    EXPECT_EQ(saved->HairColor, "F2C46A");
    EXPECT_EQ(saved->NickName, "Cutie 7");
    // Saved by layer and not by click: 1001 on 20, put on by the opening, then 9001 on 26, 16001
    // on 44, 2001 on 60 and 15001 on 62.
    EXPECT_EQ(saved->RoleDataIDList().Items(), (std::vector<int32_t>{1001, 9001, 16001, 2001, 15001}));

    // The table now gives body 1001 another colour; the saved BodyColor is not read back.
    CommonData::Instance().DressTableData()[1001].colorId = 2;
    engine::Node::Destroy(roleNode);
    // Lets the old character really be destroyed before the registry is reset and a new one is
    // built.
    Frames(1);
    DressData::ResetInstance();
    for (const Row& r : TestCatalogue()) {
        DressJsonObject row = CommonData::Instance().DressTableData().at(r.id);
        // The reset also dropped the cells, so they are made again from the current table rows.
        // This is how the changed colorId of 1001 gets into its new cell.
        DressData::Instance().DressAllGridItem()[r.id] = std::make_shared<DressItem>(row);
    }
    roleNode = engine::Template::Get(DressRole::kRoleTemplate)->Instantiate(&eng->SceneRoot().Get("Canvas"));
    composer = roleNode->GetComponent<DressRole>();
    ASSERT_TRUE(composer->CreateBuyLocalData(7));
    EXPECT_EQ(composer->WornIds(), (std::vector<int>{1001, 9001, 16001, 2001, 15001}));
    EXPECT_EQ(composer->HairColorID(), "F2C46A");
    EXPECT_EQ(composer->BodyColorID(), 2);
    EXPECT_FALSE(composer->CreateBuyLocalData(8)) << "no such file";
}

TEST_F(ComposerTest, ADamagedRecordPutsOnWhatItCanAndKeepsTheFile) {
    OpenLikeTheScreen();
    LocalRoleData record;
    record.SaveNameID = 4;
    record.HairColor = "not a colour";
    // Two ids are good and two must be skipped: 9000 is the row that stands for taking trousers
    // off, and 424242 is in no table.
    for (int id : {1002, 9000, 424242, 9001}) record.RoleDataIDList().Add(id);
    // The temporary folder is new and no save has run in this test, so the directory has to be
    // made before the record is written.
    std::filesystem::create_directories(dataDir_ / "BodyDir");
    ASSERT_TRUE(LocalDataManager::Instance().SaveData(record, "//BodyDir/BodySave_"));
    const auto before = std::filesystem::file_size(dataDir_ / "BodyDir" / "BodySave_4.data");
    // The load runs inside Update like a real click, so the default body and the suit's body
    // change places within one step.
    clicker->queued.push_back([&] { EXPECT_TRUE(composer->CreateBuyLocalData(4)); });
    Frames(2);
    EXPECT_EQ(composer->WornIds(), (std::vector<int>{1002, 9001}));
    EXPECT_EQ(Selection(), (std::vector<int>{1002, 9001}));
    ASSERT_NE(Layer(1002), nullptr) << "the suit's body replaced the default one and shows";
    EXPECT_EQ(std::filesystem::file_size(dataDir_ / "BodyDir" / "BodySave_4.data"), before);
    // A hair colour that is not a colour shows the default hair colour.
    composer->CreateItem(2001);
    EXPECT_TRUE(SameColour(Layer(2001)->image->color(), Hex("#9A6A4E")));
    // Half of the file is cut off. Reading it has to end in false, not in an exception or a
    // half-filled character.
    std::filesystem::resize_file(dataDir_ / "BodyDir" / "BodySave_4.data", before / 2);
    EXPECT_FALSE(composer->CreateBuyLocalData(4)) << "a torn file reads as nothing";
}

TEST_F(ComposerTest, NewCharacterSavesAnEmptyHairColour) {
    OpenLikeTheScreen();
    CommonData::Instance().currentSaveID = 3;
    ASSERT_TRUE(composer->SaveRole());
    auto saved = LocalDataManager::Instance().ReadData<LocalRoleData>("/BodyDir/BodySave_3.data");
    ASSERT_TRUE(saved);
    // The brown shown when no colour is chosen is only a display default. It must not be written
    // to the file as if the player had picked it.
    EXPECT_EQ(saved->HairColor, "");
    EXPECT_EQ(saved->RoleDataIDList().Items(), std::vector<int32_t>{1001});
}

TEST_F(ComposerTest, ABookSuitGoesOnInListOrder) {
    OpenLikeTheScreen();
    BookJsonObject& book = CommonData::Instance().BookTable[5];
    // The body stands last in the list, so the suit meets the default body 1001 still on layer 20
    // and has to replace it. The trousers 9001 and the skirt 10001 share slot 9 but differ in
    // category and layer, and both stay on.
    book.group.suitId = {2001, 9001, 10001, 1002};
    composer->CreateByBook(5);
    EXPECT_EQ(composer->BodyColorID(), 2);
    Frames(1);
    // Whatever the order of the list, the worn ids come out by layer: 20, 26, 28, 60.
    EXPECT_EQ(composer->WornIds(), (std::vector<int>{1002, 9001, 10001, 2001}));
}

// Runs without the scene fixture, so it resets the registry itself at both ends and leaves nothing
// behind for other tests.
TEST(DressRegistryTest, MapsAreCreatedOnFirstUseAndTheRegistryGoesWithTheScene) {
    DressData::ResetInstance();
    DressData& data = DressData::Instance();
    EXPECT_EQ(data.currentOpenGroup, BigEquipType::Body);
    EXPECT_TRUE(data.DressThumbItemDict().empty());
    data.currentOpenGroup = BigEquipType::Wing;
    // Looking up a missing key this way creates an empty entry, which is enough to see whether the
    // reset drops it.
    data.DressThumbItemDict()[BigEquipType::Wing];
    RegisterDressComponents();
    ASSERT_TRUE(GameLanuch::sceneResets.count("DressData"));
    // Calls the reset that registering the components put under this name. The old registry must
    // be gone, and the next Instance() must build a new one with the default group and no entries.
    GameLanuch::sceneResets["DressData"]();
    EXPECT_FALSE(DressData::HasInstance());
    EXPECT_EQ(DressData::Instance().currentOpenGroup, BigEquipType::Body);
    EXPECT_TRUE(DressData::Instance().DressThumbItemDict().empty());
    EXPECT_THROW(DressData::Instance().GridItem(42), std::out_of_range);
    DressData::ResetInstance();
}

}  // namespace
}  // namespace dresstest
