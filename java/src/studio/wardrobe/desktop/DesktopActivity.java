package studio.wardrobe.desktop;

import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * The desktop stand-in for the Android activity: the advert network is handed this object, and
 * work it posts with runOnUiThread runs on one "ui" thread of its own, in order, as on a phone.
 */
public final class DesktopActivity {
    private final ExecutorService ui = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "ui");
        t.setDaemon(true);
        return t;
    });

    public void runOnUiThread(Runnable r) {
        SdkCallLog.record("activity.runOnUiThread", r);
        ui.execute(r);
    }
}
