// wardrobe-tool outfit: cell clicks on a new character through the game's own rules and frames.
#include <gtest/gtest.h>

#include <algorithm>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace fs = std::filesystem;

namespace {

struct Outfit {
    int exitCode = -1;
    std::vector<int> worn, highlighted;
    std::string output;
};

Outfit RunOutfit(const std::string& args) {
    const GameRun run =
        RunCommand(std::string(WARDROBE_TOOL_BIN) + " outfit " + args + " --res " + WARDROBE_BUILT_RES);
    Outfit o;
    o.exitCode = run.exitCode;
    o.output = run.output;
    if (run.exitCode != 0) return o;
    const auto json = nlohmann::json::parse(run.output.substr(run.output.find('{')));
    o.worn = json.at("worn").get<std::vector<int>>();
    o.highlighted = json.at("highlighted").get<std::vector<int>>();
    return o;
}

int DefaultBody() {
    std::ifstream in(fs::path(WARDROBE_BUILT_RES) / "Table/global.json");
    for (std::string line; std::getline(in, line);)
        if (line.find("\"DefaultBodyID\"") != std::string::npos) {
            const auto json = nlohmann::json::parse(line.substr(0, line.rfind('}') + 1));
            return std::stoi(json.at("param1").get<std::string>());
        }
    return 0;
}

bool Has(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(OutfitToolTest, ClickSequencesFollowTheSlotRules) {
    const int body = DefaultBody();
    ASSERT_NE(body, 0);
    struct Case {
        std::string clicks;
        std::vector<int> worn, notWorn, lit, unlit;
    };
    const std::vector<Case> cases = {
        // Trousers go on and their take-off cell goes dark; other categories stay lit.
        {"9001", {body, 9001}, {}, {10000, 11000}, {9000}},
        // A skirt shares the trousers' slot: it takes them off, and neither take-off cell lights.
        {"9001,10001", {body, 10001}, {9001}, {11000}, {9000, 10000}},
        // A dress shares that slot too.
        {"10001,11003", {body, 11003}, {10001}, {}, {10000, 11000}},
        // Clicking a worn item takes it off and its take-off cell lights again.
        {"15006,15006", {body}, {15006}, {15000}, {}},
        // A take-off cell empties its category.
        {"15006,15000", {body}, {15006}, {15000}, {}},
        // Delete-all keeps the body and every take-off cell's look.
        {"9001,15006,clear", {body}, {9001, 15006}, {}, {9000, 15000}},
        // Another body replaces the default one.
        {"1005", {1005}, {body}, {}, {}},
        // Clicking the worn body does nothing.
        {std::to_string(body), {body}, {}, {}, {}},
        // Items of one category in one slot replace each other.
        {"2001,2012", {body, 2012}, {2001}, {}, {2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        const Outfit o = RunOutfit(c.clicks);
        ASSERT_EQ(o.exitCode, 0) << o.output;
        for (int id : c.worn) EXPECT_TRUE(Has(o.worn, id)) << "worn " << id << "\n" << o.output;
        for (int id : c.notWorn) EXPECT_FALSE(Has(o.worn, id)) << "not worn " << id << "\n" << o.output;
        for (int id : c.lit) EXPECT_TRUE(Has(o.highlighted, id)) << "lit " << id << "\n" << o.output;
        for (int id : c.unlit) EXPECT_FALSE(Has(o.highlighted, id)) << "unlit " << id << "\n" << o.output;
        EXPECT_EQ(o.worn.size(), c.worn.size()) << o.output;
    }
}

TEST(OutfitToolTest, WornIdsComeInDrawingOrder) {
    // Back hair behind the body, front hair over the face, a wing behind everything.
    const Outfit o = RunOutfit("2001,3001,17001,4001");
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto at = [&](int id) { return std::find(o.worn.begin(), o.worn.end(), id) - o.worn.begin(); };
    EXPECT_LT(at(17001), at(3001));
    EXPECT_LT(at(3001), at(DefaultBody()));
    EXPECT_LT(at(DefaultBody()), at(4001));
    EXPECT_LT(at(4001), at(2001));
}

TEST(OutfitToolTest, UnknownIdsFailClearlyAndAPictureIsWritten) {
    Outfit bad = RunOutfit("9001,99999");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.output.find("unknown item id 99999"), std::string::npos) << bad.output;
    bad = RunOutfit("9001,trousers");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.output.find("\"trousers\""), std::string::npos) << bad.output;

    const fs::path dir = TempDir("outfit");
    const Outfit ok = RunOutfit("9001 --png " + (dir / "o.png").string());
    ASSERT_EQ(ok.exitCode, 0) << ok.output;
    SDL_Surface* png = IMG_Load((dir / "o.png").string().c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 720);
    EXPECT_EQ(png->h, 1280);
    SDL_FreeSurface(png);
    fs::remove_all(dir);
}

}  // namespace

}  // namespace WARDROBE_UNITY_ID
