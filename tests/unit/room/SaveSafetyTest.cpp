// Saves that lose nothing when the disk or the folder lets them down: a character whose file
// landed although the folder could not be synced, a room that cannot be written on a full disk,
// objects this build cannot show, the room kept when the window closes.
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>

#include "core/RoutineHost.h"
#include "dress/DressPanel.h"
#include "platform/SafeWrite.h"
#include "shell/ToastTip.h"
#include "unit/room/RoomScene.h"

namespace {
using namespace roomtest;

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The launch component's part: the dress screen runs a click's later step on it.
struct LaunchHost : engine::Behaviour {};

class SaveSafetyTest : public RoomScene {
protected:
    void SetUp() override {
        RoomScene::SetUp();
        RoutineHost::Set(eng->SceneRoot().CreateChild("Launch")->AddComponent<LaunchHost>());
    }
    void TearDown() override {
        RoutineHost::Set(nullptr);
        platform::FailFolderSyncsForTests(0);
        DressPanel::openRoomScreen = {};
        RoomScene::TearDown();
    }
    // A new character saved from the dress screen; true when the screen went on to the room.
    bool SaveNewCharacter() {
        bool left = false;
        DressPanel::openRoomScreen = [&] { left = true; };
        PanelController::Instance().Open<DressPanel>({DressOpenType::Create});
        Frames(4);
        EXPECT_TRUE(DressPanel::_instance);
        if (!DressPanel::_instance) return false;
        DressPanel::_instance->Save();
        Frames(3);
        return left;
    }
    bool ToastShown() {
        auto* toast = PanelController::Instance().Find("ToastTip");
        return toast && !toast->isCaching;
    }
};

TEST_F(SaveSafetyTest, ACharacterWhoseFolderSyncFailedAfterTheRenameIsSavedAndItsNumberStaysTaken) {
    std::vector<std::string> warnings;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(line);
    });
    platform::FailFolderSyncsForTests(EIO);
    EXPECT_TRUE(SaveNewCharacter()) << "the file is in place: the save is reported done";
    platform::FailFolderSyncsForTests(0);
    ASSERT_TRUE(std::filesystem::exists(dataDir / "BodyDir/BodySave_1.data"));
    EXPECT_EQ(CommonData::Instance().GameData().BodySaveSum(), 1);
    EXPECT_EQ(platform::PrefsStore::Default().GetInt("BodySaveSum", 0), 1);
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
        return w.find("syncing the folder") != std::string::npos;
    }));
    const std::string first = Bytes(dataDir / "BodyDir/BodySave_1.data");

    EXPECT_TRUE(SaveNewCharacter());
    EXPECT_TRUE(std::filesystem::exists(dataDir / "BodyDir/BodySave_2.data"));
    EXPECT_EQ(Bytes(dataDir / "BodyDir/BodySave_1.data"), first) << "the next character took a new number";
}

TEST_F(SaveSafetyTest, ANewCharacterIsNumberedAboveEveryFileAndTheCounterComesUp) {
    SaveCharacter(Character(7, {1002}));
    // Files that are not characters by their name do not count, and are left alone.
    std::ofstream(dataDir / "BodyDir/BodySave_012.data") << "x";
    EXPECT_TRUE(SaveNewCharacter());
    EXPECT_TRUE(std::filesystem::exists(dataDir / "BodyDir/BodySave_8.data"));
    EXPECT_EQ(platform::PrefsStore::Default().GetInt("BodySaveSum", 0), 8);
    EXPECT_TRUE(std::filesystem::exists(dataDir / "BodyDir/BodySave_012.data"));
}

TEST_F(SaveSafetyTest, ARoomOnAFullDiskShowsTheToastKeepsItsObjectsAndSavesAtTheNextTry) {
    ASSERT_TRUE(OpenRoom());
    RoomItemMgr::Instance().OnClickRoomItem(Cell(30004));
    RoomItemMgr::Instance().OnClickRoomItem(Cell(40004));
    const std::vector<std::string> before = ContentNames();

    // The disk fills up: no write gets past its first bytes.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    eng->PostFocus(false);
    eng->RunFrame();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(std::filesystem::exists(dataDir / "RoomSave_0.data"));
    EXPECT_TRUE(ToastShown()) << "the player is told";
    EXPECT_EQ(ContentNames(), before) << "the room stays as it is on screen";

    eng->PostFocus(true);
    eng->RunFrame();
    eng->PostFocus(false);
    eng->RunFrame();
    auto saved = SavedRoom();
    ASSERT_TRUE(saved) << "the next save tries again";
    EXPECT_EQ(saved->localRoomDataItems->Count(), 2);
}

TEST_F(SaveSafetyTest, ObjectsWhoseRowsAreMissingStayInTheFileWhereTheyWere) {
    LocalRoomData room;
    room.BGID = 20006;
    auto item = [](RoomMoveType type, int id, float x) {
        LocalRoomDataItem i;
        i.type = type;
        i.ID = id;
        i.posX = x;
        if (type == RoomMoveType::Chat) i.Text = "hi";
        return i;
    };
    room.localRoomDataItems->Add(item(RoomMoveType::Decorate, 30004, 1));
    room.localRoomDataItems->Add(item(RoomMoveType::Decorate, 39999, 2));  // no such row
    room.localRoomDataItems->Add(item(RoomMoveType::Chat, 40004, 3));
    room.localRoomDataItems->Add(item(static_cast<RoomMoveType>(9), 5, 4));  // a kind this build lacks
    ASSERT_TRUE(LocalDataManager::Instance().SaveData(room, "RoomSave_"));
    ASSERT_TRUE(OpenRoom());
    EXPECT_EQ(ContentNames().size(), 2u) << "only what can be shown is drawn";
    RoomItemMgr::Instance().OnClickRoomItem(Cell(50004));
    CloseRoom();
    auto saved = SavedRoom();
    ASSERT_TRUE(saved);
    std::vector<std::pair<int, float>> got;
    for (const auto& i : saved->localRoomDataItems->Items()) got.emplace_back(i.ID, i.posX);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], (std::pair<int, float>{30004, 1}));
    EXPECT_EQ(got[1], (std::pair<int, float>{39999, 2}));
    EXPECT_EQ(got[2], (std::pair<int, float>{40004, 3}));
    EXPECT_EQ(got[3], (std::pair<int, float>{5, 4}));
    EXPECT_EQ(got[4].first, 50004);
}

TEST_F(SaveSafetyTest, ClosingTheWindowSavesAChangedRoom) {
    ASSERT_TRUE(OpenRoom());
    RoomItemMgr::Instance().OnClickRoomItem(Cell(30004));
    // The window's close button: SDL's quit event ends the main loop.
    eng->Quit();
    eng->Run();
    auto saved = SavedRoom();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->localRoomDataItems->Count(), 1);
}

TEST_F(SaveSafetyTest, AnUnreadableRoomThatCannotBeCopiedIsMovedAsideAndTheRoomSaved) {
    // Something under the room's name that no copy can take (here a folder, as a file the game
    // may not read would be): it goes aside under a new name, whole, and the room is saved.
    std::filesystem::create_directories(dataDir / "RoomSave_0.data");
    std::ofstream(dataDir / "RoomSave_0.data" / "inside") << "kept";
    ASSERT_TRUE(OpenRoom());
    RoomItemMgr::Instance().OnClickRoomItem(Cell(30004));
    CloseRoom();
    EXPECT_EQ(Bytes(dataDir / "RoomSave_0.unreadable" / "inside"), "kept");
    auto saved = SavedRoom();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->localRoomDataItems->Count(), 1);
}

TEST_F(SaveSafetyTest, ALoadedBubbleKeepsItsStoredTextUntilItIsEditedAndTypingStopsAtTheLimit) {
    ASSERT_TRUE(OpenRoom());
    engine::Node* bubble = RoomItemMgr::Instance().OnClickRoomItem(Cell(40004));
    auto* move = bubble->GetComponent<RoomMoveItem>();
    std::string stored;
    for (int i = 0; i < 50; ++i) stored += "ж";
    stored += "🌸0123456789";  // 61 code points, one the fonts cannot draw
    move->LoadText(stored);
    EXPECT_EQ(move->ChatText(), stored) << "saved back as it was read";
    engine::InputField* field = move->Text();
    ASSERT_TRUE(field);
    EXPECT_EQ(engine::FontSystem::DecodeUtf8(field->text()).size(), 60u)
        << "shown whole, less what cannot be drawn";
    field->ActivateInputField();
    eng->PostText("xyz");
    eng->RunFrame();
    EXPECT_EQ(move->ChatText(), stored) << "past the typing limit nothing is added";
    eng->PostKey(engine::Key::Backspace);
    eng->RunFrame();
    const std::string edited = move->ChatText();
    EXPECT_EQ(engine::FontSystem::DecodeUtf8(edited).size(), 59u)
        << "an edit is the player's text from then on";
    EXPECT_EQ(edited.find("🌸"), std::string::npos);
}

}  // namespace
