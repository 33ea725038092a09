#include "engine/PngEncoder.h"

#include <png.h>

#include <csetjmp>

namespace engine {
namespace {

struct Writer {
    std::vector<uint8_t>* out;
    std::string* error;
};

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* w = static_cast<Writer*>(png_get_io_ptr(png));
    w->out->insert(w->out->end(), data, data + length);
}

void OnFlush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
    auto* w = static_cast<Writer*>(png_get_error_ptr(png));
    *w->error = message ? message : "libpng failed";
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

struct Rows {
    const uint8_t* base;
    size_t rowBytes;
    int width, height;
    bool rgb;
    int level;
};

// Everything libpng owns is made and released here, on both paths; the only state that crosses
// the jump lives behind the two references, so nothing local can be clobbered.
bool Write(Writer& writer, const Rows& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &writer, OnWrite, OnFlush);
    png_set_compression_level(png, rows.level);
    // One cheap filter for every row: the adaptive choice costs more than it saves at this level.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height), 8,
                 rows.rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < rows.height; ++y)
        png_write_row(png, const_cast<png_bytep>(rows.base + rows.rowBytes * static_cast<size_t>(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

PngResult EncodePng(const ImageRGBA& image, PngChannels channels, int level) {
    PngResult result;
    if (image.Empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        result.error = "the picture is empty or its pixels do not match its size";
        return result;
    }
    const bool rgb = channels == PngChannels::RGB;
    const size_t rowBytes = static_cast<size_t>(image.width) * (rgb ? 3 : 4);
    // Rows in the output's channel layout; for RGBA the image's own rows serve.
    std::vector<uint8_t> packed;
    if (rgb) {
        packed.resize(rowBytes * image.height);
        const uint8_t* src = image.rgba.data();
        uint8_t* dst = packed.data();
        const size_t n = static_cast<size_t>(image.width) * image.height;
        for (size_t i = 0; i < n; ++i, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    const uint8_t* base = rgb ? packed.data() : image.rgba.data();

    Writer writer{&result.bytes, &result.error};
    const Rows rows{base, rowBytes, image.width, image.height, rgb, level < 0 ? 0 : level > 9 ? 9 : level};
    if (!Write(writer, rows)) {
        result.bytes.clear();
        if (result.error.empty()) result.error = "libpng failed";
    }
    return result;
}

}  // namespace engine
