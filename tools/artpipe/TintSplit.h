#pragma once
// Recolourable art. An SVG marks the colours of its main fill on its root element,
//   <svg ... data-tint="FFF0B8 FFD86B F2B33D">
// (the lit face first or not: the lightest of them is the colour the player's pick replaces).
// From that one source the pipeline draws two more pictures beside the item's own:
//   <name>tint  the main fill alone in white and greys (the lightest mark white, the others a
//               grey of their lightness against it), for the game to multiply by the chosen colour
//   <name>over  everything else, untinted, with the main fill cut out of whatever it covers
// Drawn in that order, tint multiplied by a colour C, they give exactly the picture the SVG would
// give with its marked colours replaced by their greys times C, edges and outlines included.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "artpipe/Image.h"

namespace artpipe {

inline constexpr const char* kTintSuffix = "tint";
inline constexpr const char* kOverSuffix = "over";

// The colours of the root element's data-tint attribute (RRGGBB, blank separated); nothing when
// the document has no mark. Throws std::runtime_error for a mark that is not a list of colours.
std::optional<std::vector<uint32_t>> ReadTintMark(std::string_view svg);

// The grey (0..255, the same in every channel) each marked colour becomes in the tint picture.
std::vector<uint8_t> TintGreys(const std::vector<uint32_t>& colours);

// The document with every "#RRGGBB" naming a colour of `from` (any case) replaced by the colour
// at the same place in `to`.
std::string ReplaceColours(std::string_view svg, const std::vector<uint32_t>& from,
                           const std::vector<uint32_t>& to);

struct TintLayers {
    Image tint;
    Image over;
};

// Splits a marked document into its two pictures; `render` draws a document text the way the
// caller draws the item's own picture (same canvas, same placement).
TintLayers SplitTint(std::string_view svg, const std::vector<uint32_t>& colours,
                     const std::function<Image(std::string_view)>& render);

}  // namespace artpipe
