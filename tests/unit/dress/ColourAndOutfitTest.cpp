// The hair colour controls and the outfit tools of the dress screen: the editor's value texts and
// saved digits, its preview, the swatch grid, undo / redo steps and randomize's choices.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "DressScene.h"
#include "dress/ColorPanel.h"
#include "dress/CustomColor.h"
#include "dress/OutfitHistory.h"
#include "dress/OutfitRandomizer.h"
#include "engine/Selectable.h"
#include "engine/Text.h"

namespace dresstest {
namespace {

TEST(CustomColorTest, ValueTextsRoundUpAndSavedDigitsRoundHalfToEven) {
    struct Case {
        float v;
        int shown;
        const char* saved;  // the red digits of a colour with this red
    };
    // 0.3 * 255 = 76.5 separates the two roundings: the text shows 77, while the saved digits go
    // to the even 76, which is 4C. 0.5 * 255 = 127.5 gives 128 both ways, because 128 is even.
    const Case cases[] = {
        {0.3f, 77, "4C"}, {0.5f, 128, "80"}, {1.f, 255, "FF"}, {0.f, 0, "00"}, {0.2f, 51, "33"}};
    for (const Case& c : cases) {
        EXPECT_EQ(CustomColor::ShownValue(c.v), c.shown) << c.v;
        EXPECT_EQ(CustomColor::HexText({c.v, 0, 0, 1}).substr(0, 2), c.saved) << c.v;
    }
    EXPECT_EQ(CustomColor::HexText({1.f, 0.5f, 0.f, 1}), "FF8000");
    // 1.5 is clamped to FF and -0.2 to 00, and 0.7 * 255 = 178.5 goes to the even 178, which is
    // B2.
    EXPECT_EQ(CustomColor::HexText({1.5f, -0.2f, 0.7f, 0.1f}), "FF00B2") << "clamped, alpha not written";
}

// The dress screen's own template with its swatch grid and editor; the screen itself is not built.
class ColourControlsTest : public DressSceneTest {
protected:
    void SetUp() override {
        DressSceneTest::SetUp();
        CommonData& common = CommonData::Instance();
        // Front hair is category 2 and back hair category 3 here, in line with the 2001 and 3001
        // items worn below. The settings are in place before the panel is instantiated.
        common.GlobalTable["frontHairSmall"].param1 = "2";
        common.GlobalTable["backHairSmall"].param1 = "3";
        common.BodyColor.clear();
        // Ten rows, six of them hair swatches, mixed in with body colours, and listed out of id
        // order as a table file may list them.
        const std::pair<int, const char*> rows[] = {
            {1, "FFEBE1"}, {30, "111111"}, {3, "222222"},  {4, "FCD5BD"}, {20, "333333"},
            {6, "444444"}, {7, "E8B48E"},  {10, "555555"}, {9, "C68A60"}, {8, "666666"}};
        for (const auto& [id, label] : rows) {
            ColoObject& row = common.BodyColor[id];
            row.ID = id;
            row.colorLabel = label;
            // Labels that start with three equal characters become hair rows of type 0: "111111"
            // does, while "FFEBE1" fails at its third character and becomes type 1. A new row
            // therefore has to follow this pattern to land in the intended group.
            row.type = label[0] == label[1] && label[1] == label[2] ? 0 : 1;
            // The map sorts its rows by id, so the file's order survives only in this list.
            common.BodyColorOrder.push_back(id);
        }
        auto tpl = engine::Template::Get("Panel/DressPanel");
        ASSERT_TRUE(tpl);
        panel = tpl->Instantiate(&eng->SceneRoot().Get("Canvas"));
        // The editor must be reachable as soon as the template is instantiated, whereas the swatch
        // panel is asked for only after a frame has run.
        editor = CustomColor::_instance;
        ASSERT_TRUE(editor);
        Frames(1);
        ASSERT_TRUE(ColorPanel::_instance);
        OpenLikeTheScreen();
        Frames(2);
    }
    // Reads the text a player sees instead of the slider's value, so the conversion and the update
    // of the label are covered too.
    std::string ValueText(const char* channel) {
        return panel->Get(std::string("UI/CustomColor/BG/") + channel + "/Value")
            .GetComponent<engine::Text>()
            ->text();
    }
    engine::Node* panel = nullptr;
    CustomColor* editor = nullptr;
};

TEST_F(ColourControlsTest, SwatchesFollowTheHairRowsInTableOrderAndAClickTintsTheHair) {
    engine::Node& grid = panel->Get("UI/ColorPanel/Grid");
    ASSERT_EQ(grid.ChildCount(), 6u);
    // The first hair row in file order is 30 with "111111", and hexadecimal 11 is 17.
    EXPECT_EQ(grid.GetChild(0)->Get("color").GetComponent<engine::Image>()->color(),
              engine::Color(17 / 255.f, 17 / 255.f, 17 / 255.f, 1));
    const char* inFileOrder[] = {"ColorItem30", "ColorItem3",  "ColorItem20",
                                 "ColorItem6",  "ColorItem10", "ColorItem8"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(grid.GetChild(i)->Name(), inFileOrder[i]) << i;
    // Cell 2 is ColorItem20, whose label is "333333".
    grid.GetChild(2)->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(composer->HairColorID(), "333333");

    // The swatch of the colour worn carries the mark, whatever set the colour; one not on the grid
    // marks none.
    auto marked = [&grid] {
        std::vector<size_t> on;
        for (size_t i = 0; i < grid.ChildCount(); ++i)
            if (grid.GetChild(i)->Get("chosen").ActiveSelf()) on.push_back(i);
        return on;
    };
    // The mark is checked only after a frame has run; the click changes the hair colour at once.
    Frames(1);
    EXPECT_EQ(marked(), std::vector<size_t>{2});
    composer->HairColorID("666666");
    Frames(1);
    EXPECT_EQ(marked(), std::vector<size_t>{5});
    composer->HairColorID("4D8000");
    Frames(1);
    EXPECT_EQ(marked(), std::vector<size_t>{});
}

TEST_F(ColourControlsTest, TheEditorStartsFromTheHairAndOnlyYesChangesIt) {
    ClickFrame({2001});
    Frames(2);
    composer->HairColorID("4D8000");
    editor->Open();
    // Hexadecimal 4D is 77 and 80 is 128.
    EXPECT_EQ(ValueText("ColorR"), "77");
    EXPECT_EQ(ValueText("ColorG"), "128");
    EXPECT_TRUE(panel->Get("UI/CustomColor/BG/Hair/fronthair").ActiveInHierarchy());
    EXPECT_FALSE(panel->Get("UI/CustomColor/BG/Hair/backhair").ActiveInHierarchy()) << "no back hair worn";

    // 0.3 also shows as 77, so the text does not change although the colour behind it would now
    // save as 4C instead of 4D.
    editor->ColorR.Get()->SetValue(0.3f);
    EXPECT_EQ(ValueText("ColorR"), "77");
    editor->Close();
    EXPECT_EQ(composer->HairColorID(), "4D8000") << "cancel keeps the character's colour";
    // Saves without opening again: red comes from this slider, while green and blue still hold the
    // 80 and 00 taken over when the editor was opened.
    editor->ColorR.Get()->SetValue(0.3f);
    editor->Save();
    EXPECT_EQ(composer->HairColorID(), "4C8000");
    // The saved 4C is 76. Reading it back must show 76 and not the 77 seen before saving, so the
    // editor displays the colour that was really stored.
    editor->Open();
    EXPECT_EQ(ValueText("ColorR"), "76") << "reopened from the saved colour";
}

// The sliders start at black: hair of that very colour must still tint the preview on opening.
TEST_F(ColourControlsTest, ThePreviewShowsTheHairColourTheMomentTheEditorOpens) {
    // Front and back hair are both worn, so both preview pictures have a colour to show.
    ClickFrame({2001, 3001});
    Frames(2);
    // The third round returns to black after another colour, so opening is tried both with sliders
    // that need not move and with sliders that must.
    for (const char* hair : {"000000", "4D8000", "000000"}) {
        SCOPED_TRACE(hair);
        composer->HairColorID(hair);
        editor->Open();
        const engine::Color want = DressRole::ParseHairColor(hair);
        EXPECT_EQ(panel->Get("UI/CustomColor/BG/Hair/fronthair").GetComponent<engine::Image>()->color(),
                  want);
        EXPECT_EQ(panel->Get("UI/CustomColor/BG/Hair/backhair").GetComponent<engine::Image>()->color(), want);
        EXPECT_EQ(ValueText("ColorG"), std::to_string(CustomColor::ShownValue(want.g)));
        // Digits to slider and back must lose nothing: 4D becomes 77 / 255, which times 255 is 77
        // again. Otherwise every confirmed visit would shift the colour a little.
        editor->Save();
        EXPECT_EQ(composer->HairColorID(), hair) << "yes without a change keeps the colour";
    }
}

TEST_F(ColourControlsTest, APreviewWithoutALightShowsTheHairAloneAndTheNextHairGetsItsLightBack) {
    // Must be set before the hair is put on, so that its light picture is already unavailable when
    // it is asked for.
    loader->missing = {"2001light"};
    ClickFrame({2001});
    Frames(2);
    editor->Open();
    EXPECT_TRUE(panel->Get("UI/CustomColor/BG/Hair/fronthair").GetComponent<engine::Image>()->enabled());
    EXPECT_FALSE(
        panel->Get("UI/CustomColor/BG/Hair/fronthair/light").GetComponent<engine::Image>()->enabled());
    editor->Close();
    ClickFrame({2002});
    Frames(3);
    // The light's image was switched off for the previous hair and belongs to the same panel, so
    // opening has to switch it on again explicitly.
    editor->Open();
    EXPECT_TRUE(
        panel->Get("UI/CustomColor/BG/Hair/fronthair/light").GetComponent<engine::Image>()->enabled());
}

// Builds an outfit from worn items and hair colour and leaves the third member empty, so
// comparisons between these outfits depend only on the first two.
Outfit With(std::map<BigEquipType, std::set<int>> worn, std::string hair = "") {
    return {std::move(worn), std::move(hair), {}};
}

TEST(OutfitHistoryTest, UndoAndRedoStepThroughChangesAndANewChangeDropsTheRedoSteps) {
    using B = BigEquipType;
    OutfitHistory h;
    // The starting outfit is the floor of the history and no step, so there is nothing to undo
    // yet.
    h.Reset(With({{B::Body, {1001}}}));
    EXPECT_FALSE(h.CanUndo());
    h.Record(With({{B::Body, {1001}}}));
    EXPECT_FALSE(h.CanUndo()) << "no change, no step";
    h.Record(With({{B::Body, {1001}}, {B::Eye, {4001}}}));
    h.Record(With({{B::Body, {1001}}, {B::Eye, {4001}}}, "FF0000"));
    // Undo returns the outfit it steps back to. Here that is the one with the eye item and no hair
    // colour; the next call reaches the starting outfit.
    EXPECT_EQ(h.Undo().hair, "");
    EXPECT_EQ(h.Undo(), With({{B::Body, {1001}}}));
    EXPECT_FALSE(h.CanUndo());
    // This redoes one step of two. The red hair is still ahead, and the next Record drops it.
    EXPECT_EQ(h.Redo().worn.count(B::Eye), 1u);
    h.Record(With({{B::Body, {1002}}}));
    EXPECT_FALSE(h.CanRedo()) << "a change after an undo forgets what was undone";
    // Undo leads back to the outfit in which the change was made, not to the one that was dropped.
    EXPECT_EQ(h.Undo().worn.at(B::Eye), std::set<int>{4001});
    // Each body id differs from the one before, so none of these is skipped as unchanged and the
    // history has to discard its oldest entries.
    for (int i = 0; i < 300; ++i) h.Record(With({{B::Body, {i}}}));
    int steps = 0;
    while (h.CanUndo()) {
        h.Undo();
        ++steps;
    }
    // The limit counts the outfits kept, including the current one, so the number of steps back is
    // one less.
    EXPECT_EQ(steps, static_cast<int>(OutfitHistory::kMaxSteps) - 1);
}

TEST_F(DressSceneTest, RandomizeNeverTakesALockedCategorysSlotNorAnItemBehindAnAdvert) {
    using B = BigEquipType;
    // The skirt shares the trousers' slot: with the skirt locked, no trousers may be picked.
    const Outfit current = With({{B::Body, {1001}}, {B::Skirt, {10001}}, {B::FrontHair, {2001}}});
    // The seed is fixed so that a failure can be repeated.
    std::mt19937 rng(7);
    // Gives an index from 0 to n - 1. It needs n of at least 1, because the distribution is
    // undefined for an upper bound below the lower one.
    auto roll = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Items 2002 and 17002 play the part of items behind an advert. Pick learns this only through
    // the function passed to it.
    auto wearable = [](int id) { return id != 2002 && id != 17002; };
    std::set<int> seen;
    // Many rounds, because a single pick could keep these rules by luck, and because the check for
    // variety at the end needs a wide sample.
    for (int i = 0; i < 300; ++i) {
        const Outfit next = OutfitRandomizer::Pick(current, {B::Skirt}, wearable, roll);
        EXPECT_EQ(next.worn.at(B::Skirt), std::set<int>{10001});
        EXPECT_EQ(next.worn.count(B::Trosers), 0u);
        ASSERT_EQ(next.worn.count(B::Body), 1u) << "the body is always worn";
        for (const auto& [category, ids] : next.worn) {
            // One item for each category, even where a category has two slots that could be worn
            // together.
            EXPECT_EQ(ids.size(), 1u);
            for (int id : ids) {
                EXPECT_TRUE(wearable(id)) << id;
                // Take-off rows have ids that end in 000, such as 9000. That includes 1000, so
                // this body is not picked either.
                EXPECT_NE(id % 1000, 0) << "take-off rows are never picked";
                seen.insert(id);
            }
        }
    }
    // 1002 shows that the body is really changed, and 17001 and 15002 come from categories that
    // the starting outfit does not wear.
    EXPECT_TRUE(seen.count(1002) && seen.count(2001) && seen.count(17001) && seen.count(15002))
        << "every category gets its chances";
}

}  // namespace
}  // namespace dresstest
