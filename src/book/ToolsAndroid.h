#pragma once
// The Java side of Tools: the media scanner and the maker's tools class, reached through the Java
// bridge. On Android these are the platform's classes; on the desktop the same calls reach our
// stand-ins on the embedded Java machine (java/), which record them, so the bridge code is
// exercised before it ever runs on a phone. Calls made while Java is still starting wait for it;
// without Java they are dropped (logged once by the runtime).
#include <string>
#include <vector>

class ToolsAndroid {
public:
    static constexpr const char* kToolManagerClass = "com/vandrel/tools/kettools/ToolManager";
#if defined(__ANDROID__)
    static constexpr const char* kScannerClass = "android/media/MediaScannerConnection";
    static constexpr const char* kContextType = "Landroid/content/Context;";
    static constexpr const char* kClientType =
        "Landroid/media/MediaScannerConnection$MediaScannerConnectionClient;";
    static constexpr const char* kScanListenerType =
        "Landroid/media/MediaScannerConnection$OnScanCompletedListener;";
#else
    static constexpr const char* kScannerClass = "studio/wardrobe/desktop/MediaScannerConnection";
    static constexpr const char* kContextType = "Lstudio/wardrobe/desktop/DesktopActivity;";
    static constexpr const char* kClientType = "Ljava/lang/Object;";
    static constexpr const char* kScanListenerType = "Ljava/lang/Object;";
#endif

    // MediaScannerConnection(activity, no client), then its static scanFile(activity, paths, no
    // MIME types, no callback). Nothing is awaited.
    static void ScanFile(const std::vector<std::string>& paths);
    // ToolManager.shareImage(filePath, title, shareURL) on one tools object, made on first use.
    static void ShareImage(const std::string& filePath, const std::string& title,
                           const std::string& shareURL);
};
