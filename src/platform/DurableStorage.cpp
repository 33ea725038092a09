/*
 * Keeps the data folder in IndexedDB in a browser build and comes down to plain stubs elsewhere.
 * MountDurableFolder parks the callback, mounts the folder and starts an asynchronous load; when
 * that ends, the script calls wardrobe_durable_ready, which runs the callback. DurableWriteDone
 * starts flushes the other way, from memory to IndexedDB. Saved files must not be expected in the
 * folder before the callback has run.
 */
#include "platform/DurableStorage.h"

#include "engine/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform {

#ifdef __EMSCRIPTEN__
namespace {
std::function<void()>& PendingReady() {
    static std::function<void()> ready;
    return ready;
}
}  // namespace

// The script frees error right after this returns, so the pointer must not be kept.
extern "C" EMSCRIPTEN_KEEPALIVE void wardrobe_durable_ready(int ok, const char* error) {
    if (!ok)
        engine::Log::Error(std::string("save: could not read the saved games from the browser's storage: ") +
                           error);
    // Moved out and cleared before the call, so the callback runs once and may itself store a new
    // one.
    auto ready = std::move(PendingReady());
    PendingReady() = nullptr;
    if (ready) ready();
}

// The flush keeps one IndexedDB transaction in flight at a time; writes made meanwhile are
// caught by one more flush when it ends. `Module.wardrobeFlushes` counts finished flushes (the
// browser test waits on it); a tab that is hidden or closed flushes what it still holds.
// The script is left as written: clang-format would split its === apart.
// clang-format off
EM_JS(void, wardrobe_mount_js, (const char* folder), {
    var path = UTF8ToString(folder);
    while (path.length > 1 && path.charAt(path.length - 1) == "/") path = path.substring(0, path.length - 1);
    var sync = {busy : false, again : false};
    Module.wardrobeFlushes = 0;
    Module.wardrobeFlush = function() {
        if (sync.busy) {
            // A flag is enough: three writes during one flush lead to a single further flush,
            // which takes in all three.
            sync.again = true;
            return;
        }
        sync.busy = true;
        FS.syncfs(
            false, function(err) {
                // Cleared before the rerun below, which would otherwise only set again and return.
                sync.busy = false;
                if (err)
                    console.error("wardrobe: flushing saves to IndexedDB failed: " + err);
                else
                    Module.wardrobeFlushes++;
                if (sync.again) {
                    sync.again = false;
                    Module.wardrobeFlush();
                }
            });
    };
    try {
        FS.mkdirTree(path);
    } catch (e) {
    }
    FS.mount(IDBFS, {}, path);
    FS.syncfs(
        true, function(err) {
            var message = err ? String(err) : "";
            var bytes = lengthBytesUTF8(message) + 1;
            var text = _malloc(bytes);
            stringToUTF8(message, text, bytes);
            _wardrobe_durable_ready(err ? 0 : 1, text);
            _free(text);
        });
    addEventListener(
        "pagehide", function() { Module.wardrobeFlush(); });
    document.addEventListener(
        "visibilitychange", function() {
            if (document.visibilityState === "hidden") Module.wardrobeFlush();
        });
});
// clang-format on

EM_JS(void, wardrobe_flush_js, (), {
    if (Module.wardrobeFlush) Module.wardrobeFlush();
});

EM_JS(int, wardrobe_download_js, (const char* name, const char* mime, const void* bytes, size_t size), {
    try {
        // slice copies the bytes out of the program's memory, so the caller may free its buffer
        // once this returns.
        var blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {
            type:
                UTF8ToString(mime)
        });
        var link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = UTF8ToString(name);
        document.body.appendChild(link);
        link.click();
        link.remove();
        // The browser may fetch the address after click() returns, so it is released 10 seconds
        // later.
        setTimeout(
            function() { URL.revokeObjectURL(link.href); }, 10000);
        // Says only that nothing threw, not that the file was saved.
        return 1;
    } catch (e) {
        console.error("wardrobe: download of " + UTF8ToString(name) + " failed: " + e);
        return 0;
    }
});

void MountDurableFolder(const std::string& folder, std::function<void()> ready) {
    // Stored before mounting, since the end of the load takes it from here.
    PendingReady() = std::move(ready);
    wardrobe_mount_js(folder.c_str());
}

void DurableWriteDone() {
    wardrobe_flush_js();
}

bool OfferDownload(const std::string& fileName, const std::string& mimeType, const void* bytes, size_t size) {
    return wardrobe_download_js(fileName.c_str(), mimeType.c_str(), bytes, size) != 0;
}
#else
// Here ready runs before this returns, unlike in a browser.
void MountDurableFolder(const std::string&, std::function<void()> ready) {
    if (ready) ready();
}

void DurableWriteDone() {}

bool OfferDownload(const std::string&, const std::string&, const void*, size_t) {
    return true;
}
#endif

}  // namespace platform
