// Fuzz entry for the atlas page reader: any bytes either parse or fail with a message, and a page
// that parses decodes or reports a corrupt band, never writing outside its pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "engine/PixelPage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::PixelPage page;
    try {
        page = engine::PixelPage::Parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    if (page.Width() <= 0 || page.Height() <= 0) std::abort();
    // A header may claim a 16384-pixel square page; the game would give it a gigabyte of
    // texture, the fuzzer's memory limit wouldn't. Decoding is checked on pages up to 4 MB.
    const size_t pixels = static_cast<size_t>(page.Width()) * static_cast<size_t>(page.Height());
    if (pixels > (size_t{1} << 20)) return 0;
    std::string error;
    const std::vector<uint8_t> rgba = page.DecodeRGBA(error);
    if (rgba.empty() == error.empty()) std::abort();
    if (!rgba.empty() && rgba.size() != pixels * 4) std::abort();
    // A pitch wider than a row goes through the staging path.
    const int pitch = page.Width() * 4 + 16;
    std::vector<uint8_t> padded(static_cast<size_t>(pitch) * static_cast<size_t>(page.Height()));
    std::string padError;
    const bool decoded = page.Decode(padded.data(), pitch, 2, padError);
    if (decoded == rgba.empty()) std::abort();
    return 0;
}
