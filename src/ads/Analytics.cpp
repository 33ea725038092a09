/*
 * Reports player activity to two services, attribution and event analytics, and keeps the saved
 * counters and dates that decide which events are due. AFSDK and ThinkingSDK decide what to send
 * and pass it to a backend; the backends here turn it into JSON and hand it to Record, which picks
 * the native demo, the log or the Java runtime. AFSDK also runs two routines, one for the delayed
 * retention check and one that counts minutes played. Its once-only events, totals and login times
 * live in PrefsData, so they carry over between runs.
 */
#include "ads/Analytics.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "ads/AdsFacade.h"
#include "ads/NativeDemoNetwork.h"
#include "ads/TovikSDKAndroid.h"
#include "core/RoutineHost.h"
#include "data/PrefsData.h"
#include "engine/Log.h"
#include "platform/DataFolder.h"
#include "platform/FileText.h"
#include "platform/java/JavaBridge.h"

namespace {
// Payload for events whose name alone carries the meaning.
const std::map<std::string, std::string> kUp = {{"up", "1"}};

// The pointer form of any_cast gives null on a mismatch, so the types are tried in turn. The match
// is exact, with no conversion: an unsigned value, for example, fits none of them and becomes JSON
// null. A null C string becomes empty text.
nlohmann::json ToJson(const std::any& v) {
    if (auto* s = std::any_cast<std::string>(&v)) return *s;
    if (auto* s = std::any_cast<const char*>(&v)) return std::string(*s ? *s : "");
    if (auto* i = std::any_cast<int>(&v)) return *i;
    if (auto* i = std::any_cast<long>(&v)) return *i;
    if (auto* i = std::any_cast<long long>(&v)) return *i;
    if (auto* f = std::any_cast<float>(&v)) return *f;
    if (auto* d = std::any_cast<double>(&v)) return *d;
    if (auto* b = std::any_cast<bool>(&v)) return *b;
    return nullptr;
}

// A record handed to the Java side while it was starting, when it then failed: the game appends
// it to the desktop's analytics file itself, in the line the Java side would have written.
std::function<void()> WriteOurselves(const std::string& service, const std::string& event,
                                     const std::string& json) {
    // The line is built now and kept in the closure, so the fallback needs nothing from the caller
    // when it runs later. If the append fails too, the record is dropped with a warning.
    return [line = TovikSDKNativeDemo::RecordLine(service, event, json) + "\n", event] {
        std::string error;
        if (!platform::AppendToFile(platform::PersistentDataPath() + "analytics.jsonl", line, error))
            engine::Log::Warning("ads: " + error + "; the analytics record of " + event + " is lost");
    };
}

// Hands one record to the desktop demo's analytics file, or logs it when there is no Java side.
void Record(const std::string& service, const std::string& event, const nlohmann::json& properties) {
    // Null properties become empty text, which reaches Java as a null string; an empty object is
    // sent as "{}", so the two stay distinct.
    const std::string json = properties.is_null() ? std::string() : properties.dump();
    // Record is not a template, so the code after this return must compile in both configurations.
    if constexpr (kNativeDemoNetwork) return TovikSDKNativeDemo::Record(service, event, json);
    if (TovikSDKAndroid::UsingEditor()) {
        engine::Log::Debug("ads: " + service + " event " + event + (json.empty() ? "" : " " + json));
        return;
    }
    // Everything is captured by value because the callback may run after this function has
    // returned. The second function is the fallback for a runtime that fails to start.
    platform::java::JavaRuntime::Instance().WhenReady(
        [service, event, json](JNIEnv*) {
            // Static, so it is built once, on the first run of this callback, when the runtime is
            // already up.
            static platform::java::JavaClass demo("studio/wardrobe/desktop/DemoAnalytics");
            demo.CallStatic<void>("record", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                                  service, event, json.empty() ? nullptr : json.c_str());
        },
        WriteOurselves(service, event, json));
}

// Records that an identifier was asked for, by name only; no identifier is read here. It takes the
// same three routes as Record, but calls a different Java method.
void Identifier(const std::string& which) {
    const std::string json = nlohmann::json{{"identifier", which}}.dump();
    if constexpr (kNativeDemoNetwork)
        return TovikSDKNativeDemo::Record("attribution", "identifier_requested", json);
    if (TovikSDKAndroid::UsingEditor()) {
        engine::Log::Debug("ads: attribution: collection of the " + which +
                           " asked for; the desktop reads none");
        return;
    }
    platform::java::JavaRuntime::Instance().WhenReady(
        [which](JNIEnv*) {
            static platform::java::JavaClass demo("studio/wardrobe/desktop/DemoAnalytics");
            demo.CallStatic<void>("identifierRequested", "(Ljava/lang/String;)V", which);
        },
        WriteOurselves("attribution", "identifier_requested", json));
}

// Writes attribution calls as records under the service name "attribution". SetAppId must come
// before Start, because Start records the stored id and ignores its own argument.
class JavaAttribution : public IAttributionBackend {
public:
    // The key is a credential: it is handed over, never written down.
    void SetDevKey(const std::string& key) override {
        // Only the length goes into the record: a 22-character key gives {"length":22}.
        Record("attribution", "dev_key_set", {{"length", key.size()}});
    }
    void EnableImeiCollection(bool enable) override {
        if (enable) Identifier("imei");
    }
    void EnableAndroidIdCollection(bool enable) override {
        if (enable) Identifier("android_id");
    }
    void SetAppId(const std::string& appId) override { appId_ = appId; }
    void Start(const std::string&) override { Record("attribution", "start", {{"app_id", appId_}}); }
    void SendEvent(const std::string& name, const std::map<std::string, std::string>& values) override {
        nlohmann::json props = nlohmann::json::object();
        for (const auto& [k, v] : values) props[k] = v;
        Record("attribution", name, props);
    }

private:
    std::string appId_;
};

// Writes event analytics calls as records under the service name "analytics". User property
// changes use the operation as the event name and a single key and value as the properties.
class JavaEventAnalytics : public IEventAnalyticsBackend {
public:
    void CreateConfig(const std::string& appId, const std::string& serverUrl) override {
        Record("analytics", "config", {{"app_id", appId}, {"server_url", serverUrl}});
    }
    void UserSetOnce(const std::string& key, const std::any& value) override {
        User("user_set_once", key, value);
    }
    void UserSet(const std::string& key, const std::any& value) override { User("user_set", key, value); }
    void UserAdd(const std::string& key, const std::any& value) override { User("user_add", key, value); }
    void Track(const std::string& name, const std::map<std::string, std::any>* values) override {
        // A null map stays JSON null and is recorded without properties, while an empty map
        // becomes an empty object.
        nlohmann::json props = nullptr;
        if (values) {
            props = nlohmann::json::object();
            for (const auto& [k, v] : *values) props[k] = ToJson(v);
        }
        Record("analytics", name, props);
    }

private:
    static void User(const std::string& op, const std::string& key, const std::any& value) {
        // The nested braces make a one-pair object, not an array, because the inner pair starts
        // with a string.
        Record("analytics", op, {{key, ToJson(value)}});
    }
};

// Total minutes played at which each level is reached; the level is the index plus one, so 1
// minute is level 1, 60 is level 8 and 30000 is level 30. Inserting an entry renumbers the levels
// after it and so changes their event names.
constexpr std::array<int, 30> kLevelMinutes = {
    1,    5,    10,   15,   20,   30,   40,   60,   120,   300,   600,   900,   1200,  1500,  1800,
    2400, 3000, 3600, 4200, 5400, 6600, 7800, 9000, 12000, 15000, 18000, 21000, 24000, 27000, 30000};
// Click counts as they stood before the current click, so 0 marks the first click, 2 the third and
// 9 the tenth.
constexpr std::array<int, 10> kClickLevels = {0, 2, 4, 9, 19, 49, 99, 199, 499, 999};

// Builds a local time from its parts, or nothing if they name no real date. The ranges are checked
// first because mktime would quietly carry over an out-of-range value.
std::optional<std::time_t> Make(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets the library work out whether daylight saving applies at that time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime rewrites tm in normalised form: 31 February comes back as a day in March, so the day
    // no longer matches the one asked for.
    if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day)
        return std::nullopt;  // 31 February and the like
    return t;
}

// Compares calendar days, not elapsed time: 23:59 and 00:01 two minutes later differ, while 00:01
// and 23:59 of one day match.
bool SameLocalDate(std::time_t a, std::time_t b) {
    std::tm x{}, y{};
    localtime_r(&a, &x);
    localtime_r(&b, &y);
    return x.tm_year == y.tm_year && x.tm_yday == y.tm_yday;
}
}  // namespace

std::unique_ptr<IAttributionBackend> MakeJavaAttributionBackend() {
    return std::make_unique<JavaAttribution>();
}
std::unique_ptr<IEventAnalyticsBackend> MakeJavaEventAnalyticsBackend() {
    return std::make_unique<JavaEventAnalytics>();
}

// Local time in the one form now written to the preferences, which ParseLoginTime tries first. The
// text must stay readable by that function.
std::string FormatLoginTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Reads the fixed form and several regional ones, trying each in turn, and returns nothing if none
// fits. %n stores how many characters were read and does not count towards sscanf's result; the
// test for the terminator there refuses trailing text.
std::optional<std::time_t> ParseLoginTime(const std::string& text) {
    int a = 0, b = 0, c = 0, h = 0, m = 0, s = 0, used = 0;
    char ampm[3] = {};
    const char* t = text.c_str();
    if (std::sscanf(t, "%4d-%2d-%2d %2d:%2d:%2d%n", &a, &b, &c, &h, &m, &s, &used) == 6 && t[used] == '\0')
        return Make(a, b, c, h, m, s);
    // Month/day/year with a 12-hour clock (the old default on English devices).
    used = 0;
    // The buffer for the AM or PM mark holds two letters and the terminator, which is why the scan
    // is limited to two.
    if (std::sscanf(t, "%2d/%2d/%4d %2d:%2d:%2d %2[APMapm]%n", &a, &b, &c, &h, &m, &s, ampm, &used) == 7 &&
        t[used] == '\0' && h >= 1 && h <= 12) {
        const bool pm = ampm[0] == 'P' || ampm[0] == 'p';
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives
        // 12 and 3 PM gives 15.
        return Make(c, a, b, h % 12 + (pm ? 12 : 0), m, s);
    }
    // Year/month/day (Chinese devices) or day/month/year (most others) with a 24-hour clock.
    used = 0;
    // A first number above 31 cannot be a day, so it is the year: 2023/4/5 and 5/4/2023 both mean
    // 5 April 2023.
    if (std::sscanf(t, "%4d/%2d/%4d %2d:%2d:%2d%n", &a, &b, &c, &h, &m, &s, &used) == 6 && t[used] == '\0')
        return a > 31 ? Make(a, b, c, h, m, s) : Make(c, b, a, h, m, s);
    used = 0;
    if (std::sscanf(t, "%2d.%2d.%4d %2d:%2d:%2d%n", &a, &b, &c, &h, &m, &s, &used) == 6 && t[used] == '\0')
        return Make(c, b, a, h, m, s);
    return std::nullopt;
}

// --- event analytics ---------------------------------------------------------------------------

void AnalyticsController::Init(std::shared_ptr<IAnalytics> analytics) {
    // As with the adverts, the first instance is kept and later calls do nothing.
    if (analyticsInstance) return;
    analyticsInstance = std::move(analytics);
    analyticsInstance->InitAnalytics();
}

// Sends the configuration before the first property. The id and address are read from
// AdsController at this moment, so its settings must be loaded already.
void ThinkingSDK::InitAnalytics() {
    if (backend)
        backend->CreateConfig(AdsController::Instance().settings.analyticsAppId,
                              AdsController::Instance().settings.analyticsServerUrl);
    SetProperty("Lunet_Channel", std::string("Tovik"), PropertyType::Once);
}

void ThinkingSDK::SetProperty(const std::string& key, const std::any& value, PropertyType propertyType) {
    if (!backend) return;
    switch (propertyType) {
        case PropertyType::Once:
            backend->UserSetOnce(key, value);
            break;
        case PropertyType::Replace:
            backend->UserSet(key, value);
            break;
        case PropertyType::Add:
            backend->UserAdd(key, value);
            break;
    }
}

void ThinkingSDK::EventTrack(const std::string& eventName) {
    if (backend) backend->Track(eventName, nullptr);
}

void ThinkingSDK::EventTrack(const std::string& eventName,
                             const std::map<std::string, std::any>& keyValuePairs) {
    if (backend) backend->Track(eventName, &keyValuePairs);
}

// --- attribution -------------------------------------------------------------------------------

const char* AFSDK::AdsTypeName(AdsType type) {
    switch (type) {
        case AdsType::banner_click:
            return "banner_click";
        case AdsType::inters_click:
            return "inters_click";
        case AdsType::splash_click:
            return "splash_click";
        case AdsType::native_click:
            return "native_click";
    }
    return "unknown_click";
}

// Matches exact minutes only, so a total that grows by one gets each level at a single tick: 5
// gives 2, while 4 and 6 give 0, meaning no level.
int AFSDK::LevelAt(int minutes) {
    for (size_t i = 0; i < kLevelMinutes.size(); ++i)
        if (kLevelMinutes[i] == minutes) return static_cast<int>(i) + 1;
    return 0;
}

std::string AFSDK::ImputedValue(int count) {
    // The value meant is count hundredths. Multiplying in single precision gives 0.099999994 for
    // the tenth video, which seven significant digits print as 0.09999999, so the hundredths are
    // written exactly from the count; past seven digits the single-precision form is kept. The
    // decimal point is always ".", whatever the device's regional format.
    if (count >= 0 && count < 10000000) {
        std::string text = std::to_string(count / 100);
        const int cents = count % 100;
        // A trailing zero is not written: 5 gives 0.05, 10 gives 0.1, 100 gives 1 and 125 gives
        // 1.25.
        if (cents != 0) {
            text += '.';
            text += static_cast<char>('0' + cents / 10);
            if (cents % 10 != 0) text += static_cast<char>('0' + cents % 10);
        }
        return text;
    }
    const float value = static_cast<float>(count) * 0.01f;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    return buf;
}

// The key, the identifier requests and the app id go to the backend before Start. The routine is
// started even without a backend, so login dates and minutes are still saved.
void AFSDK::Init() {
    if (backend) {
        backend->SetDevKey(devKey);
        backend->EnableImeiCollection(true);
        backend->EnableAndroidIdCollection(true);
        backend->SetAppId(appId);
        backend->Start(devKey);
    }
    if (engine::Behaviour* host = RoutineHost::Get())
        startUpRoutine = host->StartRoutine(StartUp(), "AFSDK.StartUp");
}

// Leaves the first five seconds of a run alone, then does the retention check once and starts the
// minute timer, whose first tick comes a minute later.
engine::Routine AFSDK::StartUp() {
    co_await engine::Seconds(5.0f);
    Remain();
    if (engine::Behaviour* host = RoutineHost::Get())
        timerRoutine = host->StartRoutine(Timer(), "AFSDK.Timer");
}

// Only full minutes count: whatever is left over when the run ends is not carried into the next
// one.
engine::Routine AFSDK::Timer() {
    for (;;) {
        co_await engine::Seconds(60.0f);
        MinuteTick();
    }
}

void AFSDK::SendEvent(const std::string& eventName, const std::map<std::string, std::string>& dic,
                      bool repeatSend) {
    PrefsData& prefs = PrefsData::Instance();
    // A once-only event leaves a marker in the preferences, so it stays sent across runs. The
    // marker is set before sending and even without a backend; changing the prefix or an event
    // name would make old events go out again.
    if (!repeatSend) {
        const std::string marker = "quillet_" + eventName;
        if (prefs.HasKey(marker)) return;
        prefs.SetInt(marker, 1);
    }
    if (backend) backend->SendEvent(eventName, dic);
}

// Sends a day event when the player returns on a new local date, and brings the stored login times
// into the fixed form. An empty lastLogin means a first run, which stores firstLogin and sends
// day_1_start.
void AFSDK::Remain() {
    PrefsData& prefs = PrefsData::Instance();
    const std::string lastLogin = prefs.GetString("lastLogin", "");
    const std::string nowText = FormatLoginTime(now());
    // The current time goes through the same text form as the stored ones, so both sides of the
    // comparison are built alike.
    const std::time_t current = ParseLoginTime(nowText).value_or(now());
    std::string keep;
    if (lastLogin.empty()) {
        keep = nowText;
        prefs.SetString("firstLogin", keep);
        SendEvent("day_1_start", kUp, false);
    } else {
        const auto last = ParseLoginTime(lastLogin);
        if (!last)
            engine::Log::Warning("ads: retention: the stored last login \"" + lastLogin +
                                 "\" cannot be read; counting today as a new day");
        if (!last || !SameLocalDate(*last, current)) {
            const std::string firstText = prefs.GetString("firstLogin", "");
            auto first = ParseLoginTime(firstText);
            if (!first) {
                // Without a readable first day no retention day can be counted; start counting afresh
                // rather than report a wrong day.
                engine::Log::Warning("ads: retention: the stored first login \"" + firstText +
                                     "\" cannot be read; counting from today");
                prefs.SetString("firstLogin", nowText);
                first = current;
            } else if (firstText != FormatLoginTime(*first)) {
                prefs.SetString("firstLogin", FormatLoginTime(*first));
            }
            // Counts full 24-hour periods, not dates. With a first login on 1 May at 20:00, a
            // return on 2 May at 08:00 gives 0, and day_1_start is already marked as sent; 3 May
            // at 08:00 is 36 hours later, gives 1 and sends day_2_start. The absolute value keeps
            // the count from going negative if the clock was set back.
            const long long days =
                static_cast<long long>(std::fabs(std::difftime(current, *first)) / 86400.0);
            // Values 0 to 6 give day_1_start to day_7_start; later returns only update lastLogin.
            if (days <= 6) SendEvent("day_" + std::to_string(days + 1) + "_start", kUp, false);
            keep = nowText;
        } else {
            keep = FormatLoginTime(*last);  // unchanged, but in the fixed form
        }
    }
    prefs.SetString("lastLogin", keep);
}

void AFSDK::MinuteTick() {
    PrefsData& prefs = PrefsData::Instance();
    // Zero means the saved total has not been read yet in this run; after the first tick the
    // member is the running total.
    if (totalMins == 0) totalMins = prefs.GetInt("totalMins", 0);
    ++totalMins;
    prefs.SetInt("totalMins", totalMins);
    if (const int level = LevelAt(totalMins)) {
        SendEvent("af_level_achieved", {{"af_level", std::to_string(level)}}, false);
        SendEvent("time_level_" + std::to_string(level), kUp, false);
    }
}

void AFSDK::ClickAds(AdsType type) {
    const std::string name = AdsTypeName(type);
    SendEvent(name, kUp, true);
    PrefsData& prefs = PrefsData::Instance();
    // The old count is compared with the table: on the third click c is 2, which sits at index 1,
    // so the event name ends in _level_2. The click event itself goes out every time, the level
    // events once each.
    const int c = prefs.GetInt(name + "_count", 0);
    prefs.SetInt(name + "_count", c + 1);
    for (size_t i = 0; i < kClickLevels.size(); ++i)
        if (kClickLevels[i] == c) SendEvent(name + "_level_" + std::to_string(i + 1), kUp, false);
}

void AFSDK::WatchRewardAdsFinish() {
    PrefsData& prefs = PrefsData::Instance();
    // The new total includes this video and is saved before it is reported: the fifth one sends an
    // imputedValue of 0.05.
    const int n = prefs.GetInt("rewardAdsCount", 0) + 1;
    prefs.SetInt("rewardAdsCount", n);
    SendEvent("rewardAdsPersonalValue", {{"imputedValue", ImputedValue(n)}}, true);
    NewUserWatchRewardAdsCount(n);
}

// Keeps its own total, separate from the rewarded one, but feeds the same new-user check, whose
// events go out once whichever total gets there first.
void AFSDK::WatchIntersAdsFinish() {
    PrefsData& prefs = PrefsData::Instance();
    const int n = prefs.GetInt("IntersAdsCount", 0) + 1;
    prefs.SetInt("IntersAdsCount", n);
    SendEvent("IntersdAdsPersonalValue", {{"imputedValue", ImputedValue(n)}}, true);
    NewUserWatchRewardAdsCount(n);
}

void AFSDK::NewUserWatchRewardAdsCount(int adsCount) {
    const std::string firstText = PrefsData::Instance().GetString("firstLogin", "");
    // In the first seconds of the very first run the first login is not stored yet: that player
    // is as new as they come.
    if (!firstText.empty()) {
        const auto first = ParseLoginTime(firstText);
        // An unreadable first login counts as not new. Past 24 hours nothing is sent, even if the
        // fifth or tenth advert comes later.
        if (!first || std::difftime(now(), *first) > 24.0 * 3600.0) return;
    }
    if (adsCount == 10) SendEvent("new_user_ads_10", kUp, false);
    if (adsCount == 5) SendEvent("new_user_ads_5", kUp, false);
}

void AFSDK::TicketAdFinished() {
    PrefsData& prefs = PrefsData::Instance();
    // This key keeps the event to one sending, in addition to the marker SendEvent sets.
    if (prefs.HasKey("ticketAd")) return;
    SendEvent("ticket_ad", kUp, false);
    prefs.SetInt("ticketAd", 1);
}

// --- start-up ----------------------------------------------------------------------------------

void SDKManager::Init() {
    // AdsController's settings have to be loaded before this point, since InitAds here and
    // InitAnalytics below copy or send them straight away. The routine host should exist too, or
    // the loading and timing routines are not started.
    AdsController::Instance().Init(std::make_shared<ADS_Tovik>());
    AFSDK::Instance().Init();
    AnalyticsController::Instance().Init(std::make_shared<ThinkingSDK>());
}
