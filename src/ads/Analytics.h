#pragma once
// Usage reporting: the attribution reporter AFSDK (retention days, play-time levels, advert
// counters, with once-only markers in the preference store) and the event-analytics facade
// AnalyticsController over ThinkingSDK. SDKManager starts them with the ads facade.
//
// The two services are reached through back ends: on the desktop both write to the demo
// network's analytics file through Java; without Java they only log.
#include <any>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/SingleTon.h"
#include "engine/Routine.h"

enum class PropertyType { Once = 0, Replace = 1, Add = 2 };

// The attribution service's SDK.
class IAttributionBackend {
public:
    virtual ~IAttributionBackend() = default;
    virtual void SetDevKey(const std::string& key) = 0;
    virtual void EnableImeiCollection(bool enable) = 0;
    virtual void EnableAndroidIdCollection(bool enable) = 0;
    virtual void SetAppId(const std::string& appId) = 0;
    virtual void Start(const std::string& devKey) = 0;
    virtual void SendEvent(const std::string& name, const std::map<std::string, std::string>& values) = 0;
};

// The event-analytics service's SDK.
class IEventAnalyticsBackend {
public:
    virtual ~IEventAnalyticsBackend() = default;
    virtual void CreateConfig(const std::string& appId, const std::string& serverUrl) = 0;
    virtual void UserSetOnce(const std::string& key, const std::any& value) = 0;
    virtual void UserSet(const std::string& key, const std::any& value) = 0;
    virtual void UserAdd(const std::string& key, const std::any& value) = 0;
    virtual void Track(const std::string& name, const std::map<std::string, std::any>* values) = 0;
};

// Back ends that hand everything to the Java side (the desktop demo records it), or only log
// when there is none.
std::unique_ptr<IAttributionBackend> MakeJavaAttributionBackend();
std::unique_ptr<IEventAnalyticsBackend> MakeJavaEventAnalyticsBackend();

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void InitAnalytics() = 0;
    virtual void SetProperty(const std::string& key, const std::any& value, PropertyType propertyType) = 0;
    virtual void EventTrack(const std::string& eventName) = 0;
    virtual void EventTrack(const std::string& eventName,
                            const std::map<std::string, std::any>& keyValuePairs) = 0;
};

class AnalyticsController : public SingleTon<AnalyticsController> {
public:
    std::shared_ptr<IAnalytics> analyticsInstance;
    void Init(std::shared_ptr<IAnalytics> analytics);
};

class ThinkingSDK : public IAnalytics {
public:
    // The back end every ThinkingSDK uses; installed by the ads components (tests put a recorder).
    static inline std::shared_ptr<IEventAnalyticsBackend> backend;

    void InitAnalytics() override;
    void SetProperty(const std::string& key, const std::any& value, PropertyType propertyType) override;
    void EventTrack(const std::string& eventName) override;
    void EventTrack(const std::string& eventName,
                    const std::map<std::string, std::any>& keyValuePairs) override;
};

// Local date and time as the reporter keeps it: "yyyy-MM-dd HH:mm:ss". Earlier builds wrote the
// device's regional format, which another regional setting cannot read back; those texts are
// still read (month/day/year with AM/PM, day.month.year, year/month/day), and are rewritten in
// the fixed form when next stored.
std::string FormatLoginTime(std::time_t t);
std::optional<std::time_t> ParseLoginTime(const std::string& text);

class AFSDK : public SingleTon<AFSDK> {
public:
    enum class AdsType { banner_click = 0, inters_click = 1, splash_click = 2, native_click = 3 };
    static const char* AdsTypeName(AdsType type);

    int totalMins = 0;
    // The start-up wait and the play-time timer, on the launch component.
    engine::RoutineHandle startUpRoutine, timerRoutine;

    // The back end every AFSDK uses; installed by the ads components (tests put a recorder).
    static inline std::shared_ptr<IAttributionBackend> backend;
    // The clock, for tests that move days forward.
    static inline std::function<std::time_t()> now = [] { return std::time(nullptr); };
    // The developer key and application id, from the settings table and the global table.
    static inline std::string devKey, appId;

    void Init();
    void SendEvent(const std::string& eventName, const std::map<std::string, std::string>& dic,
                   bool repeatSend);
    void Remain();
    // One minute of play has passed.
    void MinuteTick();
    void ClickAds(AdsType type);
    void WatchRewardAdsFinish();
    void WatchIntersAdsFinish();
    void NewUserWatchRewardAdsCount(int adsCount);
    void TicketAdFinished();

    // The play-time level reached at `minutes`, or 0.
    static int LevelAt(int minutes);
    // count × 0.01 as decimal text (0.01, 0.1, 0.11, 1.5 …).
    static std::string ImputedValue(int count);

private:
    engine::Routine StartUp();
    engine::Routine Timer();
};

class SDKManager : public SingleTon<SDKManager> {
public:
    void Init();
};
