#pragma once
// Placement ids and service keys come from the settings table shipped with the game
// (Table/sdk_settings), never from the code: each build of the game gets its own from the
// networks. A missing or malformed table leaves the lists empty and says why in the log: the game
// then shows no adverts rather than failing to start.
#include <string>
#include <vector>

struct AdsSettings {
    std::vector<std::string> rewardVideoIds, fullScreenVideoIds, interstitialIds, bannerIds, nativeExpressIds,
        splashIds;
    std::string attributionDevKey;  // 22 letters and digits
    std::string analyticsAppId;
    std::string analyticsServerUrl;

    // Reads the table from the built resources folder (engine::Resources::Root()).
    static AdsSettings Load();
    // Reads it from JSON text (one object per row: {"stringID": key, "param1": value}); `problems`
    // collects one line per rejected row.
    static AdsSettings Parse(const std::string& text, std::vector<std::string>& problems);

    // A placement id is exactly 32 lower-case hexadecimal digits.
    static bool IsPlacementId(const std::string& id);
};
