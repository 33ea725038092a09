package studio.wardrobe.desktop;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The desktop stand-in for Android's media scanner, with the calls the game makes to add a picture
 * to the gallery. A desktop gallery shows the pictures folder as it is, so there is nothing to
 * scan; the paths are kept for the bridge's tests to read back.
 */
public final class MediaScannerConnection {
    private static final List<String> SCANNED = new ArrayList<>();
    private static int connections;

    public MediaScannerConnection(DesktopActivity context, Object client) {
        synchronized (SCANNED) {
            ++connections;
        }
    }

    public static void scanFile(DesktopActivity context, String[] paths, String[] mimeTypes, Object callback) {
        if (context == null) throw new IllegalArgumentException("scanFile needs the activity");
        synchronized (SCANNED) {
            SCANNED.addAll(Arrays.asList(paths));
        }
    }

    /** Every path scanned so far, one a line. */
    public static String scanned() {
        synchronized (SCANNED) {
            return String.join("\n", SCANNED);
        }
    }

    public static int connections() {
        synchronized (SCANNED) {
            return connections;
        }
    }
}
