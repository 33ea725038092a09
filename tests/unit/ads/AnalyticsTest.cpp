/*
 * Drives the attribution reporter with a recording backend, a clock the tests set and a real
 * preferences store in a temporary folder, then compares the events sent and the values stored.
 * The fixture puts the three in place before each test and takes them away afterwards, because the
 * backend and clock are static and the reporter and preferences are single instances shared by the
 * whole process. The reporter's counts and once-only markers live in the store, so a test can drop
 * the instance and go on as if the game had been restarted. The date parsing and the analytics
 * controller are checked without the fixture.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "ads/Analytics.h"
#include "data/PrefsData.h"
#include "platform/PrefsStore.h"
#include "support/TempFolder.h"

namespace {

// The defaulted comparison covers the name and the values, so whole lists of events can be
// compared in one expectation.
struct Sent {
    std::string name;
    std::map<std::string, std::string> values;
    bool operator==(const Sent&) const = default;
};

// Start-up calls and events go to separate lists: a test can clear the events between steps and
// still check the order of the start-up calls.
class RecordingAttribution : public IAttributionBackend {
public:
    std::vector<std::string> setup;
    std::vector<Sent> events;
    void SetDevKey(const std::string& key) override { setup.push_back("key " + key); }
    void EnableImeiCollection(bool on) override {
        setup.push_back(std::string("imei ") + (on ? "on" : "off"));
    }
    void EnableAndroidIdCollection(bool on) override {
        setup.push_back(std::string("android id ") + (on ? "on" : "off"));
    }
    void SetAppId(const std::string& id) override { setup.push_back("app " + id); }
    void Start(const std::string& key) override { setup.push_back("start " + key); }
    void SendEvent(const std::string& name, const std::map<std::string, std::string>& values) override {
        events.push_back({name, values});
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.name);
        return out;
    }
};

// Local time of a calendar date, for moving the reporter's clock.
std::time_t At(int y, int mo, int d, int h = 12, int mi = 0) {
    // Zeroing the struct leaves the seconds at 0, which is why the stored times expected below end
    // in ":00".
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 10 March 2026 becomes year 126, month
    // 2, day 10.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // A negative value makes mktime work out for itself whether daylight saving applies on that
    // date; a fixed 0 could move summer times by an hour.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Each test starts with an empty store and the clock at 10 March 2026, 09:00 local time; the
// expected dates and day numbers are counted from there.
class AttributionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the name of the running test, so one test's stored dates and markers
        // cannot turn up in another's.
        dir_ = testsupport::FreshTempFolder(std::string("wardrobe-afsdk-") +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        platform::PrefsStore::Open((dir_ / "prefs.sqlite").string());
        backend = std::make_shared<RecordingAttribution>();
        AFSDK::backend = backend;
        AFSDK::ResetInstance();
        SetNow(At(2026, 3, 10, 9, 0));
    }
    void TearDown() override {
        AFSDK::backend.reset();
        // The clock set by SetNow holds a pointer to this fixture, so it must be replaced before
        // the fixture is destroyed.
        AFSDK::now = [] { return std::time(nullptr); };
        AFSDK::ResetInstance();
        PrefsData::ResetInstance();
        // The store is closed before its folder is deleted, so the database file is not removed
        // while still open.
        platform::PrefsStore::CloseDefault();
        std::filesystem::remove_all(dir_);
    }
    void SetNow(std::time_t t) {
        now_ = t;
        // The reporter reads now_ through this function at the moment it asks for the time, so a
        // test can move the clock between two calls on the same instance.
        AFSDK::now = [this] { return now_; };
    }
    AFSDK& Af() { return AFSDK::Instance(); }
    PrefsData& Prefs() { return PrefsData::Instance(); }

    std::shared_ptr<RecordingAttribution> backend;
    std::filesystem::path dir_;
    std::time_t now_ = 0;
};

const std::map<std::string, std::string> kUp = {{"up", "1"}};

TEST_F(AttributionTest, RetentionDaysFollowTheFirstRun) {
    Af().Remain();
    // The number in the event is the whole days since the first run plus one: zero days gives
    // day_1_start.
    EXPECT_EQ(backend->events, (std::vector<Sent>{{"day_1_start", kUp}}));
    const std::string first = Prefs().GetString("firstLogin", "");
    EXPECT_EQ(first, "2026-03-10 09:00:00");
    EXPECT_EQ(Prefs().GetString("lastLogin", ""), first);

    // Later the same day: nothing sent, lastLogin unchanged.
    SetNow(At(2026, 3, 10, 22, 30));
    Af().Remain();
    EXPECT_EQ(backend->events.size(), 1u);
    EXPECT_EQ(Prefs().GetString("lastLogin", ""), first);

    // Next calendar day but under 24 hours later: zero whole days, and day_1_start is already marked.
    SetNow(At(2026, 3, 11, 8, 0));
    Af().Remain();
    EXPECT_EQ(backend->events.size(), 1u);
    EXPECT_EQ(Prefs().GetString("lastLogin", ""), "2026-03-11 08:00:00");

    // Three whole days after the first run.
    SetNow(At(2026, 3, 13, 10, 0));
    Af().Remain();
    // From 10 March 09:00 to 13 March 10:00 is three days and an hour, so three whole days and
    // day_4_start. Days on which the game was not opened get no event of their own.
    EXPECT_EQ(backend->events.back(), (Sent{"day_4_start", kUp}));

    // Seven days or more: nothing sent, lastLogin still moves on.
    SetNow(At(2026, 3, 20, 10, 0));
    // Ten days have passed here. The count is taken just before the call, so the check does not
    // depend on how many events came earlier.
    const size_t before = backend->events.size();
    Af().Remain();
    EXPECT_EQ(backend->events.size(), before);
    EXPECT_EQ(Prefs().GetString("lastLogin", ""), "2026-03-20 10:00:00");
}

TEST_F(AttributionTest, DatesInTheOldRegionalFormatsAreStillRead) {
    // With AM or PM the month comes first: this is 8 March at 21:00, not 3 August.
    Prefs().SetString("firstLogin", "3/8/2026 9:00:00 PM");
    Prefs().SetString("lastLogin", "3/8/2026 9:00:00 PM");
    SetNow(At(2026, 3, 10, 22, 0));  // two whole days and an hour later
    Af().Remain();
    EXPECT_EQ(backend->Names(), std::vector<std::string>{"day_3_start"});
    // The first date is rewritten in the current format but keeps its moment, so the day count
    // goes on from the true first run.
    EXPECT_EQ(Prefs().GetString("firstLogin", ""), "2026-03-08 21:00:00");
    EXPECT_EQ(Prefs().GetString("lastLogin", ""), "2026-03-10 22:00:00");
}

TEST_F(AttributionTest, UnreadableDatesStartTheCountAfreshInsteadOfFailing) {
    Prefs().SetString("firstLogin", "Dienstag, 3. März");
    Prefs().SetString("lastLogin", "garbage");
    // Neither text can be read as a date, so both are replaced by the current clock, 09:00 from
    // SetUp, and the player counts as being on the first day again.
    Af().Remain();
    EXPECT_EQ(backend->Names(), std::vector<std::string>{"day_1_start"});
    EXPECT_EQ(Prefs().GetString("firstLogin", ""), "2026-03-10 09:00:00");
    EXPECT_EQ(Prefs().GetString("lastLogin", ""), "2026-03-10 09:00:00");
}

TEST(LoginTimeTest, ReadsWhatItWritesAndTheOldFormats) {
    const std::time_t t = At(2026, 12, 24, 19, 5);
    EXPECT_EQ(ParseLoginTime(FormatLoginTime(t)), t);
    // An empty expected value means the text must be refused, not turned into some nearby time.
    struct Case {
        const char* text;
        std::optional<std::time_t> expected;
    };
    // With slashes, the AM or PM mark tells the orders apart: 12/24 with PM is month first, 24/12
    // without it is day first. 12:05 AM is five past midnight, hour 0. 30 February must be
    // refused, although mktime alone would roll it over into March; a month 13, a missing time and
    // trailing text are refused too.
    const Case cases[] = {
        {"2026-12-24 19:05:00", t},
        {"12/24/2026 7:05:00 PM", t},
        {"12/24/2026 12:05:00 AM", At(2026, 12, 24, 0, 5)},
        {"24/12/2026 19:05:00", t},
        {"2026/12/24 19:05:00", t},
        {"24.12.2026 19:05:00", t},
        {"2026-02-30 10:00:00", std::nullopt},
        {"13/13/2026 7:05:00 PM", std::nullopt},
        {"2026-12-24", std::nullopt},
        {"", std::nullopt},
        {"2026-12-24 19:05:00 trailing", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseLoginTime(c.text), c.expected) << c.text;
}

TEST_F(AttributionTest, OnceOnlyEventsAreSentOncePerInstallation) {
    Af().SendEvent("ticket", kUp, false);
    // The marker depends on the name alone, so a second "ticket" is dropped even though its values
    // differ.
    Af().SendEvent("ticket", {{"up", "2"}}, false);
    Af().SendEvent("again", kUp, true);
    Af().SendEvent("again", kUp, true);
    EXPECT_EQ(backend->Names(), (std::vector<std::string>{"ticket", "again", "again"}));
    // A once-only event leaves the value 1 under its prefixed name; an event that may repeat
    // leaves no key at all.
    EXPECT_EQ(Prefs().GetInt("quillet_ticket", 0), 1);
    EXPECT_FALSE(Prefs().HasKey("quillet_again"));
    // Markers survive a restart.
    PrefsData::ResetInstance();
    platform::PrefsStore::CloseDefault();
    platform::PrefsStore::Open((dir_ / "prefs.sqlite").string());
    Af().TicketAdFinished();
    Af().TicketAdFinished();
    const auto names = backend->Names();
    EXPECT_EQ(names.back(), "ticket_ad");
    EXPECT_EQ(std::count(names.begin(), names.end(), "ticket_ad"), 1);
}

TEST_F(AttributionTest, ClickLevelsAtTheFirstThirdAndFifthClick) {
    std::vector<std::vector<std::string>> perClick;
    for (int i = 0; i < 5; ++i) {
        // Clearing before each click makes every inner list hold just what that one click sent.
        backend->events.clear();
        Af().ClickAds(AFSDK::AdsType::native_click);
        perClick.push_back(backend->Names());
    }
    EXPECT_EQ(perClick, (std::vector<std::vector<std::string>>{{"native_click", "native_click_level_1"},
                                                               {"native_click"},
                                                               {"native_click", "native_click_level_2"},
                                                               {"native_click"},
                                                               {"native_click", "native_click_level_3"}}));
    EXPECT_EQ(Prefs().GetInt("native_click_count", 0), 5);
    // Each advert type has its own counter: after five native clicks the first banner click still
    // reports level 1.
    Af().ClickAds(AFSDK::AdsType::banner_click);
    EXPECT_EQ(backend->Names().back(), "banner_click_level_1");
}

TEST_F(AttributionTest, PlayTimeLevels) {
    // Five ticks send three events, so most minutes pass in silence; the total is stored whether
    // or not a level was reached.
    for (int minute = 1; minute <= 5; ++minute) Af().MinuteTick();
    EXPECT_EQ(backend->events,
              (std::vector<Sent>{
                  {"af_level_achieved", {{"af_level", "1"}}}, {"time_level_1", kUp}, {"time_level_2", kUp}}));
    EXPECT_EQ(Prefs().GetInt("totalMins", 0), 5);
    // A new run picks the count up from the store.
    AFSDK::ResetInstance();
    // These ticks continue from the stored 5 and end at minute 10. Had the new instance begun at
    // zero, they would only cover minutes 1 to 5 again and not reach the third level.
    for (int minute = 6; minute <= 10; ++minute) Af().MinuteTick();
    EXPECT_EQ(backend->events.back(), (Sent{"time_level_3", kUp}));
    EXPECT_EQ(AFSDK::LevelAt(30000), 30);
    // One minute short of a threshold gives 0, not the level below, so the function answers only
    // for the exact minute and a level is not reported again on later ticks.
    EXPECT_EQ(AFSDK::LevelAt(29999), 0);
}

TEST_F(AttributionTest, FinishedVideosCarryTheirValueAndCountTowardsTheNewUserEvent) {
    // Stores the first run, from which the new-user event measures its day; the day_1_start it
    // sends is then cleared away.
    Af().Remain();
    backend->events.clear();
    for (int i = 0; i < 3; ++i) Af().WatchRewardAdsFinish();
    EXPECT_EQ(backend->events.back(), (Sent{"rewardAdsPersonalValue", {{"imputedValue", "0.03"}}}));
    Af().WatchIntersAdsFinish();
    EXPECT_EQ(backend->events.back(), (Sent{"IntersdAdsPersonalValue", {{"imputedValue", "0.01"}}}));
    Af().WatchRewardAdsFinish();
    Af().WatchRewardAdsFinish();  // the fifth rewarded video, within a day of the first run
    EXPECT_EQ(backend->Names().back(), "new_user_ads_5");
    // The argument is in hundredths, and the text has no trailing zeros: 150 becomes "1.5" and 100
    // becomes "1" without a decimal point.
    EXPECT_EQ(AFSDK::ImputedValue(10), "0.1");
    EXPECT_EQ(AFSDK::ImputedValue(11), "0.11");
    EXPECT_EQ(AFSDK::ImputedValue(150), "1.5");
    EXPECT_EQ(AFSDK::ImputedValue(100), "1");
}

TEST_F(AttributionTest, NoNewUserEventAfterTheFirstDay) {
    Af().Remain();
    // 25 hours puts the clock one hour past the first day, measured from the run that Remain has
    // just stored.
    SetNow(now_ + 25 * 3600);
    for (int i = 0; i < 5; ++i) Af().WatchIntersAdsFinish();
    for (const auto& n : backend->Names()) EXPECT_NE(n, "new_user_ads_5");
}

TEST_F(AttributionTest, StartUpHandsOverKeyAndIdentifierSwitches) {
    AFSDK::devKey = "AbCdEfGhIjKlMnOpQrStUv";
    AFSDK::appId = "studio.wardrobe.game";
    Af().Init();
    // The whole list is compared, so the order counts as well: key and identifier switches must
    // reach the backend before the start call.
    EXPECT_EQ(backend->setup,
              (std::vector<std::string>{"key AbCdEfGhIjKlMnOpQrStUv", "imei on", "android id on",
                                        "app studio.wardrobe.game", "start AbCdEfGhIjKlMnOpQrStUv"}));
    // The key and app id are static and the fixture does not reset them, so the test empties them
    // for those that follow.
    AFSDK::devKey.clear();
    AFSDK::appId.clear();
}

// Counts initialisations and ignores everything else; the controller test needs no more.
class CountingAnalytics : public IAnalytics {
public:
    int inits = 0;
    void InitAnalytics() override { ++inits; }
    void SetProperty(const std::string&, const std::any&, PropertyType) override {}
    void EventTrack(const std::string&) override {}
    void EventTrack(const std::string&, const std::map<std::string, std::any>&) override {}
};

TEST(AnalyticsControllerTest, ASecondInitKeepsTheFirstInstance) {
    // The controller is a single instance for the process, so it is reset before the test, to be
    // free of earlier ones, and again after it.
    AnalyticsController::ResetInstance();
    auto first = std::make_shared<CountingAnalytics>();
    auto second = std::make_shared<CountingAnalytics>();
    AnalyticsController::Instance().Init(first);
    AnalyticsController::Instance().Init(second);
    // Compares the pointers themselves: the second object must be neither stored nor initialised.
    EXPECT_EQ(AnalyticsController::Instance().analyticsInstance, first);
    EXPECT_EQ(first->inits, 1);
    EXPECT_EQ(second->inits, 0);
    AnalyticsController::ResetInstance();
}

}  // namespace
