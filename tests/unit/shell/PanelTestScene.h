#pragma once
// A headless copy of the game's UI root for panel tests: "CanvasRoot" with its four layer roots on
// a 1080 x 1920 screen at a fixed time step, the built resources, the shipped tables, the atlas
// loader, and a preference store of its own.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "../../support/GameUiRoot.h"
#include "assets/AtlasLoader.h"
#include "assets/LoaderManager.h"
#include "data/CommonData.h"
#include "data/LanguageManager.h"
#include "data/PrefsData.h"
#include "engine/Canvas.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "platform/DataFolder.h"
#include "platform/PrefsStore.h"
#include "shell/PanelController.h"
#include "support/TempFolder.h"

namespace paneltest {

class PanelScene : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir_ = testsupport::FreshTempFolder("wardrobe-panels-" + std::to_string(counter_++));
        platform::SetPersistentDataPath(dataDir_.string() + "/");
        engine::Device::SetLanguageOverride(10);
        engine::Random::SetSeed(20240601);

        eng = std::make_unique<engine::Engine>(engine::EngineConfig::Headless(1080, 1920, WARDROBE_RES_DIR));
        ASSERT_TRUE(eng->Ok()) << eng->InitError();

        root = gameui::BuildUiRoot(*eng);
    }

    void TearDown() override {
        eng.reset();
        PanelController::ResetInstance();
        LoaderManager::ResetInstance();
        LanguageManager::ResetInstance();
        CommonData::ResetInstance();
        PrefsData::ResetInstance();
        platform::PrefsStore::CloseDefault();
        engine::Device::SetLanguageOverride(-1);
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }

    // Runs whole frames of 1/60 s covering `seconds` of game time.
    void Advance(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds * 60.0));
        for (int i = 0; i < frames; ++i) eng->RunFrame();
    }
    double Now() const { return eng->Clock().time(); }

    PanelController& Panels() { return PanelController::Instance(); }
    engine::Node& Layer(const char* name) { return root->Get(name); }

    // The scene's persistent data folder.
    const std::filesystem::path& DataDir() const { return dataDir_; }

    std::unique_ptr<engine::Engine> eng;
    engine::Node* root = nullptr;

private:
    std::filesystem::path dataDir_;
    static inline int counter_ = 0;
};

}  // namespace paneltest
