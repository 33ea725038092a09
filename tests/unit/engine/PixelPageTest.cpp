/*
 * Checks that pictures packed as bands of rows decode to the exact pixels, and that damaged ones
 * are refused with a message saying where. The plain tests encode in memory, parse, then decode as
 * RGBA, into a caller's buffer, and band by band to a callback. Damage shows at two stages: Parse
 * throws when the header or sizes do not add up, while corrupt band data gets past Parse and makes
 * the decode fail with an error string. The scene tests follow both stages through temporary
 * files, Texture::Load and a captured frame.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "HeadlessScene.h"
#include "engine/PixelPage.h"
#include "engine/Texture.h"
#include "support/TempFolder.h"

namespace {

using engine::PixelPage;

// The channels follow different rules, so swapped channels, rows or columns show: pixel (2, 1) is
// 14, 3, 3, 255. Values wrap at 256, so red at x = 37 is 259 - 256 = 3. Pixel (0, 2) has alpha 0
// but green 6, so colour under full transparency must survive too.
std::vector<uint8_t> Pattern(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 7);
            p[1] = static_cast<uint8_t>(y * 3);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = static_cast<uint8_t>((x + y) % 2 ? 255 : x);
        }
    return px;
}

TEST(PixelPageTest, RoundTripsThroughBandsThreadsAndWidePitches) {
    struct Case {
        int w, h, rowsPerBand, threads, extraPitch;
    };
    // The last case makes six bands, five of 7 rows and one of 5, for eight threads. Its odd band
    // height also makes it the one case here that cannot be halved.
    const Case cases[] = {
        {1, 1, 256, 1, 0},      // smallest page
        {3, 257, 256, 1, 0},    // one row past a band
        {300, 600, 100, 3, 0},  // bands shared out over threads
        {17, 40, 7, 8, 12},     // more threads than bands, rows not packed tightly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const auto rgba = Pattern(c.w, c.h);
        const PixelPage page =
            PixelPage::Parse(PixelPage::EncodeRGBA(rgba.data(), c.w, c.h, 3, c.rowsPerBand));
        ASSERT_EQ(page.Width(), c.w);
        ASSERT_EQ(page.Height(), c.h);
        std::string error;
        EXPECT_EQ(page.DecodeRGBA(error), rgba);
        EXPECT_EQ(error, "");

        // Straight into memory laid out as a texture: B, G, R, A, rows a pitch apart.
        const int pitch = c.w * 4 + c.extraPitch;
        // The 0xEE fill makes bytes the decoder should not touch recognisable. With w = 17 and 12
        // extra bytes the pitch is 80, and bytes 68 to 79 of a row are padding.
        std::vector<uint8_t> bgra(static_cast<size_t>(pitch) * c.h, 0xEE);
        ASSERT_TRUE(page.Decode(bgra.data(), pitch, c.threads, error)) << error;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint8_t* want = &rgba[(static_cast<size_t>(y) * c.w + x) * 4];
                const uint8_t* got = &bgra[static_cast<size_t>(y) * pitch + x * 4];
                // Indices 2, 1, 0, 3 put B, G, R, A back into RGBA order. The bytes are widened to
                // int so that a failure prints numbers, not characters.
                ASSERT_EQ((std::array<int, 4>{got[2], got[1], got[0], got[3]}),
                          (std::array<int, 4>{want[0], want[1], want[2], want[3]}))
                    << x << "," << y;
            }
        if (c.extraPitch) {
            EXPECT_EQ(bgra[static_cast<size_t>(c.w) * 4], 0xEE) << "padding left alone";
        }

        // Band by band, as a renderer that copies to the GPU takes them: every row exactly once,
        // the same pixels.
        std::vector<uint8_t> banded(static_cast<size_t>(pitch) * c.h, 0xEE);
        std::vector<int> seen(c.h, 0);
        // The callback gets the first row's index, the row count, the band's pixels and their
        // pitch. That pitch need not match the target's, so rows are copied one at a time.
        ASSERT_TRUE(page.DecodeBands(
            c.threads,
            [&](int first, int rows, const uint8_t* px, int bandPitch) {
                for (int r = 0; r < rows; ++r) {
                    ++seen[first + r];
                    std::memcpy(&banded[static_cast<size_t>(first + r) * pitch],
                                px + static_cast<size_t>(r) * bandPitch, static_cast<size_t>(c.w) * 4);
                }
                return true;
            },
            error))
            << error;
        EXPECT_EQ(seen, std::vector<int>(c.h, 1));
        // Both buffers started as 0xEE with the same pitch and only w * 4 bytes of a row were
        // copied, so the padding must match as well.
        EXPECT_EQ(banded, bgra);

        // Halved: each pixel the rounded mean of the two by two it stands for (an odd last row
        // or column pairs with itself); pages whose bands do not pair their rows are refused.
        const int hw = (c.w + 1) / 2, hh = (c.h + 1) / 2;
        std::vector<uint8_t> halved(static_cast<size_t>(hw) * hh * 4, 0xEE);
        const bool halves = page.DecodeBands(
            c.threads,
            [&](int first, int rows, const uint8_t* px, int bandPitch) {
                // Halved rows come tightly packed, which is what lets the whole band be copied at
                // once. Here first and rows count halved rows: for the 257-row page, source row
                // 256 arrives as halved row 128.
                EXPECT_EQ(bandPitch, hw * 4);
                std::memcpy(&halved[static_cast<size_t>(first) * hw * 4], px,
                            static_cast<size_t>(rows) * hw * 4);
                return true;
            },
            error, true);
        ASSERT_EQ(halves, page.CanHalve()) << error;
        // Pairs of rows must lie within one band, so bands need an even height unless a single
        // band holds the whole page.
        ASSERT_EQ(page.CanHalve(), c.rowsPerBand % 2 == 0 || c.rowsPerBand >= c.h);
        if (!halves) continue;
        for (int y = 0; y < hh; ++y)
            for (int x = 0; x < hw; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    const auto at = [&](int px, int py) {
                        return bgra[static_cast<size_t>(std::min(py, c.h - 1)) * pitch +
                                    std::min(px, c.w - 1) * 4 + ch];
                    };
                    // Adding 2 before dividing rounds to nearest: red 0, 7, 0, 7 gives (14 + 2) /
                    // 4 = 4. Alpha is averaged like the other channels and does not weight them.
                    // Both buffers are in B, G, R, A order, so ch needs no swapping.
                    const int want = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                      at(2 * x + 1, 2 * y + 1) + 2) /
                                     4;
                    ASSERT_EQ(halved[(static_cast<size_t>(y) * hw + x) * 4 + ch], want)
                        << x << "," << y << " " << ch;
                }
    }
}

TEST(PixelPageTest, DamagedFilesAreRefusedWithTheReason) {
    const auto rgba = Pattern(20, 30);
    const std::string good = PixelPage::EncodeRGBA(rgba.data(), 20, 30, 3, 10);  // three bands
    // Changes one byte in a copy, so each case has a single fault and good stays intact for the
    // checks further down.
    auto with = [&](size_t at, char byte) {
        std::string s = good;
        s[at] = byte;
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The reason is matched as part of the message. Three bands of 10 rows are numbered from 0, so
    // losing the last 5 bytes is blamed on band 2.
    const Case cases[] = {
        {"empty", "", "not a page file"},
        {"a PNG", "\x89PNG\r\n\x1a\n....................", "not a page file"},
        {"another version", with(4, 2), "version 2"},
        {"no width", with(8, 0), "out of range"},
        {"more bands than rows", with(16, 40), "40 bands"},
        {"band rows that do not add up", with(20, 9), "band 0"},
        {"cut short", good.substr(0, good.size() - 5), "band 2"},
        {"bytes after the last band", good + "x", "after the last band"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            PixelPage::Parse(c.bytes);
            // Reached only if Parse returned instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }

    // A frame whose header is sound but whose data is not is caught when it is decoded.
    std::string flipped = good;
    // Inverting the bits changes the byte whatever its value was. The length stays the same, so
    // Parse has nothing to object to.
    flipped[flipped.size() - 6] = static_cast<char>(~flipped[flipped.size() - 6]);
    const PixelPage page = PixelPage::Parse(flipped);
    std::string error;
    EXPECT_TRUE(page.DecodeRGBA(error).empty());
    EXPECT_NE(error.find("band 2 is corrupt"), std::string::npos) << error;
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        error.clear();
        EXPECT_FALSE(page.DecodeBands(
            threads, [](int, int, const uint8_t*, int) { return true; }, error));
        EXPECT_NE(error.find("band 2 is corrupt"), std::string::npos) << error;

        // A band the taker refuses (the GPU would not take it) ends the decoding there.
        const PixelPage sound = PixelPage::Parse(good);
        int calls = 0;
        error.clear();
        // With three bands the count cannot pass 5, so every call refuses its band. Exactly one
        // call shows that no further band is offered after a refusal, with three threads as with
        // one.
        EXPECT_FALSE(sound.DecodeBands(
            threads, [&](int, int, const uint8_t*, int) { return ++calls > 5; }, error));
        EXPECT_EQ(calls, 1);
        EXPECT_NE(error, "");
    }
}

class PixelPageTextureTest : public enginetest::HeadlessScene {
protected:
    // The temporary stream closes at the end of its statement, so the bytes are on disk before the
    // caller loads the path. Names must differ within a test, or a later page overwrites an
    // earlier one.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        const auto path = testsupport::TempFilePath("ws-page-" + name);
        std::ofstream(path, std::ios::binary) << bytes;
        files_.push_back(path);
        return path;
    }
    void TearDown() override {
        for (const auto& f : files_) std::filesystem::remove(f);
        HeadlessScene::TearDown();
    }
    std::vector<std::filesystem::path> files_;
};

TEST_F(PixelPageTextureTest, PagesDrawWhatWasPackedAndDamagedOnesAreReported) {
    // Left half red, right half blue, opaque.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            rgba.insert(rgba.end(), {uint8_t(x < 4 ? 255 : 0), 0, uint8_t(x < 4 ? 0 : 255), 255});
    // Three rows per band splits the 8 rows into 3, 3 and 2.
    const auto path = Write("ok.pxz", PixelPage::EncodeRGBA(rgba.data(), 8, 8, 3, 3));
    auto texture = engine::Texture::Load(path.string());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 8);
    auto* image = Panel(canvas_, "Page", 0, 0, 80, 80);
    image->SetSprite(engine::Sprite::Whole(texture));
    const engine::ImageRGBA shot = engine_->Capture();
    // The panel shows each page pixel as 10 x 10, so x = 10 falls in column 1 (red) and x = 70 in
    // column 7 (blue), both well away from the boundary at 40. Swapped red and blue would fail
    // here.
    const uint8_t* left = shot.At(10, 40);
    const uint8_t* right = shot.At(70, 40);
    EXPECT_EQ((std::array<int, 3>{left[0], left[1], left[2]}), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{right[0], right[1], right[2]}), (std::array<int, 3>{0, 0, 255}));
    EXPECT_TRUE(log_.Errors().empty());

    std::string truncated = PixelPage::EncodeRGBA(rgba.data(), 8, 8, 3, 3);
    truncated.resize(truncated.size() - 3);
    EXPECT_EQ(engine::Texture::Load(Write("cut.pxz", truncated).string()), nullptr);
    ASSERT_EQ(log_.Errors().size(), 1u);
    EXPECT_NE(log_.Errors()[0].find("cut.pxz"), std::string::npos) << log_.Errors()[0];
}

TEST_F(PixelPageTextureTest, PrefetchedPagesDrawTheSameAndADamagedOneIsReportedWhenDrawn) {
    std::vector<uint8_t> rgba;
    // The steps of 4 reach at most 252 and do not wrap, so no two pixels are alike and a misplaced
    // band changes the picture.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) rgba.insert(rgba.end(), {uint8_t(x * 4), uint8_t(y * 4), 128, 255});
    const std::string bytes = PixelPage::EncodeRGBA(rgba.data(), 64, 64, 3, 8);  // eight bands
    auto* image = Panel(canvas_, "Page", 0, 0, 64, 64);

    // The page loaded without Prefetch gives the reference frame that the prefetched one must
    // equal byte for byte.
    image->SetSprite(engine::Sprite::Whole(engine::Texture::Load(Write("plain.pxz", bytes).string())));
    const engine::ImageRGBA drawn = engine_->Capture();
    auto prefetched = engine::Texture::Load(Write("early.pxz", bytes).string());
    ASSERT_NE(prefetched, nullptr);
    prefetched->Prefetch();
    image->SetSprite(engine::Sprite::Whole(prefetched));
    EXPECT_EQ(engine_->Capture().rgba, drawn.rgba);
    EXPECT_TRUE(log_.Errors().empty());

    // Dropped while its decoding may still run: the workers finish before the pixels go.
    engine::Texture::Load(Write("dropped.pxz", bytes).string())->Prefetch();

    std::string flipped = bytes;
    flipped[flipped.size() - 6] = static_cast<char>(~flipped[flipped.size() - 6]);
    auto damaged = engine::Texture::Load(Write("damaged.pxz", flipped).string());
    ASSERT_NE(damaged, nullptr);  // the sizes add up: the damage shows when it is decoded
    damaged->Prefetch();
    image->SetSprite(engine::Sprite::Whole(damaged));
    // The frame itself is not looked at; drawing is what brings out the error.
    engine_->Capture();
    // A count of one also shows that the page dropped earlier logged nothing.
    ASSERT_EQ(log_.Errors().size(), 1u);
    EXPECT_NE(log_.Errors()[0].find("damaged.pxz"), std::string::npos) << log_.Errors()[0];
    EXPECT_NE(log_.Errors()[0].find("band 7 is corrupt"), std::string::npos) << log_.Errors()[0];
}

}  // namespace
