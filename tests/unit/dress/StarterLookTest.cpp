// What a new character starts in and what randomize always gives: a starter look is picked from
// the looks the player may wear and goes on as ordinary selections; a random outfit never leaves
// the front hair, eyes, brows or mouth bare unless the player locked them.
#include <gtest/gtest.h>

#include <random>

#include "DressScene.h"
#include "dress/OutfitRandomizer.h"
#include "dress/StarterLook.h"

namespace dresstest {
namespace {

using B = BigEquipType;

class StarterAndRandomTest : public DressSceneTest {
protected:
    void SetUp() override {
        DressSceneTest::SetUp();
        // The face categories the shared catalogue leaves out: two items each besides the take-off.
        for (auto [category, base] : {std::pair{B::Eye, 4000}, {B::Brow, 5000}, {B::Mouth, 6000}})
            for (int k = 0; k <= 2; ++k) AddRow({base + k, category, base / 1000, 30 + base / 1000});
        // Rows 1 and 2 are body colours, 105 a hair swatch.
        CommonData::Instance().BodyColor[1].type = 1;
        CommonData::Instance().BodyColor[2].type = 1;
        CommonData::Instance().BodyColor[105] = ColoObject{};
        CommonData::Instance().BodyColor[105].type = 0;
        CommonData::Instance().BodyColor[105].colorLabel = "F0D08A";
    }
    static StarterLookJsonObject Look(int id, std::vector<int> items, int colour) {
        StarterLookJsonObject look;
        look.ID = id;
        look.group.suitId = std::move(items);
        look.colorId = colour;
        return look;
    }
};

TEST_F(StarterAndRandomTest, APickIsOneOfTheWearableLooksAndGoesOnAsOrdinarySelections) {
    auto& looks = CommonData::Instance().StarterLook;
    looks[1] = Look(1, {2001, 3001, 4001, 5001, 6001}, 105);
    looks[2] = Look(2, {2002, 4002, 5002, 6002}, 0);
    looks[3] = Look(3, {2001, 4001, 5001, 6001, 9999}, 0);  // names an item that is gone
    auto wearable = [](int id) {
        return CommonData::Instance().DressTableData().count(id) > 0 && id != 6002;
    };
    std::mt19937 rng(3);
    auto roll = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int i = 0; i < 50; ++i) {
        const StarterLookJsonObject* look = StarterLook::Pick(wearable, roll);
        ASSERT_TRUE(look);
        EXPECT_EQ(look->ID, 1) << "look 2 wears a locked mouth, look 3 a missing item";
    }
    looks[1].group.suitId.push_back(9999);
    EXPECT_EQ(StarterLook::Pick(wearable, roll), nullptr) << "no look can be worn";

    OpenLikeTheScreen();
    Frames(2);
    looks[1].group.suitId.pop_back();
    StarterLook::PutOn(looks.at(1));
    Frames(2);
    auto& selection = DressData::Instance().DressThumbItemDict();
    for (int id : {2001, 3001, 4001, 5001, 6001}) {
        const auto& row = CommonData::Instance().DressTableData().at(id);
        ASSERT_TRUE(selection[row.BigEquipTypeID].count(row.SmallEquipType)) << id;
        EXPECT_EQ(selection[row.BigEquipTypeID][row.SmallEquipType]->m_table.ID, id);
    }
    EXPECT_EQ(composer->HairColorID(), "F0D08A");
    EXPECT_EQ(StarterLook::HairColor(Look(9, {}, 1)), "") << "a body colour is no hair colour";
    // An ordinary selection: a click on a worn piece takes it off again.
    ClickFrame({4001});
    Frames(3);
    EXPECT_TRUE(selection[B::Eye].empty());
}

TEST_F(StarterAndRandomTest, RandomizeAlwaysGivesHairAndAFaceUnlessTheyAreLocked) {
    const Outfit bare{{{B::Body, {1001}}}, "", {}};
    std::mt19937 rng(11);
    auto roll = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto wearable = [](int id) { return id != 4001; };
    for (int i = 0; i < 200; ++i) {
        const Outfit free = OutfitRandomizer::Pick(bare, {}, wearable, roll);
        for (B category : {B::Body, B::FrontHair, B::Eye, B::Brow, B::Mouth}) {
            ASSERT_EQ(free.worn.count(category), 1u) << static_cast<int>(category) << " left bare";
            EXPECT_EQ(free.worn.at(category).size(), 1u);
        }
        EXPECT_EQ(free.worn.at(B::Eye), std::set<int>{4002}) << "the only wearable eyes";
        // The player's lock wins: locked bare eyes stay bare, the rest of the face still comes.
        const Outfit locked = OutfitRandomizer::Pick(bare, {B::Eye}, wearable, roll);
        EXPECT_EQ(locked.worn.count(B::Eye), 0u);
        EXPECT_EQ(locked.worn.count(B::Mouth), 1u);
    }
    EXPECT_TRUE(OutfitRandomizer::AlwaysWorn(B::FrontHair));
    EXPECT_FALSE(OutfitRandomizer::AlwaysWorn(B::BackHair)) << "short hair has no back";
    EXPECT_FALSE(OutfitRandomizer::AlwaysWorn(B::HeadDress));
}

}  // namespace
}  // namespace dresstest
