#pragma once
// The index that sits next to an atlas's page images ("<atlas>.atlas.json"). The art pipeline
// writes it and the engine reads it back, so both sides share this one parser/writer.
//
// Geometry is in pixels with a top-left origin: (x, y, w, h) is the trimmed picture inside page
// `page`, (ow, oh) the authored canvas size and (ox, oy) where the trimmed picture sits on that
// canvas. The pivot (px, py) is normalised with a bottom-left origin; border is the 9-slice
// border (left, top, right, bottom) and stays all zero for plain sprites. "opaque" marks a sprite
// whose every trimmed pixel is fully opaque, so the renderer may draw it without blending.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AtlasSpriteInfo {
    std::string name;
    int page = 0, x = 0, y = 0, w = 0, h = 0, ow = 0, oh = 0, ox = 0, oy = 0;
    float px = 0.5f, py = 0.5f;
    std::array<int, 4> border{};
    bool opaque = false;

    bool HasBorder() const { return border != std::array<int, 4>{}; }
    bool operator==(const AtlasSpriteInfo&) const = default;
};

struct AtlasIndex {
    // Page image file names, relative to the folder of the index file.
    std::vector<std::string> pages;
    std::map<std::string, AtlasSpriteInfo> sprites;

    // Throws std::runtime_error naming the problem (bad JSON, a missing or mistyped field, a
    // page number without a page, a trimmed rect that does not fit its canvas).
    static AtlasIndex Parse(std::string_view json);
    // Stable text: pages in order, sprites sorted by name, one sprite per line.
    std::string ToJson() const;

    const AtlasSpriteInfo* Find(std::string_view name) const;
    // Where an atlas built with parts keeps a sprite on a page of its own: the sprite's rect on its
    // atlas page with the extruded edge around it (AtlasSpriteInfo's x, y less the padding).
    // "Atlas/Sources/Dress/img/DressImg", "1001" -> "Atlas/Sources/Dress/img/DressImg_parts/1001.pxz".
    static std::string PartFile(std::string_view atlasPath, std::string_view sprite);
    bool operator==(const AtlasIndex&) const = default;
};

}  // namespace engine
