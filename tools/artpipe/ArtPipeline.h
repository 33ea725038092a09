#pragma once
// Build-time art: every folder below the source root that holds SVG files is one atlas, named by
// its path below the root ("Atlas/Static/dresscommon"). Each atlas becomes
//   <out>/<atlas>.atlas.json        the index (engine::AtlasIndex)
//   <out>/<atlas>_<n>.pxz           its pages (engine::PixelPage), at most kMaxPageSide on a side
//   <out>/sprites/<atlas>/<name>.png  every sprite on its full canvas, one file each
//
// Per sprite, an optional "<name>.meta.json" beside the SVG holds
//   "border": [l, t, r, b]   9-slice border in SVG pixels (scaled with "scale"); a sprite with a
//                            border is not trimmed, so its border stays where it was drawn
//   "pivot":  [px, py]       normalised, bottom-left origin, default 0.5, 0.5
//   "scale":  s              render scale, default 1
//
// A folder may also hold "thumbs.json", which makes catalogue thumbnails out of another atlas's
// sprites, re-rendered from the SVG so they stay sharp at any fit:
//   {"from": "Atlas/Sources/Dress/img/DressImg", "size": [w, h], "padding": p,
//    "sprites": ["1001", ...]}                     names to make, or instead
//    "table": "../resources/Table/deploy_dressup.json", "where": {"BigEquipTypeID": 2}
//                                                  every row of a line-per-record table (path
//                                                  relative to the source root) that matches,
//                                                  named by its "ID" (or "idField")
// A folder may hold "parts.json" (any content): its atlas then also writes every sprite as a page
// file of its own, <out>/<atlas>_parts/<name>.pxz (engine::AtlasIndex::PartFile), for pictures the
// game assembles into pages of what it draws together (the worn items of a character).
//
// The content of each source sprite is fitted, centred, into w x h less the padding. An SVG of the
// same name in the folder is a hand-drawn thumbnail and wins.
//
// A sprite whose trimmed picture is larger than a page (less the padding) is an error naming its
// file; so is an unreadable SVG or meta file. An atlas with an error keeps its previous outputs,
// the others are built, and the run reports failure.
//
// Rendered sprites are kept in the cache folder under a key made of the SVG, its scale and the
// tool and renderer versions; an atlas is rebuilt only when one of its sprites or its layout
// data changed; within a rebuilt atlas only the pages whose pixels changed and the sprites that were
// drawn again are encoded, and every output file is compared before it is written.
//
// The cache folder also keeps every encoded output under the digest of what it was made from
// (kLayoutVersion, the page's pixels or the sprite's key) and the encoders' versions, so a new
// build folder whose sources were built before anywhere with the same cache (a clean build, a
// second tree) copies its pages instead of encoding them. The state of one output folder (what
// was written there last time) is kept in `state`, by default in the cache folder; builds that
// share one cache folder give each its own. A shared folder is pruned of what none of the sources
// asked for in two weeks.
#include <filesystem>
#include <string>
#include <vector>

namespace artpipe {

inline constexpr int kMaxPageSide = 2048;
// Extruded edge pixels around every sprite on a page.
inline constexpr int kPadding = 2;
inline constexpr const char* kToolVersion = "ws-artpipe 1";
// Changes when packing or the page format change: atlases are laid out again, sprites are not
// rendered again.
inline constexpr const char* kLayoutVersion = "zstd pages 3";

struct ArtPipelineOptions {
    std::filesystem::path src;
    std::filesystem::path out;
    std::filesystem::path cache;
    int jobs = 0;                 // 0: one per hardware thread
    std::filesystem::path state;  // empty: <cache>/state.json
};

struct ArtPipelineResult {
    int atlases = 0;       // atlases found in the sources
    int sprites = 0;       // sprites found, thumbnails included
    int rendered = 0;      // sprites drawn by the renderer in this run (cache misses)
    int atlasesBuilt = 0;  // atlases whose outputs were produced again
    int filesWritten = 0;  // output files whose bytes changed
    int filesEncoded = 0;  // pages and sprite pictures encoded (the rest were as last time)
    int filesReused = 0;   // outputs copied from the cache instead of encoded
    int filesRemoved = 0;  // outputs of sprites or atlases that are gone
    std::vector<std::string> warnings;
    std::vector<std::string> errors;

    bool Ok() const { return errors.empty(); }
};

ArtPipelineResult RunArtPipeline(const ArtPipelineOptions& options);

}  // namespace artpipe
