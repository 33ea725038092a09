/*
 * Draws the demo network's advert as a game panel and tells the network what the player did with
 * it. A request comes in through Show, or from Java through ShowDemoAdvert, which first moves it
 * to the main thread; the panel controller then opens the panel and OnShow unpacks the arguments.
 * Update runs the countdown, and Report passes watched, clicked and closed on to the network this
 * build uses. The panel itself pays out nothing: it only reports.
 */
#include "ads/DemoAdvertPanel.h"

#include <cmath>

#include "ads/NativeDemoNetwork.h"
#include "ads/TovikSDKBase.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "platform/java/JavaBridge.h"
#include "platform/java/MainThreadQueue.h"
#include "shell/PanelController.h"

namespace {
// Tells the demo network what the player did with its advert.
void Report(const char* method, const std::string& id) {
    // The network is fixed at build time. The native branch matches on the Java method's name, and
    // a name other than the first two counts as a close.
    if constexpr (kNativeDemoNetwork) {
        const std::string m = method;
        if (m == "demoAdvertWatched")
            TovikSDKNativeDemo::DemoAdvertWatched(id);
        else if (m == "demoAdvertClicked")
            TovikSDKNativeDemo::DemoAdvertClicked(id);
        else
            TovikSDKNativeDemo::DemoAdvertClosed(id);
        return;
    }
    // The call may run after Report has returned. The id is copied for that reason, while the
    // method stays a bare pointer, so callers have to pass string literals.
    platform::java::JavaRuntime::Instance().WhenReady([method, id](JNIEnv*) {
        static platform::java::JavaClass sdk("com/tovik/ads/api/TovikAdSdk");
        sdk.CallStatic<void>(method, "(Ljava/lang/String;)V", id);
    });
}

// The strings are converted before the push because a jstring is a local reference that ends with
// this native call.
void JNICALL ShowDemoAdvert(JNIEnv* env, jclass, jstring id, jstring type, jint seconds, jint closeAfter) {
    platform::java::MainThreadQueue::Java().Push(
        [id = platform::java::ToString(env, id), type = platform::java::ToString(env, type), seconds,
         closeAfter] { DemoAdvertPanel::Show(id, type, seconds, closeAfter); });
}

std::string KindName(const std::string& type) {
    if (type == TovikSDKBase::ADS_TYPE_REWARDED) return "Rewarded video";
    if (type == TovikSDKBase::ADS_TYPE_INTERSTITIAL) return "Interstitial";
    if (type == TovikSDKBase::ADS_TYPE_FULLSCREEN) return "Full-screen video";
    return type;
}
}  // namespace

void DemoAdvertPanel::RegisterNatives() {
    platform::java::JavaRuntime::Instance().AddNatives(
        "studio/wardrobe/desktop/DemoScreen", {{"showDemoAdvert", "(Ljava/lang/String;Ljava/lang/String;II)V",
                                                reinterpret_cast<void*>(&ShowDemoAdvert)}});
}

void DemoAdvertPanel::Show(const std::string& id, const std::string& adsType, int seconds, int closeAfter) {
    // OnShow reads these by position and exact type: string, string, int, int. A changed order or
    // a string literal in place of a std::string would make its any_cast throw.
    PanelController::Instance().Open<DemoAdvertPanel>({id, adsType, seconds, closeAfter});
}

void DemoAdvertPanel::OnInit() {
    PanelPath = "Windows/DemoAdvert";
    panelOrder = PanelOrder::CanvasTips;
    cacheType = CacheType::RealTime;
}

void DemoAdvertPanel::Inited() {
    engine::Node& root = *panelTransform;
    countdown_ = root.Get("Card").Get("Countdown").GetComponent<engine::Text>();
    kind_ = root.Get("Card").Get("Kind").GetComponent<engine::Text>();
    // The handlers hold a weak reference, so a click handled after the panel has gone does
    // nothing.
    engine::Weak<DemoAdvertPanel> self = this;
    OnClickEventForButton(root.Get("Close").GetComponent<engine::Button>(), [self] {
        if (DemoAdvertPanel* p = self.Get()) p->CloseAdvert();
    });
    OnClickEventForButton(root.Get("Card").Get("LearnMore").GetComponent<engine::Button>(), [self] {
        if (DemoAdvertPanel* p = self.Get()) Report("demoAdvertClicked", p->id_);
    });
}

void DemoAdvertPanel::OnShow(const std::vector<std::any>& para) {
    // A second advert while one is up replaces it; the first is reported closed.
    if (open_) Report("demoAdvertClosed", id_);
    id_ = std::any_cast<std::string>(para.at(0));
    type_ = std::any_cast<std::string>(para.at(1));
    remaining_ = static_cast<float>(std::any_cast<int>(para.at(2)));
    closeAfter_ = std::any_cast<int>(para.at(3));
    elapsed_ = 0;
    watched_ = false;
    open_ = true;
    if (engine::Text* k = kind_.Get()) k->SetText(KindName(type_));
    engine::Log::Debug("ads: demo advert shown: " + type_ + " " + id_);
    Refresh();
}

void DemoAdvertPanel::Update() {
    if (!open_) return;
    // Unscaled time keeps the countdown running when the game's time scale is slowed or stopped.
    const float dt = engine::Engine::Current()->Clock().unscaledDeltaTime();
    elapsed_ += dt;
    // Checked before the countdown, so when both fall due in the same frame the advert closes
    // unwatched. With 5 seconds and closeAfter 2, it closes with about 3 seconds left and no
    // watched report.
    if (closeAfter_ > 0 && elapsed_ >= static_cast<float>(closeAfter_)) {
        engine::Log::Debug("ads: demo advert skipped by the demo settings: " + id_);
        CloseAdvert();
        return;
    }
    // Once set, watched_ stops the countdown, so an advert is reported watched once however long
    // it stays open.
    if (!watched_) {
        remaining_ -= dt;
        if (remaining_ <= 0) {
            remaining_ = 0;
            watched_ = true;
            Report("demoAdvertWatched", id_);
        }
    }
    Refresh();
}

void DemoAdvertPanel::Refresh() {
    engine::Text* t = countdown_.Get();
    if (!t) return;
    const bool rewarded = type_ == TovikSDKBase::ADS_TYPE_REWARDED;
    if (watched_)
        t->SetText(rewarded ? "Reward earned! You may close the advert." : "The advert has ended.");
    else {
        // Rounded up: 4.2 shows as 5 s and 0.3 as 1 s, so a running countdown does not read 0 s.
        const int s = static_cast<int>(std::ceil(remaining_));
        const std::string secs = std::to_string(s) + " s";
        t->SetText(rewarded ? "Reward in " + secs + ". Closing now forfeits it."
                            : "Ends in " + secs + ". You may close it.");
    }
}

// Clearing open_ first makes a second call return at once, and it also stops the next OnShow from
// reporting this advert closed again.
void DemoAdvertPanel::CloseAdvert() {
    if (!open_) return;
    open_ = false;
    Report("demoAdvertClosed", id_);
    PanelController::Instance().Close(Name());
}
