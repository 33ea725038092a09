// Labels drawn by the engine from the glyph atlas, with the fonts that ship with the game.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "HeadlessScene.h"
#include "engine/FontSystem.h"
#include "engine/Renderer.h"
#include "engine/Text.h"

namespace {

using engine::FontSystem;

const std::string kBundle = std::string(WARDROBE_RES_DIR) + "/Fonts";

// Dark pixels in rows [y0, y1) of a capture: black text on white.
int InkRows(const engine::ImageRGBA& image, int y0, int y1, int* left = nullptr, int* right = nullptr) {
    int ink = 0, minX = image.width, maxX = -1;
    for (int y = std::max(0, y0); y < std::min(y1, image.height); ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y)[0] < 128) ++ink, minX = std::min(minX, x), maxX = std::max(maxX, x);
    if (left) *left = minX;
    if (right) *right = maxX;
    return ink;
}

class TextDrawTest : public enginetest::HeadlessScene {
protected:
    void TearDown() override {
        HeadlessScene::TearDown();
        FontSystem::Instance().SetOptions({});
    }
    engine::Text* Label(const std::string& text, float y, float fontSize = 28) {
        auto* label = Box(canvas_, "Label", 0, y, kWidth, 60)->AddComponent<engine::Text>();
        label->SetText(text);
        label->SetFontSize(fontSize);
        label->SetColor({0, 0, 0, 1});
        return label;
    }
};

// Fontconfig made unavailable (a configuration without a single font, and the game told not to
// ask it, as on Android): the game's own fonts still draw every script it speaks.
TEST_F(TextDrawTest, EveryScriptDrawsFromTheGamesOwnFontsWithoutFontconfig) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "no-fontconfig";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
           "<fontconfig><cachedir>"
        << (dir / "cache").string() << "</cachedir></fontconfig>\n";
    FcConfig* before = FcConfigReference(nullptr);  // put back at the end, for the tests after this one
    setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    FcConfig* empty = FcInitLoadConfigAndFonts();
    unsetenv("FONTCONFIG_FILE");
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(FcConfigSetCurrent(empty));
    FcConfigDestroy(empty);  // the current configuration holds its own reference
    FcFontSet* installed = FcConfigGetFonts(nullptr, FcSetSystem);
    ASSERT_TRUE(installed == nullptr || installed->nfont == 0) << "fontconfig still sees fonts";

    struct Script {
        const char* name;
        const char* text;
        const char* language;
        int collectionFace;  // face of the Noto CJK collection, -1 for the Latin faces
    };
    const Script scripts[] = {
        {"Latin", "Wardrobe", "", -1},       {"Cyrillic", "Гардероб", "", -1},
        {"Chinese", "衣橱时装", "zh-cn", 2}, {"Japanese", "クローゼット", "ja", 0},
        {"Korean", "옷장 꾸미기", "ko", 1},
    };
    for (bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "fontconfig asked, and empty" : "fontconfig never asked");
        engine::FontSystemOptions options;
        options.bundledDir = kBundle;
        options.useSystemFonts = desktop;
        FontSystem::Instance().SetOptions(options);
        FontSystem::Instance().SetLanguage("zh-cn");
        Panel(canvas_, "Paper", 0, 0, kWidth, kHeight);
        std::vector<engine::Node*> labels;
        for (size_t i = 0; i < std::size(scripts); ++i)
            labels.push_back(Label(scripts[i].text, 20.f + 70.f * static_cast<float>(i))->node());
        Frames(1);
        const engine::ImageRGBA frame = engine_->Capture();
        ASSERT_FALSE(frame.Empty());
        // Left for a human eye.
        const auto picture = std::filesystem::path(::testing::TempDir()) / "text_scripts.png";
        if (!desktop && frame.SavePng(picture.string()))
            std::cout << "scripts picture: " << picture.string() << "\n";
        for (size_t i = 0; i < std::size(scripts); ++i) {
            const Script& s = scripts[i];
            SCOPED_TRACE(s.name);
            int left = 0, right = 0;
            const int top = 20 + 70 * static_cast<int>(i);
            EXPECT_GT(InkRows(frame, top, top + 60, &left, &right), 150);
            EXPECT_GT(right - left, 60) << "the whole word shows, centred";
            EXPECT_NEAR((left + right) / 2, kWidth / 2, 12);
            for (char32_t c : FontSystem::DecodeUtf8(s.text)) {
                if (c == U' ') continue;
                const FontSystem::FaceInfo face = FontSystem::Instance().FaceFor(c, false, s.language);
                EXPECT_EQ(face.file.rfind(kBundle, 0), 0u) << face.file;
                if (s.collectionFace >= 0) {
                    EXPECT_NE(face.file.find("NotoSansCJK"), std::string::npos);
                    EXPECT_EQ(face.index, s.collectionFace);
                }
            }
        }
        for (engine::Node* n : labels) engine::Node::Destroy(n);
        Frames(1);
    }
    EXPECT_TRUE(log_.Errors().empty()) << log_.Errors().front();
    FontSystem::Instance().SetOptions({});
    FcConfigSetCurrent(before);
    FcConfigDestroy(before);
}

// Every button bounces: a label under a scale tween reuses its glyphs, keeps the number of open
// fonts bounded, and its quads batch with the other labels' in one draw call.
TEST_F(TextDrawTest, ScaledLabelsShareTheAtlasAndBoundTheOpenFonts) {
    engine::FontSystemOptions options;
    options.bundledDir = kBundle;
    FontSystem::Instance().SetOptions(options);
    std::vector<engine::Text*> labels;
    for (int i = 0; i < 5; ++i)
        labels.push_back(Label("Save " + std::to_string(i) + " Сохранить 保存", 10.f + 75.f * i, 20));
    Frames(1);
    const auto settled = engine_->Render().FrameStats();
    EXPECT_EQ(settled.drawCalls, 1) << settled.quads << " quads";
    EXPECT_GT(settled.quads, 5 * 10);

    for (int frame = 0; frame < 240; ++frame) {
        // Four seconds of a bounce between one and three times the size.
        const float scale = 2.f - std::cos(static_cast<float>(frame) * 0.1f);
        for (engine::Text* label : labels) label->node()->SetLocalScale({scale, scale});
        Frames(1);
        ASSERT_LE(FontSystem::Instance().GetStats().openFonts, FontSystem::kMaxOpenFonts);
    }
    const FontSystem::Stats stats = FontSystem::Instance().GetStats();
    EXPECT_LE(stats.atlasPages, 3);
    // Back at rest the labels draw as before the bounce.
    for (engine::Text* label : labels) label->node()->SetLocalScale({1, 1});
    Frames(1);
    EXPECT_EQ(engine_->Render().FrameStats().drawCalls, 1);
    EXPECT_EQ(engine_->Render().FrameStats().quads, settled.quads);
}

// Text that grows past the largest raster size and a label moved to a renderer made anew both
// still draw.
TEST_F(TextDrawTest, HugeTextAndANewRendererStillDraw) {
    engine::FontSystemOptions options;
    options.bundledDir = kBundle;
    FontSystem::Instance().SetOptions(options);
    Panel(canvas_, "Paper", 0, 0, kWidth, kHeight);
    auto* big = Box(canvas_, "Big", 0, 0, kWidth, 390)->AddComponent<engine::Text>();
    big->SetText("W");
    big->SetFontSize(320);
    big->SetColor({0, 0, 0, 1});
    Frames(1);
    int left = 0, right = 0;
    EXPECT_GT(InkRows(engine_->Capture(), 0, kHeight, &left, &right), 5000);
    EXPECT_GT(right - left, 150);
    big->SetFontSize(40);
    Frames(1);
    const int small = InkRows(engine_->Capture(), 0, kHeight);
    EXPECT_GT(small, 100);
    engine_->Render().Resize(kWidth + 1, kHeight);
    engine_->Render().Resize(kWidth, kHeight);
    Frames(1);
    EXPECT_NEAR(InkRows(engine_->Capture(), 0, kHeight), small, small / 10);
}

}  // namespace
