#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "artpipe/ArtPipeline.h"
#include "artpipe/Image.h"
#include "artpipe/PngCodec.h"
#include "artpipe/SvgRenderer.h"
#include "artpipe/TintSplit.h"
#include "engine/AtlasIndex.h"
#include "engine/PixelPage.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using artpipe::Image;
using artpipe::Rect;
using engine::AtlasIndex;

namespace {

// The folder is fixed at build time by the macro. A test that edits art must copy this tree into
// its TempDir first, or it would change the input of the other tests.
const fs::path kFixtures = fs::path(WARDROBE_TEST_DATA) / "art";

// Reads in binary so that byte comparisons are exact. A file that cannot be opened records a
// failure and gives an empty string, and the test carries on; the ASSERT macros cannot be used
// here because they need a function returning void.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    EXPECT_TRUE(in) << p;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces a file that already exists. The stream is a temporary, so it is closed at the end of
// the statement and the text is there for the next pipeline run.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The rectangle covers the whole canvas, so with an opaque colour trimming takes nothing away and
// the packed size equals w by h.
std::string SolidSvg(int w, int h, const std::string& colour) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\"><rect width=\"100%\" height=\"100%\" fill=\"" + colour + "\"/></svg>";
}

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = testsupport::FreshTempFolder("ws-artpipe-test-" + std::to_string(counter++));
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& operator*() const { return path_; }
    fs::path operator/(const std::string& sub) const { return path_ / sub; }

private:
    fs::path path_;
};

artpipe::ArtPipelineResult Pipe(const fs::path& src, const fs::path& out, const fs::path& cache,
                                int jobs = 2) {
    return artpipe::RunArtPipeline({src, out, cache, jobs, {}});
}

// Keys are paths relative to root with forward slashes, so two trees under different roots can be
// compared name by name.
std::map<std::string, std::string> AllFiles(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[e.path().lexically_relative(root).generic_string()] = Read(e.path());
    return files;
}

// Compares row by row because the two images may differ in width, which puts their rows at
// different distances in memory. Each pixel is 4 bytes, alpha included. Both rectangles must lie
// inside their images; only their sizes are checked.
bool SamePixels(const Image& a, Rect ra, const Image& b, Rect rb) {
    if (ra.w != rb.w || ra.h != rb.h) return false;
    for (int y = 0; y < ra.h; ++y)
        if (std::memcmp(a.Pixel(ra.x, ra.y + y), b.Pixel(rb.x, rb.y + y), static_cast<size_t>(ra.w) * 4) != 0)
            return false;
    return true;
}

// The right and bottom edges of keep are exclusive: with x 2 and w 3, columns 2, 3 and 4 are
// inside and column 5 is not. Only the alpha byte counts, so a transparent pixel may hold any
// colour.
bool TransparentOutside(const Image& image, Rect keep) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool inside = x >= keep.x && x < keep.x + keep.w && y >= keep.y && y < keep.y + keep.h;
            if (!inside && image.Pixel(x, y)[3] != 0) return false;
        }
    return true;
}

// pages runs parallel to index.pages, so a sprite's page number can be used on either.
struct LoadedAtlas {
    AtlasIndex index;
    std::vector<Image> pages;
};

// Page names in the index are relative to the index's own folder. For "Atlas/Static/kit" the index
// is Atlas/Static/kit.atlas.json, and its page kit_0.pxz is looked for in Atlas/Static.
LoadedAtlas LoadAtlas(const fs::path& out, const std::string& atlas) {
    LoadedAtlas a;
    a.index = AtlasIndex::Parse(Read(out / (atlas + ".atlas.json")));
    const fs::path dir = (out / atlas).parent_path();
    for (const std::string& page : a.index.pages) {
        const engine::PixelPage packed = engine::PixelPage::Parse(Read(dir / page));
        Image img(packed.Width(), packed.Height());
        std::string error;
        img.rgba = packed.DecodeRGBA(error);
        // A page that fails to decode is recorded as a failure but still added below, so that the
        // page numbers after it keep their meaning.
        EXPECT_EQ(error, "") << page;
        a.pages.push_back(std::move(img));
    }
    return a;
}

}  // namespace

// The core promise: what the engine reads back from a page is exactly what the SVG draws, at
// its original size and in its original place on the canvas.
TEST(ArtPipelineTest, PackedSpritesMatchADirectRender) {
    TempDir tmp;
    const auto result = Pipe(kFixtures, tmp / "res", tmp / "cache");
    ASSERT_TRUE(result.Ok()) << result.errors.front();

    struct Case {
        std::string atlas, name;
        double scale;
        bool trimmed;
    };
    const Case cases[] = {
        {"Atlas/Static/kit", "star", 1, true},
        {"Atlas/Static/kit", "frame", 1, false},  // 9-slice: kept whole
        {"Atlas/Static/kit", "blank", 1, true},
        {"Atlas/Static/kit", "glow", 2, true},  // soft alpha, drawn at twice its size
        {"Atlas/Sources/Dress/img/DressImg", "1001", 1, true},
        {"Atlas/Sources/Dress/img/DressImg", "1002line", 1, true},
        {"Atlas/Sources/Dress/thumb/hair", "1003", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atlas + "/" + c.name);
        const LoadedAtlas atlas = LoadAtlas(tmp / "res", c.atlas);
        const auto* s = atlas.index.Find(c.name);
        ASSERT_NE(s, nullptr);
        const Image full = artpipe::RenderSvg(Read(kFixtures / c.atlas / (c.name + ".svg")), c.scale);
        EXPECT_EQ(s->ow, full.width);
        EXPECT_EQ(s->oh, full.height);
        const Rect expected = c.trimmed ? artpipe::OpaqueBounds(full) : Rect{0, 0, full.width, full.height};
        EXPECT_EQ((Rect{s->ox, s->oy, s->w, s->h}), expected);
        EXPECT_TRUE(TransparentOutside(full, expected));
        ASSERT_LT(s->page, static_cast<int>(atlas.pages.size()));
        const Image& page = atlas.pages[s->page];
        EXPECT_TRUE(SamePixels(page, Rect{s->x, s->y, s->w, s->h}, full, expected));
        // Marked opaque exactly when the renderer may skip blending: every trimmed pixel solid.
        bool solid = true;
        for (int y = expected.y; y < expected.y + expected.h; ++y)
            for (int x = expected.x; x < expected.x + expected.w; ++x)
                solid = solid && full.Pixel(x, y)[3] == 255;
        EXPECT_EQ(s->opaque, solid);
        // Edge pixels are repeated outwards so filtering at the sprite's edge reads no neighbour.
        ASSERT_GE(s->x, artpipe::kPadding);
        EXPECT_TRUE(SamePixels(page, Rect{s->x - 2, s->y, 1, s->h}, page, Rect{s->x, s->y, 1, s->h}));
        EXPECT_TRUE(SamePixels(page, Rect{s->x, s->y + s->h + 1, s->w, 1}, page,
                               Rect{s->x, s->y + s->h - 1, s->w, 1}));
        // The one-file-per-sprite copy is the whole canvas.
        EXPECT_EQ(artpipe::DecodePng(Read(tmp / "res" / "sprites" / c.atlas / (c.name + ".png"))), full);
    }

    const AtlasIndex kit = LoadAtlas(tmp / "res", "Atlas/Static/kit").index;
    EXPECT_EQ(kit.pages, std::vector<std::string>{"kit_0.pxz"});
    EXPECT_EQ(kit.sprites.at("frame").border, (std::array<int, 4>{10, 10, 10, 10}));
    EXPECT_FLOAT_EQ(kit.sprites.at("frame").px, 0.0f);
    EXPECT_FLOAT_EQ(kit.sprites.at("frame").py, 1.0f);
    EXPECT_FLOAT_EQ(kit.sprites.at("star").px, 0.5f);
    EXPECT_EQ((Rect{0, 0, kit.sprites.at("blank").w, kit.sprites.at("blank").h}), (Rect{0, 0, 1, 1}));
}

// Thumbnails: rows of the table that match become thumbnails fitted into the frame, a hand-drawn
// SVG wins over the made one, and a row without a worn image is reported, not fatal.
TEST(ArtPipelineTest, ThumbnailsAreFittedFromWornImages) {
    TempDir tmp;
    const auto result = Pipe(kFixtures, tmp / "res", tmp / "cache");
    ASSERT_TRUE(result.Ok());
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("\"1004\""), std::string::npos) << result.warnings[0];

    const LoadedAtlas thumbs = LoadAtlas(tmp / "res", "Atlas/Sources/Dress/thumb/hair");
    std::vector<std::string> names;
    for (const auto& [name, s] : thumbs.index.sprites) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"1001", "1003"}));

    const auto& t = thumbs.index.sprites.at("1001");
    EXPECT_EQ(t.ow, 48);
    EXPECT_EQ(t.oh, 48);
    // The content is scaled up to touch the padding on its long side and centred on the other.
    const int padding = 4;
    const bool fillsWidth = std::abs(t.ox - padding) <= 1 && std::abs(t.ox + t.w - (48 - padding)) <= 1;
    const bool fillsHeight = std::abs(t.oy - padding) <= 1 && std::abs(t.oy + t.h - (48 - padding)) <= 1;
    EXPECT_TRUE(fillsWidth || fillsHeight) << t.ox << "," << t.oy << " " << t.w << "x" << t.h;
    EXPECT_LE(std::abs((t.ox + t.w / 2.0) - 24.0), 1.0);
    EXPECT_LE(std::abs((t.oy + t.h / 2.0) - 24.0), 1.0);
}

// A thumbnail rule may draw each sprite's overlay (a hair's light, which carries its outline; a
// held item's hand) over the tinted thumbnail, with a tint of its own.
TEST(ArtPipelineTest, ThumbnailOverlaysAreDrawnOverTheTintedPicture) {
    struct Case {
        const char* rule;
        std::array<uint8_t, 3> base, overlay;
    };
    const std::vector<Case> cases = {
        {R"({"from":"Atlas/Img","size":[20,20],"sprites":[7],"tint":"FF0000","overlay":"light"})",
         {255, 0, 0},
         {0x5A, 0x38, 0x48}},
        {R"({"from":"Atlas/Img","size":[20,20],"sprites":[7],"overlay":"line","overlayTint":"00FF00"})",
         {255, 255, 255},
         {0, 255, 0}},
        {R"({"from":"Atlas/Img","size":[20,20],"sprites":[7],"tint":"0000FF"})", {0, 0, 255}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        TempDir tmp;
        const fs::path src = tmp / "src";
        // A white square on a 100 x 100 canvas; the overlays cover its top-left quarter.
        Write(src / "Atlas/Img/7.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
              R"(<rect x="30" y="30" width="40" height="40" fill="#FFFFFF"/></svg>)");
        Write(src / "Atlas/Img/7light.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
              R"(<rect x="30" y="30" width="20" height="20" fill="#5A3848"/></svg>)");
        Write(src / "Atlas/Img/7line.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
              R"(<rect x="30" y="30" width="20" height="20" fill="#FFFFFF"/></svg>)");
        Write(src / "Atlas/Thumb/thumbs.json", c.rule);
        const auto result = Pipe(src, tmp / "res", tmp / "cache");
        ASSERT_TRUE(result.Ok());
        const LoadedAtlas thumbs = LoadAtlas(tmp / "res", "Atlas/Thumb");
        ASSERT_TRUE(thumbs.index.sprites.count("7"));
        const auto& t = thumbs.index.sprites.at("7");
        auto at = [&](int x, int y) {
            const uint8_t* p =
                thumbs.pages.at(static_cast<size_t>(t.page)).Pixel(t.x + x - t.ox, t.y + y - t.oy);
            return std::array<uint8_t, 3>{p[0], p[1], p[2]};
        };
        EXPECT_EQ(at(15, 15), c.base);
        EXPECT_EQ(at(4, 4), c.overlay);
    }
}

TEST(ArtPipelineTest, ManySpritesSpillOntoMorePagesNoneLargerThanTheLimit) {
    TempDir tmp;
    const char* colours[] = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#00ffff",
                             "#ff00ff", "#800000", "#008000", "#000080", "#808000"};
    for (int i = 0; i < 10; ++i)
        Write(tmp / ("art/Atlas/Big/s" + std::to_string(i) + ".svg"), SolidSvg(1000, 900 + i, colours[i]));
    const auto result = Pipe(tmp / "art", tmp / "res", tmp / "cache");
    ASSERT_TRUE(result.Ok()) << result.errors.front();

    const LoadedAtlas atlas = LoadAtlas(tmp / "res", "Atlas/Big");
    EXPECT_GE(atlas.pages.size(), 3u);
    for (const Image& page : atlas.pages) {
        EXPECT_LE(page.width, artpipe::kMaxPageSide);
        EXPECT_LE(page.height, artpipe::kMaxPageSide);
    }
    std::vector<const engine::AtlasSpriteInfo*> all;
    for (const auto& [name, s] : atlas.index.sprites) all.push_back(&s);
    ASSERT_EQ(all.size(), 10u);
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& a = *all[i];
        const Image full = artpipe::RenderSvg(SolidSvg(1000, 900 + static_cast<int>(i), colours[i]));
        EXPECT_TRUE(SamePixels(atlas.pages[a.page], Rect{a.x, a.y, a.w, a.h}, full,
                               Rect{0, 0, 1000, 900 + static_cast<int>(i)}))
            << a.name;
        EXPECT_TRUE(a.opaque) << a.name;
        for (size_t j = i + 1; j < all.size(); ++j) {
            const auto& b = *all[j];
            if (a.page != b.page) continue;
            const int gap = 2 * artpipe::kPadding;
            const bool apart = a.x + a.w + gap <= b.x || b.x + b.w + gap <= a.x || a.y + a.h + gap <= b.y ||
                               b.y + b.h + gap <= a.y;
            EXPECT_TRUE(apart) << a.name << " and " << b.name << " are closer than their padding";
        }
    }
}

// Sprites a screen shows first are grouped onto pages of their own, so that screen decodes only
// those; the others keep the atlas's first pages. Moving a sprite into a group re-packs the atlas.
TEST(ArtPipelineTest, PageGroupsPackOntoPagesOfTheirOwn) {
    TempDir tmp;
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
        Write(tmp / ("art/Atlas/Kit/" + std::string(names[i]) + ".svg"),
              SolidSvg(40 + 10 * i, 30, "#3366cc"));
    Write(tmp / "art/Atlas/Kit/b.meta.json", R"({"page":"start"})");
    Write(tmp / "art/Atlas/Kit/d.meta.json", R"({"page":"start"})");
    Write(tmp / "art/Atlas/Kit/e.meta.json", R"({"page":"title"})");
    ASSERT_TRUE(Pipe(tmp / "art", tmp / "res", tmp / "cache").Ok());
    LoadedAtlas atlas = LoadAtlas(tmp / "res", "Atlas/Kit");
    ASSERT_EQ(atlas.pages.size(), 3u);
    const auto& sprites = atlas.index.sprites;
    EXPECT_EQ(sprites.at("a").page, 0);
    EXPECT_EQ(sprites.at("c").page, 0);
    EXPECT_EQ(sprites.at("b").page, 1);
    EXPECT_EQ(sprites.at("d").page, 1);
    EXPECT_EQ(sprites.at("e").page, 2);
    // A group's page is cut to what it holds.
    EXPECT_LE(atlas.pages[1].width, 50 + 70 + 4 * artpipe::kPadding);
    EXPECT_EQ(atlas.pages[2].width, 80 + 2 * artpipe::kPadding);
    for (const auto& [name, s] : sprites) {
        const Image full = artpipe::RenderSvg(SolidSvg(s.w, 30, "#3366cc"));
        EXPECT_TRUE(SamePixels(atlas.pages[s.page], Rect{s.x, s.y, s.w, s.h}, full, Rect{0, 0, s.w, s.h}))
            << name;
    }

    Write(tmp / "art/Atlas/Kit/a.meta.json", R"({"page":"title"})");
    const auto moved = Pipe(tmp / "art", tmp / "res", tmp / "cache");
    ASSERT_TRUE(moved.Ok());
    EXPECT_EQ(moved.rendered, 0);
    EXPECT_EQ(moved.atlasesBuilt, 1);
    atlas = LoadAtlas(tmp / "res", "Atlas/Kit");
    EXPECT_EQ(atlas.index.sprites.at("a").page, atlas.index.sprites.at("e").page);
    EXPECT_FALSE(fs::exists(tmp / "res/Atlas/Kit_3.pxz"));
}

TEST(ArtPipelineTest, SameInputGivesIdenticalBytes) {
    TempDir tmp;
    ASSERT_TRUE(Pipe(kFixtures, tmp / "a", tmp / "cacheA", 1).Ok());
    ASSERT_TRUE(Pipe(kFixtures, tmp / "b", tmp / "cacheB", 4).Ok());
    const auto a = AllFiles(tmp / "a"), b = AllFiles(tmp / "b");
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name;
        EXPECT_TRUE(bytes == it->second) << name;
    }
}

// Builds sharing one cache folder, each with its own state: a second output folder of the same
// art is copied from the cache byte for byte, and a damaged entry is only encoded again.
TEST(ArtPipelineTest, ASharedCacheServesANewOutputFolderAndSurvivesDamage) {
    TempDir tmp;
    auto pipe = [&](const std::string& out) {
        return artpipe::RunArtPipeline(
            {kFixtures, tmp / out, tmp / "shared", 2, tmp / (out + ".state.json")});
    };
    const auto first = pipe("a");
    ASSERT_TRUE(first.Ok()) << first.errors.front();
    EXPECT_GT(first.filesEncoded, 0);

    const auto second = pipe("b");
    ASSERT_TRUE(second.Ok());
    EXPECT_EQ(second.rendered, 0);
    EXPECT_EQ(second.filesEncoded, 0);
    EXPECT_EQ(second.filesReused, first.filesEncoded + first.filesReused);
    EXPECT_EQ(AllFiles(tmp / "a"), AllFiles(tmp / "b"));

    // Every kind of damage a kept entry can have: cut short, a flipped byte, an empty file.
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(tmp / "shared/encoded")) entries.push_back(e.path());
    ASSERT_GE(entries.size(), 3u);
    fs::resize_file(entries[0], fs::file_size(entries[0]) / 2);
    std::string flipped = Read(entries[1]);
    flipped.back() = static_cast<char>(flipped.back() ^ 0x5a);
    Write(entries[1], flipped);
    Write(entries[2], "");
    const auto damaged = pipe("c");
    ASSERT_TRUE(damaged.Ok());
    EXPECT_EQ(damaged.filesEncoded, 3);
    EXPECT_EQ(AllFiles(tmp / "a"), AllFiles(tmp / "c"));
    // The other builds' states are their own: the first folder has nothing to do.
    const auto idle = pipe("a");
    EXPECT_EQ(idle.atlasesBuilt, 0);

    // A cache that cannot be written to only costs time.
    Write(tmp / "blocked", "a file where the cache folder would be");
    const auto uncached =
        artpipe::RunArtPipeline({kFixtures, tmp / "d", tmp / "blocked", 2, tmp / "d.state.json"});
    ASSERT_TRUE(uncached.Ok()) << uncached.errors.front();
    EXPECT_EQ(std::count_if(uncached.warnings.begin(), uncached.warnings.end(),
                            [](const std::string& w) {
                                return w.find("cannot write to the cache") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(AllFiles(tmp / "a"), AllFiles(tmp / "d"));
}

TEST(ArtPipelineTest, RebuildsOnlyWhatChanged) {
    TempDir tmp;
    fs::copy(kFixtures, tmp / "art", fs::copy_options::recursive);
    const fs::path res = tmp / "res";
    const auto first = Pipe(tmp / "art", res, tmp / "cache");
    ASSERT_TRUE(first.Ok());
    EXPECT_EQ(first.rendered, first.sprites);

    const auto kitIndex = res / "Atlas/Static/kit.atlas.json";
    const auto dressPage = res / "Atlas/Sources/Dress/img/DressImg_0.pxz";
    const auto kitTime = fs::last_write_time(kitIndex);

    const auto idle = Pipe(tmp / "art", res, tmp / "cache");
    EXPECT_TRUE(idle.Ok());
    EXPECT_EQ(idle.rendered, 0);
    EXPECT_EQ(idle.atlasesBuilt, 0);
    EXPECT_EQ(idle.filesWritten, 0);

    // A new look for 1001 redraws it and its thumbnail, and touches only the two atlases holding them.
    Write(tmp / "art/Atlas/Sources/Dress/img/DressImg/1001.svg", SolidSvg(120, 160, "#123456"));
    const auto changed = Pipe(tmp / "art", res, tmp / "cache");
    EXPECT_TRUE(changed.Ok());
    EXPECT_EQ(changed.rendered, 2);
    EXPECT_EQ(changed.atlasesBuilt, 2);
    EXPECT_EQ(fs::last_write_time(kitIndex), kitTime);
    // Within the two atlases only the two redrawn pictures and the one page of each are encoded
    // again; the other sprites' pictures are as they were.
    EXPECT_EQ(changed.filesEncoded, 4);
    EXPECT_LT(changed.filesEncoded, first.filesEncoded);

    // A pivot edit re-packs the atlas but draws nothing.
    Write(tmp / "art/Atlas/Static/kit/star.meta.json", R"({"pivot":[0.25,0.75]})");
    const auto pivot = Pipe(tmp / "art", res, tmp / "cache");
    EXPECT_EQ(pivot.rendered, 0);
    EXPECT_EQ(pivot.atlasesBuilt, 1);
    EXPECT_FLOAT_EQ(AtlasIndex::Parse(Read(kitIndex)).sprites.at("star").px, 0.25f);

    // Removed art leaves no stale output behind, and lost outputs are made again.
    fs::remove(tmp / "art/Atlas/Sources/Dress/img/DressImg/1002line.svg");
    fs::remove_all(tmp / "art/Atlas/Static");
    const auto removed = Pipe(tmp / "art", res, tmp / "cache");
    EXPECT_TRUE(removed.Ok());
    EXPECT_FALSE(fs::exists(res / "sprites/Atlas/Sources/Dress/img/DressImg/1002line.png"));
    EXPECT_FALSE(fs::exists(kitIndex));
    EXPECT_FALSE(fs::exists(res / "Atlas/Static/kit_0.pxz"));
    EXPECT_EQ(AtlasIndex::Parse(Read(res / "Atlas/Sources/Dress/img/DressImg.atlas.json"))
                  .sprites.count("1002line"),
              0u);

    fs::remove(dressPage);
    const auto restored = Pipe(tmp / "art", res, tmp / "cache");
    EXPECT_EQ(restored.rendered, 0);
    EXPECT_TRUE(fs::exists(dressPage));
}

// Bad art is named in the error, the atlas it belongs to keeps its last good outputs and the
// other atlases are still built.
TEST(ArtPipelineTest, BadSourcesAreReportedAndLoseNothing) {
    struct Case {
        const char* what;
        std::string file, text;
        std::string mustName;
    };
    const Case cases[] = {
        {"unreadable svg", "bad.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\"", "bad.svg"},
        {"no size", "nosize.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>", "nosize.svg"},
        {"too large for a page", "huge.svg", SolidSvg(2100, 50, "#000"), "huge.svg"},
        {"bad meta", "ok.meta.json", R"({"scale":"big"})", "ok.meta.json"},
        {"bad border", "ok.meta.json", R"({"border":[1,2,3]})", "ok.meta.json"},
        {"bad page group", "ok.meta.json", R"({"page":""})", "ok.meta.json"},
        {"bad rule", "thumbs.json", R"({"size":[10,10]})", "thumbs.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        Write(tmp / "art/Atlas/A/ok.svg", SolidSvg(8, 8, "#f00"));
        Write(tmp / "art/Atlas/B/other.svg", SolidSvg(8, 8, "#0f0"));
        ASSERT_TRUE(Pipe(tmp / "art", tmp / "res", tmp / "cache").Ok());
        const std::string before = Read(tmp / "res/Atlas/A.atlas.json");

        Write(tmp / "art/Atlas/A" / c.file, c.text);
        Write(tmp / "art/Atlas/B/other.svg", SolidSvg(9, 9, "#0f0"));
        const auto result = Pipe(tmp / "art", tmp / "res", tmp / "cache");
        ASSERT_FALSE(result.Ok());
        EXPECT_NE(result.errors.front().find(c.mustName), std::string::npos) << result.errors.front();
        EXPECT_EQ(Read(tmp / "res/Atlas/A.atlas.json"), before);
        EXPECT_EQ(AtlasIndex::Parse(Read(tmp / "res/Atlas/B.atlas.json")).sprites.at("other").ow, 9);
    }
}

TEST(AtlasIndexTest, WritesWhatItReads) {
    AtlasIndex index;
    index.pages = {"kit_0.png", "kit_1.png"};
    engine::AtlasSpriteInfo a{"save", 1, 10, 20, 100, 90, 128, 128, 14, 19, 0.3f, 0.5f, {}};
    engine::AtlasSpriteInfo b{"panel", 0, 2, 2, 64, 64, 64, 64, 0, 0, 0.f, 1.f, {8, 9, 10, 11}};
    index.sprites = {{"save", a}, {"panel", b}};
    const std::string text = index.ToJson();
    EXPECT_EQ(AtlasIndex::Parse(text), index);
    EXPECT_NE(text.find("\"px\":0.3,"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"border\":[0,0,0,0]"), std::string::npos)
        << "border is written only when there is one";
}

// Whatever pivot the reader takes in, the writer keeps: the art pipeline writes an index the game
// reads back, and a pivot that moved on the way would shift every sprite drawn with it.
TEST(AtlasIndexTest, PivotsComeBackExactlyAsTheyWereRead) {
    const char* const pivots[] = {"0.888888", "0.3",      "0.33333334", "0.123456789",  "0.99995",
                                  "1e-45",    "-0.00001", "16777217",   "3.4028234e38", "0.1000000015"};
    for (const char* px : pivots) {
        const std::string text =
            std::string(R"({"pages":["p.png"],"sprites":{"a":{"page":0,"x":0,"y":0,"w":4,"h":4,"px":)") + px +
            R"(,"py":)" + px + "}}}";
        const auto read = AtlasIndex::Parse(text).sprites.at("a");
        const auto again = AtlasIndex::Parse(AtlasIndex{{"p.png"}, {{"a", read}}}.ToJson()).sprites.at("a");
        EXPECT_EQ(again.px, read.px) << px;
        EXPECT_EQ(again.py, read.py) << px;
    }
}

TEST(AtlasIndexTest, RejectsMalformedIndexNamingTheProblem) {
    const std::string okPages = R"("pages":["p.png"],)";
    const struct {
        std::string json, mustName;
    } cases[] = {
        {"{", "JSON"},
        {"[]", "object"},
        {R"({"sprites":{}})", "pages"},
        {R"({"pages":["p.png"]})", "sprites"},
        {"{" + okPages + R"("sprites":{"a":{"page":0,"x":0,"y":0,"h":4}}})", "\"w\""},
        {"{" + okPages + R"("sprites":{"a":{"page":1,"x":0,"y":0,"w":4,"h":4}}})", "page 1"},
        {"{" + okPages + R"("sprites":{"a":{"page":0,"x":0,"y":0,"w":"4","h":4}}})", "\"w\""},
        {"{" + okPages + R"("sprites":{"a":{"page":0,"x":0,"y":0,"w":0,"h":4}}})", "'a'"},
        {"{" + okPages + R"("sprites":{"a":{"page":0,"x":0,"y":0,"w":8,"h":4,"ow":8,"oh":4,"ox":1}}})",
         "fit"},
        {"{" + okPages + R"("sprites":{"a":{"page":0,"x":0,"y":0,"w":4,"h":4,"border":[1,2]}}})", "border"},
        {"{" + okPages + R"("sprites":{"a":{"page":0,"x":0,"y":0,"w":4,"h":4,"px":1e39}}})", "\"px\""},
    };
    for (const auto& c : cases) {
        try {
            AtlasIndex::Parse(c.json);
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.mustName), std::string::npos)
                << c.json << " -> " << e.what();
        }
    }
}

namespace {
// A pink square with a shaded rim and an outline, over a lavender strip it partly covers, with a
// white shine on top: the two pictures of its mark, drawn the way the game draws them (the tint
// picture multiplied by a colour, the overlay over it), against the SVG with its marked colours
// replaced by their greys times that colour.
const char* kMarked =
    R"(<svg data-tint="FF8FB8 E8679A" xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
    R"(<rect x="10" y="40" width="80" height="20" fill="#B8A2F2"/>)"
    R"(<rect x="30" y="30" width="40" height="40" fill="#E8679A"/>)"
    R"(<rect x="26" y="26" width="40" height="40" fill="#FF8FB8" opacity="0.9"/>)"
    R"(<rect x="30" y="30" width="40" height="40" fill="none" stroke="#5A3848" stroke-width="6"/>)"
    R"(<path d="M 36,38 L 50,34" stroke="#FFFFFF" stroke-width="4" opacity="0.85"/></svg>)";

Image Composite(const Image& tint, const Image& over, uint32_t colour) {
    Image out(tint.width, tint.height);
    const double k[3] = {((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         (colour & 0xFF) / 255.0};
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
        const double at = tint.rgba[i + 3] / 255.0, ao = over.rgba[i + 3] / 255.0;
        const double a = ao + at * (1 - ao);
        if (a <= 0) continue;
        for (int c = 0; c < 3; ++c)
            out.rgba[i + c] = static_cast<uint8_t>(
                std::lround((over.rgba[i + c] * ao + tint.rgba[i + c] * k[c] * at * (1 - ao)) / a));
        out.rgba[i + 3] = static_cast<uint8_t>(std::lround(a * 255));
    }
    return out;
}

int MaxDifference(const Image& a, const Image& b) {
    int most = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        if (a.rgba[i + 3] < 8 && b.rgba[i + 3] < 8) continue;  // colour is meaningless where nothing shows
        for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(a.rgba[i + c] - b.rgba[i + c]));
    }
    return most;
}
}  // namespace

TEST(TintSplitTest, TheTwoPicturesDrawTheMarkedFillInAnyColourAndTheRestAsDrawn) {
    const auto mark = artpipe::ReadTintMark(kMarked);
    ASSERT_TRUE(mark);
    EXPECT_EQ(*mark, (std::vector<uint32_t>{0xFF8FB8, 0xE8679A}));
    const std::vector<uint8_t> greys = artpipe::TintGreys(*mark);
    EXPECT_EQ(greys[0], 255) << "the lightest marked colour is white";
    EXPECT_LT(greys[1], greys[0]);
    auto render = [](std::string_view svg) { return artpipe::RenderSvg(svg); };
    const artpipe::TintLayers layers = artpipe::SplitTint(kMarked, *mark, render);
    for (uint32_t colour : {0xFFFFFFu, 0x86C8FFu, 0x3C3656u, 0xFFD86Bu}) {
        std::vector<uint32_t> shaded;
        for (uint8_t g : greys) {
            uint32_t v = 0;
            for (int c = 2; c >= 0; --c)
                v = v << 8 | static_cast<uint32_t>(std::lround(g * (((colour >> (8 * c)) & 0xFF) / 255.0)));
            shaded.push_back(v);
        }
        const Image expected = render(artpipe::ReplaceColours(kMarked, *mark, shaded));
        EXPECT_LE(MaxDifference(Composite(layers.tint, layers.over, colour), expected), 3)
            << std::hex << colour;
    }
    // Outside the fill the overlay is the picture itself: the strip's ends, the outline's outer half.
    const Image own = render(kMarked);
    EXPECT_EQ(layers.tint.Pixel(15, 50)[3], 0);
    EXPECT_EQ(std::vector<uint8_t>(layers.over.Pixel(15, 50), layers.over.Pixel(15, 50) + 4),
              std::vector<uint8_t>(own.Pixel(15, 50), own.Pixel(15, 50) + 4));
    // Where the fill covers the strip, the strip is gone from the overlay.
    EXPECT_EQ(layers.over.Pixel(50, 50)[3], 0);
    EXPECT_EQ(layers.tint.Pixel(50, 50)[3], 255);
    // Not a mark: unmarked documents, and marks that name no colour.
    EXPECT_FALSE(artpipe::ReadTintMark(R"(<svg width="1" height="1"/>)"));
    EXPECT_THROW(artpipe::ReadTintMark(R"(<svg data-tint="pink" width="1"/>)"), std::runtime_error);
}

TEST(TintSplitTest, AMarkedSpriteGetsItsTwoPicturesWornAndAsAThumbnail) {
    TempDir tmp;
    const fs::path src = tmp / "src";
    Write(src / "Atlas/Img/7.svg", kMarked);
    Write(src / "Atlas/Img/8.svg", SolidSvg(10, 10, "#FF8FB8"));
    Write(src / "Atlas/Thumb/thumbs.json", R"({"from":"Atlas/Img","size":[20,20],"sprites":[7,8]})");
    const auto result = Pipe(src, tmp / "res", tmp / "cache");
    ASSERT_TRUE(result.Ok()) << (result.errors.empty() ? "" : result.errors[0]);
    const LoadedAtlas worn = LoadAtlas(tmp / "res", "Atlas/Img");
    for (const char* name : {"7", "7tint", "7over", "8"}) EXPECT_TRUE(worn.index.sprites.count(name)) << name;
    EXPECT_FALSE(worn.index.sprites.count("8tint")) << "an unmarked sprite keeps one picture";
    EXPECT_EQ(worn.index.sprites.at("7tint").ow, 100) << "on the item's own canvas, so the layers line up";
    const LoadedAtlas thumbs = LoadAtlas(tmp / "res", "Atlas/Thumb");
    for (const char* name : {"7", "7tint", "7over"}) EXPECT_TRUE(thumbs.index.sprites.count(name)) << name;
    EXPECT_FALSE(thumbs.index.sprites.count("8over"));
    // A mark that is not a list of colours is an error naming the file.
    Write(src / "Atlas/Img/9.svg",
          R"(<svg data-tint="FF8FB8 nope" xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)");
    const auto bad = Pipe(src, tmp / "res", tmp / "cache");
    ASSERT_FALSE(bad.Ok());
    EXPECT_NE(bad.errors[0].find("9.svg"), std::string::npos) << bad.errors[0];
}
