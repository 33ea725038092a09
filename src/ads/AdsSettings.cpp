/*
 * Turns the JSON settings table into placement id lists and service keys. Load reads the file and
 * logs what went wrong; Parse does the checking without touching files, so it can be run on plain
 * text. A bad row costs only itself, while an unreadable file or a table that is not an array
 * gives empty settings.
 */
#include "ads/AdsSettings.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"

bool AdsSettings::IsPlacementId(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

AdsSettings AdsSettings::Parse(const std::string& text, std::vector<std::string>& problems) {
    AdsSettings s;
    // With exceptions turned off, malformed text gives a discarded value, which fails the array
    // test below instead of throwing.
    nlohmann::json rows = nlohmann::json::parse(text, nullptr, false);
    if (!rows.is_array()) {
        problems.push_back("the table is not a JSON array");
        return s;
    }
    for (const auto& row : rows) {
        // The order matters: row is const, and indexing a const JSON object with a missing key is
        // undefined, so contains comes first.
        if (!row.is_object() || !row.contains("stringID") || !row["stringID"].is_string() ||
            !row.contains("param1") || !row["param1"].is_string()) {
            problems.push_back("a row without a text stringID and param1: " + row.dump());
            continue;
        }
        const std::string key = row["stringID"].get<std::string>();
        const std::string value = row["param1"].get<std::string>();
        // A null list means the key is not a placement id kind and is tried against the
        // single-value settings below.
        std::vector<std::string>* list = key == "TovikRewardVideoId"       ? &s.rewardVideoIds
                                         : key == "TovikFullScreenVideoId" ? &s.fullScreenVideoIds
                                         : key == "TovikBannerId"          ? &s.bannerIds
                                         : key == "TovikNativeExpressId"   ? &s.nativeExpressIds
                                         : key == "TovikSplashId"          ? &s.splashIds
                                                                           : nullptr;
        if (list) {
            if (!IsPlacementId(value)) {
                problems.push_back(key + " \"" + value + "\" is not 32 lower-case hexadecimal digits");
                continue;
            }
            // Repeated id rows add up in table order, and the facade uses the first.
            list->push_back(value);
            // The full-screen video doubles as the interstitial.
            if (list == &s.fullScreenVideoIds) s.interstitialIds.push_back(value);
        } else if (key == "AttributionDevKey") {
            // The cast is needed because isalnum is undefined for negative char values. The
            // problem text leaves the key itself out of the log.
            bool ok = value.size() == 22;
            for (char c : value) ok = ok && std::isalnum(static_cast<unsigned char>(c));
            if (!ok)
                problems.push_back("AttributionDevKey is not 22 letters and digits");
            else
                s.attributionDevKey = value;
        } else if (key == "AnalyticsAppId") {
            // Stored unchecked; a later row with the same key replaces the earlier value.
            s.analyticsAppId = value;
        } else if (key == "AnalyticsServerUrl") {
            s.analyticsServerUrl = value;
        } else {
            problems.push_back("unknown setting " + key);
        }
    }
    return s;
}

AdsSettings AdsSettings::Load() {
    const std::string path = engine::Resources::Root() + "/Table/sdk_settings.json";
    auto text = engine::Resources::ReadFile(path);
    if (!text) {
        engine::Log::Error("ads: cannot read the advert settings " + path + "; no adverts will be shown");
        return {};
    }
    std::vector<std::string> problems;
    AdsSettings s = Parse(*text, problems);
    for (const auto& p : problems) engine::Log::Error("ads: advert settings " + path + ": " + p);
    return s;
}
