#include "book/Tools.h"

#include <SDL.h>

#include "data/CommonData.h"
#include "engine/Format.h"
#include "engine/Log.h"

std::string Tools::StoreAddress() {
    const auto& table = CommonData::Instance().GlobalTable;
    auto url = table.find("StoreUrl");
    auto app = table.find("AppId");
    if (url == table.end() || app == table.end() || url->second.param1.empty() || app->second.param1.empty()) return {};
    return engine::FormatPatternList(url->second.param1, {app->second.param1});
}

bool Tools::OpenAppStore() {
    const std::string address = StoreAddress();
    if (address.empty()) {
        engine::Log::Warning("store page: no \"StoreUrl\" or \"AppId\" in the global table");
        return false;
    }
    if (SDL_OpenURL(address.c_str()) != 0) {
        engine::Log::Warning("store page: could not open " + address + ": " + SDL_GetError());
        return false;
    }
    return true;
}
