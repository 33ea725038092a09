#pragma once
// PNG in and out of memory. Encoding writes no time stamp or other varying chunk, so the same
// picture always gives the same bytes.
#include <string>
#include <string_view>

#include "artpipe/Image.h"

namespace artpipe {

// Throws std::runtime_error when libpng refuses the picture.
std::string EncodePng(const Image& image);
// Throws std::runtime_error naming the problem for data that is not a readable PNG.
Image DecodePng(std::string_view bytes);

}  // namespace artpipe
