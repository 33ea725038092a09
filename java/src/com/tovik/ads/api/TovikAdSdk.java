package com.tovik.ads.api;

import com.tovik.ads.bean.BannerPosition;
import com.tovik.ads.listener.IAdsListener;
import com.tovik.ads.listener.IRecordListener;
import com.tovik.ads.listener.ITovikSDKInitListener;
import com.tovik.ads.style.NativeExpressStyle;
import java.io.IOException;
import java.io.StringReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;
import java.util.Properties;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.TimeUnit;
import studio.wardrobe.desktop.DemoAnalytics;
import studio.wardrobe.desktop.DemoScreen;
import studio.wardrobe.desktop.DesktopActivity;
import studio.wardrobe.desktop.SdkCallLog;

/**
 * Our desktop demo advert network, behind the same static interface the publisher's SDK has on
 * Android. Adverts load after a delay on the network's own thread, a shown advert is drawn by the
 * game full screen, a rewarded video pays out only when watched to the end, and every close is
 * reported. demo_ads.properties in the data folder chooses the behaviour (see the README); it is
 * read again before every load so a tester can change it while the game runs. Every call the game
 * makes is noted in SdkCallLog (and printed with the debug log on).
 */
public final class TovikAdSdk {
    public static final String REWARD = "rewardVideo";
    public static final String INTERSTITIAL = "interstitial";
    public static final String FULLSCREEN = "fullScreenVideo";
    public static final String BANNER = "banner";
    public static final String NATIVE = "nativeExpress";
    public static final String SPLASH = "splash";

    private static final ScheduledExecutorService network = Executors.newSingleThreadScheduledExecutor(r -> {
        Thread t = new Thread(r, "tovik-network");
        t.setDaemon(true);
        return t;
    });

    private static volatile IAdsListener adsListener;
    private static volatile IRecordListener recordListener;
    private static volatile boolean initialised;
    private static final Map<String, String> typeOf = new ConcurrentHashMap<>();
    private static final Map<String, Boolean> loaded = new ConcurrentHashMap<>();
    // Adverts on screen now, by id: whether a rewarded one has been watched to the end.
    private static final Map<String, Boolean> showing = new ConcurrentHashMap<>();
    // The type an advert on screen was shown as (one id may serve two types).
    private static final Map<String, String> shownType = new ConcurrentHashMap<>();

    private TovikAdSdk() {}

    static final class Settings {
        long loadDelayMs = 800;
        boolean noFill;
        boolean failOnShow;
        boolean closeBeforeReward;
        boolean initFails;
        int advertSeconds = 5;
    }

    static Settings settings() {
        Settings s = new Settings();
        Path file = DemoAnalytics.dataFolder().resolve("demo_ads.properties");
        if (!Files.isRegularFile(file)) return s;
        String text;
        try {
            // As Properties.load(InputStream) reads it.
            text = new String(Files.readAllBytes(file), StandardCharsets.ISO_8859_1);
        } catch (IOException e) {
            System.err.println("demo adverts: cannot read " + file + ": " + e.getMessage());
            return s;
        }
        Properties p = readKeyByKey(text);
        s.loadDelayMs = number(p, "loadDelayMs", s.loadDelayMs, 0, 60000);
        s.advertSeconds = (int) number(p, "advertSeconds", s.advertSeconds, 1, 60);
        s.noFill = flag(p, "noFill");
        s.failOnShow = flag(p, "failOnShow");
        s.closeBeforeReward = flag(p, "closeBeforeReward");
        s.initFails = flag(p, "initFails");
        return s;
    }

    /**
     * The properties one entry at a time, so that an entry Java's reader refuses (a malformed
     * backslash-u escape) is left out alone and its key keeps its default, as any other bad value does.
     */
    static Properties readKeyByKey(String text) {
        Properties all = new Properties();
        String[] lines = text.split("\r\n|\r|\n", -1);
        for (int i = 0; i < lines.length; ++i) {
            StringBuilder entry = new StringBuilder(lines[i]);
            String first = lines[i].stripLeading();
            boolean comment = first.startsWith("#") || first.startsWith("!");
            // A line ending in an odd number of backslashes goes on on the next one.
            while (!comment && endsContinued(lines[i]) && i + 1 < lines.length) entry.append('\n').append(lines[++i]);
            if (comment || first.isEmpty()) continue;
            Properties one = new Properties();
            try {
                one.load(new StringReader(entry.toString()));
            } catch (IllegalArgumentException | IOException e) {
                System.err.println("demo adverts: " + keyOf(first) + " cannot be read (" + e.getMessage() + "); using its default");
                continue;
            }
            all.putAll(one);
        }
        return all;
    }

    private static boolean endsContinued(String line) {
        int slashes = 0;
        for (int i = line.length() - 1; i >= 0 && line.charAt(i) == '\\'; --i) ++slashes;
        return slashes % 2 == 1;
    }

    // The key of an entry as written (escapes left as they are), for a warning.
    private static String keyOf(String entry) {
        for (int i = 0; i < entry.length(); ++i) {
            char c = entry.charAt(i);
            if (c == '\\') ++i;
            else if (c == '=' || c == ':' || Character.isWhitespace(c)) return entry.substring(0, i);
        }
        return entry;
    }

    private static boolean flag(Properties p, String key) {
        return Boolean.parseBoolean(p.getProperty(key, "false").trim());
    }

    private static long number(Properties p, String key, long fallback, long lo, long hi) {
        String v = p.getProperty(key);
        if (v == null) return fallback;
        try {
            long n = Long.parseLong(v.trim());
            if (n >= lo && n <= hi) return n;
        } catch (NumberFormatException e) {
            // falls through to the warning
        }
        System.err.println("demo adverts: " + key + "=" + v + " is not a number in " + lo + ".." + hi + "; using " + fallback);
        return fallback;
    }

    private static void debug(String line) {
        if (SdkCallLog.printing()) System.err.println("demo adverts: " + line);
    }

    // Start-up -----------------------------------------------------------------------------

    public static void enableAnalyticsPlatform(String platform, boolean isEnable) {
        SdkCallLog.record("enableAnalyticsPlatform", platform, isEnable);
        DemoAnalytics.record("tovik", "analytics_platform", "{\"platform\":" + DemoAnalytics.quote(platform)
                + ",\"enabled\":" + isEnable + "}");
    }

    public static void setJsonConfigFromLocal() {
        SdkCallLog.record("setJsonConfigFromLocal");
    }

    public static void init(DesktopActivity activity, ITovikSDKInitListener listener) {
        SdkCallLog.record("init", activity, listener);
        network.schedule(() -> {
            boolean fails = settings().initFails;
            initialised = !fails;
            if (listener == null) return;
            if (fails) listener.onFailure(-1, "demo network set to fail its init");
            else listener.onSuccess();
        }, 50, TimeUnit.MILLISECONDS);
    }

    public static void checkSDKInited(ITovikSDKInitListener listener) {
        SdkCallLog.record("checkSDKInited", listener);
        network.execute(() -> {
            if (listener == null) return;
            if (initialised) listener.onSuccess();
            else listener.onFailure(-2, "not initialised");
        });
    }

    public static void setUserId(String userId) {
        SdkCallLog.record("setUserId", userId);
    }

    public static void setShouldVerifyRewarded() {
        SdkCallLog.record("setShouldVerifyRewarded");
    }

    public static void setAdsListener(IAdsListener listener) {
        SdkCallLog.record("setAdsListener", listener);
        adsListener = listener;
    }

    public static void openDebugLog() {
        SdkCallLog.record("openDebugLog");
        SdkCallLog.print(true);
    }

    public static void onAppResume(DesktopActivity activity) {
        SdkCallLog.record("onAppResume", activity);
    }

    public static void onAppPause(DesktopActivity activity) {
        SdkCallLog.record("onAppPause", activity);
    }

    // Loading ------------------------------------------------------------------------------

    private static void load(String id, String type) {
        if (id == null || id.isEmpty()) return;
        typeOf.put(id, type);
        Settings s = settings();
        network.schedule(() -> {
            IAdsListener l = adsListener;
            if (s.noFill) {
                debug("no fill for " + type + " " + id);
                if (l != null) l.tovikAdsError(id, type, 20001, "no fill");
                return;
            }
            loaded.put(id, Boolean.TRUE);
            if (l != null) l.tovikAdsLoaded(id, type);
        }, s.loadDelayMs, TimeUnit.MILLISECONDS);
    }

    public static void loadBannerAds(String id) {
        SdkCallLog.record("loadBannerAds", id);
        load(id, BANNER);
    }

    public static void loadInterstitialAds(String id) {
        SdkCallLog.record("loadInterstitialAds", id);
        load(id, INTERSTITIAL);
    }

    public static void loadRewardVideoAds(String id) {
        SdkCallLog.record("loadRewardVideoAds", id);
        load(id, REWARD);
    }

    public static void loadFullScreenVideoAds(String id) {
        SdkCallLog.record("loadFullScreenVideoAds", id);
        load(id, FULLSCREEN);
    }

    public static void loadNativeExpressAd(String id, int width, int height, NativeExpressStyle style) {
        SdkCallLog.record("loadNativeExpressAd", id, width, height, style);
        load(id, NATIVE);
    }

    public static boolean isLoaded(String id) {
        SdkCallLog.record("isLoaded", id);
        return loadedNow(id);
    }

    private static boolean loadedNow(String id) {
        return id != null && loaded.getOrDefault(id, Boolean.FALSE);
    }

    // Showing ------------------------------------------------------------------------------

    private static void show(String id, String type) {
        IAdsListener l = adsListener;
        if (!loadedNow(id)) {
            if (l != null) l.tovikAdsError(id, type, 20002, "no advert loaded for " + id);
            return;
        }
        Settings s = settings();
        loaded.remove(id);
        if (s.failOnShow) {
            network.execute(() -> {
                IAdsListener n = adsListener;
                if (n != null) n.tovikAdsError(id, type, 20003, "the demo network failed to show the advert");
            });
            load(id, type);
            return;
        }
        showing.put(id, Boolean.FALSE);
        shownType.put(id, type);
        int closeAfter = REWARD.equals(type) && s.closeBeforeReward ? Math.max(1, s.advertSeconds / 2) : 0;
        if (REWARD.equals(type) && closeAfter >= s.advertSeconds) closeAfter = 0;
        DemoScreen.showDemoAdvert(id, type, s.advertSeconds, closeAfter);
        if (l != null) l.tovikAdsShown(id, type);
    }

    public static void showRewardVideoAds(String id, DesktopActivity activity) {
        SdkCallLog.record("showRewardVideoAds", id, activity);
        show(id, REWARD);
    }

    public static void showFullScreenVideoAds(String id, DesktopActivity activity) {
        SdkCallLog.record("showFullScreenVideoAds", id, activity);
        show(id, FULLSCREEN);
    }

    public static void showInterstitialAds(String id, DesktopActivity activity) {
        SdkCallLog.record("showInterstitialAds", id, activity);
        show(id, INTERSTITIAL);
    }

    public static void loadAndShowSplashAd(String id) {
        SdkCallLog.record("loadAndShowSplashAd", id);
        // A splash advert over the start screen on every launch would stand between the player and
        // the game; the demo network reports it as a real one would and draws nothing.
        network.schedule(() -> {
            IAdsListener l = adsListener;
            if (l == null) return;
            if (settings().noFill) {
                l.tovikAdsError(id, SPLASH, 20001, "no fill");
                return;
            }
            l.tovikAdsLoaded(id, SPLASH);
            l.tovikAdsShown(id, SPLASH);
            l.tovikAdsClosed(id, SPLASH, "{}");
        }, 100, TimeUnit.MILLISECONDS);
    }

    public static void showBannerAds(DesktopActivity activity, String id, BannerPosition position) {
        SdkCallLog.record("showBannerAds", activity, id, position);
        IAdsListener l = adsListener;
        if (l != null) l.tovikAdsShown(id, BANNER);
    }

    public static void hideBanner() {
        SdkCallLog.record("hideBanner");
    }

    public static void setNativeExpressPosition(String id, int x, int y) {
        SdkCallLog.record("setNativeExpressPosition", id, x, y);
    }

    public static void showNativeExpressAd(String id, DesktopActivity activity) {
        SdkCallLog.record("showNativeExpressAd", id, activity);
        IAdsListener l = adsListener;
        if (l != null) l.tovikAdsShown(id, NATIVE);
    }

    public static void hideNativeExpressAd() {
        SdkCallLog.record("hideNativeExpressAd");
    }

    // What the game reports about the demo advert it draws ----------------------------------

    /** The countdown ran out: a rewarded video has been watched to the end and pays out. */
    public static void demoAdvertWatched(String id) {
        network.execute(() -> {
            if (REWARD.equals(shownType.get(id)) && showing.replace(id, Boolean.FALSE, Boolean.TRUE)) {
                IAdsListener l = adsListener;
                if (l != null) l.tovikAdsVideoComplete(id, REWARD, "{\"demo\":true}");
            }
        });
    }

    public static void demoAdvertClicked(String id) {
        network.execute(() -> {
            IAdsListener l = adsListener;
            if (l != null && showing.containsKey(id)) l.tovikAdsClicked(id, shownType.getOrDefault(id, REWARD));
        });
    }

    public static void demoAdvertClosed(String id) {
        network.execute(() -> {
            Boolean watched = showing.remove(id);
            if (watched == null) return;
            String type = shownType.getOrDefault(id, REWARD);
            IAdsListener l = adsListener;
            if (l != null) l.tovikAdsClosed(id, type, "{\"watched\":" + watched + "}");
            load(id, type);
        });
    }

    // Events and the recorder ---------------------------------------------------------------

    public static void sendCustomEvent(String name) {
        SdkCallLog.record("sendCustomEvent", name);
        DemoAnalytics.record("tovik", name, null);
    }

    public static void sendCustomEvent(String name, String json) {
        SdkCallLog.record("sendCustomEvent", name, json);
        DemoAnalytics.record("tovik", name, json);
    }

    public static void initRecorder(DesktopActivity activity, IRecordListener listener) {
        SdkCallLog.record("initRecorder", activity, listener);
        recordListener = listener;
        // The desktop has no screen recorder.
        network.execute(() -> {
            IRecordListener r = recordListener;
            if (r != null) r.onRecorderReady(0);
        });
    }

    public static void startRecorder() {
        SdkCallLog.record("startRecorder");
    }

    public static void stopRecorder() {
        SdkCallLog.record("stopRecorder");
    }
}
