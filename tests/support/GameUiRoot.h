#pragma once
// The game's UI root as the scene file lays it out (the four canvases panels open on), with the
// shipped tables, texts, the atlas loader and the panel framework ready: what a test or benchmark
// needs to open the game's own panels on a headless engine.
#include <memory>

#include "assets/AtlasLoader.h"
#include "assets/LoaderManager.h"
#include "data/CommonData.h"
#include "data/LanguageManager.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "shell/PanelController.h"

namespace gameui {

inline engine::Node* BuildUiRoot(engine::Engine& eng) {
    engine::Node* root = eng.SceneRoot().CreateChild("CanvasRoot");
    root->SetStretch();
    int order = 0;
    for (const char* name : {"Canvas", "CanvasEffect", "CanvasWindows", "CanvasTips"}) {
        engine::Node* layer = root->CreateChild(name);
        layer->AddComponent<engine::Canvas>()->SetSortingOrder(order++);
        layer->AddComponent<engine::CanvasScaler>();
    }
    eng.UpdateLayout();
    CommonData::Instance().InitCommonTable();
    LanguageManager::Instance().Init();
    LoaderManager::Instance().Init(std::make_unique<AtlasLoader>());
    PanelController::Instance().Init();
    return root;
}

}  // namespace gameui
