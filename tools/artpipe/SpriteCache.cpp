/*
 * Stores two kinds of cache entry, one file each: sprites as a fixed header plus zlib-packed
 * pixels, and encoded outputs as raw bytes behind the encoder versions and a digest. Store builds
 * a whole entry in memory and hands it to WriteEntry, which writes a temporary file and renames it
 * over the target. Load reads the file back whole and checks magic, sizes and content first, so a
 * mismatch gives nullopt and the caller makes the data again. The cache objects hold only their
 * folder path; all other state is on disk.
 */
#include "artpipe/SpriteCache.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "artpipe/ContentHash.h"

namespace artpipe {
namespace {

constexpr char kMagic[8] = {'W', 'S', 'S', 'P', 'R', '0', '0', '1'};
// Must match the list of values Store writes: ow, oh, then trim x, y, w, h. Load derives the
// header size and the payload offset from it.
constexpr int kFields = 6;

// Little-endian fields of the entries' headers.
template <class T>
void PutLE(std::string& out, T v) {
    // Shifting instead of copying memory keeps the file the same on any host byte order: 300 as
    // uint32_t becomes 2C 01 00 00.
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

template <class T>
T GetLE(const char* p) {
    T v = 0;
    // Going through unsigned char first matters: a plain char of 0x80 or more could be negative
    // and would set the higher bits too.
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

}  // namespace

SpriteCache::SpriteCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

// The key is the file name without its extension; PruneEntries gets it back with stem() to look it
// up in the live set.
std::filesystem::path SpriteCache::PathOf(const std::string& key) const {
    return folder_ / (key + ".spr");
}

// Tests only that the file exists, so Load can still return nothing for a damaged entry. File
// system errors count as absent.
bool SpriteCache::Has(const std::string& key) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(PathOf(key), ec);
}

std::optional<RenderedSprite> SpriteCache::Load(const std::string& key) const {
    std::ifstream in(PathOf(key), std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 8 bytes of magic, 6 fields of 4 and the packed size make 36. The size test below must come
    // before the reads at fixed offsets.
    const size_t header = sizeof kMagic + kFields * 4 + 4;
    if (data.size() < header || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    const char* p = data.data() + sizeof kMagic;
    int v[kFields];
    for (int i = 0; i < kFields; ++i) v[i] = static_cast<int>(GetLE<uint32_t>(p + 4 * i));
    const uint32_t packedSize = GetLE<uint32_t>(p + 4 * kFields);
    RenderedSprite s;
    s.ow = v[0];
    s.oh = v[1];
    s.trim = Rect{v[2], v[3], v[4], v[5]};
    // The side limit stops a damaged header from asking for a huge picture. The exact size test
    // turns away both cut-off files and files with trailing bytes.
    if (s.ow <= 0 || s.oh <= 0 || s.trim.w <= 0 || s.trim.h <= 0 || s.trim.w > 16384 || s.trim.h > 16384 ||
        data.size() != header + packedSize)
        return std::nullopt;
    s.pixels = Image(s.trim.w, s.trim.h);
    // uncompress takes the buffer's capacity here and puts the length it produced in its place. A
    // stream that unpacks to fewer bytes still returns Z_OK, hence the second comparison.
    uLongf outSize = static_cast<uLongf>(s.pixels.rgba.size());
    if (uncompress(s.pixels.rgba.data(), &outSize, reinterpret_cast<const Bytef*>(data.data() + header),
                   packedSize) != Z_OK ||
        outSize != s.pixels.rgba.size())
        return std::nullopt;
    return s;
}

void SpriteCache::Store(const std::string& key, const RenderedSprite& sprite) const {
    std::string out(kMagic, sizeof kMagic);
    for (int v : {sprite.ow, sprite.oh, sprite.trim.x, sprite.trim.y, sprite.trim.w, sprite.trim.h})
        PutLE<uint32_t>(out, static_cast<uint32_t>(v));
    // compress2 needs this worst-case room, then overwrites bound with the real length, to which
    // packed is cut before its size is recorded.
    uLongf bound = compressBound(static_cast<uLong>(sprite.pixels.rgba.size()));
    std::string packed(bound, '\0');
    // Fast level: the cache is read far more often than it is written, and inflate speed does
    // not depend on the level.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &bound, sprite.pixels.rgba.data(),
                  static_cast<uLong>(sprite.pixels.rgba.size()), 1) != Z_OK)
        throw std::runtime_error("cache: cannot compress sprite " + key);
    packed.resize(bound);
    PutLE<uint32_t>(out, static_cast<uint32_t>(packed.size()));
    out += packed;

    // An error here is not checked: if the folder is really missing, WriteEntry cannot open its
    // file and throws.
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // Two threads may store the same key at once (a thumbnail drawing its source).
    WriteEntry(PathOf(key), out);
}

void WriteEntry(const std::filesystem::path& path, std::string_view bytes) {
    // The temporary file sits in the target's folder, so the rename stays on one file system. Its
    // .tmp ending keeps Prune from taking it for an entry.
    auto tmp = path;
    tmp += "." + std::to_string(getpid()) + "-" +
           std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())) + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open ends here as well, since writing to an unopened stream leaves it in a
        // failed state.
        if (!f) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            throw std::runtime_error("cache: cannot write " + tmp.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("cache: cannot write " + path.string() + ": " + ec.message());
    }
}

// --- encoded outputs ----------------------------------------------------------------------------
// An entry: magic, the encoders' versions (length-prefixed), the size and digest of the bytes,
// the bytes.
namespace {

constexpr char kEncodedMagic[8] = {'W', 'S', 'E', 'N', 'C', '0', '0', '1'};

// Built once, from the versions the libraries report at run time, so swapping a shared library
// also turns older entries into misses.
const std::string& EncoderVersions() {
    static const std::string versions = std::string("zstd ") + ZSTD_versionString() + " libpng " +
                                        png_get_libpng_ver(nullptr) + " zlib " + zlibVersion();
    return versions;
}

}  // namespace

EncodedCache::EncodedCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path EncodedCache::PathOf(const std::string& digest) const {
    return folder_ / (digest + ".enc");
}

std::optional<std::string> EncodedCache::Load(const std::string& digest) const {
    std::ifstream in(PathOf(digest), std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string& versions = EncoderVersions();
    const size_t header = sizeof kEncodedMagic + 4 + versions.size() + 16;
    if (data.size() < header || std::memcmp(data.data(), kEncodedMagic, sizeof kEncodedMagic) != 0)
        return std::nullopt;
    const char* p = data.data() + sizeof kEncodedMagic;
    // Comparing the length first keeps a string that merely starts with the current versions from
    // matching.
    if (GetLE<uint32_t>(p) != versions.size() || std::memcmp(p + 4, versions.data(), versions.size()) != 0)
        return std::nullopt;
    p += 4 + versions.size();
    const uint64_t size = GetLE<uint64_t>(p), hash = GetLE<uint64_t>(p + 8);
    // Cannot wrap below zero, because data was found to be at least header bytes long above.
    if (data.size() - header != size) return std::nullopt;
    std::string bytes = data.substr(header);
    // The payload is stored as it came, with no checksum of its own, so this digest is what
    // reveals changed bytes.
    if (ContentHash().Add(bytes).Value() != hash) return std::nullopt;
    return bytes;
}

void EncodedCache::Store(const std::string& digest, std::string_view bytes) const {
    const std::string& versions = EncoderVersions();
    std::string out(kEncodedMagic, sizeof kEncodedMagic);
    PutLE<uint32_t>(out, static_cast<uint32_t>(versions.size()));
    out += versions;
    PutLE<uint64_t>(out, bytes.size());
    PutLE<uint64_t>(out, ContentHash().Add(bytes).Value());
    out += bytes;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    WriteEntry(PathOf(digest), out);
}

}  // namespace artpipe
