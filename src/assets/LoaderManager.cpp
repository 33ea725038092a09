#include "assets/LoaderManager.h"

#include "core/RoutineHost.h"
#include "data/CommonData.h"

void LoaderManager::Init(std::unique_ptr<ILoader> newLoader) {
    loader = std::move(newLoader);
    if (!loader) return;
    // Nothing waits for the loader's start: it runs for the launch host's life, is stopped by its
    // name, and a failure of it is logged by the scheduler.
    if (engine::Behaviour* host = RoutineHost::Get()) (void)host->StartRoutine(loader->Init(), "LoaderInit");
}

std::string DressFolder(BigEquipType category) {
    return CommonData::Instance().DressPath.at(static_cast<int>(category)).path;
}

std::string RoomFolder(RoomMoveType category) {
    return CommonData::Instance().RoomPath.at(static_cast<int>(category)).path;
}
