// A character saved by the composer, read by Mono's BinaryFormatter: the same values come back,
// and the formatter writes the same bytes again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets/AtlasLoader.h"
#include "assets/LoaderManager.h"
#include "core/RoutineHost.h"
#include "data/CommonData.h"
#include "dress/DressComponents.h"
#include "dress/DressData.h"
#include "dress/DressItem.h"
#include "dress/DressItemMgr.h"
#include "dress/DressRole.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "platform/DataFolder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Copies the stream buffer directly, so whitespace and line ends survive. A file that cannot be
// opened gives an empty string, which then shows up as a failed comparison.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// A missing file gives an empty vector, so two missing files would compare equal; the test
// therefore asserts that the record exists before comparing bytes.
std::vector<char> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Walks PATH from left to right and returns the first executable match, or an empty string when
// there is none. Empty PATH entries are skipped.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path candidate = fs::path(dir) / name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}
// Returns an empty string on success, so a caller's ASSERT_EQ against "" prints the command and
// its log on failure. Each run truncates the log, which is why two commands can share one. Paths
// are wrapped in single quotes and must not contain one.
std::string RunShell(const std::string& command, const fs::path& log) {
    int rc = std::system((command + " >'" + log.string() + "' 2>&1").c_str());
    return rc == 0 ? std::string() : "`" + command + "` failed:\n" + ReadText(log);
}
// Writes each byte as two lowercase digits after "s:", so "Zoë" in UTF-8 becomes "s:5a6fc3ab". The
// unsigned loop variable keeps bytes above 7f from being sign-extended, which would not fit the
// three-character buffer.
std::string Hex(const std::string& s) {
    std::string out = "s:";
    char buf[3];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// Adds nothing to Behaviour; it only gives RoutineHost a component that lives in the scene.
class Host : public engine::Behaviour {};

TEST(DressSaveInteropTest, FormatterReadsTheComposedCharacterBack) {
    const std::string mcs = FindProgram("mcs"), mono = FindProgram("mono");
    // Skips before the work folder is made, so nothing is left to clean up.
    if (mcs.empty() || mono.empty()) GTEST_SKIP() << "mcs or mono is not installed";
    const fs::path work = testsupport::FreshTempFolder("wardrobe-dress-interop");
    const fs::path src = WARDROBE_INTEROP_DIR;
    // The library comes first because the program below is compiled against it. Its file name
    // matters: BinaryFormatter records name the assembly a class comes from.
    ASSERT_EQ(RunShell(mcs + " -target:library -out:'" + (work / "Assembly-CSharp.dll").string() + "' '" +
                           (src / "SaveRecords.cs").string() + "'",
                       work / "mcs.log"),
              "");
    ASSERT_EQ(RunShell(mcs + " -r:'" + (work / "Assembly-CSharp.dll").string() + "' -out:'" +
                           (work / "interop.exe").string() + "' '" + (src / "NrbfInterop.cs").string() + "'",
                       work / "mcs.log"),
              "");

    platform::SetPersistentDataPath((work / "data").string() + "/");
    RegisterDressComponents();
    engine::Resources::SetRoot(WARDROBE_RES_DIR);
    CommonData::Instance().InitCommonTable();
    // The saved nickname comes from this text, with {0} replaced by the save ID 12. Its letters
    // take one, two and three bytes in UTF-8, so string lengths in bytes and in characters differ.
    CommonData::Instance().LanguageData[10022].text = "Zoë {0} 小雪";
    CommonData::Instance().currentSaveID = 12;
    LoaderManager::Instance().loader = std::make_unique<AtlasLoader>();
    std::vector<int> worn;
    std::vector<char> plain;
    {
        engine::Engine eng(engine::EngineConfig::Headless(720, 1280, WARDROBE_RES_DIR));
        ASSERT_TRUE(eng.Ok()) << eng.InitError();
        RoutineHost::Set(eng.SceneRoot().CreateChild("Launch")->AddComponent<Host>());
        for (const auto& [id, row] : CommonData::Instance().DressTableData())
            DressData::Instance().DressAllGridItem()[id] = std::make_shared<DressItem>(row);
        engine::Node* canvas = eng.SceneRoot().CreateChild("Canvas");
        canvas->AddComponent<engine::Canvas>();
        DressRole* role = LoaderManager::Instance()
                              .loader->LoadTemplate(DressRole::kRoleTemplate)
                              ->Instantiate(canvas)
                              ->GetComponent<DressRole>();
        ASSERT_NE(role, nullptr);
        // The first item of every category after the take-off row: twenty-odd layers, unordered.
        std::map<BigEquipType, int> firsts;
        for (const auto& [id, row] : CommonData::Instance().DressTableData())
            if (id != CommonData::Instance().DressPath.at(static_cast<int>(row.BigEquipTypeID)).DeleteID)
                firsts.emplace(row.BigEquipTypeID, id);
        // Dresses from the highest category to the lowest, so items are not put on in category
        // order.
        for (auto it = firsts.rbegin(); it != firsts.rend(); ++it)
            DressItemMgr::Instance().CreateByData(DressData::Instance().GridItem(it->second));
        role->HairColorID("B7A0F0");
        eng.RunFrame();
        worn = role->WornIds();
        // More than five items also takes the expected list capacity past its first step of 4.
        ASSERT_GT(worn.size(), 5u);
        // The same character first in its own colours, then with colours of the player's: the
        // record is the same bytes, and the colours go to the file beside it.
        ASSERT_TRUE(role->SaveRole());
        // Must be read before the second save, which writes to the same path.
        plain = ReadBytes(work / "data" / "BodyDir" / "BodySave_12.data");
        for (int id : worn)
            if (DressRole::Recolourable(CommonData::Instance().DressTableData().at(id)))
                role->ItemColorID(id, "40C9DC");
        // Without at least one recoloured item, the comparison of the two saves would prove
        // nothing.
        ASSERT_FALSE(role->WornItemColors().empty());
        eng.RunFrame();
        ASSERT_TRUE(role->SaveRole());
        // The host belongs to the engine's scene, so it is cleared before the engine is destroyed
        // at the end of this block.
        RoutineHost::Set(nullptr);
    }
    const fs::path file = work / "data" / "BodyDir" / "BodySave_12.data";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(ReadBytes(file), plain) << "colours changed the save record";
    EXPECT_NE(ReadText(work / "data" / "BodyDir" / "BodySave_12.colours").find("\"40C9DC\""),
              std::string::npos);
    ASSERT_EQ(RunShell(mono + " '" + (work / "interop.exe").string() + "' echo '" +
                           (work / "data" / "BodyDir").string() + "'",
                       work / "echo.log"),
              "");

    // Spelled out here, not through our own reader, so a fault shared by writer and reader shows.
    int capacity = 0;
    while (capacity < static_cast<int>(worn.size())) capacity = capacity == 0 ? 4 : capacity * 2;
    std::string ids;
    for (size_t i = 0; i < worn.size(); ++i) ids += (i ? "," : "") + std::to_string(worn[i]);
    int bodyColour = 0;
    for (int id : worn)
        if (CommonData::Instance().DressTableData().at(id).BigEquipTypeID == BigEquipType::Body)
            bodyColour = CommonData::Instance().DressTableData().at(id).colorId;
    // The list is expected as .NET's List grows it: capacity 0, 4, 8, 16, 32, and one version step
    // per added item. Twenty items would give count 20, capacity 32, version 20.
    const std::string expected =
        "LocalRoleData\nBodyColor=" + std::to_string(bodyColour) + "\nHairColor=" + Hex("B7A0F0") +
        "\nNickName=" + Hex("Zoë 12 小雪") + "\nroleData=list count=" + std::to_string(worn.size()) +
        " capacity=" + std::to_string(capacity) + " version=" + std::to_string(worn.size()) + " [" + ids +
        "]\nSaveNameID=12\n";
    EXPECT_EQ(ReadText(work / "data" / "BodyDir" / "BodySave_12.txt"), expected);
    EXPECT_EQ(ReadBytes(work / "data" / "BodyDir" / "BodySave_12.out"), ReadBytes(file));

    // These singletons outlive the test body, so they are reset to keep this character and the
    // altered text out of later tests.
    DressData::ResetInstance();
    DressItemMgr::ResetInstance();
    LoaderManager::ResetInstance();
    CommonData::ResetInstance();
    // Reached only when no ASSERT has failed, so a failed run keeps its logs and records.
    fs::remove_all(work);
}

}  // namespace
