package com.vandrel.tools.kettools;

import java.util.ArrayList;
import java.util.List;

/**
 * The desktop stand-in for the maker's Android tools class, with the one call the game makes. On a
 * phone the real class shows the share sheet; the desktop game opens shared pictures itself, so
 * this one only keeps what it was asked to share, for the bridge's tests to read back.
 */
public final class ToolManager {
    private static final List<String> SHARED = new ArrayList<>();

    public ToolManager() {}

    public void shareImage(String filePath, String title, String shareURL) {
        synchronized (SHARED) {
            SHARED.add(filePath + "\n" + title + "\n" + shareURL);
        }
    }

    /** Every share so far, one "path NL title NL url" entry each, entries separated by a blank line. */
    public static String shares() {
        synchronized (SHARED) {
            return String.join("\n\n", SHARED);
        }
    }
}
