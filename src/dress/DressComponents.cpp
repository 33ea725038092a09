#include "dress/DressComponents.h"

#include "dress/DressData.h"
#include "dress/DressRole.h"
#include "dress/RoleItem.h"
#include "engine/Template.h"
#include "shell/GameLanuch.h"

void RegisterDressComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<DressRole>("DressRole");
    registry.Register<RoleItem>("RoleItem");
    GameLanuch::sceneResets["DressData"] = [] { DressData::ResetInstance(); };
}
