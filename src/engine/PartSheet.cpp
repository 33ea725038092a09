#include "engine/PartSheet.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "engine/AtlasIndex.h"
#include "engine/Log.h"
#include "engine/PixelMemory.h"
#include "engine/PixelPage.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/SpriteAtlas.h"
#include "engine/UsableCores.h"

namespace engine {
namespace {

struct Decoded {
    int width = 0, height = 0;
    std::unique_ptr<uint8_t[]> bgra;  // not zeroed first: every byte is decoded into
    std::string error;                // empty: decoded; "missing": the atlas has no such part
};

Decoded DecodePart(const std::string& file) {
    Decoded d;
    const auto found = Resources::Find(file);
    const auto bytes = found ? Resources::ReadFile(*found) : std::nullopt;
    if (!bytes) {
        d.error = "missing";
        return d;
    }
    try {
        const PixelPage page = PixelPage::Parse(*bytes);
        d.width = page.Width();
        d.height = page.Height();
        d.bgra.reset(new uint8_t[static_cast<size_t>(d.width) * d.height * 4]);
        if (!page.Decode(d.bgra.get(), d.width * 4, 1, d.error)) d.bgra.reset();
    } catch (const std::exception& e) {
        d.error = e.what();
    }
    return d;
}

// A part's pixels on a page: its trimmed picture with the pipeline's extruded edge around it.
constexpr int kPartPadding = 2;

// Where two parts' trimmed pictures lie together on their canvas: the box that holds both, with
// the fill's canvas and pivot.
AtlasSpriteInfo TintedInfo(const AtlasSpriteInfo& fill, const AtlasSpriteInfo& over) {
    AtlasSpriteInfo info = fill;
    info.ox = std::min(fill.ox, over.ox);
    info.oy = std::min(fill.oy, over.oy);
    info.w = std::max(fill.ox + fill.w, over.ox + over.w) - info.ox;
    info.h = std::max(fill.oy + fill.h, over.oy + over.h) - info.oy;
    info.border = {};
    info.opaque = false;
    return info;
}

// `fill` multiplied by `tint` with `over` over it, as the renderer blends the two layers, in the
// box of TintedInfo, framed by a copy of its edge as the pipeline frames a part.
Decoded ComposeTinted(const std::string& atlasPath, const AtlasSpriteInfo& fillInfo,
                      const AtlasSpriteInfo& overInfo, Color tint) {
    Decoded fill = DecodePart(AtlasIndex::PartFile(atlasPath, fillInfo.name));
    if (!fill.error.empty()) return fill;
    Decoded over = DecodePart(AtlasIndex::PartFile(atlasPath, overInfo.name));
    if (!over.error.empty()) return over;
    for (const auto& [d, info] : {std::pair{&fill, &fillInfo}, std::pair{&over, &overInfo}})
        if (d->width != info->w + 2 * kPartPadding || d->height != info->h + 2 * kPartPadding) {
            Decoded bad;
            bad.error = info->name + " is " + std::to_string(d->width) + "x" + std::to_string(d->height) +
                        ", not its sprite framed";
            return bad;
        }
    const AtlasSpriteInfo box = TintedInfo(fillInfo, overInfo);
    Decoded out;
    out.width = box.w + 2 * kPartPadding;
    out.height = box.h + 2 * kPartPadding;
    const size_t pitch = static_cast<size_t>(out.width) * 4;
    out.bgra.reset(new uint8_t[pitch * static_cast<size_t>(out.height)]());
    const auto c8 = [](float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    const int mod[4] = {c8(tint.b), c8(tint.g), c8(tint.r), c8(tint.a)};
    // The start of row `y` of a part's trimmed pixels, and of the same place in the box.
    const auto src = [](const Decoded& d, int y) {
        return &d.bgra[(static_cast<size_t>(y + kPartPadding) * static_cast<size_t>(d.width) + kPartPadding) *
                       4];
    };
    const auto dst = [&](const AtlasSpriteInfo& info, int y) {
        return &out.bgra[static_cast<size_t>(info.oy - box.oy + y + kPartPadding) * pitch +
                         static_cast<size_t>(info.ox - box.ox + kPartPadding) * 4];
    };
    // The fill, each channel times the tint's over 255, as the renderer modulates a layer's colour.
    for (int y = 0; y < fillInfo.h; ++y) {
        const uint8_t* f = src(fill, y);
        uint8_t* o = dst(fillInfo, y);
        for (int x = 0; x < fillInfo.w * 4; ++x) o[x] = static_cast<uint8_t>(f[x] * mod[x & 3] / 255);
    }
    // The overlay over it, blended as a layer drawn over another (straight alpha).
    for (int y = 0; y < overInfo.h; ++y) {
        const uint8_t* v = src(over, y);
        uint8_t* o = dst(overInfo, y);
        for (int x = 0; x < overInfo.w; ++x, v += 4, o += 4) {
            const int oa = v[3];
            if (oa == 0) continue;
            if (oa == 255) {
                std::copy_n(v, 4, o);
                continue;
            }
            const int below = o[3] * (255 - oa);
            const int a = oa * 255 + below;  // in 255ths of 255ths
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<uint8_t>((v[c] * oa * 255 + o[c] * below + a / 2) / a);
            o[3] = static_cast<uint8_t>((a + 127) / 255);
        }
    }
    // The frame: the edge rows and columns copied outwards.
    for (int y = kPartPadding; y < out.height - kPartPadding; ++y) {
        uint8_t* row = &out.bgra[static_cast<size_t>(y) * pitch];
        for (int x = 0; x < kPartPadding; ++x) {
            std::copy_n(row + kPartPadding * 4, 4, row + static_cast<size_t>(x) * 4);
            std::copy_n(row + (static_cast<size_t>(out.width) - kPartPadding - 1) * 4, 4,
                        row + (static_cast<size_t>(out.width) - 1 - static_cast<size_t>(x)) * 4);
        }
    }
    for (int y = 0; y < kPartPadding; ++y) {
        std::copy_n(&out.bgra[kPartPadding * pitch], pitch, &out.bgra[static_cast<size_t>(y) * pitch]);
        std::copy_n(&out.bgra[(static_cast<size_t>(out.height) - kPartPadding - 1) * pitch], pitch,
                    &out.bgra[(static_cast<size_t>(out.height) - 1 - static_cast<size_t>(y)) * pitch]);
    }
    return out;
}

std::string TintKey(const std::string& atlasPath, const PartSheet::Tinted& t) {
    const auto c8 = [](float v) { return static_cast<unsigned>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    char hex[12];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", c8(t.tint.r), c8(t.tint.g), c8(t.tint.b),
                  c8(t.tint.a));
    return atlasPath + "#" + t.fill + "+" + t.over + "@" + hex;
}

// Packs rectangles onto a page by the lowest free edge (a skyline), leftmost first.
class Skyline {
public:
    Skyline(int width, int height) : side_(width), height_(height), segments_{{0, 0, width}} {}
    bool Place(int w, int h, int& outX, int& outY) {
        int bestY = side_ + 1, bestX = 0;
        size_t bestI = 0;
        for (size_t i = 0; i < segments_.size(); ++i) {
            const int x = segments_[i].x;
            if (x + w > side_) break;
            int y = 0, covered = 0;
            for (size_t j = i; j < segments_.size() && covered < w; ++j) {
                y = std::max(y, segments_[j].y);
                covered = segments_[j].x + segments_[j].width - x;
            }
            if (y + h <= height_ && y < bestY) {
                bestY = y;
                bestX = x;
                bestI = i;
            }
        }
        if (bestY > height_) return false;
        // The new top edge replaces what it covers; a segment it covers in part keeps the rest.
        std::vector<Segment> next(segments_.begin(), segments_.begin() + static_cast<long>(bestI));
        next.push_back({bestX, bestY + h, w});
        for (size_t j = bestI; j < segments_.size(); ++j) {
            const Segment& s = segments_[j];
            const int end = s.x + s.width;
            if (end <= bestX + w) continue;
            const int from = std::max(s.x, bestX + w);
            next.push_back({from, s.y, end - from});
        }
        segments_.clear();
        for (const Segment& s : next)
            if (!segments_.empty() && segments_.back().y == s.y)
                segments_.back().width += s.width;
            else
                segments_.push_back(s);
        outX = bestX;
        outY = bestY;
        return true;
    }

private:
    struct Segment {
        int x, y, width;
    };
    int side_, height_;
    std::vector<Segment> segments_;
};

// What a page holds, to write it again on a new renderer: a part, or a tinted picture of two.
struct Placed {
    std::function<Decoded()> make;
    int x, y;
};

struct Page {
    Page(int height) : free(PartSheet::kSide, height), placed(std::make_shared<std::vector<Placed>>()) {}
    std::weak_ptr<Texture> texture;
    Skyline free;
    std::shared_ptr<std::vector<Placed>> placed;
};

// What a prefetch has on its way, by "atlas#name" (a tinted picture: by TintKey), with the framed
// size it will take on a page.
struct Pending {
    std::future<Decoded> part;
    size_t area = 0;
    int height = 0;
};

struct State {
    std::map<std::string, std::shared_ptr<const AtlasIndex>> indexes;  // nullptr: no atlas there
    std::map<std::string, std::weak_ptr<Sprite>> sprites;              // "atlas#name"
    std::map<std::string, Pending> prefetched;
    size_t prefetchedArea = 0;  // pixels of the prefetched parts not placed yet
    std::vector<std::shared_ptr<Page>> pages;
    std::vector<std::thread> workers;
    ~State() {
        for (auto& t : workers) t.join();
    }
};

State& S() {
    static State state;
    return state;
}

std::shared_ptr<const AtlasIndex> IndexOf(const std::string& atlasPath) {
    auto& slot = S().indexes[atlasPath];
    if (slot) return slot;
    const auto file = Resources::Find(atlasPath + ".atlas.json");
    const auto text = file ? Resources::ReadFile(*file) : std::nullopt;
    if (!text) return nullptr;
    try {
        slot = std::make_shared<const AtlasIndex>(AtlasIndex::Parse(*text));
    } catch (const std::exception&) {
        return nullptr;  // the atlas itself reports it when it is loaded
    }
    return slot;
}

size_t PaddedArea(const AtlasSpriteInfo& info) {
    return static_cast<size_t>(info.w + 2 * kPartPadding) * static_cast<size_t>(info.h + 2 * kPartPadding);
}

// A new page is as tall as what is on its way needs (a character's worth, prefetched together),
// with room to spare for a few more items; every page costs its whole area in memory.
int PageHeight(size_t area, int tallest) {
    const size_t wanted = area * 5 / 4;
    const int rows = static_cast<int>(std::min<size_t>(PartSheet::kSide, wanted / PartSheet::kSide + 1));
    return std::clamp((std::max(rows, tallest) + 255) / 256 * 256, PartSheet::kMinHeight, PartSheet::kSide);
}

}  // namespace

namespace {

// Takes what a prefetch made for `key`; false when nothing is on its way for it.
bool TakePrefetched(State& s, const std::string& key, Decoded& part) {
    auto it = s.prefetched.find(key);
    if (it == s.prefetched.end()) return false;
    part = it->second.part.get();
    s.prefetchedArea -= std::min(s.prefetchedArea, it->second.area);
    s.prefetched.erase(it);
    return true;
}

// Puts `part`, the framed pixels of sprite `info`, on a page and gives its sprite; `make` makes
// the same pixels again for a new renderer. Nothing (logged, but for a part that is not there)
// when it cannot be read or placed.
std::shared_ptr<Sprite> Place(const AtlasSpriteInfo& info, Decoded part, std::function<Decoded()> make,
                              const std::string& what) {
    State& s = S();
    if (part.error == "missing") return nullptr;
    const int pad = (part.width - info.w) / 2;
    if (part.error.empty() && (pad < 0 || part.width != info.w + 2 * pad || part.height != info.h + 2 * pad))
        part.error = std::to_string(part.width) + "x" + std::to_string(part.height) + " does not frame the " +
                     std::to_string(info.w) + "x" + std::to_string(info.h) + " sprite";
    if (!part.error.empty()) {
        Log::Error("art: cannot read part " + what + ": " + part.error);
        return nullptr;
    }
    if (part.width > PartSheet::kSide || part.height > PartSheet::kSide) return nullptr;

    // The newest page with room takes it; pages nothing holds any more are dropped.
    std::erase_if(s.pages, [](const auto& p) { return p->texture.expired(); });
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Page> on;
    int x = 0, y = 0;
    for (auto it = s.pages.rbegin(); it != s.pages.rend() && !texture; ++it)
        if ((*it)->free.Place(part.width, part.height, x, y)) {
            texture = (*it)->texture.lock();
            on = *it;
        }
    if (!texture) {
        const int height =
            PageHeight(s.prefetchedArea + static_cast<size_t>(part.width) * part.height, part.height);
        auto page = std::make_shared<Page>(height);
        texture = Texture::Blank(PartSheet::kSide, height);
        if (!texture || !page->free.Place(part.width, part.height, x, y)) return nullptr;
        page->texture = texture;
        texture->OnRemade([placed = page->placed](Texture& t) {
            for (const Placed& p : *placed) {
                const Decoded d = p.make();
                if (d.error.empty()) t.UpdateRegion(p.x, p.y, d.width, d.height, d.bgra.get(), d.width * 4);
            }
        });
        on = page;
        s.pages.push_back(std::move(page));
    }
    if (!texture->UpdateRegion(x, y, part.width, part.height, part.bgra.get(), part.width * 4))
        return nullptr;
    on->placed->push_back({std::move(make), x, y});
    return MakeSprite(info, std::move(texture), {static_cast<float>(x + pad), static_cast<float>(y + pad)});
}

bool HaveRenderer() {
    Renderer* renderer = Renderer::Current();
    return renderer && renderer->Native();
}

}  // namespace

std::shared_ptr<Sprite> PartSheet::Get(const std::string& atlasPath, const std::string& name) {
    if (!HaveRenderer()) return nullptr;
    State& s = S();
    const std::string key = atlasPath + "#" + name;
    auto& slot = s.sprites[key];
    if (auto alive = slot.lock()) return alive;
    const auto index = IndexOf(atlasPath);
    const AtlasSpriteInfo* info = index ? index->Find(name) : nullptr;
    if (!info) return nullptr;
    const std::string file = AtlasIndex::PartFile(atlasPath, name);
    Decoded part;
    if (!TakePrefetched(s, key, part)) part = DecodePart(file);
    auto sprite = Place(
        *info, std::move(part), [file] { return DecodePart(file); }, file);
    slot = sprite;
    return sprite;
}

std::shared_ptr<Sprite> PartSheet::GetTinted(const std::string& atlasPath, const Tinted& parts) {
    if (!HaveRenderer()) return nullptr;
    State& s = S();
    const std::string key = TintKey(atlasPath, parts);
    auto& slot = s.sprites[key];
    if (auto alive = slot.lock()) return alive;
    const auto index = IndexOf(atlasPath);
    const AtlasSpriteInfo* fill = index ? index->Find(parts.fill) : nullptr;
    const AtlasSpriteInfo* over = index ? index->Find(parts.over) : nullptr;
    Decoded part;
    if (!fill || !over || !TakePrefetched(s, key, part)) return nullptr;
    AtlasSpriteInfo info = TintedInfo(*fill, *over);
    info.name = parts.fill + "+" + parts.over;
    auto sprite = Place(
        info, std::move(part),
        [atlasPath, f = *fill, o = *over, tint = parts.tint] { return ComposeTinted(atlasPath, f, o, tint); },
        key);
    slot = sprite;
    return sprite;
}

void PartSheet::Prefetch(const std::string& atlasPath, const std::vector<std::string>& names,
                         const std::vector<Tinted>& tinted) {
    State& s = S();
    const auto index = IndexOf(atlasPath);
    if (!index) return;
    std::vector<std::pair<std::function<Decoded()>, std::promise<Decoded>>> work;
    // Queues `make` for `key` unless it is on its way or its sprite is held.
    const auto queue = [&](const std::string& key, const AtlasSpriteInfo& info,
                           std::function<Decoded()> make) {
        if (s.prefetched.count(key)) return;
        if (auto it = s.sprites.find(key); it != s.sprites.end() && !it->second.expired()) return;
        std::promise<Decoded> promise;
        const size_t area = PaddedArea(info);
        s.prefetched.emplace(key, Pending{promise.get_future(), area, info.h + 2 * kPartPadding});
        s.prefetchedArea += area;
        work.emplace_back(std::move(make), std::move(promise));
    };
    for (const std::string& name : names)
        if (const AtlasSpriteInfo* info = index->Find(name))
            queue(atlasPath + "#" + name, *info,
                  [file = AtlasIndex::PartFile(atlasPath, name)] { return DecodePart(file); });
    for (const Tinted& t : tinted) {
        const AtlasSpriteInfo* fill = index->Find(t.fill);
        const AtlasSpriteInfo* over = index->Find(t.over);
        if (!fill || !over) continue;
        queue(TintKey(atlasPath, t), TintedInfo(*fill, *over),
              [atlasPath, f = *fill, o = *over, tint = t.tint] {
                  return ComposeTinted(atlasPath, f, o, tint);
              });
    }
    // Asked again for what is on its way (a screen that prefetched behind its loading screen,
    // then opens): nothing to wait for.
    if (work.empty()) return;
    // Earlier workers are done with their parts by now (each is a millisecond or two).
    for (auto& t : s.workers) t.join();
    s.workers.clear();
    // With no page to put them on, the page they will need is made ready beside the decoding: the
    // software renderer keeps a texture's pixels in memory of its own, and faulting that in on the
    // main thread cost more than writing the parts into it.
    std::erase_if(s.pages, [](const auto& p) { return p->texture.expired(); });
    if (Renderer* renderer = Renderer::Current(); s.pages.empty() && renderer && renderer->IsSoftware()) {
        int tallest = 0;
        for (const auto& [key, pending] : s.prefetched) tallest = std::max(tallest, pending.height);
        PrepareLargeBlock(static_cast<size_t>(kSide) * 4 *
                          static_cast<size_t>(PageHeight(s.prefetchedArea, tallest)));
    }
    auto shared = std::make_shared<decltype(work)>(std::move(work));
#ifdef __EMSCRIPTEN__
    // One thread in a browser: the parts are decoded now, as they would be when drawn first; the
    // page they go on is still sized for all of them together.
    for (auto& [make, promise] : *shared) promise.set_value(make());
#else
    // A few threads share the parts, leaving a core to the main thread, which takes the parts in
    // turn as they come; each promise is kept once its part is decoded.
    const size_t threads = std::min<size_t>(shared->size(), std::clamp(UsableCores(), 2u, 5u) - 1);
    for (size_t t = 0; t < threads; ++t)
        s.workers.emplace_back([shared, t, threads] {
            for (size_t i = t; i < shared->size(); i += threads)
                (*shared)[i].second.set_value((*shared)[i].first());
        });
#endif
}

size_t PartSheet::PageCount() {
    std::erase_if(S().pages, [](const auto& p) { return p->texture.expired(); });
    return S().pages.size();
}

}  // namespace engine
