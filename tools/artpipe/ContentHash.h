#pragma once
// A 64-bit FNV-1a digest for cache keys. Every piece is length-prefixed so ("ab","c") and
// ("a","bc") never collide by construction.
#include <cstdint>
#include <string>
#include <string_view>

namespace artpipe {

class ContentHash {
public:
    ContentHash& Add(std::string_view bytes);
    ContentHash& Add(uint64_t value);
    uint64_t Value() const { return h_; }
    // 16 lower-case hexadecimal digits.
    std::string Hex() const;

private:
    void Mix(const void* data, size_t size);
    uint64_t h_ = 14695981039346656037ull;
};

}  // namespace artpipe
