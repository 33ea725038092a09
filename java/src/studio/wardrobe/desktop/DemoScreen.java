package studio.wardrobe.desktop;

/** The game draws the demo network's full-screen adverts; the network asks for one here. */
public final class DemoScreen {
    private DemoScreen() {}

    /**
     * Shows a full-screen demo advert for `seconds` seconds. With `closeAfterSeconds` above zero
     * the advert closes itself at that time, as a player who skips it would.
     */
    public static native void showDemoAdvert(String id, String adsType, int seconds, int closeAfterSeconds);
}
