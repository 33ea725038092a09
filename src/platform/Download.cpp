#include "platform/Download.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#endif

namespace platform {

#ifdef __EMSCRIPTEN__
namespace {
// Reads the file from the page's file system into a Blob and clicks a download link for it. The
// link's address is released once the browser has taken the file. Returns null on success, else
// a message the caller frees.
// JavaScript: the formatter would split its operators ("===").
// clang-format off
EM_JS(char*, wardrobe_offer_download, (const char* pathText, const char* typeText), {
    var path = UTF8ToString(pathText);
    var type = UTF8ToString(typeText);
    var fail = function(message) {
        var bytes = lengthBytesUTF8(message) + 1;
        var out = _malloc(bytes);
        stringToUTF8(message, out, bytes);
        return out;
    };
    var data;
    try {
        data = FS.readFile(path);
    } catch (e) {
        return fail("cannot read " + path + ": " + (e.message || e.code || e));
    }
    try {
        var blob = new Blob([data], {
            type:
                type
        });
        var link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = path.substring(path.lastIndexOf("/") + 1);
        link.style.display = "none";
        document.body.appendChild(link);
        link.click();
        document.body.removeChild(link);
        setTimeout(
            function() { URL.revokeObjectURL(link.href); }, 60000);
        // For the page's own console and the browser test.
        (Module.wardrobeDownloads = Module.wardrobeDownloads || [])
            .push({name : link.download, size : data.length});
        console.log("download offered: " + link.download + " (" + data.length + " bytes)");
    } catch (e) {
        return fail("the page refused the download of " + path + ": " + (e.message || e));
    }
    return 0;
});
// clang-format on
}  // namespace

bool OffersDownloads() {
    return true;
}

bool OfferDownload(const std::string& path, const std::string& mimeType, std::string& error) {
    if (char* problem = wardrobe_offer_download(path.c_str(), mimeType.c_str())) {
        error = problem;
        std::free(problem);
        return false;
    }
    return true;
}
#else
bool OffersDownloads() {
    return false;
}

bool OfferDownload(const std::string&, const std::string&, std::string&) {
    return true;
}
#endif

}  // namespace platform
