package studio.wardrobe.desktop;

/** The desktop player class: where the game reads the current activity from, as on Android. */
public final class GamePlayer {
    public static DesktopActivity currentActivity = new DesktopActivity();

    private GamePlayer() {}
}
