package studio.wardrobe.desktop;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * The desktop's analytics services: every event they receive becomes one JSON line in
 * analytics.jsonl in the data folder, so a tester can read what a phone would have sent.
 */
public final class DemoAnalytics {
    private DemoAnalytics() {}

    public static Path dataFolder() {
        return Paths.get(System.getProperty("wardrobe.data", "."));
    }

    /** `propertiesJson` is a JSON object (or null for none). */
    public static synchronized void record(String service, String event, String propertiesJson) {
        StringBuilder line = new StringBuilder();
        line.append("{\"time\":").append(System.currentTimeMillis());
        line.append(",\"service\":").append(quote(service));
        line.append(",\"event\":").append(quote(event));
        if (propertiesJson != null && !propertiesJson.isEmpty()) line.append(",\"properties\":").append(propertiesJson);
        line.append("}\n");
        Path file = dataFolder().resolve("analytics.jsonl");
        try (Writer w = new OutputStreamWriter(new FileOutputStream(file.toFile(), true), StandardCharsets.UTF_8)) {
            w.write(line.toString());
        } catch (IOException e) {
            System.err.println("demo analytics: cannot write " + file + ": " + e.getMessage());
        }
    }

    /** Device identifiers: the desktop reads none, it only notes that they were asked for. */
    public static void identifierRequested(String which) {
        record("attribution", "identifier_requested", "{\"identifier\":" + quote(which) + "}");
    }

    public static String quote(String s) {
        if (s == null) return "null";
        StringBuilder b = new StringBuilder("\"");
        for (int i = 0; i < s.length(); ++i) {
            char c = s.charAt(i);
            switch (c) {
                case '"': b.append("\\\""); break;
                case '\\': b.append("\\\\"); break;
                case '\n': b.append("\\n"); break;
                case '\r': b.append("\\r"); break;
                case '\t': b.append("\\t"); break;
                default:
                    if (c < 0x20) b.append(String.format("\\u%04x", (int) c));
                    else b.append(c);
            }
        }
        return b.append('"').toString();
    }
}
