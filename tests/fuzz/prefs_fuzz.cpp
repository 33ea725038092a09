// Fuzz entry for the preference store opening a file of any bytes: the store always opens, and a
// set it reports as done is what the next get returns. Whatever it moves aside is cleaned up
// after each run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "platform/PrefsStore.h"

namespace {

std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Broken files are the point here; their log lines are noise.
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    // A memory-backed folder where there is one: the store syncs every write.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    Folder() = base / ("wardrobe-prefs-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder(), ec);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Folder().empty()) LLVMFuzzerInitialize(nullptr, nullptr);
    const std::string file = (Folder() / platform::PrefsStore::kFileName).string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        platform::PrefsStore store(file);
        volatile size_t entries = store.Entries().size();
        (void)entries;
        if (store.SetInt("RoomPos", 7) && store.GetInt("RoomPos", -1) != 7) std::abort();
        if (store.SetString("UnlockList", "1,2") && store.GetString("UnlockList", "") != "1,2") std::abort();
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec))
        std::filesystem::remove(entry.path(), ec);
    return 0;
}
