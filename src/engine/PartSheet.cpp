#include "engine/PartSheet.h"

#include <algorithm>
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

// What a page holds, to write it again on a new renderer.
struct Placed {
    std::string file;
    int x, y;
};

struct Page {
    Page(int height) : free(PartSheet::kSide, height), placed(std::make_shared<std::vector<Placed>>()) {}
    std::weak_ptr<Texture> texture;
    Skyline free;
    std::shared_ptr<std::vector<Placed>> placed;
};

struct State {
    std::map<std::string, std::shared_ptr<const AtlasIndex>> indexes;  // nullptr: no atlas there
    std::map<std::string, std::weak_ptr<Sprite>> sprites;              // "atlas#name"
    std::map<std::string, std::future<Decoded>> prefetched;            // "atlas#name"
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

// A part's pixels on a page: its trimmed picture with the pipeline's extruded edge around it.
constexpr int kPartPadding = 2;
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

std::shared_ptr<Sprite> PartSheet::Get(const std::string& atlasPath, const std::string& name) {
    Renderer* renderer = Renderer::Current();
    if (!renderer || !renderer->Native()) return nullptr;
    State& s = S();
    const std::string key = atlasPath + "#" + name;
    auto& slot = s.sprites[key];
    if (auto alive = slot.lock()) return alive;
    const auto index = IndexOf(atlasPath);
    const AtlasSpriteInfo* info = index ? index->Find(name) : nullptr;
    if (!info) return nullptr;

    Decoded part;
    if (auto it = s.prefetched.find(key); it != s.prefetched.end()) {
        part = it->second.get();
        s.prefetched.erase(it);
        s.prefetchedArea -= std::min(s.prefetchedArea, PaddedArea(*info));
    } else {
        part = DecodePart(AtlasIndex::PartFile(atlasPath, name));
    }
    if (part.error == "missing") return nullptr;
    const int pad = (part.width - info->w) / 2;
    if (part.error.empty() &&
        (pad < 0 || part.width != info->w + 2 * pad || part.height != info->h + 2 * pad))
        part.error = std::to_string(part.width) + "x" + std::to_string(part.height) + " does not frame the " +
                     std::to_string(info->w) + "x" + std::to_string(info->h) + " sprite";
    if (!part.error.empty()) {
        Log::Error("art: cannot read part " + AtlasIndex::PartFile(atlasPath, name) + ": " + part.error);
        return nullptr;
    }
    if (part.width > kSide || part.height > kSide) return nullptr;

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
        texture = Texture::Blank(kSide, height);
        if (!texture || !page->free.Place(part.width, part.height, x, y)) return nullptr;
        page->texture = texture;
        texture->OnRemade([placed = page->placed](Texture& t) {
            for (const Placed& p : *placed) {
                const Decoded d = DecodePart(p.file);
                if (d.error.empty()) t.UpdateRegion(p.x, p.y, d.width, d.height, d.bgra.get(), d.width * 4);
            }
        });
        on = page;
        s.pages.push_back(std::move(page));
    }
    if (!texture->UpdateRegion(x, y, part.width, part.height, part.bgra.get(), part.width * 4))
        return nullptr;
    on->placed->push_back({AtlasIndex::PartFile(atlasPath, name), x, y});
    auto sprite =
        MakeSprite(*info, std::move(texture), {static_cast<float>(x + pad), static_cast<float>(y + pad)});
    slot = sprite;
    return sprite;
}

void PartSheet::Prefetch(const std::string& atlasPath, const std::vector<std::string>& names) {
    State& s = S();
    const auto index = IndexOf(atlasPath);
    if (!index) return;
    // Earlier workers are done with their parts by now (each is a millisecond or two).
    for (auto& t : s.workers) t.join();
    s.workers.clear();
    std::vector<std::pair<std::string, std::promise<Decoded>>> work;
    for (const std::string& name : names) {
        if (!index->Find(name)) continue;
        const std::string key = atlasPath + "#" + name;
        if (s.prefetched.count(key)) continue;
        if (auto it = s.sprites.find(key); it != s.sprites.end() && !it->second.expired()) continue;
        std::promise<Decoded> promise;
        s.prefetched.emplace(key, promise.get_future());
        s.prefetchedArea += PaddedArea(*index->Find(name));
        work.emplace_back(AtlasIndex::PartFile(atlasPath, name), std::move(promise));
    }
    if (work.empty()) return;
    // With no page to put them on, the page they will need is made ready beside the decoding: the
    // software renderer keeps a texture's pixels in memory of its own, and faulting that in on the
    // main thread cost more than writing the parts into it.
    std::erase_if(s.pages, [](const auto& p) { return p->texture.expired(); });
    if (Renderer* renderer = Renderer::Current(); s.pages.empty() && renderer && renderer->IsSoftware()) {
        int tallest = 0;
        const std::string prefix = atlasPath + "#";
        for (const auto& [key, future] : s.prefetched)
            if (const AtlasSpriteInfo* info =
                    key.starts_with(prefix) ? index->Find(key.substr(prefix.size())) : nullptr)
                tallest = std::max(tallest, info->h + 2 * kPartPadding);
        PrepareLargeBlock(static_cast<size_t>(kSide) * 4 *
                          static_cast<size_t>(PageHeight(s.prefetchedArea, tallest)));
    }
    auto shared = std::make_shared<decltype(work)>(std::move(work));
#ifdef __EMSCRIPTEN__
    // One thread in a browser: the parts are decoded now, as they would be when drawn first; the
    // page they go on is still sized for all of them together.
    for (auto& [file, promise] : *shared) promise.set_value(DecodePart(file));
#else
    // A few threads share the parts, leaving a core to the main thread, which takes the parts in
    // turn as they come; each promise is kept once its part is decoded.
    const size_t threads = std::min<size_t>(shared->size(), std::clamp(UsableCores(), 2u, 5u) - 1);
    for (size_t t = 0; t < threads; ++t)
        s.workers.emplace_back([shared, t, threads] {
            for (size_t i = t; i < shared->size(); i += threads)
                (*shared)[i].second.set_value(DecodePart((*shared)[i].first));
        });
#endif
}

size_t PartSheet::PageCount() {
    std::erase_if(S().pages, [](const auto& p) { return p->texture.expired(); });
    return S().pages.size();
}

}  // namespace engine
