/*
 * Packs a picture into separately compressed bands of rows and unpacks them on one or several
 * threads. Parse checks the header and band table once and keeps the file's bytes with an offset
 * per band; the decoders rely on those checks without repeating them. Where threads share the
 * work, an atomic counter hands out the bands, so each band goes to exactly one thread. Decode and
 * BeginDecode write bands to their place in one destination and Finish joins the workers, while
 * DecodeBands lends band-sized buffers to a callback on the calling thread.
 */
#include "engine/PixelPage.h"

#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace engine {
namespace {
constexpr char kMagic[4] = {'W', 'S', 'P', 'X'};
constexpr uint32_t kVersion = 1;
constexpr size_t kFixedHeader = 20;  // magic, version, width, height, bands

// Each byte goes through uint8_t first, since a plain char of 0x80 or more could be negative and
// would fill the upper bits with ones. There is no bounds check: callers make sure that at + 4
// bytes exist.
uint32_t ReadU32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

void WriteU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("pixel page: " + what);
}
}  // namespace

bool PixelPage::Recognise(std::string_view bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), kMagic, 4) == 0;
}

PixelPage PixelPage::Parse(std::string bytes) {
    const std::string_view b(bytes);
    if (b.size() < kFixedHeader || !Recognise(b)) Fail("not a page file");
    if (ReadU32(b, 4) != kVersion) Fail("version " + std::to_string(ReadU32(b, 4)) + " is not supported");
    const uint32_t w = ReadU32(b, 8), h = ReadU32(b, 12), bands = ReadU32(b, 16);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
        Fail("size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range");
    if (bands == 0 || bands > h) Fail(std::to_string(bands) + " bands for " + std::to_string(h) + " rows");
    // With bands no greater than h, the table ends at most 20 + 16384 * 8 = 131092 bytes in, so a
    // damaged count cannot ask for more.
    const size_t table = kFixedHeader + static_cast<size_t>(bands) * 8;
    if (b.size() < table) Fail("the band table is cut short");
    PixelPage page;
    page.width_ = static_cast<int>(w);
    page.height_ = static_cast<int>(h);
    size_t offset = table;
    uint32_t row = 0;
    for (uint32_t i = 0; i < bands; ++i) {
        const uint32_t rows = ReadU32(b, kFixedHeader + i * 8), size = ReadU32(b, kFixedHeader + i * 8 + 4);
        // row never exceeds h here, so h - row cannot wrap; adding first and comparing afterwards
        // could overflow with a huge count. The size test below relies on offset <= b.size() in
        // the same way.
        if (rows == 0 || rows > h - row)
            Fail("band " + std::to_string(i) + " has " + std::to_string(rows) + " rows");
        if (size > b.size() - offset) Fail("band " + std::to_string(i) + " runs past the end of the file");
        // zstd reports an unknown or unreadable size as a value near the top of the 64-bit range.
        // A band holds at most 16384 * 16384 * 4 = 2^30 bytes, so those values fail the comparison
        // too.
        const unsigned long long content = ZSTD_getFrameContentSize(b.data() + offset, size);
        if (content != static_cast<unsigned long long>(rows) * w * 4)
            Fail("band " + std::to_string(i) + " does not hold " + std::to_string(rows) + " rows of pixels");
        page.bands_.push_back({static_cast<int>(row), static_cast<int>(rows), offset, size});
        offset += size;
        row += rows;
    }
    if (row != h) Fail("the bands cover " + std::to_string(row) + " of " + std::to_string(h) + " rows");
    if (offset != b.size()) Fail("there are bytes after the last band");
    // Moved only now because b is a view of these bytes. Bands keep offsets rather than pointers,
    // so they stay right wherever the string's storage ends up.
    page.bytes_ = std::move(bytes);
    return page;
}

std::string PixelPage::EncodeRGBA(const uint8_t* rgba, int width, int height, int level, int rowsPerBand) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        Fail("cannot encode an empty page");
    rowsPerBand = std::max(1, rowsPerBand);
    // Rounded up: 600 rows in bands of 256 give (600 + 255) / 256 = 3 bands, of 256, 256 and 88
    // rows.
    const int bands = (height + rowsPerBand - 1) / rowsPerBand;
    std::string out(kMagic, 4);
    WriteU32(out, kVersion);
    WriteU32(out, static_cast<uint32_t>(width));
    WriteU32(out, static_cast<uint32_t>(height));
    WriteU32(out, static_cast<uint32_t>(bands));
    // The table stands before the frames in the file, but a frame's size is known only once it is
    // compressed, so the frames gather here and are appended last.
    std::string frames;
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * rowsPerBand * 4);
    // Room for the worst case of a full band, which also covers a shorter last one.
    std::vector<char> packed(ZSTD_compressBound(bgra.size()));
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    // Each frame carries a checksum, so a damaged page is refused instead of drawn as noise.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    for (int band = 0; band < bands; ++band) {
        const int first = band * rowsPerBand, rows = std::min(rowsPerBand, height - first);
        const size_t n = static_cast<size_t>(width) * rows * 4;
        const uint8_t* src = rgba + static_cast<size_t>(first) * width * 4;
        for (size_t i = 0; i < n; i += 4) {
            bgra[i] = src[i + 2];
            bgra[i + 1] = src[i + 1];
            bgra[i + 2] = src[i];
            bgra[i + 3] = src[i + 3];
        }
        const size_t size = ZSTD_compress2(cctx, packed.data(), packed.size(), bgra.data(), n);
        if (ZSTD_isError(size)) {
            ZSTD_freeCCtx(cctx);
            Fail(std::string("compression failed: ") + ZSTD_getErrorName(size));
        }
        WriteU32(out, static_cast<uint32_t>(rows));
        WriteU32(out, static_cast<uint32_t>(size));
        frames.append(packed.data(), size);
    }
    ZSTD_freeCCtx(cctx);
    return out + frames;
}

// The calling thread decodes as well, inside Finish, so it counts as one of the threads.
bool PixelPage::Decode(uint8_t* dst, int pitch, int threads, std::string& error) const {
    return BeginDecode(dst, pitch, std::max(threads, 1) - 1)->Finish(error);
}

// The workers hold a plain pointer to the Decoding, which stays put on the heap when the
// unique_ptr is moved. One band is left for the thread that calls Finish, so more than bands - 1
// helpers would have nothing to do.
std::unique_ptr<PixelPage::Decoding> PixelPage::BeginDecode(uint8_t* dst, int pitch, int workers) const {
    auto d = std::make_unique<Decoding>(*this, dst, pitch);
    if (!d->error_.empty()) return d;
    const int helpers = std::clamp(workers, 0, static_cast<int>(bands_.size()) - 1);
    for (int i = 0; i < helpers; ++i) d->workers_.emplace_back([raw = d.get()] { raw->Work(); });
    return d;
}

PixelPage::Decoding::Decoding(const PixelPage& page, uint8_t* dst, int pitch)
    : page_(page), dst_(dst), pitch_(pitch) {
    if (!dst || pitch < page.width_ * 4) {
        error_ = "pixel page: no room to decode into";
        next_ = page.bands_.size();  // nothing is decoded
    }
}

// The workers write through dst_ and read page_, and destroying a thread that was not joined ends
// the program, so an abandoned decode is completed here.
PixelPage::Decoding::~Decoding() {
    std::string ignored;
    Finish(ignored);
}

// Once the workers are joined nobody else touches error_, so it is read without the mutex. A
// second call skips the work and repeats the stored result.
bool PixelPage::Decoding::Finish(std::string& error) {
    if (!finished_) {
        Work();
        for (auto& t : workers_) t.join();
        workers_.clear();
        finished_ = true;
    }
    error = error_;
    return error_.empty();
}

// Runs on every worker and on the thread in Finish until the counter passes the last band. Bands
// cover separate rows, so the writes need no lock; only error_ does.
void PixelPage::Decoding::Work() {
    const size_t rowBytes = static_cast<size_t>(page_.width_) * 4;
    ZSTD_DCtx* dctx = nullptr;
    std::vector<uint8_t> staging;
    for (size_t i; (i = next_++) < page_.bands_.size();) {
        // Created on the first band, so a thread that arrives after all are taken allocates
        // nothing.
        if (!dctx) dctx = ZSTD_createDCtx();
        const Band& band = page_.bands_[i];
        const size_t n = rowBytes * band.rows;
        uint8_t* out = dst_ + static_cast<size_t>(band.firstRow) * pitch_;
        // Rows that are not packed tightly go through a staging buffer.
        uint8_t* target = pitch_ == static_cast<int>(rowBytes) ? out : (staging.resize(n), staging.data());
        const size_t got = ZSTD_decompressDCtx(dctx, target, n, page_.bytes_.data() + band.offset, band.size);
        if (ZSTD_isError(got) || got != n) {
            std::lock_guard lock(errorMutex_);
            // The remaining bands are still decoded; with several corrupt ones, the last to report
            // is the one named.
            error_ = "pixel page: band " + std::to_string(i) + " is corrupt" +
                     (ZSTD_isError(got) ? std::string(" (") + ZSTD_getErrorName(got) + ")" : std::string());
            continue;
        }
        // Copying row by row leaves the destination's padding between rows untouched.
        if (target != out)
            for (int r = 0; r < band.rows; ++r)
                std::memcpy(out + static_cast<size_t>(r) * pitch_, target + r * rowBytes, rowBytes);
    }
    if (dctx) ZSTD_freeDCtx(dctx);
}

// Even bands keep firstRow / 2 exact: bands of 256, 256 and 87 rows halve to 128, 128 and 44,
// starting at 0, 128 and 256. A first band of 3 rows would give 2, yet the next would start at 3 /
// 2 = 1 and overlap it.
bool PixelPage::CanHalve() const {
    // Rows pair up within each band; only the last may end on a row of its own.
    return std::all_of(bands_.begin(), bands_.end() - 1, [](const Band& b) { return b.rows % 2 == 0; });
}

namespace {
// Two by two pixels into one, in place: the halved rows land before the rows they come from. An
// odd last column or row is the mean of itself. Two pixels at a time, each channel's four values
// added up in 16-bit lanes of one word.
void HalveInPlace(uint8_t* px, int width, int rows) {
    const size_t in = static_cast<size_t>(width) * 4, out = static_cast<size_t>((width + 1) / 2) * 4;
    const int pairs = width / 2;
    // Adding 2 before dividing by 4 rounds to nearest. A lane reaches at most 4 * 255 + 2 = 1022,
    // so it never carries into its neighbour.
    constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull, kRound = 0x0002000200020002ull;
    for (int r = 0; r < (rows + 1) / 2; ++r) {
        const uint8_t* a = px + 2 * r * in;
        // The last row of an odd count is paired with itself.
        const uint8_t* b = 2 * r + 1 < rows ? a + in : a;
        uint8_t* o = px + r * out;
        for (int x = 0; x < pairs; ++x) {
            uint64_t p, q;
            std::memcpy(&p, a + 8 * x, 8);
            std::memcpy(&q, b + 8 * x, 8);
            // Even bytes (channels 0 and 2 of both pixels) and odd bytes (1 and 3), top plus bottom;
            // then the left pixel's lanes plus the right one's.
            const uint64_t even = (p & kLanes) + (q & kLanes),
                           odd = ((p >> 8) & kLanes) + ((q >> 8) & kLanes);
            // The shift by 32 brings the right pixel's lanes onto the left one's, and only the low
            // 32 bits are used afterwards. Values 10, 20, 30 and 41 add up to 101, plus 2 is 103,
            // and 103 / 4 gives 25.
            const uint64_t e = even + (even >> 32) + kRound, d = odd + (odd >> 32) + kRound;
            const uint32_t v = static_cast<uint32_t>(((e >> 2) & 0xFF) | (((d >> 2) & 0xFF) << 8) |
                                                     (((e >> 18) & 0xFF) << 16) | (((d >> 18) & 0xFF) << 24));
            std::memcpy(o + 4 * x, &v, 4);
        }
        // The last column counts twice, which keeps the same rounding: 10 above 13 gives (20 + 26
        // + 2) / 4 = 12.
        if (width % 2)
            for (int c = 0; c < 4; ++c)
                o[4 * pairs + c] =
                    static_cast<uint8_t>((2 * a[8 * pairs + c] + 2 * b[8 * pairs + c] + 2) / 4);
    }
}
}  // namespace

bool PixelPage::DecodeBands(int threads, const BandSink& take, std::string& error, bool halve) const {
    if (halve && !CanHalve()) {
        error = "pixel page: its bands cannot be halved";
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width_) * 4;
    int tallest = 0;
    for (const Band& b : bands_) tallest = std::max(tallest, b.rows);
    // Sized for the tallest band, so a buffer can be reused for whichever band comes next.
    const size_t bufferBytes = rowBytes * tallest;
    // Returns an empty string on success. Halving happens here, on the thread that decoded the
    // band, so the calling thread is left with the handover alone.
    const auto decode = [&](ZSTD_DCtx* dctx, size_t i, uint8_t* into) -> std::string {
        const Band& band = bands_[i];
        const size_t n = rowBytes * band.rows;
        const size_t got = ZSTD_decompressDCtx(dctx, into, n, bytes_.data() + band.offset, band.size);
        if (!ZSTD_isError(got) && got == n) {
            if (halve) HalveInPlace(into, width_, band.rows);
            return {};
        }
        return "pixel page: band " + std::to_string(i) + " is corrupt" +
               (ZSTD_isError(got) ? std::string(" (") + ZSTD_getErrorName(got) + ")" : std::string());
    };
    // What `take` is given: the band's rows, or its halved rows.
    const auto first = [&](size_t i) { return halve ? bands_[i].firstRow / 2 : bands_[i].firstRow; };
    const auto count = [&](size_t i) { return halve ? (bands_[i].rows + 1) / 2 : bands_[i].rows; };
    // Rows handed over are always packed: a width of 5 halves to 3 pixels, 12 bytes apart.
    const int pitch = halve ? (width_ + 1) / 2 * 4 : static_cast<int>(rowBytes);
    const int workers = std::clamp(threads - 1, 0, static_cast<int>(bands_.size()));
    if (workers == 0) {
        // One thread: decode a band, hand it over, the next into the same buffer.
        ZSTD_DCtx* dctx = ZSTD_createDCtx();
        const auto buffer = std::unique_ptr<uint8_t[]>(new uint8_t[bufferBytes]);
        for (size_t i = 0; i < bands_.size() && error.empty(); ++i) {
            error = decode(dctx, i, buffer.get());
            if (error.empty() && !take(first(i), count(i), buffer.get(), pitch))
                error = "pixel page: the decoded rows could not be taken";
        }
        ZSTD_freeDCtx(dctx);
        return error.empty();
    }
    // Workers decode, each into a buffer of its own, and wait while the calling thread takes the
    // band; so at most one band per worker is in memory at a time.
    struct Handed {
        size_t band;
        const uint8_t* pixels;
        int worker;
    };
    // Guards ready, taken, finished and failure; stop and next are atomic because they are also
    // used without it.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Handed> ready;
    std::vector<char> taken(static_cast<size_t>(workers), 0);
    size_t finished = 0;            // bands handed over and taken, or found corrupt
    std::atomic<bool> stop{false};  // a band was corrupt or refused: the rest are not decoded
    std::string failure;
    std::atomic<size_t> next{0};
    auto work = [&](int self) {
        ZSTD_DCtx* dctx = ZSTD_createDCtx();
        const auto buffer = std::unique_ptr<uint8_t[]>(new uint8_t[bufferBytes]);
        for (size_t i; (i = next++) < bands_.size();) {
            // After a stop, bands are still claimed and counted, only not decoded; otherwise
            // finished would never reach the total and the calling thread would wait forever.
            std::string bad = stop ? std::string() : decode(dctx, i, buffer.get());
            std::unique_lock hold(lock);
            if (stop || !bad.empty()) {
                if (!bad.empty() && failure.empty()) failure = std::move(bad);
                stop = true;
                ++finished;
                changed.notify_all();
                continue;
            }
            taken[self] = 0;
            ready.push_back({i, buffer.get(), self});
            changed.notify_all();
            // The buffer is on loan until the calling thread is done with it, so the next band
            // must not be decoded into it before then.
            changed.wait(hold, [&] { return taken[self] != 0; });
        }
        ZSTD_freeDCtx(dctx);
    };
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w) pool.emplace_back(work, w);
    {
        ZSTD_DCtx* own = nullptr;
        std::unique_ptr<uint8_t[]> ownBuffer;
        std::unique_lock hold(lock);
        while (finished < bands_.size()) {
            if (ready.empty() && next < bands_.size()) {
                // Nothing handed over yet: the calling thread decodes a band of its own meanwhile.
                hold.unlock();
                // A worker may have claimed the last band since the test above, so i can lie past
                // the end; then nothing is counted and the loop looks again.
                const size_t i = next++;
                std::string bad;
                bool ok = true;
                if (i < bands_.size() && !stop) {
                    if (!own) {
                        own = ZSTD_createDCtx();
                        ownBuffer = std::unique_ptr<uint8_t[]>(new uint8_t[bufferBytes]);
                    }
                    bad = decode(own, i, ownBuffer.get());
                    // Called without the mutex, so workers can go on decoding and queueing
                    // meanwhile.
                    ok = bad.empty() && take(first(i), count(i), ownBuffer.get(), pitch);
                }
                hold.lock();
                if (i >= bands_.size()) continue;
                if (!ok && !stop) {
                    stop = true;
                    if (failure.empty())
                        failure = bad.empty() ? "pixel page: the decoded rows could not be taken" : bad;
                }
                ++finished;
                changed.notify_all();
                continue;
            }
            // All bands are claimed but some are still being decoded. The second condition ends
            // the wait when the last ones were counted by their workers without being handed over.
            changed.wait(hold, [&] { return !ready.empty() || finished == bands_.size(); });
            while (!ready.empty()) {
                const Handed h = ready.back();
                ready.pop_back();
                // Bands queued before a stop are not passed on, but their workers are still
                // released below, or the joins would hang.
                if (!stop) {
                    hold.unlock();
                    const bool ok = take(first(h.band), count(h.band), h.pixels, pitch);
                    hold.lock();
                    if (!ok && !stop) {
                        stop = true;
                        if (failure.empty()) failure = "pixel page: the decoded rows could not be taken";
                    }
                }
                ++finished;
                taken[h.worker] = 1;
                changed.notify_all();
            }
        }
        // A worker leaving its wait takes the mutex once more, so it has to be free before the
        // joins.
        hold.unlock();
        if (own) ZSTD_freeDCtx(own);
    }
    for (auto& t : pool) t.join();
    error = failure;
    return error.empty();
}

std::vector<uint8_t> PixelPage::DecodeRGBA(std::string& error) const {
    std::vector<uint8_t> px(static_cast<size_t>(width_) * height_ * 4);
    if (!Decode(px.data(), width_ * 4, 1, error)) return {};
    // Swapping the first and third byte of each pixel turns B, G, R, A into R, G, B, A.
    for (size_t i = 0; i < px.size(); i += 4) std::swap(px[i], px[i + 2]);
    return px;
}

}  // namespace engine
