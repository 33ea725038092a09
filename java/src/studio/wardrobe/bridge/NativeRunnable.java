package studio.wardrobe.bridge;

/** A runnable whose body is game code: `handle` names it, and it runs once. */
public final class NativeRunnable implements Runnable {
    private final long handle;

    public NativeRunnable(long handle) {
        this.handle = handle;
    }

    private static native void nativeRun(long handle);

    @Override public void run() { nativeRun(handle); }
}
