// Clothes in the player's colours on the composer: the tint picture under its untinted overlay,
// the own picture back for the own colour, brows after the hair, a suit in its own colours, the
// colours saved beside the character and read back; and randomize's colours.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "DressScene.h"
#include "data/RoleColors.h"
#include "dress/OutfitRandomizer.h"
#include "engine/Graphic.h"

namespace dresstest {
namespace {

using B = BigEquipType;

// Builds on the shared catalogue: four items and one brow get palettes, and eight colours are
// added for palette type 11. Picture() and Overlay() read the two layers of a worn item straight
// from its node.
class ItemColoursTest : public DressSceneTest {
protected:
    void SetUp() override {
        DressSceneTest::SetUp();
        CommonData& common = CommonData::Instance();
        for (int id : {9001, 9002, 10001, 15001}) {
            // The same number as the type of the BodyColor rows added below, which ties these
            // items to those eight colours.
            common.DressTableData()[id].paletteType = 11;
            common.DressTableData()[id].tintLabel = "86C8FF";
            // The changed row is assigned to the cell again, so that a selection made through the
            // cell sees the same palette as the table.
            Cell(id).m_table = common.DressTableData()[id];
        }
        AddRow({5000, B::Brow, 5, 31});
        AddRow({5001, B::Brow, 5, 31});
        common.DressTableData()[5001].paletteType = 14;
        Cell(5001).m_table = common.DressTableData()[5001];
        int n = 1100;
        for (const char* c :
             {"FFC9DC", "E4DBFF", "CDF4E7", "FFF0B8", "D2EBFF", "FFD2C8", "FFF8F0", "F3D9FF"}) {
            common.BodyColor[n] = {};
            common.BodyColor[n].ID = n;
            common.BodyColor[n].type = 11;
            // The increment sits in the last use of n, so all four lines fill the same row. The
            // eight colours take the keys 1100 to 1107.
            common.BodyColor[n++].colorLabel = c;
        }
    }
    // The lookup uses at(), so asking for an item that has no entry throws instead of adding an
    // empty one.
    engine::Image* Picture(int id) { return DressData::Instance().RoleItemDict().at(id)->image.Get(); }
    // Gives null while the item has no child node. A missing overlay and a disabled one both mean
    // that none is shown, so tests that expect no overlay check for both.
    engine::Image* Overlay(int id) {
        engine::Node* n = DressData::Instance().RoleItemDict().at(id)->node();
        return n->ChildCount() ? n->GetChild(0)->GetComponent<engine::Image>() : nullptr;
    }
};

TEST_F(ItemColoursTest, AColourShowsTheTintPictureUnderItsOverlayAndTheOwnColourBringsThePictureBack) {
    DressItemMgr::Instance().CreateByData(Cell(1001));
    DressItemMgr::Instance().CreateByData(Cell(9001));
    EXPECT_EQ(Picture(9001)->sprite()->name, "9001");
    composer->ItemColorID(9001, "FF8FB8");
    EXPECT_EQ(Picture(9001)->sprite()->name, "9001tint");
    EXPECT_EQ(Picture(9001)->color(), engine::Color::FromRGBA8(0xFF, 0x8F, 0xB8));
    ASSERT_TRUE(Overlay(9001));
    EXPECT_TRUE(Overlay(9001)->enabled());
    EXPECT_EQ(Overlay(9001)->sprite()->name, "9001over");
    EXPECT_EQ(Overlay(9001)->color(), engine::Color::White()) << "the overlay keeps its own colours";
    // The list holds worn items that have a picked colour; the body is worn too but does not
    // appear.
    EXPECT_EQ(composer->WornItemColors(), (ItemColors{{9001, "FF8FB8"}}));

    // Another item of the layer takes the place in its own colours; the first keeps its colour for
    // when it comes back.
    DressItemMgr::Instance().CreateByData(Cell(9002));
    EXPECT_EQ(Picture(9002)->sprite()->name, "9002");
    EXPECT_EQ(Picture(9002)->color(), engine::Color::White());
    EXPECT_FALSE(Overlay(9002) && Overlay(9002)->enabled());
    // The composer still remembers the colour of 9001, but the item is no longer worn, so it is
    // not listed.
    EXPECT_TRUE(composer->WornItemColors().empty());
    // No colour is set again here: the tint comes back from what the composer kept under the
    // item's id.
    DressItemMgr::Instance().CreateByData(Cell(9001));
    EXPECT_EQ(Picture(9001)->sprite()->name, "9001tint");

    composer->ItemColorID(9001, "");
    EXPECT_EQ(Picture(9001)->sprite()->name, "9001");
    EXPECT_EQ(Picture(9001)->color(), engine::Color::White());
    // The overlay node stays after the colour is gone and is only disabled, so it can be used here
    // without a null check.
    EXPECT_FALSE(Overlay(9001)->enabled());
}

TEST_F(ItemColoursTest, BrowsFollowTheHairDarkerUnlessTheyHaveAColourOfTheirOwn) {
    DressItemMgr::Instance().CreateByData(Cell(5001));
    composer->HairColorID("F2C46A");
    const engine::Color hair = engine::Color::FromRGBA8(0xF2, 0xC4, 0x6A);
    const engine::Color brow = Picture(5001)->color();
    EXPECT_EQ(Picture(5001)->sprite()->name, "5001tint");
    // With hair F2C46A, the brow must have less red than 242 and less green than 196. The exact
    // colour is compared with BrowColorFor just below.
    EXPECT_LT(brow.r, hair.r);
    EXPECT_LT(brow.g, hair.g);
    EXPECT_EQ(brow, DressRole::BrowColorFor("F2C46A"));
    composer->HairColorID("3C3656");
    EXPECT_EQ(Picture(5001)->color(), DressRole::BrowColorFor("3C3656"));
    // The order matters: the brow gets its own colour first and the hair changes afterwards, so a
    // hair change that overwrote picked brows would fail here.
    composer->ItemColorID(5001, "B06080");
    composer->HairColorID("F2C46A");
    EXPECT_EQ(Picture(5001)->color(), engine::Color::FromRGBA8(0xB0, 0x60, 0x80))
        << "the player's own pick stays";
}

TEST_F(ItemColoursTest, TheColoursAreSavedBesideTheCharacterAndComeBackAndASuitGoesOnInItsOwn) {
    OpenLikeTheScreen();
    Frames(2);
    DressItemMgr::Instance().CreateByData(Cell(9001));
    DressItemMgr::Instance().CreateByData(Cell(15001));
    composer->ItemColorID(9001, "FFC9DC");
    composer->ItemColorID(15001, "E4DBFF");
    composer->ItemColorID(10001, "CDF4E7");  // not worn: not saved
    // SaveRole() files the character under this id, and the reads below use the same number.
    CommonData::Instance().currentSaveID = 5;
    ASSERT_TRUE(composer->SaveRole());
    EXPECT_EQ(RoleColors::Read(5), (ItemColors{{9001, "FFC9DC"}, {15001, "E4DBFF"}}));

    // Empties the composer's colours, so the tint seen after reopening can only have come from the
    // saved file.
    composer->SetItemColors({});
    EXPECT_EQ(Picture(9001)->sprite()->name, "9001");
    // Opened again, as the dress screen opens a saved character: on a character wearing nothing.
    DressItemMgr::Instance().ClearAll(false);
    Frames(2);
    ASSERT_TRUE(composer->CreateBuyLocalData(5));
    Frames(2);
    EXPECT_EQ(Picture(9001)->sprite()->name, "9001tint");
    EXPECT_EQ(Picture(9001)->color(), engine::Color::FromRGBA8(0xFF, 0xC9, 0xDC));
    EXPECT_EQ(Picture(15001)->color(), engine::Color::FromRGBA8(0xE4, 0xDB, 0xFF));
    // The cell's thumbnail shows the colour too (cells here have no node; the colour is kept).

    // As the book puts a suit on the open screen: everything off, then the suit.
    CommonData::Instance().BookTable[3].group.suitId = {9001, 1002};
    // ClearAll(false) takes the items off but leaves their picked colours in the composer, as the
    // last check of this test relies on.
    DressItemMgr::Instance().ClearAll(false);
    Frames(2);
    // The suit names 9001 and 1002, so only the colour of 9001 is dropped; 15001 is off the
    // character yet still has its entry.
    composer->CreateByBook(3);
    Frames(2);
    EXPECT_EQ(composer->ItemColorID(9001), "") << "the suit's items in their own colours";
    EXPECT_EQ(Picture(9001)->sprite()->name, "9001");
    EXPECT_EQ(composer->ItemColorID(15001), "E4DBFF")
        << "what the suit does not name keeps its colour for later";
}

// Opened behind the loading screen, a saved character's coloured items (and brows after the hair)
// are made up ahead in their colours and each draws as one picture; a colour picked on the open
// screen shows as the two layers at once.
TEST_F(ItemColoursTest, ASavedCharacterOpensWithEachColouredItemAsOnePicture) {
    // Lets the loader supply pictures with the colour already in them, which the checks below
    // recognise by the ending "tinted".
    loader->makesTinted = true;
    OpenLikeTheScreen();
    Frames(2);
    for (int id : {9001, 15001, 5001}) DressItemMgr::Instance().CreateByData(Cell(id));
    // Colours the brows without giving 5001 an item colour of its own, so the prefetch has to work
    // out the brow colour from the saved hair.
    composer->HairColorID("F2C46A");
    composer->ItemColorID(9001, "FFC9DC");
    CommonData::Instance().currentSaveID = 7;
    ASSERT_TRUE(composer->SaveRole());
    DressItemMgr::Instance().ClearAll(false);
    Frames(2);

    // Must come before the character is opened: it starts from the saved files of character 7,
    // while nothing is worn.
    DressRole::PrefetchSaved({7});
    const auto pink = engine::Color::FromRGBA8(0xFF, 0xC9, 0xDC);
    ASSERT_EQ(loader->tintedAhead.size(), 2u)
        << "the coloured top and the brows, not the item in its own colours";
    ASSERT_TRUE(composer->CreateBuyLocalData(7));
    Frames(2);
    EXPECT_EQ(Picture(9001)->sprite()->name, "9001tinted");
    // White leaves the picture as it is. Any other colour here would tint it a second time.
    EXPECT_EQ(Picture(9001)->color(), engine::Color::White()) << "the colour is in the picture";
    EXPECT_FALSE(Overlay(9001) && Overlay(9001)->enabled());
    EXPECT_EQ(Picture(5001)->sprite()->name, "5001tinted");
    EXPECT_EQ(Picture(15001)->sprite()->name, "15001");
    // Two flags are gathered over the whole list, so the test does not depend on the order in
    // which the pictures were asked for.
    bool pinkAhead = false, browAhead = false;
    for (const auto& t : loader->tintedAhead) {
        pinkAhead = pinkAhead || (t.id == 9001 && t.tint == pink);
        browAhead = browAhead || (t.id == 5001 && t.tint == DressRole::BrowColorFor("F2C46A"));
    }
    EXPECT_TRUE(pinkAhead && browAhead);

    // A new pick on the open screen has no picture made ahead, so the item goes back to the tint
    // picture with its overlay on top.
    composer->ItemColorID(9001, "E4DBFF");
    EXPECT_EQ(Picture(9001)->sprite()->name, "9001tint");
    EXPECT_EQ(Picture(9001)->color(), engine::Color::FromRGBA8(0xE4, 0xDB, 0xFF));
    ASSERT_TRUE(Overlay(9001));
    EXPECT_TRUE(Overlay(9001)->enabled());
}

TEST_F(ItemColoursTest, ADamagedColourFileOpensTheCharacterWithTheColoursThatMakeSense) {
    OpenLikeTheScreen();
    Frames(2);
    DressItemMgr::Instance().CreateByData(Cell(9001));
    DressItemMgr::Instance().CreateByData(Cell(15001));
    CommonData::Instance().currentSaveID = 6;
    // Saves a proper character first, so that only the colour file is damaged and the rest of the
    // save still opens.
    ASSERT_TRUE(composer->SaveRole());
    // A colour that is not a colour, an item no longer in the catalogue, one not worn, one that
    // takes no colour (the body), and one good entry.
    const std::string text =
        R"({"version":1,"items":{"9001":"not a colour","424242":"FF0000","10001":"FF0000","1001":"00FF00","15001":"B8A2F2"}})";
    const auto file =
        std::filesystem::path(platform::PersistentDataPath()) / "BodyDir" / "BodySave_6.colours";
    // The temporary stream closes at the end of the statement, so the whole text is in the file
    // before the character is opened.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    DressItemMgr::Instance().ClearAll(false);
    Frames(2);
    ASSERT_TRUE(composer->CreateBuyLocalData(6));
    Frames(2);
    EXPECT_EQ(Picture(9001)->sprite()->name, "9001") << "its own colours";
    EXPECT_EQ(Picture(15001)->color(), engine::Color::FromRGBA8(0xB8, 0xA2, 0xF2));
    EXPECT_EQ(Picture(1001)->color(), engine::Color::White()) << "a body takes no item colour";
    EXPECT_EQ(composer->WornItemColors(), (ItemColors{{15001, "B8A2F2"}}));
    std::ifstream in(file, std::ios::binary);
    // Compared byte for byte, with both streams in binary mode, so even a rewrite that kept the
    // good entry would be noticed.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "the file is left alone";
}

// Uses the plain scene fixture and therefore sets up its own palette. Every round picks from the
// same starting outfit, so the rounds do not build on each other.
TEST_F(DressSceneTest, RandomizeGivesNewItemsPaletteColoursAndALockedCategoryKeepsItsColours) {
    CommonData& common = CommonData::Instance();
    for (int id : {9001, 9002, 10001, 15001, 15003}) common.DressTableData()[id].paletteType = 11;
    std::set<std::string> palette;
    int n = 1100;
    for (const char* c : {"FFC9DC", "E4DBFF", "CDF4E7", "FFF0B8", "D2EBFF", "FFD2C8", "FFF8F0", "F3D9FF"}) {
        common.BodyColor[n].ID = n;
        common.BodyColor[n].type = 11;
        common.BodyColor[n++].colorLabel = c;
        palette.insert(c);
    }
    Outfit current;
    current.worn = {{B::Body, {1001}}, {B::Skirt, {10001}}, {B::HeadDress, {15001}}};
    // Neither colour is in the palette, so a kept colour can be told from a newly drawn one.
    current.colors = {{10001, "123456"}, {15001, "654321"}};
    // The fixed seed repeats the same rolls on each run with one standard library. The
    // distribution may give other numbers with another library, so the checks at the end ask only
    // for loose minimums.
    std::mt19937 rng(11);
    // Gives a number from 0 to k - 1, ready for use as an index into k choices; k must be at least
    // 1.
    auto roll = [&rng](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
    auto wearable = [](int) { return true; };
    std::set<std::string> headColours;
    int ownColours = 0;
    for (int i = 0; i < 400; ++i) {
        const Outfit next = OutfitRandomizer::Pick(current, {B::Skirt}, wearable, roll);
        EXPECT_EQ(next.colors.at(10001), "123456") << "a locked category keeps its colours";
        for (const auto& [id, colour] : next.colors) {
            const auto& row = common.DressTableData().at(id);
            // A colour may only belong to an item worn in this very outfit, looked up under the
            // category of its own row.
            EXPECT_TRUE(next.worn.count(row.BigEquipTypeID) && next.worn.at(row.BigEquipTypeID).count(id))
                << id << " is coloured but not worn";
            // The head accessory is not locked, but a round may still leave it on, and then its
            // old colour is right although the palette lacks it.
            if (id == 15001 && colour == "654321") continue;  // the head accessory kept as it was
            // The locked skirt is left out because its colour, 123456, was checked above and is
            // not in the palette.
            if (id != 10001) {
                EXPECT_TRUE(palette.count(colour)) << id << " " << colour;
            }
        }
        // 15003 is not in the starting outfit, so whenever it appears it was newly picked and
        // shows how new items get their colours.
        if (next.worn.count(B::HeadDress) && next.worn.at(B::HeadDress).count(15003)) {
            if (next.colors.count(15003)) {
                headColours.insert(next.colors.at(15003));
            } else {
                // No entry in colors means that the item wears its own colours.
                ++ownColours;
            }
        }
    }
    // Of the eight palette colours at least four must turn up, so a picker that sticks to one or
    // two fails.
    EXPECT_GT(headColours.size(), 3u) << "new items get palette colours";
    EXPECT_GT(ownColours, 0) << "and sometimes their own";
}

}  // namespace
}  // namespace dresstest
