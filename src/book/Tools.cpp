/*
 * Hands store pages and pictures over to whatever the platform provides. The store address is put
 * together from the global table on each call, and an empty one stops the opening. Gallery scans
 * and shares go to ToolsAndroid on Android; elsewhere a scan does nothing and a share relies on
 * the download already offered or on the default handler.
 */
#include "book/Tools.h"

#include <SDL.h>

#include "book/ToolsAndroid.h"
#include "data/CommonData.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "platform/DesktopOpen.h"
#include "platform/Download.h"

std::string Tools::StoreAddress() {
    const auto& table = CommonData::Instance().GlobalTable;
    auto url = table.find("StoreUrl");
    auto app = table.find("AppId");
    // Both settings must be present and non-empty; one alone gives an empty address, which
    // OpenAppStore treats as not configured.
    if (url == table.end() || app == table.end() || url->second.param1.empty() || app->second.param1.empty())
        return {};
    // For example, the pattern "page/{0}" with the id "demo" gives "page/demo".
    return engine::FormatPatternList(url->second.param1, {app->second.param1});
}

bool Tools::OpenAppStore() {
    const std::string address = StoreAddress();
    if (address.empty()) {
        engine::Log::Warning("share: no store page without \"StoreUrl\" and \"AppId\" in the global table");
        return false;
    }
    // SDL returns 0 on success, and that means only that the request was passed on, not that the
    // page loaded.
    if (SDL_OpenURL(address.c_str()) != 0) {
        engine::Log::Warning("share: could not open the store page " + address + ": " + SDL_GetError());
        return false;
    }
    return true;
}

void Tools::ScanFile(const std::vector<std::string>& path) {
#if defined(__ANDROID__)
    ToolsAndroid::ScanFile(path);
#else
    (void)path;
#endif
}

bool Tools::ShareSprite(const std::string& filePath, const std::string& title, const std::string& shareURL) {
#if defined(__ANDROID__)
    ToolsAndroid::ShareImage(filePath, title, shareURL);
    // Always true here: the Java call is queued and returns nothing, so a later failure shows up
    // only in the log.
    return true;
#else
    (void)title;
    (void)shareURL;
    // A page has no handler to open: the picture went to the player as a download when it was
    // written, which is what a page can share.
    if (platform::OffersDownloads()) {
        // Nothing is sent at this point; true stands for the download offered when the picture was
        // written.
        engine::Log::Info("share: " + filePath + " was offered as a download");
        return true;
    }
    std::string error;
    if (platform::OpenWithDefaultHandler(filePath, error)) {
        engine::Log::Info("share: opened " + filePath + " with " + platform::OpenCommand());
        return true;
    }
    engine::Log::Warning("share: " + error);
    return false;
#endif
}
