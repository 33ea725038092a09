#include "platform/PictureWriter.h"

#include <exception>

namespace platform {

PictureWriter& PictureWriter::Instance() {
    static PictureWriter writer;
    return writer;
}

PictureWriter::~PictureWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::shared_ptr<const PictureTicket> PictureWriter::Submit(std::function<PictureWrite()> work) {
    auto ticket = std::make_shared<PictureTicket>();
#ifdef __EMSCRIPTEN__
    // A page has one thread: the picture is written now, and the caller finds it done.
    RunOne(work, *ticket);
    return ticket;
#endif
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(work), ticket);
        // Started on first use: a run that takes no picture has no extra thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
    return ticket;
}

void PictureWriter::Run() {
    for (;;) {
        std::function<PictureWrite()> work;
        std::shared_ptr<PictureTicket> ticket;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and everything asked for is written
            work = std::move(queue_.front().first);
            ticket = std::move(queue_.front().second);
            queue_.pop_front();
        }
        RunOne(work, *ticket);
    }
}

void PictureWriter::RunOne(const std::function<PictureWrite()>& work, PictureTicket& ticket) {
    try {
        ticket.result_ = work();
    } catch (const std::exception& e) {
        ticket.result_ =
            PictureWrite{false, {}, std::string("the picture could not be written: ") + e.what()};
    }
    ticket.done_.store(true, std::memory_order_release);
}

}  // namespace platform
