package studio.wardrobe.bridgetest;

import com.tovik.ads.listener.IAdsListener;
import java.util.ArrayList;
import java.util.List;

/**
 * Test and benchmark support: Java threads that fire advert callbacks at a listener the game
 * registered, so the hand-off to the game's main thread is exercised from real Java threads.
 */
public final class CallbackFire {
    private CallbackFire() {}

    /** `threads` threads each report `count` loads with ids "t<thread>-<n>"; returns when all are done. */
    public static void fire(IAdsListener listener, int threads, int count) throws InterruptedException {
        List<Thread> all = new ArrayList<>();
        for (int t = 0; t < threads; ++t) {
            final int thread = t;
            Thread th = new Thread(() -> {
                for (int n = 0; n < count; ++n) listener.tovikAdsLoaded("t" + thread + "-" + n, "rewardVideo");
            }, "fire-" + t);
            all.add(th);
            th.start();
        }
        for (Thread th : all) th.join();
    }

    /** Starts the threads and returns at once. */
    public static void fireAsync(IAdsListener listener, int threads, int count) {
        Thread starter = new Thread(() -> {
            try {
                fire(listener, threads, count);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }, "fire-starter");
        starter.setDaemon(true);
        starter.start();
    }

    /**
     * One Java thread reports `count` loads, `gapMicros` apart, each carrying the monotonic clock
     * reading (System.nanoTime) taken just before the call as its id; returns at once.
     */
    public static void firePaced(IAdsListener listener, int count, int gapMicros) {
        Thread th = new Thread(() -> {
            long next = System.nanoTime();
            for (int n = 0; n < count; ++n) {
                next += gapMicros * 1000L;
                while (System.nanoTime() < next) Thread.onSpinWait();
                listener.tovikAdsLoaded(Long.toString(System.nanoTime()), "rewardVideo");
            }
        }, "fire-paced");
        th.setDaemon(true);
        th.start();
    }
}
