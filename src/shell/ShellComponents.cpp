#include "shell/ShellComponents.h"

#include <stdexcept>

#include "engine/Node.h"
#include "engine/Template.h"
#include "shell/CommonObject.h"
#include "shell/GameLanuch.h"
#include "shell/PanelController.h"
#include "shell/StartPanel.h"

namespace {
// The launch steps the shell itself fills in: the panel layers once the tables are in, the start
// screen, then the touch particle in place of the loading artwork.
void InstallLaunchSteps() {
    GameLanuch::afterTables = [] { PanelController::Instance().Init(); };
    GameLanuch::openStartScreen = [] {
        PanelController::Instance().Open<StartPanel>();
        // The start screen covers the loading artwork completely. Drawing both for the one frame
        // until the artwork goes cost a sixth of the start-up in the software renderer.
        if (GameLanuch::_instance)
            if (engine::Node* art = GameLanuch::_instance->node()->Find("Canvas/StartLoading"))
                art->SetActive(false);
    };
    GameLanuch::finishLaunch = [] {
        engine::Node* launchRoot = GameLanuch::_instance ? GameLanuch::_instance->node() : nullptr;
        if (!launchRoot) throw std::runtime_error("no launch component in the scene");
        if (engine::Node* art = launchRoot->Find("Canvas/StartLoading")) engine::Node::Destroy(art);
        if (!CommonObject::_instance) throw std::runtime_error("no CommonObject in the scene");
        CommonObject::_instance->InsClickPtc(&launchRoot->Get("CanvasTips"));
    };
}
}  // namespace

void RegisterShellComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<GameLanuch>("GameLanuch");
    registry.Register<CommonObject>("CommonObject");
    InstallLaunchSteps();
}
