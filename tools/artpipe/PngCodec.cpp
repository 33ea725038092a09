/*
 * Converts between Image and PNG bytes held in memory. Encoding drives libpng's row writer, whose
 * callbacks append to a local string and whose errors come back through longjmp before being
 * thrown as exceptions. Decoding uses libpng's simplified API, which reports failure by return
 * value and needs no jump.
 */
#include "artpipe/PngCodec.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace artpipe {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// Must not return, since libpng cannot continue after an error. The jump carries only an int, so
// the text is stored in the caller's string first.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

std::string EncodePng(const Image& image) {
    if (image.width <= 0 || image.height <= 0)
        throw std::runtime_error("png: cannot encode an empty picture");
    // Both strings are built before setjmp, so a jump back skips no construction and the callbacks
    // can still use them.
    std::string out, error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    if (!png) throw std::runtime_error("png: out of memory");
    png_infop info = png_create_info_struct(png);
    // An error in any libpng call below lands here a second time with a non-zero value, so this
    // one branch frees both structs for every failure.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png: " + (error.empty() ? std::string("cannot encode") : error));
    }
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    // Adaptive row filters cost about 1.6x the time of one fixed filter but make the pages and
    // sprites some 15% smaller; a full rebuild stays far inside its time budget either way.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // Filter, compression level and IHDR have to be set by now, because this call writes the
    // header.
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, const_cast<png_bytep>(image.Pixel(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Image DecodePng(std::string_view bytes) {
    png_image desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&desc, bytes.data(), bytes.size()))
        throw std::runtime_error(std::string("png: ") + desc.message);
    // begin_read filled in the file's own format. Overwriting it makes finish_read convert grey,
    // palette and RGB files to four channels.
    desc.format = PNG_FORMAT_RGBA;
    // Checked before Image allocates: at the limit the pixels already take 16384 * 16384 * 4
    // bytes, which is 1 GiB.
    if (desc.width == 0 || desc.height == 0 || desc.width > 16384 || desc.height > 16384) {
        png_image_free(&desc);
        throw std::runtime_error("png: picture size out of range");
    }
    Image image(static_cast<int>(desc.width), static_cast<int>(desc.height));
    // A row stride of 0 means tightly packed rows, which is how Image stores them.
    if (!png_image_finish_read(&desc, nullptr, image.rgba.data(), 0, nullptr)) {
        std::string message = desc.message;
        png_image_free(&desc);
        throw std::runtime_error("png: " + message);
    }
    return image;
}

}  // namespace artpipe
