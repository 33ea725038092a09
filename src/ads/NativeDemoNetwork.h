#pragma once
// Our demo advert network without Java, for platforms that have no Java machine (the browser).
// It behaves as the desktop's Java demo network does, behind the same static operations as the
// publisher's SDK: adverts load after a delay, a shown advert is the game's full-screen demo
// advert with a countdown, a rewarded video pays out only when its countdown has run out, every
// close is reported and the advert loads again. demo_ads.properties in the data folder chooses
// the behaviour, read again before every load and show. Analytics records are printed as one
// JSON line each (in a browser, to its console).
//
// Everything runs on the main thread: what the Java network does on its own thread after a
// delay waits here in a timer list that Pump runs once per frame.
#include <chrono>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "ads/TovikSDKBase.h"

struct DemoNetworkSettings {
    long loadDelayMs = 800;
    int advertSeconds = 5;
    bool noFill = false, failOnShow = false, closeBeforeReward = false, initFails = false;

    // Reads the properties text (key=value lines, # and ! comments); bad values keep their
    // default and add a line to `problems`.
    static DemoNetworkSettings Parse(const std::string& text, std::vector<std::string>& problems);
    // From demo_ads.properties in the data folder; defaults when there is none.
    static DemoNetworkSettings Load();
};

class TovikSDKNativeDemo : public TovikSDKBase {
public:
    using Clock = std::chrono::steady_clock;

    static void enableAnalyticsPlatform(const std::string& platform, bool isEnable);
    static void init();
    static void init(TovikInitListenerFn listener);
    static void checkSDKInited(TovikInitListenerFn listener);
    // Takes the advert handlers as the slots hold them now, as the Java proxy does.
    static void registCallBack();
    static void logMode() { debugLog = true; }
    static void initBannerAd(const std::vector<std::string>& ids) { LoadEach(ids, ADS_TYPE_BANNER); }
    static void initInterstitialAd(const std::vector<std::string>& ids) {
        LoadEach(ids, ADS_TYPE_INTERSTITIAL);
    }
    static void initRewardedVideoAd(const std::vector<std::string>& ids) { LoadEach(ids, ADS_TYPE_REWARDED); }
    static void initFullScreenVideoAd(const std::vector<std::string>& ids) {
        LoadEach(ids, ADS_TYPE_FULLSCREEN);
    }
    static void initNativeExpressAd(const std::vector<std::string>& ids, int, int, TovikNativeExpressStyle) {
        LoadEach(ids, ADS_TYPE_NATIVEEXPRESS);
    }
    // Reported as loaded, shown and closed, drawing nothing: a splash over every launch would
    // stand between the player and the game.
    static void initAndShowSplashAd(const std::string& id);
    static void showInterstitialAd(const std::string& id) { Show(id, ADS_TYPE_INTERSTITIAL); }
    static void showVideoAd(const std::string& id) { Show(id, ADS_TYPE_REWARDED); }
    static void showFullScreenVideoAd(const std::string& id) { Show(id, ADS_TYPE_FULLSCREEN); }
    static bool IsLoadedAd(const std::string& id);
    static void sendEvent(const std::string& customEvent) { Record("tovik", customEvent, {}); }
    static void sendEvent(const std::string& customEvent, const std::map<std::string, std::string>& dic);
    // There is no screen recorder: the listener hears "not ready".
    static void initRecorder(TovikRecorderInitListenerFn listener);

    // What the game reports about the demo advert it draws.
    static void DemoAdvertWatched(const std::string& id);
    static void DemoAdvertClicked(const std::string& id);
    static void DemoAdvertClosed(const std::string& id);

    // Runs what has come due; the game calls it every frame.
    static void Pump();
    // One analytics record, as the desktop's analytics file has it: {"time", "service", "event",
    // "properties"}; `propertiesJson` is a JSON object or empty.
    static void Record(const std::string& service, const std::string& event,
                       const std::string& propertiesJson);
    // That record's line, stamped with the time now.
    static std::string RecordLine(const std::string& service, const std::string& event,
                                  const std::string& propertiesJson);
    // Where records go (standard output by default; tests catch them).
    static inline std::function<void(const std::string& line)> recordSink;
    // Where a shown advert is drawn (the demo advert panel by default; tests catch it). Arguments:
    // id, type, seconds, seconds after which it closes by itself (0: never).
    static inline std::function<void(const std::string&, const std::string&, int, int)> showSink;
    // Settings for tests; the file is read when empty.
    static inline std::function<DemoNetworkSettings()> settingsSource;
    // Forgets every advert, timer and handler (a test starting afresh).
    static void Reset();

private:
    static void LoadEach(const std::vector<std::string>& ids, const std::string& type);
    static void Load(const std::string& id, const std::string& type);
    static void Show(const std::string& id, const std::string& type);
    static void After(long ms, std::function<void()> what);
    static DemoNetworkSettings Settings();
    static inline bool debugLog = false;
};

// The back end the SDK wrapper falls back on when it has no Java machine: the native demo network
// where there never is one (the browser), the SDK-less editor stand-in elsewhere (a desktop
// without Java, a machine still starting it).
#ifdef __EMSCRIPTEN__
inline constexpr bool kNativeDemoNetwork = true;
#else
inline constexpr bool kNativeDemoNetwork = false;
#endif
using NoJavaSdk = std::conditional_t<kNativeDemoNetwork, TovikSDKNativeDemo, TovikSDKEditor>;
