// The selection rules as a player meets them: click sequences, and what the character wears, what
// the selection holds and which take-off cells are lit after each frame.
#include <optional>

#include "DressScene.h"

namespace dresstest {
namespace {

const std::vector<int> kAllTakeOffs = {2000, 3000, 9000, 10000, 15000, 16000, 17000, 18000};
std::vector<int> AllBut(std::vector<int> unlit) {
    std::vector<int> out;
    for (int id : kAllTakeOffs)
        if (std::find(unlit.begin(), unlit.end(), id) == unlit.end()) out.push_back(id);
    return out;
}

// One frame: the clicks of that frame (0 is delete-all), then what shows once the frame is over.
struct Frame {
    std::vector<int> clicks;
    std::vector<int> worn;         // drawing order
    std::vector<int> selected;     // sorted
    std::vector<int> highlighted;  // take-off cells showing "dressItemSelect"
    std::optional<std::vector<int>> selectedRightAfterClicks = std::nullopt;
};
struct ClickCase {
    const char* name;
    std::vector<int> before;  // put on one per frame, each settled, after the screen opened
    std::vector<Frame> frames;
};

class ClickRulesTest : public DressSceneTest {};

TEST_F(ClickRulesTest, SequencesOfClicks) {
    const std::vector<ClickCase> cases = {
        {"the worn body stays and nothing changes",
         {},
         {{{1001}, {1001}, {1001}, kAllTakeOffs}, {{}, {1001}, {1001}, kAllTakeOffs}}},
        {"another body: the old goes at the end of the frame, the new shows a frame later",
         {},
         {{{1002}, {}, {}, kAllTakeOffs}, {{}, {1002}, {1002}, kAllTakeOffs}}},
        {"the body's take-off id is an ordinary body",
         {},
         {{{1000}, {}, {}, kAllTakeOffs},
          // The clicked cell is the body's take-off cell itself, so it shows worn.
          {{}, {1000}, {1000}, {1000, 2000, 3000, 9000, 10000, 15000, 16000, 17000, 18000}}}},
        {"an item goes on at the end of the frame and unlights its take-off cell",
         {},
         {{{9001}, {1001, 9001}, {1001, 9001}, AllBut({9000})}}},
        {"a worn item comes off; its take-off cell lights one frame later",
         {9001},
         {{{9001}, {1001}, {1001, 9001}, AllBut({9000})}, {{}, {1001}, {1001}, kAllTakeOffs}}},
        {"a shared slot takes the other category's item off in the frame of the click",
         {9001},
         {{{10001}, {1001, 10001}, {1001, 10001}, AllBut({9000, 10000}), std::vector<int>{1001}}}},
        {"an item of the same slot replaces the worn one a frame later",
         {15001},
         {{{15003}, {1001}, {1001}, AllBut({15000})}, {{}, {1001, 15003}, {1001, 15003}, AllBut({15000})}}},
        {"two slots of one category are worn together and their take-off cell removes both",
         {15001, 15002},
         {{{15000}, {1001}, {1001}, kAllTakeOffs, std::vector<int>{1001}}}},
        {"delete-all keeps the body and every take-off cell's look",
         {9001, 15001, 2001},
         {{{0}, {1001}, {1001}, AllBut({2000, 9000, 15000}), std::vector<int>{1001}}}},
        {"an item and its take-off cell in one frame: the take-off row never goes on",
         {15001},
         {{{9001, 9000}, {1001, 15001}, {1001, 15001}, AllBut({15000})},
          {{}, {1001, 15001}, {1001, 15001}, AllBut({15000})}}},
        {"a worn item and its take-off cell in one frame: the category ends empty",
         {9001},
         {{{9001, 9000}, {1001}, {1001}, kAllTakeOffs}, {{}, {1001}, {1001}, kAllTakeOffs}}},
        {"two clicks in one frame: both deferred steps act on the second cell",
         {10001},
         {{{9001, 15001}, {1001}, {1001, 15001}, AllBut({10000, 15000}), std::vector<int>{1001}},
          {{}, {1001}, {1001}, AllBut({10000})}}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        OpenLikeTheScreen();
        ASSERT_EQ(Selection(), std::vector<int>{1001});
        ASSERT_EQ(Highlighted(), kAllTakeOffs);
        for (int id : c.before) {
            ClickFrame({id});
            Frames(2);
        }
        for (size_t f = 0; f < c.frames.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const Frame& frame = c.frames[f];
            std::optional<std::vector<int>> atClick;
            clicker->afterClicks = [&] { atClick = Selection(); };
            ClickFrame(frame.clicks);
            clicker->afterClicks = nullptr;
            EXPECT_EQ(composer->WornIds(), frame.worn);
            EXPECT_EQ(Selection(), frame.selected);
            EXPECT_EQ(Highlighted(), frame.highlighted);
            if (frame.selectedRightAfterClicks) {
                EXPECT_EQ(atClick, frame.selectedRightAfterClicks);
            }
        }
        // The shown items and the selection agree once everything has settled.
        Frames(2);
        std::vector<int> shown = composer->WornIds();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, Selection());
    }
}

// Opening for a suit: in one frame the take-off cells and the default body are clicked (deferred to
// the end of the frame), then the suit's items go on at once. A body in the suit shares the default
// body's slot, so the default body, put on last at the end of the frame, is the one worn.
TEST_F(ClickRulesTest, ASuitWithABodyOpensWithTheDefaultBodyWorn) {
    const int defaultBody = CommonData::Instance().GetGlobalInt("DefaultBodyID");
    ASSERT_EQ(defaultBody, 1001);
    clicker->queued.push_back([&] {
        for (const auto& [category, path] : CommonData::Instance().DressPath)
            if (category != static_cast<int>(BigEquipType::Body)) Click(path.DeleteID);
        Click(defaultBody);
        for (int id : {1002, 9001}) DressItemMgr::Instance().CreateByData(Cell(id));
        EXPECT_EQ(Selection(), (std::vector<int>{1002, 9001}))
            << "the suit's items are on in the caller's frame";
    });
    eng->RunFrame();
    eng->RunFrame();
    EXPECT_EQ(Selection(), (std::vector<int>{1001, 9001}));
    EXPECT_EQ(composer->WornIds(), (std::vector<int>{1001, 9001}));
    EXPECT_EQ(Layer(1002), nullptr);
    EXPECT_EQ(composer->BodyColorID(), 1);
}

// Loading puts items on at once, in the caller's frame, without cross-category exclusion.
TEST_F(ClickRulesTest, LoadingPutsOnAtOnce) {
    struct LoadCase {
        const char* name;
        std::vector<int> list;
        std::vector<int> selected;
        std::vector<int> worn;
        int bodyColour;
    };
    const std::vector<LoadCase> cases = {
        {"an item named twice ends up off", {9001, 9001}, {1001}, {1001}, 1},
        {"two items of one slot: only the second", {9001, 9002}, {1001, 9002}, {1001, 9002}, 1},
        {"no exclusion across categories while loading",
         {9001, 10001},
         {1001, 9001, 10001},
         {1001, 9001, 10001},
         1},
        {"a suit's body shares the default body's slot and replaces it",
         {1002, 9001},
         {1002, 9001},
         {1002, 9001},
         2},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        OpenLikeTheScreen();
        clicker->queued.push_back([&] {
            for (int id : c.list) DressItemMgr::Instance().CreateByData(Cell(id));
            EXPECT_EQ(Selection(), c.selected) << "in the caller's frame";
        });
        eng->RunFrame();
        EXPECT_EQ(Selection(), c.selected);
        EXPECT_EQ(composer->WornIds(), c.worn);
        for (int id : c.worn) EXPECT_NE(Layer(id), nullptr) << id;
        EXPECT_EQ(composer->BodyColorID(), c.bodyColour);
    }
}

TEST_F(ClickRulesTest, TakeOffCellLightsWhenLoadingEmptiesItsCategory) {
    OpenLikeTheScreen();
    clicker->queued.push_back([&] { DressItemMgr::Instance().CreateByData(Cell(9001)); });
    eng->RunFrame();
    EXPECT_EQ(Highlighted(), AllBut({9000}));
    clicker->queued.push_back([&] { DressItemMgr::Instance().CreateByData(Cell(9001)); });
    eng->RunFrame();
    EXPECT_EQ(Highlighted(), kAllTakeOffs);
}

TEST_F(ClickRulesTest, AClickPendingWhenTheScreenClosesChangesNothingAfterwards) {
    OpenLikeTheScreen();
    clicker->queued.push_back([&] {
        Click(9001);
        // The screen goes in the same frame, taking its registry with it, and a new one opens.
        DressData::ResetInstance();
        for (const Row& r : TestCatalogue()) AddRow(r);
    });
    eng->RunFrame();
    Frames(2);
    EXPECT_TRUE(DressData::Instance().DressThumbItemDict().empty());
}

}  // namespace
}  // namespace dresstest
