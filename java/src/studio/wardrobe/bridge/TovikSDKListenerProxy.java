package studio.wardrobe.bridge;

import com.tovik.ads.listener.IAdsListener;

/** Hands the network's advert reports to the game; `handle` names the game-side listener. */
public final class TovikSDKListenerProxy implements IAdsListener {
    private final long handle;

    public TovikSDKListenerProxy(long handle) {
        this.handle = handle;
    }

    private static native void nativeLoaded(long handle, String id, String adsType);
    private static native void nativeClicked(long handle, String id, String adsType);
    private static native void nativeVideoComplete(long handle, String id, String adsType, String extraJson);
    private static native void nativeError(long handle, String id, String adsType, String message);
    private static native void nativeClosed(long handle, String id, String adsType, String extraJson);

    @Override public void tovikAdsLoaded(String id, String adsType) { nativeLoaded(handle, id, adsType); }
    @Override public void tovikAdsShown(String id, String adsType) {}
    @Override public void tovikAdsClicked(String id, String adsType) { nativeClicked(handle, id, adsType); }
    @Override public void tovikAdsVideoComplete(String id, String adsType, String extraJson) {
        nativeVideoComplete(handle, id, adsType, extraJson);
    }
    // The numeric code is the network's business; the game logs the message only.
    @Override public void tovikAdsError(String id, String adsType, int code, String message) {
        nativeError(handle, id, adsType, message);
    }
    @Override public void tovikAdsClosed(String id, String adsType, String extraJson) {
        nativeClosed(handle, id, adsType, extraJson);
    }
}
