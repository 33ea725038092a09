#pragma once
// One background thread that encodes and writes the pictures the player takes, in the order they
// were asked for, so the frame that captures a picture is the only one that costs anything. The
// main thread polls the ticket it got back; nothing is posted across threads. A browser page has
// one thread: there the picture is written within Submit, and the ticket comes back done.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/PictureFiles.h"

namespace platform {

// The state of one submitted picture. `result` may be read once `Done()` is true.
class PictureTicket {
public:
    bool Done() const { return done_.load(std::memory_order_acquire); }
    const PictureWrite& Result() const { return result_; }

private:
    friend class PictureWriter;
    std::atomic<bool> done_{false};
    PictureWrite result_;
};

class PictureWriter {
public:
    static PictureWriter& Instance();
    // Finishes what was asked for (a picture the player took is not thrown away), then stops.
    ~PictureWriter();

    // Runs `work` on the writer thread. The work must touch only what it captured.
    std::shared_ptr<const PictureTicket> Submit(std::function<PictureWrite()> work);

private:
    PictureWriter() = default;
    void Run();
    static void RunOne(const std::function<PictureWrite()>& work, PictureTicket& ticket);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::function<PictureWrite()>, std::shared_ptr<PictureTicket>>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace platform
