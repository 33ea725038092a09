package studio.wardrobe.desktop;

import com.tovik.ads.bean.BannerPosition;
import com.tovik.ads.style.NativeExpressStyle;
import java.util.ArrayDeque;

/**
 * What the game asked of the demo advert network, call by call: the thread the call came on, the
 * method and its arguments. The last calls are kept for reading back (the bridge's tests, or a
 * look from a debugger); with the network's debug log on (openDebugLog, or the game started with
 * --log-level debug) each call is also printed as it comes.
 *
 * One entry reads "THREAD METHOD(ARGS)": strings in JSON quotes, numbers and booleans as they
 * are, the current activity as "activity", banner positions as "BannerPosition.TOP" or
 * "BannerPosition.BOTTOM", a native-express style as "NativeExpressStyle(radius=R)", null as
 * "null", and anything else (a listener, a runnable) by its class's simple name.
 */
public final class SdkCallLog {
    private static final int KEEP = 512;
    private static final ArrayDeque<String> CALLS = new ArrayDeque<>();
    private static volatile boolean printing = Boolean.getBoolean("wardrobe.debugLog");

    private SdkCallLog() {}

    /** Turns printing each call on (the network's debug log). */
    public static void print(boolean on) {
        printing = on;
    }

    public static boolean printing() {
        return printing;
    }

    public static void record(String method, Object... args) {
        StringBuilder b = new StringBuilder(Thread.currentThread().getName()).append(' ').append(method).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) b.append(", ");
            b.append(describe(args[i]));
        }
        String entry = b.append(')').toString();
        synchronized (CALLS) {
            if (CALLS.size() == KEEP) CALLS.removeFirst();
            CALLS.addLast(entry);
        }
        if (printing) System.err.println("demo adverts: called " + entry);
    }

    /** The kept calls, oldest first, one entry a line. */
    public static String recent() {
        synchronized (CALLS) {
            return String.join("\n", CALLS);
        }
    }

    /** The kept calls as recent() gives them, and forgets them. */
    public static String take() {
        synchronized (CALLS) {
            String all = String.join("\n", CALLS);
            CALLS.clear();
            return all;
        }
    }

    static String describe(Object value) {
        if (value == null) return "null";
        if (value instanceof String) return DemoAnalytics.quote((String) value);
        if (value instanceof Boolean || value instanceof Integer || value instanceof Long) return value.toString();
        if (value instanceof DesktopActivity) return value == GamePlayer.currentActivity ? "activity" : "another activity";
        if (value == BannerPosition.TOP) return "BannerPosition.TOP";
        if (value == BannerPosition.BOTTOM) return "BannerPosition.BOTTOM";
        if (value instanceof NativeExpressStyle) return "NativeExpressStyle(radius=" + ((NativeExpressStyle) value).radius + ")";
        return value.getClass().getSimpleName();
    }
}
