// The tools' Java calls on a real Java machine: the media scan and the share reach our desktop
// stand-ins for Android's scanner and the maker's tools class with the game's arguments.
#include <gtest/gtest.h>

#include "book/ToolsAndroid.h"
#include "platform/java/JavaBridge.h"
#include "threaded/ads/JavaTestSupport.h"

using platform::java::JavaClass;

namespace {

std::string Recorded(const char* cls, const char* method) {
    return JavaClass(cls).CallStatic<std::string>(method, "()Ljava/lang/String;");
}

TEST(ToolsBridgeTest, ScanAndShareReachTheJavaClassesWithTheirArguments) {
    javatest::ReadyJava();
    const std::string picture = "/home/player/Pictures/Wardrobe Studio/20261225_140509_room.png";
    ToolsAndroid::ScanFile({picture, "/tmp/second picture.png"});
    EXPECT_EQ(Recorded(ToolsAndroid::kScannerClass, "scanned"), picture + "\n/tmp/second picture.png");
    EXPECT_EQ(JavaClass(ToolsAndroid::kScannerClass).CallStatic<int>("connections", "()I"), 1);

    // One tools object serves every share; texts pass unchanged, beyond ASCII too.
    ToolsAndroid::ShareImage(picture, "share", "share");
    ToolsAndroid::ShareImage("/tmp/衣橱.png", "título", "");
    EXPECT_EQ(Recorded(ToolsAndroid::kToolManagerClass, "shares"),
              picture + "\nshare\nshare\n\n/tmp/衣橱.png\ntítulo\n");
}

}  // namespace
