/*
 * Plays the part of an advert network inside the game, on one thread. A load sets a timer that
 * marks the advert loaded, a show uses up that load and opens the advert, and the panel's reports
 * come back as further timers that pay out, close and load again. All delayed steps go through
 * After and run from Pump, so without a Pump each frame they wait for ever. registCallBack has to
 * run before a load falls due, or its outcome reaches nobody.
 */
#include "ads/NativeDemoNetwork.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ads/DemoAdvertPanel.h"
#include "engine/Log.h"
#include "platform/DataFolder.h"
#include "platform/FileText.h"

namespace {
// registCallBack fills this by position, so the order of the fields must stay in step with its
// list. A slot may be empty, and each is tested before it is called.
struct Listeners {
    TovikSDKBase::TovikAdLoaded loaded;
    TovikSDKBase::TovikRewarded rewarded;
    TovikSDKBase::TovikAdError error;
    TovikSDKBase::TovikAdClosed closed;
    TovikSDKBase::TovikAdClicked clicked;
};

// The order number settles ties: two timers due at the same instant run in the order they were
// added.
struct Timer {
    TovikSDKNativeDemo::Clock::time_point due;
    uint64_t order;
    std::function<void()> run;
};

struct NetworkState {
    Listeners listeners;
    bool initialised = false;
    std::map<std::string, std::string> typeOf;
    // An id without an entry counts as not loaded; Show erases the entry when it uses the advert.
    std::map<std::string, bool> loaded;
    std::map<std::string, bool> showing;  // adverts on screen: whether a rewarded one was watched
    std::map<std::string, std::string> shownType;
    std::vector<Timer> timers;
    uint64_t nextOrder = 0;
};

NetworkState& DemoState() {
    static NetworkState state;
    return state;
}

// The characters go through unsigned char because isspace is undefined for negative values. Text
// of nothing but spaces comes back empty.
std::string Trim(std::string s) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}
}  // namespace

// Lines are split at the first = or :, so "a=b:c" gives key a and value "b:c". A line with neither
// is skipped, and the last of several equal keys wins.
DemoNetworkSettings DemoNetworkSettings::Parse(const std::string& text, std::vector<std::string>& problems) {
    DemoNetworkSettings s;
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == '!') continue;
        const size_t sep = line.find_first_of("=:");
        if (sep == std::string::npos) continue;
        values[Trim(line.substr(0, sep))] = Trim(line.substr(sep + 1));
    }
    // A missing key quietly keeps its default. A present one must be a number from end to end and
    // in range: "5s" fails because stol stops after one character, an empty value because stol
    // throws, and advertSeconds=90 because the limit is 60. Each of these adds a problem and
    // returns the default.
    auto number = [&](const char* key, long fallback, long lo, long hi) {
        auto it = values.find(key);
        if (it == values.end()) return fallback;
        try {
            size_t used = 0;
            const long n = std::stol(it->second, &used);
            if (used == it->second.size() && n >= lo && n <= hi) return n;
        } catch (...) {
        }
        problems.push_back(std::string(key) + "=" + it->second + " is not a number in " + std::to_string(lo) +
                           ".." + std::to_string(hi) + "; using " + std::to_string(fallback));
        return fallback;
    };
    // As Java's Boolean.parseBoolean: "true" in any case, everything else false.
    auto flag = [&](const char* key) {
        auto it = values.find(key);
        if (it == values.end()) return false;
        std::string v = it->second;
        std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
        return v == "true";
    };
    s.loadDelayMs = number("loadDelayMs", s.loadDelayMs, 0, 60000);
    s.advertSeconds = static_cast<int>(number("advertSeconds", s.advertSeconds, 1, 60));
    s.noFill = flag("noFill");
    s.failOnShow = flag("failOnShow");
    s.closeBeforeReward = flag("closeBeforeReward");
    s.initFails = flag("initFails");
    return s;
}

// The settings are read again for each load and show, so a bad value in the file is logged each
// time.
DemoNetworkSettings DemoNetworkSettings::Load() {
    const std::string file = platform::PersistentDataPath() + "demo_ads.properties";
    const auto text = platform::ReadWholeFile(file);
    if (!text) return {};
    std::vector<std::string> problems;
    DemoNetworkSettings s = Parse(*text, problems);
    for (const auto& p : problems) engine::Log::Warning("ads: demo adverts: " + p);
    return s;
}

DemoNetworkSettings TovikSDKNativeDemo::Settings() {
    return settingsSource ? settingsSource() : DemoNetworkSettings::Load();
}

// Even a delay of 0 waits for a Pump, so the work does not run inside the caller's own call.
void TovikSDKNativeDemo::After(long ms, std::function<void()> what) {
    NetworkState& st = DemoState();
    st.timers.push_back({Clock::now() + std::chrono::milliseconds(ms), st.nextOrder++, std::move(what)});
}

void TovikSDKNativeDemo::Pump() {
    NetworkState& st = DemoState();
    const auto now = Clock::now();
    // What comes due runs in the order it was scheduled for; what it schedules waits a frame.
    std::vector<Timer> due;
    // Due timers are moved out of the shared list before any of them runs, because what they run
    // may call After and grow that list, which would invalidate iterators into it.
    auto split = std::stable_partition(st.timers.begin(), st.timers.end(),
                                       [&](const Timer& t) { return t.due > now; });
    std::move(split, st.timers.end(), std::back_inserter(due));
    st.timers.erase(split, st.timers.end());
    // After a long frame several timers may be due together. One due at 100 ms then runs before
    // one due at 800 ms, whichever was added first.
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& t : due) t.run();
}

void TovikSDKNativeDemo::Reset() {
    // Assigning over the state keeps references to it valid. The sinks, settingsSource and the
    // listener slots of the base class keep their values.
    DemoState() = NetworkState{};
    debugLog = false;
}

std::string TovikSDKNativeDemo::RecordLine(const std::string& service, const std::string& event,
                                           const std::string& propertiesJson) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    nlohmann::json line = {{"time", ms}, {"service", service}, {"event", event}};
    std::string text = line.dump();
    // The properties are spliced in as raw text before the closing brace: {"event":"x"} becomes
    // {"event":"x","properties":{...}}. They must therefore be valid JSON already. The leading
    // comma is right because the line always has fields before it.
    if (!propertiesJson.empty()) text.insert(text.size() - 1, ",\"properties\":" + propertiesJson);
    return text;
}

void TovikSDKNativeDemo::Record(const std::string& service, const std::string& event,
                                const std::string& propertiesJson) {
    const std::string text = RecordLine(service, event, propertiesJson);
    if (recordSink) {
        recordSink(text);
    } else {
        std::cout << text << std::endl;
    }
}

void TovikSDKNativeDemo::enableAnalyticsPlatform(const std::string& platform, bool isEnable) {
    Record("tovik", "analytics_platform",
           nlohmann::json{{"platform", platform}, {"enabled", isEnable}}.dump());
}

void TovikSDKNativeDemo::init() {
    init(TovikInitListenerFn{});
}

void TovikSDKNativeDemo::init(TovikInitListenerFn listener) {
    printSDKVersion();
    TovikInitListener = std::move(listener);
    // The timer reads the slot when it runs, so a listener set within those 50 ms takes the place
    // of this one. The state is updated before the listener hears, and also when there is no
    // listener.
    After(50, [] {
        const bool fails = Settings().initFails;
        DemoState().initialised = !fails;
        if (!TovikInitListener) return;
        if (fails)
            TovikInitListener(false, "demo network set to fail its init");
        else
            TovikInitListener(true, "");
    });
}

void TovikSDKNativeDemo::checkSDKInited(TovikInitListenerFn listener) {
    TovikInitListener = std::move(listener);
    After(0, [] {
        if (!TovikInitListener) return;
        if (DemoState().initialised)
            TovikInitListener(true, "");
        else
            TovikInitListener(false, "not initialised");
    });
}

void TovikSDKNativeDemo::registCallBack() {
    // This is a copy in the field order of Listeners; handlers put in the slots later are used
    // only after another call.
    DemoState().listeners = {onAdload, onReward, onError, onClosed, onClicked};
}

void TovikSDKNativeDemo::LoadEach(const std::vector<std::string>& ids, const std::string& type) {
    for (const auto& id : ids) Load(id, type);
}

void TovikSDKNativeDemo::Load(const std::string& id, const std::string& type) {
    if (id.empty()) return;
    DemoState().typeOf[id] = type;
    const DemoNetworkSettings s = Settings();
    // Whether the load fills is settled when it is requested, but the listeners are looked up when
    // it falls due. The advert is marked loaded before the listener is called, so the listener may
    // show it straight away.
    After(s.loadDelayMs, [id, type, noFill = s.noFill] {
        const Listeners& l = DemoState().listeners;
        if (noFill) {
            if (debugLog) engine::Log::Debug("ads: demo adverts: no fill for " + type + " " + id);
            if (l.error) l.error(type, "no fill");
            return;
        }
        DemoState().loaded[id] = true;
        if (l.loaded) l.loaded(type, id);
    });
}

bool TovikSDKNativeDemo::IsLoadedAd(const std::string& id) {
    auto it = DemoState().loaded.find(id);
    return it != DemoState().loaded.end() && it->second;
}

void TovikSDKNativeDemo::Show(const std::string& id, const std::string& type) {
    NetworkState& st = DemoState();
    // This error reaches the listener inside the caller's own call, unlike the failure further
    // down, which waits for Pump.
    if (!IsLoadedAd(id)) {
        if (st.listeners.error) st.listeners.error(type, "no advert loaded for " + id);
        return;
    }
    const DemoNetworkSettings s = Settings();
    // One load pays for one show. The next load starts when the advert is reported closed, or at
    // once when the show is set to fail.
    st.loaded.erase(id);
    if (s.failOnShow) {
        After(0, [type] {
            if (DemoState().listeners.error)
                DemoState().listeners.error(type, "the demo network failed to show the advert");
        });
        Load(id, type);
        return;
    }
    st.showing[id] = false;
    st.shownType[id] = type;
    // Half the advert's length, at least 1: 5 seconds gives 2. For a 1-second advert that would be
    // 1, no earlier than the end, so the next line turns the early close off.
    int closeAfter = type == ADS_TYPE_REWARDED && s.closeBeforeReward ? std::max(1, s.advertSeconds / 2) : 0;
    if (type == ADS_TYPE_REWARDED && closeAfter >= s.advertSeconds) closeAfter = 0;
    if (showSink)
        showSink(id, type, s.advertSeconds, closeAfter);
    else
        DemoAdvertPanel::Show(id, type, s.advertSeconds, closeAfter);
}

void TovikSDKNativeDemo::initAndShowSplashAd(const std::string& id) {
    // Loaded and closed are reported in the same step, loaded first, with no entry in showing and
    // no new load afterwards.
    After(100, [id] {
        const Listeners& l = DemoState().listeners;
        if (Settings().noFill) {
            if (l.error) l.error(ADS_TYPE_SPLASH, "no fill");
            return;
        }
        if (l.loaded) l.loaded(ADS_TYPE_SPLASH, id);
        if (l.closed) l.closed(ADS_TYPE_SPLASH, id, "{}");
    });
}

void TovikSDKNativeDemo::sendEvent(const std::string& customEvent,
                                   const std::map<std::string, std::string>& dic) {
    // Starting from an explicit object makes an empty map come out as {} and not as null.
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [k, v] : dic) object[k] = v;
    Record("tovik", customEvent, object.dump());
}

void TovikSDKNativeDemo::initRecorder(TovikRecorderInitListenerFn listener) {
    TovikRecorderInitListener = std::move(listener);
    After(0, [] {
        if (TovikRecorderInitListener) TovikRecorderInitListener(false);
    });
}

void TovikSDKNativeDemo::DemoAdvertWatched(const std::string& id) {
    // Equal delays keep the order of the reports, so a watched report followed by a close pays out
    // before the close removes the entry. Reports for an advert not on screen, already paid or not
    // rewarded are ignored.
    After(0, [id] {
        NetworkState& st = DemoState();
        auto it = st.showing.find(id);
        if (it == st.showing.end() || it->second || st.shownType[id] != ADS_TYPE_REWARDED) return;
        it->second = true;
        if (st.listeners.rewarded) st.listeners.rewarded(id, "{\"demo\":true}");
    });
}

void TovikSDKNativeDemo::DemoAdvertClicked(const std::string& id) {
    After(0, [id] {
        NetworkState& st = DemoState();
        if (!st.showing.count(id)) return;
        auto type = st.shownType.count(id) ? st.shownType[id] : ADS_TYPE_REWARDED;
        if (st.listeners.clicked) st.listeners.clicked(type, id);
    });
}

// The first close removes the entry, so a repeated one finds nothing and neither reports nor loads
// again. The watched flag is set only for rewarded adverts; an interstitial seen to its end still
// reports false. Loading again here gives the next show an advert.
void TovikSDKNativeDemo::DemoAdvertClosed(const std::string& id) {
    After(0, [id] {
        NetworkState& st = DemoState();
        auto it = st.showing.find(id);
        if (it == st.showing.end()) return;
        const bool watched = it->second;
        st.showing.erase(it);
        const std::string type = st.shownType.count(id) ? st.shownType[id] : ADS_TYPE_REWARDED;
        if (st.listeners.closed)
            st.listeners.closed(type, id, std::string("{\"watched\":") + (watched ? "true" : "false") + "}");
        Load(id, type);
    });
}
