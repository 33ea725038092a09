#pragma once
// SVG to straight-alpha RGBA through librsvg and cairo.
#include <string>
#include <string_view>

#include "artpipe/Image.h"

namespace artpipe {

struct SvgSize {
    double width = 0, height = 0;
};

// The document's own size in pixels: its width/height, or its viewBox when those are missing.
// Throws std::runtime_error for data librsvg cannot read or a document without any size.
SvgSize MeasureSvg(std::string_view svg);

// Renders the document at `scale` onto a canvas of its own size times `scale` (rounded).
Image RenderSvg(std::string_view svg, double scale = 1.0);

// Renders onto a canvas of width x height, drawing the document scaled by `scale` with its
// origin at (offsetX, offsetY) on the canvas.
Image RenderSvgPlaced(std::string_view svg, int width, int height, double scale, double offsetX,
                      double offsetY);

// librsvg's version, part of every cache key: another renderer may draw other pixels.
std::string RendererVersion();

}  // namespace artpipe
