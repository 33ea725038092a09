#pragma once
// PNG encoding straight through libpng, safe to run on any thread: it touches nothing but its
// arguments. Pictures the player keeps (room captures, the character picture) are encoded here,
// off the main thread, with a fast setting: a capture is written once and shared, so a few percent
// of file size matter less than the time the player waits for the toast.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Texture.h"

namespace engine {

enum class PngChannels { RGB, RGBA };

struct PngResult {
    std::vector<uint8_t> bytes;
    std::string error;  // empty on success
    explicit operator bool() const { return error.empty(); }
};

// Encodes `image` (straight RGBA); RGB drops the alpha channel. `level` is zlib's 0..9.
PngResult EncodePng(const ImageRGBA& image, PngChannels channels, int level = 1);

}  // namespace engine
