#pragma once
// Atlas pages on disk: raw pixels in the byte order the renderer draws from, zstd-compressed in
// bands of rows. A page decodes straight into texture memory at a few gigabytes a second, where a
// PNG of the same page costs its zlib inflate and a colour conversion on every start; the files
// are also smaller than the PNGs.
//
// Layout, little-endian:
//   "WSPX"  u32 version (1)  u32 width  u32 height  u32 bands
//   bands x { u32 rows  u32 compressed bytes }
//   the bands' zstd frames (each with its content size and checksum), back to back, top band first
// Pixels are 4 bytes each, B, G, R, A, straight alpha, rows top to bottom.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

class PixelPage {
public:
    static constexpr int kMaxSide = 16384;

    // True when the bytes start like a page file.
    static bool Recognise(std::string_view bytes);
    // Checks the header and every band's frame sizes; throws std::runtime_error naming the
    // problem (short file, wrong version, sizes that do not add up).
    static PixelPage Parse(std::string bytes);
    // Compresses straight-alpha RGBA pixels (R, G, B, A bytes, rows top to bottom).
    static std::string EncodeRGBA(const uint8_t* rgba, int width, int height, int level = 17,
                                  int rowsPerBand = 256);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Decodes every band into `dst` (B, G, R, A; rows `pitch` bytes apart), spreading the bands
    // over up to `threads` threads. False with the reason in `error` when a band is corrupt.
    bool Decode(uint8_t* dst, int pitch, int threads, std::string& error) const;
    // The same, begun on `workers` threads of its own (none: all of it is left to Finish) while
    // the caller goes on with other work; the page and `dst` must outlive it.
    class Decoding;
    std::unique_ptr<Decoding> BeginDecode(uint8_t* dst, int pitch, int workers) const;
    // Decodes band by band into buffers of a band's size, on up to `threads` threads, and hands
    // each band to `take` on the calling thread (in any order) as (first row, rows, B, G, R, A
    // pixels rows `pitch` bytes apart); the pixels are only valid during the call. For a renderer
    // whose textures are filled by copying (OpenGL): no buffer of the whole page is needed. False
    // with the reason in `error` when a band is corrupt or `take` returned false (it is not called
    // again after that).
    // With `halve` (only where CanHalve), each band comes at half the size (rounded up), every pixel
    // the mean of the two by two it stands for, each channel on its own: what linear filtering
    // samples from the whole page drawn at half its size (rows then count in halves too).
    using BandSink = std::function<bool(int firstRow, int rows, const uint8_t* bgra, int pitch)>;
    bool DecodeBands(int threads, const BandSink& take, std::string& error, bool halve = false) const;
    // Every band but the last an even number of rows.
    bool CanHalve() const;
    // The pixels as straight-alpha RGBA, rows packed; empty with `error` set when corrupt.
    std::vector<uint8_t> DecodeRGBA(std::string& error) const;

    // A decode under way. Finish decodes on the calling thread the bands no worker has taken yet,
    // waits for the workers and tells how it went (false with the reason in `error` when a band
    // is corrupt); destroying it unfinished finishes it first.
    class Decoding {
    public:
        Decoding(const PixelPage& page, uint8_t* dst, int pitch);
        ~Decoding();
        Decoding(const Decoding&) = delete;
        Decoding& operator=(const Decoding&) = delete;
        bool Finish(std::string& error);

    private:
        friend class PixelPage;
        void Work();
        const PixelPage& page_;
        uint8_t* dst_;
        int pitch_;
        std::atomic<size_t> next_{0};
        std::mutex errorMutex_;
        std::string error_;
        std::vector<std::thread> workers_;
        bool finished_ = false;
    };

private:
    struct Band {
        int firstRow = 0, rows = 0;
        size_t offset = 0, size = 0;
    };
    std::string bytes_;
    int width_ = 0, height_ = 0;
    std::vector<Band> bands_;
};

}  // namespace engine
