#pragma once
// Draws textured quads through SDL's renderer, batched: consecutive quads with the same texture
// and clip rectangle go out in one geometry call. Headless runs draw into a software surface; with
// SDL's software renderer a turned rectangle goes out on its own as a rotated copy, and opaque
// pictures are copied without blending, which costs it half as much (a plain colour, a tenth).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Texture.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

// Whether linear filtering samples a copy of a texture at half its size (each texel the mean of two
// by two) the same as the texture itself, for a quad that is not turned: texel-space point
// `texelAt` lands on screen at `screenAt` (pixels, y down) and one texel spans `pixelsPerTexel` of
// the screen (negative where mirrored). So when the quad draws the texture at exactly half its
// size and every pixel's centre falls between the two texels that make one of the copy's (an odd
// texel coordinate): a full-screen background drawn at whole pixels in a half-size window.
bool HalfSizeSamplesTheSame(Vec2 screenAt, Vec2 texelAt, Vec2 pixelsPerTexel);

class Renderer {
public:
    Renderer(bool headless, int width, int height, const std::string& title);
    ~Renderer();
    static Renderer* Current();

    bool Ok() const { return renderer_ != nullptr; }
    const std::string& Error() const { return error_; }
    SDL_Renderer* Native() const { return renderer_; }
    // SDL's software renderer (headless, or no GPU): textures are pixels in our own memory.
    bool IsSoftware() const { return software_; }
    SDL_Window* Window() const { return window_; }
    // Whether presenting waits for the display's refresh.
    bool VSync() const;
    // Whether a window's presents wait for the display's refresh (they do from the start); false
    // when the renderer cannot change it. Headless surfaces never wait.
    bool SetVSync(bool on);

    // Pixel size of what is being drawn (the window, the headless surface or an off-screen target).
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Resize(int width, int height);

    // Starts a frame; `clear` false when what is drawn covers every pixel anyway.
    void Begin(Color clear, bool clearFirst = true);
    // One quad: corners in world space (y up) in the order bottom left, top left, top right,
    // bottom right; uv as (u0, v0) top left and (u1, v1) bottom right of the texture region.
    // `opaqueTexels`: every texel of the region (or the plain colour, without a texture) is fully
    // opaque, so with an opaque colour the quad replaces what is under it.
    void DrawQuad(Texture* texture, const Vec2 corners[4], Vec2 uv0, Vec2 uv1, Color color,
                  bool opaqueTexels = false);
    void SetClip(const std::optional<Rect>& worldClip);
    void Flush();
    void Present();

    // Reads back what was drawn since Begin.
    ImageRGBA ReadPixels();

    // Redirects drawing to an off-screen target of the given size until EndTarget.
    bool BeginTarget(int width, int height);
    // Redirects drawing to `target` (made by Texture::RenderTarget), cleared to transparent, until
    // EndTarget; the texture keeps what was drawn. What was queued before is drawn first, and the
    // clip is restored afterwards.
    bool BeginTarget(Texture& target);
    void EndTarget();
    // Whether drawing goes to an off-screen target.
    bool DrawingOffScreen() const { return target_ != nullptr || heldTarget_ != nullptr; }

    // A quad as DrawQuad received it.
    struct QuadRecord {
        Texture* texture = nullptr;
        uint64_t textureId = 0, textureRevision = 0;
        Vec2 corners[4];
        Vec2 uv0, uv1;
        Color color;
        bool opaqueTexels = false;
    };
    // While set, DrawQuad appends what it is given to `out` instead of drawing it (nullptr stops).
    void Record(std::vector<QuadRecord>* out) { recording_ = out; }
    bool Recording() const { return recording_ != nullptr; }
    void Replay(const QuadRecord& q, Vec2 offset = {});
    // Has `texture` (colour already multiplied by alpha) drawn with premultiplied blending; false
    // where the renderer has none (SDL's software renderer), and an off-screen picture is turned
    // back to straight alpha with StraightenTarget instead.
    bool SetPremultiplied(Texture& texture);
    // Turns what was drawn into `target` since BeginTarget(target) back to straight alpha, for
    // renderers without premultiplied blending. Call before EndTarget.
    bool StraightenTarget(Texture& target);

    struct Stats {
        int quads = 0, drawCalls = 0;
    };
    const Stats& FrameStats() const { return stats_; }
    // Counts the frames begun, from 1; what is drawn from a shared texture (the glyph atlas) is
    // kept until the frame it was queued in is over.
    uint64_t FrameNumber() const { return frame_; }

    // Changes whenever the SDL renderer is made anew. Textures compare it rather than the
    // renderer's address, which a new renderer may reuse after the old one (and its textures) went.
    uint64_t Generation() const { return generation_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target
    SDL_Texture* target_ = nullptr;   // off-screen target in use
    Texture* heldTarget_ = nullptr;   // or a texture that keeps what is drawn into it
    std::optional<Rect> savedClip_;
    std::vector<QuadRecord>* recording_ = nullptr;
    int width_ = 0, height_ = 0, savedW_ = 0, savedH_ = 0;
    std::string error_;

    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    bool DrawRotatedCopy(Texture* texture, const Vertex quad[4], Vec2 uv0, Vec2 uv1);
    static bool HalfSizeSamplesTheSame(const Texture& texture, const Vertex quad[4], Vec2 uv0, Vec2 uv1);
    bool DrawStretchedCopy(Texture* texture, const Vertex ordered[4]);

    // Blended, filtered copies that SDL's software renderer would stretch through a surface of its
    // own on every draw, kept stretched while they are drawn.
    struct Stretched {
        uint64_t textureId = 0, revision = 0;
        int sx = 0, sy = 0, sw = 0, sh = 0, w = 0, h = 0;
        SDL_Texture* native = nullptr;
        uint64_t frame = 0;  // last drawn in
    };
    std::vector<Stretched> stretched_;
    void DropStretched(uint64_t unusedSince);

    bool software_ = false;  // SDL's software renderer (headless, or no GPU)
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    Texture* batchTexture_ = nullptr;
    bool batchOpaque_ = false;  // the batch is drawn without blending
    std::optional<Rect> clip_;
    Stats stats_;
    uint64_t generation_ = 0;
    uint64_t frame_ = 0;
};

}  // namespace engine
