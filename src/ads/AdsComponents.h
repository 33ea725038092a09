#pragma once
// Wires the advert and analytics layer into the game: the launch step that starts the SDKs, the
// Java runtime the desktop bridge runs on, and the per-frame hand-off of Java callbacks.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Behaviour.h"

struct AdsStartOptions {
    std::string resourceRoot;                 // holds java/wardrobe-ads.jar
    std::string dataFolder;                   // the demo network's settings and analytics files
    bool noJava = false;                      // the --no-java option
    std::vector<std::string> extraClassPath;  // tests add their own jar
};

// Registers the components and the launch step. The Java runtime starts in the background once
// the launch has drawn the start screen (or at once when nothing launches).
void RegisterAdsComponents(const AdsStartOptions& options);

// Drains the Java callback queue once per frame, on the main thread.
class JavaCallbackPump : public engine::Behaviour {
public:
    void Update() override;
};

// Script commands for headless runs of the game (registered by the game binary):
//   ads-reward                         ask for a rewarded video as an unlock button would
//   ads-insert                         ask for an interstitial as a tab switch would
//   ads-wait-ready SECONDS             run frames until a rewarded video is loaded
//   ads-wait-java SECONDS              run frames until the Java machine is up, or known to be
//                                      missing, on the main thread
//   ads-wait-event KIND COUNT SECONDS  run frames until COUNT events of KIND (loaded, rewarded,
//                                      closed, rewarded-closed, clicked, error, reward-callback) have
//                                      arrived in this run
// The waits are bounded in real time, since the demo network's delays are real time.
using AdsScriptCommand =
    std::function<void(const std::vector<std::string>& args, const std::function<void()>& frame)>;
std::vector<std::pair<std::string, AdsScriptCommand>> AdsScriptCommands();

// Events the facade has handled in this run, by kind (the script waits read them).
struct AdsEventCounts {
    int loaded = 0, rewarded = 0, closed = 0, error = 0, rewardCallback = 0, rewardedClosed = 0, clicked = 0;
};
AdsEventCounts& AdsEvents();
