/*
 * Folds bytes and integers into one running 64-bit state, so the digest depends on the order of
 * the Add calls.
 */
#include "artpipe/ContentHash.h"

namespace artpipe {

void ContentHash::Mix(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = h_;
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    h_ = h;
}

ContentHash& ContentHash::Add(std::string_view bytes) {
    Add(static_cast<uint64_t>(bytes.size()));
    Mix(bytes.data(), bytes.size());
    return *this;
}

ContentHash& ContentHash::Add(uint64_t value) {
    unsigned char le[8];
    // The fixed low-byte-first order gives big- and little-endian machines the same digest.
    for (int i = 0; i < 8; ++i) le[i] = static_cast<unsigned char>(value >> (8 * i));
    Mix(le, sizeof le);
    return *this;
}

std::string ContentHash::Hex() const {
    static const char* digits = "0123456789abcdef";
    std::string out(16, '0');
    // The lowest nibble goes last: a state of 0x1f gives fourteen zeros, then "1f".
    for (int i = 0; i < 16; ++i) out[15 - i] = digits[(h_ >> (4 * i)) & 0xf];
    return out;
}

}  // namespace artpipe
