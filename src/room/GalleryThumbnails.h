#pragma once
// Decodes the gallery's pictures off the main thread: each request reads a picture file, decodes it
// and scales it to fit a box, on a small pool of worker threads; the main thread collects what is
// done once a frame and makes textures of it. A page in a browser has one thread: there one
// request is decoded per collection, so a frame never decodes more than one picture.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Texture.h"

class GalleryThumbnails {
public:
    struct Request {
        uint64_t key = 0;  // the caller's own handle for the result
        std::string path;
        int maxWidth = 0, maxHeight = 0;
    };
    struct Result {
        uint64_t key = 0;
        std::string path;
        engine::ImageRGBA image;  // empty when the picture could not be read
        std::string error;        // why, naming the file
    };

    // Pictures larger than this many pixels are not decoded (a room capture is 2 MP; a tablet's 3).
    static constexpr uint64_t kMaxPixels = 40'000'000;

    explicit GalleryThumbnails(unsigned threads);
    // Drops what was not started and waits for the pictures being decoded.
    ~GalleryThumbnails();
    GalleryThumbnails(const GalleryThumbnails&) = delete;
    GalleryThumbnails& operator=(const GalleryThumbnails&) = delete;

    // Queued after the earlier ones (the gallery asks in the order it shows them).
    void Add(Request request);
    // Moves the request with `key` to the front of the queue (the picture just opened).
    void Prefer(uint64_t key);
    // What has finished since the last call.
    std::vector<Result> TakeFinished();
    // Requests not started yet are dropped.
    void Clear();
    size_t Pending() const;

    // One request done where it is called: read, decode, scale.
    static Result Run(const Request& request);

private:
    void Work();
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    std::vector<Result> finished_;
    size_t running_ = 0;
    bool stopping_ = false;
    unsigned threadCount_ = 0;
    std::vector<std::thread> threads_;
};
