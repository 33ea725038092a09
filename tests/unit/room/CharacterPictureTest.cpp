// The dress screen's picture of the character waits for worn art still on its way (a browser page
// whose packages are coming): a picture taken then would miss the items whose art is not in.
#include <gtest/gtest.h>

#include "RoomScene.h"
#include "assets/AtlasLoader.h"
#include "assets/LoaderManager.h"
#include "core/RoutineHost.h"
#include "data/CommonData.h"
#include "dress/DressPanel.h"
#include "dress/DressRole.h"
#include "engine/Resources.h"
#include "platform/PictureFiles.h"

namespace {

struct PictureHost : engine::Behaviour {};

// The shipped art, with a shoe (5999, drawn as 5000) whose package is still on its way: asking for
// its pictures raises, as an atlas that is not in yet does, until `arrived`.
class ComingShoeLoader : public AtlasLoader {
public:
    bool arrived = false;
    SpritePtr LoadImgSprite(BigEquipType c, int id) override {
        return AtlasLoader::LoadImgSprite(c, Shoe(id));
    }
    SpritePtr LoadImgLayerSprite(BigEquipType c, int id, const char* suffix) override {
        return AtlasLoader::LoadImgLayerSprite(c, Shoe(id), suffix);
    }

private:
    int Shoe(int id) const {
        if (id != 5999) return id;
        if (!arrived) throw std::runtime_error("the atlas of 5999 is not in yet");
        return 5000;
    }
};

class CharacterPictureTest : public roomtest::RoomScene {
protected:
    void SetUp() override {
        RoomScene::SetUp();
        RoutineHost::Set(eng->SceneRoot().CreateChild("Launch")->AddComponent<PictureHost>());
        pictures = dataDir / "pictures";
        platform::SetPicturesFolder(pictures.string());
        auto owned = std::make_unique<ComingShoeLoader>();
        loader = owned.get();
        LoaderManager::Instance().loader = std::move(owned);
        engine::Resources::SetArrivingForTests(
            [this](std::string_view what) { return !loader->arrived && what == DressRole::kWornArt; });
    }
    void TearDown() override {
        engine::Resources::SetArrivingForTests(nullptr);
        platform::SetPicturesFolder("");
        RoutineHost::Set(nullptr);
        RoomScene::TearDown();
    }
    size_t Written() {
        size_t n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(pictures, ec))
            n += e.path().extension() == ".png";
        return n;
    }
    ComingShoeLoader* loader = nullptr;
    std::filesystem::path pictures;
};

TEST_F(CharacterPictureTest, APictureWaitsForWornArtOnItsWayAndIsTakenWithoutTheLoadingMarks) {
    // The shipped table's first shoe under a number of its own, whose art is on its way.
    auto& table = CommonData::Instance().DressTableData();
    auto shoe = table.find(5000);
    ASSERT_NE(shoe, table.end());
    DressJsonObject coming = shoe->second;
    coming.ID = 5999;
    table[coming.ID] = coming;

    PanelController::Instance().Open<DressPanel>({DressOpenType::Create});
    Frames(4);
    DressPanel* dress = DressPanel::_instance;
    ASSERT_TRUE(dress && DressRole::_instance);
    DressRole::_instance->CreateItem(5999);
    Frames(1);
    ASSERT_EQ(DressRole::_instance->ArtOnItsWay(), (std::set<int>{5999}));
    engine::Node* mark = dress->RoleTransform->Find(DressPanel::kArtOnItsWayName);
    ASSERT_TRUE(mark && mark->ActiveSelf()) << "the character shows that art is coming";

    dress->SaveCharacterPicture();
    for (int i = 0; i < 60; ++i) Frames(1);
    EXPECT_EQ(Written(), 0u) << "no picture while the shoe's art is on its way";

    loader->arrived = true;  // the package is in
    DressRole::ArtArrived();
    for (int i = 0; i < 200 && Written() == 0; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Written(), 1u) << "the picture is taken once the art is in";
    EXPECT_FALSE(mark->ActiveSelf()) << "and the loading marks were gone before it";
}

}  // namespace
