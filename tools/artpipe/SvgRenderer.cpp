/*
 * Draws SVG text into straight-alpha pictures. Each public call parses the document afresh through
 * Open and gets its size from SizeOf; the two render calls then go through Draw, which paints on a
 * cairo surface and converts the result with Unpremultiply. Failures from either library become
 * std::runtime_error, and no handle or parsed document is kept between calls.
 */
#include "artpipe/SvgRenderer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace artpipe {
namespace {

// Anything bigger is a typo in the document, not art; refuse before allocating for it.
constexpr int kMaxCanvas = 16384;

// The handle is a GObject, so it is released by dropping a reference rather than with delete.
struct HandleDeleter {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;

Handle Open(std::string_view svg) {
    GError* error = nullptr;
    RsvgHandle* h =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!h) {
        std::string message = error ? error->message : "unreadable SVG";
        if (error) g_error_free(error);
        throw std::runtime_error("svg: " + message);
    }
    // Art is drawn in CSS pixels; a fixed DPI keeps physical units (mm, pt) the same on every machine.
    rsvg_handle_set_dpi(h, 96.0);
    return Handle(h);
}

SvgSize SizeOf(RsvgHandle* h) {
    SvgSize size;
    // Fails when the width or height cannot be turned into pixels, for example when it is a
    // percentage. A zero size is also passed on to the viewBox below.
    if (rsvg_handle_get_intrinsic_size_in_pixels(h, &size.width, &size.height) && size.width > 0 &&
        size.height > 0)
        return size;
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width, height;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(h, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
    // An icon with only viewBox="0 0 24 24" measures 24 by 24.
    if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) return SvgSize{viewBox.width, viewBox.height};
    throw std::runtime_error("svg: the document has no width/height in pixels and no viewBox");
}

// Cairo stores colour already multiplied by alpha, while Image wants it undivided by coverage, so
// each channel is divided by alpha again.
void Unpremultiply(cairo_surface_t* surface, Image& out) {
    // Finishes pending drawing, which cairo requires before the pixel memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < out.height; ++y) {
        // Rows are stepped by the stride, which may be larger than width * 4. Pixels are read as
        // whole 32-bit words because ARGB32 is defined in native byte order, so the shifts work on
        // any machine.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        uint8_t* dst = out.Pixel(0, y);
        for (int x = 0; x < out.width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            // Handled apart to avoid dividing by zero. Fully transparent pixels all become zero.
            if (a == 0) {
                dst[0] = dst[1] = dst[2] = dst[3] = 0;
            } else {
                const uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                // Adding a / 2 rounds to nearest. Red 64 at alpha 128 gives (16320 + 64) / 128 =
                // 128, and a channel equal to alpha gives 255, so premultiplied values cannot
                // overflow the byte.
                dst[0] = static_cast<uint8_t>((r * 255 + a / 2) / a);
                dst[1] = static_cast<uint8_t>((g * 255 + a / 2) / a);
                dst[2] = static_cast<uint8_t>((b * 255 + a / 2) / a);
                dst[3] = static_cast<uint8_t>(a);
            }
            dst += 4;
        }
    }
}

Image Draw(RsvgHandle* h, SvgSize docSize, int width, int height, double scale, double offsetX,
           double offsetY) {
    if (width <= 0 || height <= 0 || width > kMaxCanvas || height > kMaxCanvas)
        throw std::runtime_error("svg: canvas " + std::to_string(width) + "x" + std::to_string(height) +
                                 " is out of range");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo returns an error surface instead of null, so the status has to be asked for, and even
    // a failed surface has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::runtime_error("svg: cannot allocate the canvas");
    }
    cairo_t* cr = cairo_create(surface);
    // Translating before scaling keeps the offset in canvas pixels. With scale 2 and offset 10,
    // document x = 5 lands at 20; the other order would put it at 30.
    cairo_translate(cr, offsetX, offsetY);
    cairo_scale(cr, scale, scale);
    // The viewport is in document units, since the context already applies the scale.
    RsvgRectangle viewport{0, 0, docSize.width, docSize.height};
    GError* error = nullptr;
    const bool ok = rsvg_handle_render_document(h, cr, &viewport, &error);
    cairo_destroy(cr);
    if (!ok) {
        std::string message = error ? error->message : "render failed";
        if (error) g_error_free(error);
        cairo_surface_destroy(surface);
        throw std::runtime_error("svg: " + message);
    }
    Image out(width, height);
    Unpremultiply(surface, out);
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace

SvgSize MeasureSvg(std::string_view svg) {
    // The temporary handle lives until the end of the full expression, so the raw pointer stays
    // valid throughout SizeOf.
    return SizeOf(Open(svg).get());
}

Image RenderSvg(std::string_view svg, double scale) {
    Handle h = Open(svg);
    const SvgSize size = SizeOf(h.get());
    const double w = std::round(size.width * scale), h2 = std::round(size.height * scale);
    // Written as a negated condition so that NaN fails too. It has to come before the casts,
    // because converting a double outside the int range is undefined.
    if (!(w >= 1 && h2 >= 1 && w <= kMaxCanvas && h2 <= kMaxCanvas))
        throw std::runtime_error("svg: size " + std::to_string(size.width * scale) + "x" +
                                 std::to_string(size.height * scale) + " is out of range");
    return Draw(h.get(), size, static_cast<int>(w), static_cast<int>(h2), scale, 0, 0);
}

Image RenderSvgPlaced(std::string_view svg, int width, int height, double scale, double offsetX,
                      double offsetY) {
    Handle h = Open(svg);
    return Draw(h.get(), SizeOf(h.get()), width, height, scale, offsetX, offsetY);
}

std::string RendererVersion() {
    // The librsvg numbers come from the headers at compile time, while the cairo version is asked
    // from the library at run time.
    return "librsvg " + std::to_string(LIBRSVG_MAJOR_VERSION) + "." + std::to_string(LIBRSVG_MINOR_VERSION) +
           "." + std::to_string(LIBRSVG_MICRO_VERSION) + ", cairo " + cairo_version_string();
}

}  // namespace artpipe
