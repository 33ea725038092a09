#pragma once
// The engine: owns the scene, runs the frame loop and its subsystems.
//
// Frame phases, in order:
//   1. platform events: focus changes (to every behaviour), pointer and text input, posted calls;
//   2. pointer dispatch;
//   3. Start of new behaviours, Update of active ones;
//   4. routines waiting a frame or seconds, delayed calls, tweens;
//   5. render;
//   6. routines waiting for the end of the frame.
// Destroy requests take effect at the end of the phase in which they were made.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/FrameClock.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/RoutineScheduler.h"

union SDL_Event;

namespace engine {

class Behaviour;
class Component;
class EventSystem;
class Renderer;
class TweenManager;
class Audio;
struct ImageRGBA;

struct EngineConfig {
    bool headless = false;
    int width = 1080, height = 1920;  // screen pixels (window size on desktop)
    float dpi = 420.f;
    bool fixedStep = false;  // every frame advances exactly 1/60 s of game and real time
    std::string title = "Wardrobe Studio";
    std::string resourceRoot;
    bool audio = true;
    // SDL_mixer loads when the game calls AudioOut().BeginLoading() (once its first screen is up),
    // or two seconds after the engine started if it never does.
    bool audioLoadsLater = false;
    // A window's first frames present without waiting for the display's refresh, and the loop
    // does not pace them to it either, so the frames of a launch do not each wait out a refresh
    // before the first screen is up; both come on when the game calls WaitForRefresh (once that
    // screen is up), or two seconds after the engine started if it never does.
    bool vsyncLater = false;

    // A run with no display and no sound at a fixed time step: tools, tests and benchmarks.
    static EngineConfig Headless(int width, int height, std::string resourceRoot = {}) {
        EngineConfig c;
        c.headless = true;
        c.width = width;
        c.height = height;
        c.fixedStep = true;
        c.audio = false;
        c.resourceRoot = std::move(resourceRoot);
        return c;
    }
};

enum class PointerAction { Down, Move, Up };
enum class Key { Return, Backspace, Escape, Left, Right, Home, End, Delete };

class Engine {
public:
    explicit Engine(const EngineConfig& config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine being run (one per process at a time).
    static Engine* Current();

    const EngineConfig& Config() const { return config_; }
    bool Ok() const { return ok_; }
    const std::string& InitError() const { return initError_; }

    Node& SceneRoot() { return *sceneRoot_; }
    // Replaces the scene with a copy of the scene template at `path`.
    Node* LoadScene(const std::string& path);
    void ClearScene();

    // One frame of every phase. `realDelta` < 0 takes the time from the clock (or 1/60 s with a
    // fixed step).
    void RunFrame(double realDelta = -1);
    // The windowed main loop; returns when the window closes or Quit is called. While nothing
    // changes and nothing waits on a frame it sleeps until the next event or due timer. In a
    // browser it hands the frames to the page's animation loop and returns at once.
    int Run();
    // Whether the frame that just ran left nothing to do before an event or a timer: nothing on
    // screen changed, no tween runs, no routine waits for a frame, no input or posted call waits.
    [[nodiscard]] bool Idle() const;
    // Real seconds until a routine or delayed call is due (0: the next frame; infinity: none).
    [[nodiscard]] double SecondsUntilDue() const { return routines_.SecondsUntilDue(); }
    // Frames whose scene was drawn (frames in which nothing changed draw nothing).
    uint64_t FramesDrawn() const { return framesDrawn_; }
    // Wall clock (microseconds since the epoch) when the last drawn frame was presented; 0 before
    // the first. Start-up benchmarks read it: work at the end of a frame comes after the player sees it.
    int64_t LastPresentMicros() const { return lastPresentMicros_; }
    // Draws the next frame even if nothing in the scene changed (the window was uncovered).
    void RequestRedraw() { redrawRequested_ = true; }
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    // Ends the run as closing the window does: every behaviour sees the focus go (what the game
    // keeps on focus loss, the room, is kept now), and the loop stops. Run calls it when the
    // window closes; a headless script's quit calls it too.
    void EndRun();

    // Input, as the platform reports it or as a script injects it. Coordinates are screen pixels
    // with the origin at the top left, as the platform reports them.
    void PostPointer(PointerAction action, float x, float y);
    // A second finger while the first is held (touch screens; scripts). It presses nothing: see
    // ITwoPointerHandler.
    void PostSecondPointer(PointerAction action, float x, float y);
    void PostText(std::string utf8);
    // The text an input method is composing (SDL_TEXTEDITING); empty when composition ends.
    void PostComposition(std::string utf8);
    void PostKey(Key key);
    void PostFocus(bool hasFocus);
    // Queues a call from any thread; it runs on the main thread in phase 1, in arrival order.
    void Post(std::function<void()> call);

    bool HasFocus() const { return hasFocus_; }
    // Text input (the on-screen keyboard and the input method) on while a field is edited.
    void SetTextInputActive(bool active);
    // Where the text being typed is on screen, in pixels from the top left: the input method
    // places its candidate window there.
    void SetTextInputRect(float x, float y, float w, float h);
    // The primary pointer went down during this frame, and where it is now (world coordinates).
    bool PointerDownThisFrame() const { return pointerDownThisFrame_; }
    bool PointerHeld() const { return pointerHeld_; }
    Vec2 PointerPosition() const { return pointerPos_; }

    // Screen size in pixels; changing it re-lays out every canvas.
    int ScreenWidth() const { return screenW_; }
    int ScreenHeight() const { return screenH_; }
    void SetScreenSize(int width, int height);
    Vec2 ScreenToWorld(float x, float yFromTop) const { return {x, static_cast<float>(screenH_) - yFromTop}; }
    Vec2 WorldToScreen(Vec2 world) const { return {world.x, static_cast<float>(screenH_) - world.y}; }

    FrameClock& Clock() { return clock_; }
    RoutineScheduler& Routines() { return routines_; }
    TweenManager& Tweens() { return *tweens_; }
    EventSystem& Events() { return *events_; }
    Renderer& Render() { return *renderer_; }
    // Frames wait for the display's refresh from now on (EngineConfig::vsyncLater).
    void WaitForRefresh();
    Audio& AudioOut() { return *audio_; }

    // Brings canvases and layout groups up to date (done before input and before drawing).
    void UpdateLayout();
    // Draws the scene and reads the pixels back: at screen size, or into an off-screen target of
    // the given pixel size.
    ImageRGBA Capture();
    ImageRGBA RenderToImage(int width, int height, Color clear = Color{0, 0, 0, 1});
    // The same with only what `only` and its children draw, where they draw on screen: windows,
    // toasts and anything else over it are left out.
    ImageRGBA RenderToImage(int width, int height, Color clear, const Node& only);
    // Draws only what `node` and its children draw, as they are drawn on screen, `scale` times as
    // large, on a transparent background, trimmed to the pixels drawn. Straight alpha: the edges
    // of what was drawn over nothing keep their colour. Empty when nothing of the node is drawn.
    ImageRGBA RenderNodeToImage(Node& node, float scale = 1.f);

    // Engine hooks used by nodes and behaviours.
    void QueueDestroy(Node* node);
    void QueueDestroy(Component* component);
    void FlushDestroys();
    void RegisterBehaviour(Behaviour* b);
    void UnregisterBehaviour(Behaviour* b);

private:
    ImageRGBA RenderTarget(int width, int height, Color clear, const Node* only);
    struct InputEvent {
        enum Kind { Pointer, Text, Composition, KeyPress, Focus } kind = Pointer;
        PointerAction action{};
        float x = 0, y = 0;
        std::string text;
        Key key{};
        bool focus = false;
        bool second = false;  // a pointer event of the second finger
    };
    void QueuePointer(PointerAction action, float x, float y, bool second);
    void PumpPlatform();
    // SDL's application lifecycle events, seen by an event watch the moment they are pushed:
    // Android and iOS suspend the app right after reporting some of them.
    static int AppEventWatch(void* engine, SDL_Event* event);
    void OnAppEvent(uint32_t type);
    void DeliverFocus(bool hasFocus);
    void PhasePlatform();
    void PhasePointer();
    void PhaseUpdate();
    void PhaseTimed();
    void PhaseRender();
    void PhaseEndOfFrame();

    EngineConfig config_;
    bool ok_ = false;
    std::string initError_;
    bool quitRequested_ = false;
    bool hasFocus_ = true;
    bool inBackground_ = false;     // focus gained while in the background is stale and ignored
    unsigned long mainThread_ = 0;  // SDL_ThreadID() of the thread that runs frames
    int screenW_ = 0, screenH_ = 0;

    std::unique_ptr<Node> sceneRoot_;
    FrameClock clock_;
    RoutineScheduler routines_{clock_};
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Audio> audio_;

    std::vector<Weak<Behaviour>> behaviours_;
    std::vector<Weak<Behaviour>> pendingStart_;
    std::vector<Weak<Node>> destroyNodes_;
    std::vector<Weak<Component>> destroyComponents_;

    std::vector<InputEvent> input_;
    mutable std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;

    bool pointerDownThisFrame_ = false, pointerHeld_ = false;
    // Touch fingers by SDL id: the first (which SDL also reports as the mouse) and the second.
    int64_t firstFinger_ = -1, secondFinger_ = -1;
    Vec2 pointerPos_{};
    uint64_t lastTicks_ = 0;
    uint64_t startTicks_ = 0;    // SDL_GetTicks64 when the engine was made
    bool vsyncPending_ = false;  // vsyncLater: the wait is off until the game or two seconds turn it on
    bool sdlVideo_ = false;
    uint64_t drawnChanges_ = 0;  // SceneChanges::Count() when the scene was last drawn
    bool redrawRequested_ = true;
    uint64_t framesDrawn_ = 0;
    int64_t lastPresentMicros_ = 0;
    double idleSeconds_ = 0;  // the sleep before this frame, counted into its game time
    uint32_t wakeEvent_ = 0;  // an SDL event type that ends an idle wait (posted calls)
};

}  // namespace engine
