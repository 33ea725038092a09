// The room at its fullest, in one run:
//   - a frame while one of 60 objects (20 saved characters of 15 layers, decorations, word stickers
//     and chat bubbles with text; every fifth object sized and turned) is dragged across the room,
//     the dragged one a character made bigger, turned and mirrored, through the engine, next to
//     bare SDL drawing the same sprites from the same textures into the same target (one quad per
//     picture at the same corners, each label as one pre-rendered texture; the dragged object's
//     pictures move each frame). Engine and bare frames alternate, so both meet the same machine;
//     each side's median is printed;
//   - saving that room (the record built from the room layer, encoded and written crash-safely) and
//     loading it (the file read and decoded, then the 60 objects rebuilt);
//   - the peak resident memory of the process.
// Each figure is printed next to its baseline or goal.
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchWorld.h"
#include "GameUiRoot.h"
#include "assets/AtlasLoader.h"
#include "assets/LoaderManager.h"
#include "data/CommonData.h"
#include "data/GameData.h"
#include "data/LanguageManager.h"
#include "data/LocalDataManager.h"
#include "dress/DressComponents.h"
#include "engine/Canvas.h"
#include "engine/Device.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/FontSystem.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Text.h"
#include "platform/DataFolder.h"
#include "room/RoomCharacters.h"
#include "room/RoomComponents.h"
#include "room/RoomData.h"
#include "room/RoomItems.h"
#include "room/RoomMoveItem.h"
#include "room/RoomPanel.h"
#include "shell/PanelController.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kW = 1080, kH = 1920;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct BareQuad {
    SDL_Texture* texture = nullptr;
    SDL_Rect src{};
    SDL_FPoint
        corner[4]{};  // screen pixels, y down: the picture's top left, top right, bottom right, bottom left
    SDL_Color color{255, 255, 255, 255};
    bool dragged = false;
    bool turned = false;  // not an upright rectangle: drawn as a turned copy
};

// What the engine drew, as plain quads: every visible picture's sprite region stretched over the
// node's rectangle, every label rendered once to a texture of its own.
std::vector<BareQuad> Flatten(engine::Node& sceneRoot, engine::Node* dragged, SDL_Renderer* sdl,
                              std::vector<SDL_Texture*>& owned) {
    std::vector<engine::DrawEntry> entries;
    engine::CollectDrawEntries(sceneRoot, entries);
    std::vector<BareQuad> quads;
    for (const auto& e : entries) {
        engine::Graphic* g = e.graphic;
        engine::Color c = g->color();
        if (c.a * e.alpha <= 0) continue;
        // The picture's rectangle in the node's own space, then through the node's transform.
        engine::Rect local = g->node()->LocalRect();
        BareQuad q;
        q.color = {static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255),
                   static_cast<uint8_t>(c.b * 255), static_cast<uint8_t>(c.a * e.alpha * 255)};
        for (engine::Node* n = g->node(); n; n = n->Parent())
            if (n == dragged) q.dragged = true;
        auto place = [&](const engine::Rect& r) {
            const engine::Vec2 pts[4] = {{r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}, {r.x, r.y}};
            for (int k = 0; k < 4; ++k) {
                const engine::Vec2 w = e.world.Apply(pts[k]);
                q.corner[k] = {w.x, kH - w.y};
            }
            q.turned = std::fabs(q.corner[0].y - q.corner[1].y) > 0.01f || q.corner[1].x < q.corner[0].x;
        };
        if (auto* img = dynamic_cast<engine::Image*>(g)) {
            if (!img->sprite() || !img->sprite()->texture) continue;
            const auto& s = *img->sprite();
            q.texture = s.texture->Native();
            q.src = {static_cast<int>(s.region.x), static_cast<int>(s.region.y),
                     static_cast<int>(s.region.width), static_cast<int>(s.region.height)};
            if (img->type() == engine::Image::Type::Simple && s.originalSize.x > 0 && s.originalSize.y > 0) {
                // The trimmed region inside the authored canvas, as the engine places it.
                const float sx = local.width / s.originalSize.x, sy = local.height / s.originalSize.y;
                local = {local.x + s.trimOffset.x * sx,
                         local.yMax() - (s.trimOffset.y + s.region.height) * sy, s.region.width * sx,
                         s.region.height * sy};
            }
            place(local);
        } else if (auto* text = dynamic_cast<engine::Text*>(g)) {
            if (text->text().empty()) continue;
            place(local);
            const engine::TextImage ti = engine::FontSystem::Instance().Render(
                text->text(), text->style(), static_cast<int>(local.width), static_cast<int>(local.height));
            if (ti.width <= 0) continue;
            SDL_Surface* surf =
                SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(ti.rgba.data()), ti.width, ti.height,
                                                   32, ti.width * 4, SDL_PIXELFORMAT_RGBA32);
            q.texture = SDL_CreateTextureFromSurface(sdl, surf);
            SDL_FreeSurface(surf);
            SDL_SetTextureBlendMode(q.texture, SDL_BLENDMODE_BLEND);
            owned.push_back(q.texture);
            q.src = {0, 0, ti.width, ti.height};
        } else {
            continue;
        }
        quads.push_back(q);
    }
    return quads;
}
}  // namespace

int main() {
    const auto dir = benchworld::FreshDataFolder("room");
    RegisterDressComponents();
    RegisterRoomComponents();
    auto eng = std::make_unique<engine::Engine>(engine::EngineConfig::Headless(kW, kH, WARDROBE_RES_DIR));
    if (!eng->Ok()) {
        std::fprintf(stderr, "engine: %s\n", eng->InitError().c_str());
        return 1;
    }
    gameui::BuildUiRoot(*eng);

    // 20 characters of 15 layers each (two outfits, alternating).
    const std::vector<std::vector<int32_t>> outfits = {
        {17001, 3002, 1002, 12001, 13001, 9002, 4001, 5001, 6002, 7001, 18001, 16001, 2003, 15002, 8001},
        {3004, 1002, 13002, 4003, 5002, 6001, 11003, 18002, 14001, 16004, 2005, 15001, 12002, 17002, 9001}};
    for (int n = 1; n <= 20; ++n) {
        LocalRoleData r;
        r.SaveNameID = n;
        r.BodyColor = 1 + n % 3;
        r.HairColor = n % 2 ? "D96E9A" : "5A3848";
        r.NickName = "c" + std::to_string(n);
        for (int id : outfits[n % 2]) r.RoleDataIDList().Add(id);
        LocalDataManager::Instance().SaveData(r, "/BodyDir/BodySave_");
    }
    PanelController::Instance().Open<RoomPanel>();
    for (int i = 0; i < 3; ++i) eng->RunFrame();
    RoomPanel* room = RoomPanel::_instance;
    if (!room) {
        std::fprintf(stderr, "the room screen did not open\n");
        return 1;
    }
    RoomData& data = RoomData::Instance();
    std::vector<engine::Node*> objects;
    for (auto& cell : room->bodyItems) objects.push_back(cell->AddRoomPlayer());
    const int others[] = {30004, 30008, 30012, 30016, 30003, 50004, 50008, 50002, 50006, 50001, 40004, 40002};
    for (int i = 0; objects.size() < 60; ++i) {
        const int id = others[i % 12];
        engine::Node* obj = RoomItemMgr::Instance().OnClickRoomItem(*data.RoomAllGridItem().at(id));
        if (id / 10000 == 4)
            obj->GetComponent<RoomMoveItem>()->SetText("Party at 8! 派对 " + std::to_string(i));
        objects.push_back(obj);
    }
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i]->SetAnchoredPosition(
            {-420.f + static_cast<float>(i % 8) * 120.f, 560.f - static_cast<float>(i / 8) * 110.f});
    for (int i = 0; i < 5; ++i) eng->RunFrame();

    // Every fifth object sized and turned as a player leaves them; the dragged one, a character
    // brought to the front, made bigger, turned and mirrored.
    for (size_t i = 0; i < objects.size(); i += 5)
        objects[i]->GetComponent<RoomMoveItem>()->SetLook(
            0.8f + 0.1f * static_cast<float>(i % 7), -35.f + 7.f * static_cast<float>(i % 11), i % 10 == 0);
    engine::Node* dragged = objects[18];
    dragged->SetAsLastSibling();
    dragged->GetComponent<RoomMoveItem>()->SetLook(1.6f, 25.f, true);
    for (int i = 0; i < 3; ++i) eng->RunFrame();
    const engine::Vec2 at = dragged->Position();
    const float px = at.x, py = kH - at.y;
    auto offset = [](int i) { return static_cast<float>((i % 40) - 20) * 6.f; };
    eng->PostPointer(engine::PointerAction::Down, px, py);
    eng->RunFrame();
    eng->PostPointer(engine::PointerAction::Move, px + 30, py);
    eng->RunFrame();
    eng->PostPointer(engine::PointerAction::Move, px + 30 + offset(0), py + offset(0) * 0.5f);
    eng->RunFrame();
    if (!dragged->GetComponent<RoomMoveItem>()->Lifted()) {
        std::fprintf(stderr, "the character is not being dragged\n");
        return 1;
    }

    // The same pictures as bare quads, taken where the engine has them now.
    SDL_Renderer* sdl = eng->Render().Native();
    std::vector<SDL_Texture*> owned;
    std::vector<BareQuad> quads = Flatten(eng->SceneRoot(), dragged, sdl, owned);
    int turnedQuads = 0;
    for (const BareQuad& q : quads) turnedQuads += q.turned;
    // A competent bare loop: consecutive upright quads of one texture go out in one
    // SDL_RenderGeometry call; a turned one as one turned copy (what SDL does best with it: the
    // software renderer's textured triangles are its slowest path).
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    auto bareFrame = [&](float dx) {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_Texture* batch = nullptr;
        auto flush = [&] {
            if (!vertices.empty())
                SDL_RenderGeometry(sdl, batch, vertices.data(), static_cast<int>(vertices.size()),
                                   indices.data(), static_cast<int>(indices.size()));
            vertices.clear();
            indices.clear();
        };
        for (const BareQuad& q : quads) {
            SDL_FPoint p[4];
            for (int k = 0; k < 4; ++k)
                p[k] = {q.corner[k].x + (q.dragged ? dx : 0), q.corner[k].y + (q.dragged ? dx * 0.5f : 0)};
            if (q.turned) {
                flush();
                batch = nullptr;
                const float w = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y),
                            h = std::hypot(p[3].x - p[0].x, p[3].y - p[0].y);
                const float cx = (p[0].x + p[2].x) / 2, cy = (p[0].y + p[2].y) / 2;
                // Mirrored: the picture's top edge runs right to left once turned back.
                const float ex = p[1].x - p[0].x, ey = p[1].y - p[0].y, fx = p[3].x - p[0].x,
                            fy = p[3].y - p[0].y;
                const bool mirrored = ex * fy - ey * fx < 0;
                const double degrees =
                    (mirrored ? std::atan2(-ey, -ex) : std::atan2(ey, ex)) * 180.0 / 3.14159265358979;
                const SDL_FRect d{cx - w / 2, cy - h / 2, w, h};
                SDL_SetTextureColorMod(q.texture, q.color.r, q.color.g, q.color.b);
                SDL_SetTextureAlphaMod(q.texture, q.color.a);
                SDL_RenderCopyExF(sdl, q.texture, &q.src, &d, degrees, nullptr,
                                  mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
                SDL_SetTextureColorMod(q.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(q.texture, 255);
                continue;
            }
            if (q.texture != batch) {
                flush();
                batch = q.texture;
            }
            int tw = 1, th = 1;
            SDL_QueryTexture(q.texture, nullptr, nullptr, &tw, &th);
            const float u0 = static_cast<float>(q.src.x) / static_cast<float>(tw);
            const float v0 = static_cast<float>(q.src.y) / static_cast<float>(th);
            const float u1 = static_cast<float>(q.src.x + q.src.w) / static_cast<float>(tw);
            const float v1 = static_cast<float>(q.src.y + q.src.h) / static_cast<float>(th);
            const int base = static_cast<int>(vertices.size());
            vertices.push_back({p[0], q.color, {u0, v0}});
            vertices.push_back({p[1], q.color, {u1, v0}});
            vertices.push_back({p[2], q.color, {u1, v1}});
            vertices.push_back({p[3], q.color, {u0, v1}});
            for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
        }
        flush();
        SDL_RenderPresent(sdl);
    };

    // BENCH_ROOM_DUMP=DIR saves a frame of each, at the same place, to see that both draw the same room.
    const char* dump = SDL_getenv("BENCH_ROOM_DUMP");
    if (dump) {
        eng->Capture().SavePng(std::string(dump) + "/engine.png");
        bareFrame(0);
        engine::ImageRGBA img;
        img.width = kW;
        img.height = kH;
        img.rgba.resize(static_cast<size_t>(kW) * kH * 4);
        SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), kW * 4);
        img.SavePng(std::string(dump) + "/bare.png");
    }

    // Alternating: an engine frame with the pointer at the next place, then the bare frame with
    // the dragged pictures moved as far.
    const int frames = 300;
    std::vector<double> engineFrames, bareFrames;
    for (int i = 1; i <= frames; ++i) {
        const float dx = offset(i);
        eng->PostPointer(engine::PointerAction::Move, px + 30 + dx, py + dx * 0.5f);
        const auto t0 = Clock::now();
        eng->RunFrame();
        engineFrames.push_back(Ms(Clock::now() - t0));
        const auto t1 = Clock::now();
        bareFrame(dx - offset(0));
        bareFrames.push_back(Ms(Clock::now() - t1));
    }
    const int quadsDrawn = eng->Render().FrameStats().quads;
    for (SDL_Texture* t : owned) SDL_DestroyTexture(t);
    eng->PostPointer(engine::PointerAction::Up, px, py);
    eng->RunFrame();

    // Saving: nudge one object each time so every save writes.
    std::vector<double> saves, reads, rebuilds;
    for (int i = 0; i < 50; ++i) {
        objects[5]->SetAnchoredPosition({static_cast<float>(i), 3.f});
        const auto t0 = Clock::now();
        if (!room->Save()) {
            std::fprintf(stderr, "the room was not saved\n");
            return 1;
        }
        saves.push_back(Ms(Clock::now() - t0));
    }
    const auto fileSize = std::filesystem::file_size(dir / "RoomSave_0.data");
    for (int i = 0; i < 50; ++i) {
        const auto t0 = Clock::now();
        auto loaded = LocalDataManager::Instance().ReadData<LocalRoomData>("/RoomSave_0.data");
        const auto t1 = Clock::now();
        if (!loaded || loaded->localRoomDataItems->Count() != 60) {
            std::fprintf(stderr, "the room did not read back\n");
            return 1;
        }
        reads.push_back(Ms(t1 - t0));
        if (i % 5 == 0) {
            for (size_t k = 0; k < room->Content->ChildCount(); ++k)
                engine::Node::Destroy(room->Content->GetChild(k));
            eng->RunFrame();
            const auto t2 = Clock::now();
            room->CreateRoom(*loaded);
            rebuilds.push_back(Ms(Clock::now() - t2));
        }
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;

    const double e = Median(engineFrames), b = Median(bareFrames);
    std::printf(
        "room of 60 objects (20 characters of 15 layers, 12 objects sized and turned), %d quads a frame, %zu "
        "bare "
        "quads (%d turned)\n",
        quadsDrawn, quads.size(), turnedQuads);
    std::printf(
        "frame while dragging a character sized 1.6x, turned 25 degrees and mirrored (medians of %d frames, "
        "alternating): engine %.2f ms, bare SDL %.2f ms, ratio %.2f (goal <= 1.5)\n",
        frames, e, b, e / b);
    std::printf("save room (%ju bytes): %.3f ms (goal <= 5 ms)\n", static_cast<uintmax_t>(fileSize),
                Median(saves));
    std::printf("load room: read %.3f ms + rebuild 60 objects %.3f ms = %.3f ms (goal <= 5 ms)\n",
                Median(reads), Median(rebuilds), Median(reads) + Median(rebuilds));
    std::printf("peak resident memory: %.1f MB (goal < 300 MB)\n", peakMb);

    PanelController::ResetInstance();
    eng.reset();
    std::filesystem::remove_all(dir);
    return 0;
}
