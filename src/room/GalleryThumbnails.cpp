/*
 * Serves a queue of decode requests with worker threads that are started as demand grows. A
 * request goes from queue_ to a worker, counted in running_, and its result to finished_; mutex_
 * guards these and stopping_, while Run does the slow work unlocked. Under Emscripten no thread is
 * started and TakeFinished decodes one request itself.
 */
#include "room/GalleryThumbnails.h"

#include <SDL.h>

#include <algorithm>
#include <exception>
#include <utility>

// With zero threads allowed nothing would ever be taken from the queue, hence at least one.
GalleryThumbnails::GalleryThumbnails(unsigned threads) : threadCount_(std::max(1u, threads)) {}

GalleryThumbnails::~GalleryThumbnails() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a worker between testing its condition and falling asleep
        // cannot miss it. The joins come after the unlock, because a finishing worker needs the
        // mutex.
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

void GalleryThumbnails::Add(Request request) {
    {
        std::lock_guard lock(mutex_);
        // Idle workers number threads_.size() - running_. With two threads and one busy, a single
        // waiting request is left to the idle one; a second starts a third thread if threadCount_
        // allows.
        queue_.push_back(std::move(request));
#ifndef __EMSCRIPTEN__
        // Started on first use, one more while there is more waiting than working.
        if (threads_.size() < threadCount_ && queue_.size() > threads_.size() - running_)
            threads_.emplace_back([this] { Work(); });
#endif
    }
    wake_.notify_one();
}

void GalleryThumbnails::Prefer(uint64_t key) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(queue_.begin(), queue_.end(), [key](const Request& r) { return r.key == key; });
    if (it == queue_.end() || it == queue_.begin()) return;
    Request r = std::move(*it);
    queue_.erase(it);
    queue_.push_front(std::move(r));
}

std::vector<GalleryThumbnails::Result> GalleryThumbnails::TakeFinished() {
#ifdef __EMSCRIPTEN__
    Request next;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return {};
        next = std::move(queue_.front());
        queue_.pop_front();
    }
    std::vector<Result> out;
    out.push_back(Run(next));
    return out;
#else
    std::lock_guard lock(mutex_);
    // Results come in the order they finished, which need not be the order of the requests; the
    // key tells them apart.
    return std::exchange(finished_, {});
#endif
}

void GalleryThumbnails::Clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

size_t GalleryThumbnails::Pending() const {
    std::lock_guard lock(mutex_);
    // Finished results count until collected, so zero means there is nothing left to wait for or
    // to take.
    return queue_.size() + running_ + finished_.size();
}

void GalleryThumbnails::Work() {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            request = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
        }
        Result result = Run(request);
        std::lock_guard lock(mutex_);
        --running_;
        // Once stopping there is nobody to collect the result, so it is dropped.
        if (!stopping_) finished_.push_back(std::move(result));
    }
}

GalleryThumbnails::Result GalleryThumbnails::Run(const Request& request) {
    Result out;
    out.key = request.key;
    out.path = request.path;
    // Failures are returned as text with an empty image; an exception leaving a worker thread
    // would end the program.
    try {
        SDL_RWops* rw = SDL_RWFromFile(request.path.c_str(), "rbe");  // close-on-exec
        if (!rw) {
            out.error = "cannot open " + request.path + ": " + SDL_GetError();
            return out;
        }
        std::vector<uint8_t> bytes;
        const Sint64 size = SDL_RWsize(rw);
        // A picture of ours is a few megabytes; anything past this is not one.
        constexpr Sint64 kMaxBytes = 256LL << 20;
        // SDL reports an unknown size as negative; bytes then stays empty and the check below
        // returns the error.
        if (size > 0 && size <= kMaxBytes) {
            bytes.resize(static_cast<size_t>(size));
            // A short read is treated as no read, so a half-loaded file does not reach the
            // decoder.
            if (SDL_RWread(rw, bytes.data(), 1, bytes.size()) != bytes.size()) bytes.clear();
        }
        SDL_RWclose(rw);
        if (bytes.empty()) {
            out.error = "cannot read " + request.path + (size > kMaxBytes ? ": the file is too large" : "");
            return out;
        }
        std::string why;
        auto image = engine::ImageRGBA::DecodePng(bytes.data(), bytes.size(), &why, kMaxPixels);
        if (!image) {
            out.error = "cannot decode " + request.path + ": " + why;
            return out;
        }
        // A maxWidth of 0 keeps the picture at full size.
        out.image = request.maxWidth > 0 ? image->ScaledToFit(request.maxWidth, request.maxHeight)
                                         : std::move(*image);
    } catch (const std::exception& e) {
        out.image = {};
        out.error = "cannot decode " + request.path + ": " + e.what();
    }
    return out;
}
