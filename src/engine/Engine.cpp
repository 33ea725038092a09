// The engine's frame loop. In this file, in order:
//   - Construction and the scene: start-up, LoadScene, ClearScene, the screen size.
//   - Input posted from outside (pointers, text, keys, focus, calls) and the app's lifecycle events.
//   - The frame: RunFrame and its phases (platform, pointer, update, timed, render), Run.
//   - Deferred destroy and the behaviour list.
//   - Layout, capture and drawing to an image.
#include "engine/Engine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/Audio.h"
#include "engine/Behaviour.h"
#include "engine/Canvas.h"
#include "engine/Device.h"
#include "engine/DrawList.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/GuardedCall.h"
#include "engine/LayoutGroup.h"
#include "engine/Log.h"
#include "engine/PixelMemory.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/SceneChanges.h"
#include "engine/Selectable.h"
#include "engine/SpriteAtlas.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "engine/TypeName.h"

namespace engine {
namespace {
Engine* currentEngine = nullptr;
constexpr double kFixedStep = 1.0 / 60.0;

std::string NameOf(const Behaviour* b) {
    return TypeName(typeid(*b));
}
}  // namespace

Engine* Engine::Current() {
    return currentEngine;
}

Engine::Engine(const EngineConfig& config) : config_(config) {
    currentEngine = this;
    UseHugePagesForLargeBlocks();
    if (!config_.resourceRoot.empty()) Resources::SetRoot(config_.resourceRoot);
    if (config_.headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (!SDL_getenv("SDL_AUDIODRIVER")) SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    // One pointer: the first touch drives the mouse, further touches are not reported.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        initError_ = std::string("SDL video: ") + SDL_GetError();
        Log::Error("render: " + initError_);
    } else {
        sdlVideo_ = true;
        mainThread_ = SDL_ThreadID();
        if (!config_.headless) wakeEvent_ = SDL_RegisterEvents(1);
        if (wakeEvent_ == static_cast<uint32_t>(-1)) wakeEvent_ = 0;
        SDL_AddEventWatch(&Engine::AppEventWatch, this);
    }
    screenW_ = config_.width;
    screenH_ = config_.height;
    float dpi = config_.dpi;
    if (!config_.headless && sdlVideo_) {
        float ddpi = 0;
        if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) dpi = ddpi;
    }
    renderer_ = std::make_unique<Renderer>(config_.headless || !sdlVideo_, screenW_, screenH_, config_.title);
    if (!renderer_->Ok()) {
        initError_ = renderer_->Error();
        Log::Error("render: " + initError_);
    } else {
        screenW_ = renderer_->Width();
        screenH_ = renderer_->Height();
        if (config_.vsyncLater) vsyncPending_ = renderer_->SetVSync(false);
    }
    Device::SetScreen(screenW_, screenH_, dpi);
    tweens_ = std::make_unique<TweenManager>();
    events_ = std::make_unique<EventSystem>();
    audio_ = std::make_unique<Audio>(config_.audio, config_.audioLoadsLater);
    startTicks_ = SDL_GetTicks64();
    sceneRoot_ = std::make_unique<Node>("SceneRoot");
    sceneRoot_->inScene_ = true;
    sceneRoot_->SetPivot({0, 0});
    sceneRoot_->SetSizeDelta({static_cast<float>(screenW_), static_cast<float>(screenH_)});
    lastTicks_ = SDL_GetPerformanceCounter();
    ok_ = renderer_->Ok();
}

Engine::~Engine() {
    if (sdlVideo_) SDL_DelEventWatch(&Engine::AppEventWatch, this);
    ClearScene();
    tweens_->KillAll();
    sceneRoot_.reset();
    audio_.reset();
    renderer_.reset();
    if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (currentEngine == this) currentEngine = nullptr;
}

Node* Engine::LoadScene(const std::string& path) {
    ClearScene();
    auto tpl = Template::Load(path);
    if (!tpl) return nullptr;
    Node* root = tpl->Instantiate(sceneRoot_.get());
    UpdateLayout();
    return root;
}

void Engine::ClearScene() {
    if (!sceneRoot_) return;
    // A node whose callbacks are running (the scene cleared from its Awake) is refused by
    // DestroyImmediate and queued instead; the queue stays, it only holds weak handles.
    std::vector<Weak<Node>> children;
    for (auto& c : sceneRoot_->Children()) children.emplace_back(c.get());
    for (auto& w : children)
        if (Node* n = w.Get()) Node::DestroyImmediate(n);
    std::erase_if(behaviours_, [](auto& w) { return !w; });
    pendingStart_.clear();
}

void Engine::SetScreenSize(int width, int height) {
    screenW_ = width;
    screenH_ = height;
    renderer_->Resize(width, height);
    Device::SetScreen(width, height, Device::Dpi());
    sceneRoot_->SetSizeDelta({static_cast<float>(width), static_cast<float>(height)});
    UpdateLayout();
}

// --- input --------------------------------------------------------------------------------------

void Engine::PostPointer(PointerAction action, float x, float y) {
    QueuePointer(action, x, y, false);
}
void Engine::PostSecondPointer(PointerAction action, float x, float y) {
    QueuePointer(action, x, y, true);
}
void Engine::QueuePointer(PointerAction action, float x, float y, bool second) {
    InputEvent e;
    e.kind = InputEvent::Pointer;
    e.action = action;
    e.x = x;
    e.y = y;
    e.second = second;
    input_.push_back(std::move(e));
}
void Engine::PostText(std::string utf8) {
    InputEvent e;
    e.kind = InputEvent::Text;
    e.text = std::move(utf8);
    input_.push_back(std::move(e));
}
void Engine::PostComposition(std::string utf8) {
    InputEvent e;
    e.kind = InputEvent::Composition;
    e.text = std::move(utf8);
    input_.push_back(std::move(e));
}
void Engine::SetTextInputActive(bool active) {
    if (!sdlVideo_ || config_.headless) return;
    if (active) {
#ifdef __EMSCRIPTEN__
        // The page fetches the whole faces of the scripts a player may type in, the first time.
        EM_ASM({
            if (Module.onTextInput) Module.onTextInput();
        });
#endif
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}
void Engine::SetTextInputRect(float x, float y, float w, float h) {
    if (!sdlVideo_ || config_.headless || !renderer_) return;
    // Renderer pixels to window coordinates (they differ on high-dpi screens).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(renderer_->Window(), &ww, &wh);
    const float kx = static_cast<float>(ww) / static_cast<float>(std::max(1, screenW_));
    const float ky = static_cast<float>(wh) / static_cast<float>(std::max(1, screenH_));
    SDL_Rect r{static_cast<int>(x * kx), static_cast<int>(y * ky), static_cast<int>(w * kx),
               static_cast<int>(h * ky)};
    SDL_SetTextInputRect(&r);
}
void Engine::PostKey(Key key) {
    InputEvent e;
    e.kind = InputEvent::KeyPress;
    e.key = key;
    input_.push_back(std::move(e));
}
void Engine::PostFocus(bool hasFocus) {
    InputEvent e;
    e.kind = InputEvent::Focus;
    e.focus = hasFocus;
    input_.push_back(std::move(e));
}
void Engine::Post(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.push_back(std::move(call));
    }
    // Ends an idle wait of the main loop; SDL's queue is safe to push to from any thread.
    if (wakeEvent_ != 0) {
        SDL_Event wake{};
        wake.type = wakeEvent_;
        SDL_PushEvent(&wake);
    }
}

void Engine::EndRun() {
    quitRequested_ = true;
    // Closing the window is the desktop's way of ending the app, as the background event is the
    // phone's: what the game keeps on focus loss (the room) is kept now, not lost with the window.
    // Also when the focus went earlier: what changed since then is kept as well.
    hasFocus_ = true;
    DeliverFocus(false);
}

void Engine::DeliverFocus(bool hasFocus) {
    if (hasFocus == hasFocus_ || (hasFocus && inBackground_)) return;
    hasFocus_ = hasFocus;
    auto all = behaviours_;
    for (auto& w : all)
        if (Behaviour* b = w.Get(); b && b->awoken() && !b->IsDestroying())
            GuardedCall([&] { return "OnApplicationFocus of " + NameOf(b) + " on " + b->node()->Path(); },
                        [&] { b->OnApplicationFocus(hasFocus); });
}

int Engine::AppEventWatch(void* engine, SDL_Event* event) {
    switch (event->type) {
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
        case SDL_APP_LOWMEMORY:
        case SDL_APP_TERMINATING:
            break;
        default:
            return 1;
    }
    auto* self = static_cast<Engine*>(engine);
    const uint32_t type = event->type;
    if (SDL_ThreadID() == self->mainThread_) {
        // On Android SDL sends these from inside the main thread's event pump and suspends the
        // app on its next pump: handled now, the save on focus loss is on disk before that.
        self->OnAppEvent(type);
    } else {
        // Another thread (Android reports low memory from its UI thread). Waiting here for the
        // main thread could deadlock: SDL holds its watcher lock, which the main thread takes
        // whenever it pushes an event. The main thread runs it at the start of its next frame.
        self->Post([self, type] { self->OnAppEvent(type); });
    }
    return 1;
}

void Engine::OnAppEvent(uint32_t type) {
    switch (type) {
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
        case SDL_APP_TERMINATING:
            if (!inBackground_) Log::Info("app: the application goes to the background");
            DeliverFocus(false);
            inBackground_ = true;
            break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            if (inBackground_) Log::Info("app: the application is back in the foreground");
            inBackground_ = false;
            DeliverFocus(true);
            break;
        case SDL_APP_LOWMEMORY:
            // Atlases and textures live only while something holds them; what is left to let go
            // is the template cache and the memo of missing files.
            Template::ClearCache();
            SpriteAtlas::ClearCache();
            Log::Warning("app: low memory: released the template cache; " +
                         std::to_string(SpriteAtlas::LoadedCount()) + " atlases stay, in use");
            break;
        default:
            break;
    }
}

void Engine::PumpPlatform() {
    // Application lifecycle events are handled by AppEventWatch as SDL pushes them.
    if (!sdlVideo_ || config_.headless) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                quitRequested_ = true;
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                redrawRequested_ = true;
                break;
            case SDL_WINDOWEVENT:
                // Uncovered, restored or moved to another screen: what was presented may be gone.
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                    ev.window.event == SDL_WINDOWEVENT_RESTORED ||
                    ev.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
                    redrawRequested_ = true;
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) PostFocus(false);
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) PostFocus(true);
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    int w = 0, h = 0;
                    SDL_GetRendererOutputSize(renderer_->Native(), &w, &h);
                    if (w > 0 && h > 0) SetScreenSize(w, h);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION: {
                if (ev.type != SDL_MOUSEMOTION && ev.button.button != SDL_BUTTON_LEFT) break;
                if (ev.type == SDL_MOUSEMOTION && !(ev.motion.state & SDL_BUTTON_LMASK)) break;
                // Window coordinates to renderer pixels (they differ on high-dpi screens).
                int ww = 1, wh = 1;
                SDL_GetWindowSize(renderer_->Window(), &ww, &wh);
                const float kx = static_cast<float>(screenW_) / static_cast<float>(ww);
                const float ky = static_cast<float>(screenH_) / static_cast<float>(wh);
                const float x =
                    static_cast<float>(ev.type == SDL_MOUSEMOTION ? ev.motion.x : ev.button.x) * kx;
                const float y =
                    static_cast<float>(ev.type == SDL_MOUSEMOTION ? ev.motion.y : ev.button.y) * ky;
                PostPointer(ev.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Down
                            : ev.type == SDL_MOUSEBUTTONUP ? PointerAction::Up
                                                           : PointerAction::Move,
                            x, y);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The first finger comes as the mouse; only a second one is passed on, by itself.
                const auto id = static_cast<int64_t>(ev.tfinger.fingerId);
                const float x = ev.tfinger.x * static_cast<float>(screenW_);
                const float y = ev.tfinger.y * static_cast<float>(screenH_);
                if (ev.type == SDL_FINGERDOWN) {
                    if (firstFinger_ < 0) {
                        firstFinger_ = id;
                    } else if (secondFinger_ < 0 && id != firstFinger_) {
                        secondFinger_ = id;
                        PostSecondPointer(PointerAction::Down, x, y);
                    }
                } else if (id == secondFinger_) {
                    PostSecondPointer(ev.type == SDL_FINGERUP ? PointerAction::Up : PointerAction::Move, x,
                                      y);
                    if (ev.type == SDL_FINGERUP) secondFinger_ = -1;
                } else if (id == firstFinger_ && ev.type == SDL_FINGERUP) {
                    firstFinger_ = -1;
                }
                break;
            }
            case SDL_TEXTINPUT:
                PostText(ev.text.text);
                break;
            case SDL_TEXTEDITING:
                PostComposition(ev.edit.text);
                break;
            case SDL_KEYDOWN:
                switch (ev.key.keysym.sym) {
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                        PostKey(Key::Return);
                        break;
                    case SDLK_BACKSPACE:
                        PostKey(Key::Backspace);
                        break;
                    case SDLK_ESCAPE:
                        PostKey(Key::Escape);
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
}

// --- frame ------------------------------------------------------------------------------------

void Engine::RunFrame(double realDelta) {
    if (realDelta < 0) {
        if (config_.fixedStep) {
            realDelta = kFixedStep;
        } else {
            const uint64_t now = SDL_GetPerformanceCounter();
            realDelta =
                static_cast<double>(now - lastTicks_) / static_cast<double>(SDL_GetPerformanceFrequency());
            lastTicks_ = now;
        }
    }
    // Game time is capped so a stall does not make things jump; a sleep while nothing moved is no
    // stall, and timers counted in game time must come due as if frames had run through it.
    clock_.BeginFrame(realDelta, std::max(0.1, idleSeconds_ + 0.1));
    idleSeconds_ = 0;
    if (config_.audioLoadsLater && !audio_->LoadingBegun() && SDL_GetTicks64() - startTicks_ > 2000)
        audio_->BeginLoading();
    if (vsyncPending_ && SDL_GetTicks64() - startTicks_ > 2000) WaitForRefresh();
    audio_->Update();
    PhasePlatform();
    FlushDestroys();
    PhasePointer();
    FlushDestroys();
    PhaseUpdate();
    FlushDestroys();
    PhaseTimed();
    FlushDestroys();
    PhaseRender();
    FlushDestroys();
    PhaseEndOfFrame();
    FlushDestroys();
}

void Engine::WaitForRefresh() {
    if (!vsyncPending_) return;
    vsyncPending_ = false;
    renderer_->SetVSync(true);
}

void Engine::PhasePlatform() {
    PumpPlatform();
    pointerDownThisFrame_ = false;
    // Focus changes go to every behaviour; text and keys to the field being edited.
    std::vector<InputEvent> pointer;
    for (auto& e : input_) {
        if (e.kind == InputEvent::Focus) {
            DeliverFocus(e.focus);
        } else if (e.kind == InputEvent::Text || e.kind == InputEvent::Composition ||
                   e.kind == InputEvent::KeyPress) {
            audio_->UserGesture();
            Node* sel = events_->selected.Get();
            InputField* field = sel ? sel->GetComponent<InputField>() : nullptr;
            if (!field) continue;
            GuardedCall([] { return std::string("text input"); },
                        [&] {
                            if (e.kind == InputEvent::Text) {
                                field->OnTextInput(e.text);
                            } else if (e.kind == InputEvent::Composition) {
                                field->OnComposition(e.text);
                            } else if (e.key == Key::Backspace) {
                                field->OnBackspace();
                            } else if (e.key == Key::Return || e.key == Key::Escape) {
                                field->OnSubmit();
                            }
                        });
        } else {
            pointer.push_back(e);
        }
    }
    input_ = std::move(pointer);
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        calls.swap(posted_);
    }
    for (auto& c : calls) GuardedCall([] { return std::string("posted call"); }, [&] { c(); });
}

void Engine::PhasePointer() {
    if (input_.empty()) return;
    UpdateLayout();
    std::vector<DrawEntry> entries;
    auto events = std::move(input_);
    input_.clear();
    for (auto& e : events) {
        const Vec2 world = ScreenToWorld(e.x, e.y);
        if (e.second) {
            events_->ProcessSecond(e.action == PointerAction::Down   ? 0
                                   : e.action == PointerAction::Move ? 1
                                                                     : 2,
                                   world);
            FlushDestroys();
            continue;
        }
        pointerPos_ = world;
        if (e.action == PointerAction::Down) {
            pointerDownThisFrame_ = true;
            pointerHeld_ = true;
            audio_->UserGesture();
        }
        if (e.action == PointerAction::Up) pointerHeld_ = false;
        entries.clear();
        CollectDrawEntries(*sceneRoot_, entries);
        events_->Process(e.action == PointerAction::Down   ? 0
                         : e.action == PointerAction::Move ? 1
                                                           : 2,
                         world, entries);
        FlushDestroys();
    }
}

void Engine::PhaseUpdate() {
    // Behaviours woken since the last frame start first; those woken during this phase wait.
    auto starting = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& w : starting) {
        Behaviour* b = w.Get();
        if (!b || b->IsDestroying()) continue;
        if (!b->live_) {
            pendingStart_.push_back(w);  // starts when it is active in the scene again
            continue;
        }
        b->started_ = true;
        GuardedCall([&] { return "Start of " + NameOf(b) + " on " + b->node()->Path(); },
                    [&] { b->Start(); });
    }
    const size_t count = behaviours_.size();
    for (size_t i = 0; i < count && i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i].Get();
        if (!b || !b->started_ || b->IsDestroying() || !b->live_) continue;
        GuardedCall([&] { return "Update of " + NameOf(b) + " on " + b->node()->Path(); },
                    [&] { b->Update(); });
    }
    std::erase_if(behaviours_, [](auto& w) { return !w; });
}

void Engine::PhaseTimed() {
    routines_.ResumeTimed();
    routines_.FireDelayedCalls();
    tweens_->Update(clock_.deltaTime(), clock_.unscaledDeltaTime());
}

void Engine::PhaseRender() {
    if (!renderer_->Ok()) return;
    // Nothing drawn changed: the last frame is still on screen (or in the headless surface).
    if (SceneChanges::Count() == drawnChanges_ && !redrawRequested_) return;
    UpdateLayout();
    DrawScene(*sceneRoot_, *renderer_, Color{0, 0, 0, 1});
    renderer_->Present();
    lastPresentMicros_ = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    drawnChanges_ = SceneChanges::Count();
    redrawRequested_ = false;
    ++framesDrawn_;
}

void Engine::PhaseEndOfFrame() {
    routines_.ResumeEndOfFrame();
}

bool Engine::Idle() const {
    if (SceneChanges::Count() != drawnChanges_ || redrawRequested_) return false;
    if (!input_.empty() || !pendingStart_.empty() || tweens_->ActiveCount() > 0) return false;
    if (!destroyNodes_.empty() || !destroyComponents_.empty()) return false;
    if (routines_.SecondsUntilDue() <= 0) return false;
    std::lock_guard<std::mutex> lock(postedMutex_);
    return posted_.empty();
}

int Engine::Run() {
    if (!ok_) return 1;
    lastTicks_ = SDL_GetPerformanceCounter();
#ifdef __EMSCRIPTEN__
    // The browser owns the loop: it calls a frame at every animation frame (in step with the
    // display) once this call has returned, which it does at once; the engine must outlive it.
    // Quit stops the calls.
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto* engine = static_cast<Engine*>(self);
            if (engine->quitRequested_) {
                emscripten_cancel_main_loop();
                return;
            }
            engine->RunFrame();
            // The page counts frames and keeps the times of the first few (for measuring the
            // start); after the first one it fetches what was left for later.
            EM_ASM({
                Module.wardrobeFrames = (Module.wardrobeFrames || 0) + 1;
                Module.wardrobeFrameTimes = Module.wardrobeFrameTimes || [];
                if (Module.wardrobeFrames <= 10) Module.wardrobeFrameTimes.push(performance.now());
                if (Module.wardrobeFrames == 1 && Module.onFirstFrame) Module.onFirstFrame();
            });
        },
        this, 0, false);
    return 0;
#endif
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const auto seconds = [&](uint64_t from, uint64_t to) {
        return static_cast<double>(to - from) / frequency;
    };
    // Pacing goes by the time frames really take: a renderer may report vsync and present without
    // waiting (SDL's software renderer does), or wait without reporting it. A frame that took less
    // than a refresh of the display sleeps out the rest.
    int refresh = 60;
    SDL_DisplayMode mode;
    if (renderer_->Window() && SDL_GetWindowDisplayMode(renderer_->Window(), &mode) == 0 &&
        mode.refresh_rate >= 24)
        refresh = mode.refresh_rate;
    const double period = 1.0 / refresh;
    // An idle wait wakes at least this often: the audio thread and behaviours that look at the
    // clock see time pass even though nothing is drawn.
    constexpr double kMaxIdleWait = 0.25;
    uint64_t begin = SDL_GetPerformanceCounter();
    while (!quitRequested_) {
        RunFrame();
        if (quitRequested_) break;
        if (Idle()) {
            const uint64_t sleepFrom = SDL_GetPerformanceCounter();
            const double wait = std::min(kMaxIdleWait, SecondsUntilDue());
            SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(std::ceil(wait * 1000))));
            idleSeconds_ = seconds(sleepFrom, SDL_GetPerformanceCounter());
            begin = SDL_GetPerformanceCounter();
            continue;
        }
        // The launch's frames go as soon as they are ready (EngineConfig::vsyncLater).
        const double spent = seconds(begin, SDL_GetPerformanceCounter());
        if (!vsyncPending_ && spent < period - 0.001) SDL_Delay(static_cast<Uint32>((period - spent) * 1000));
        begin = SDL_GetPerformanceCounter();
    }
    EndRun();
    return 0;
}

// --- destroy and behaviours ---------------------------------------------------------------------

void Engine::QueueDestroy(Node* node) {
    node->destroying_ = true;
    destroyNodes_.emplace_back(node);
}
void Engine::QueueDestroy(Component* component) {
    component->destroying_ = true;
    destroyComponents_.emplace_back(component);
}

void Engine::FlushDestroys() {
    // Destroying can queue more (OnDestroy of a behaviour destroying something else).
    for (int round = 0; round < 16 && (!destroyNodes_.empty() || !destroyComponents_.empty()); ++round) {
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& w : comps)
            if (Component* c = w.Get()) {
                Node* owner = c->node();
                {
                    // Its OnDestroy must not delete the node under it (see DestroyImmediate).
                    Node::Busy busy(owner, Node::Busy::Teardown);
                    c->OnRemoved();
                }
                auto& list = owner->components_;
                std::erase_if(list, [&](auto& p) { return p.get() == c; });
            }
        auto nodes = std::move(destroyNodes_);
        destroyNodes_.clear();
        for (auto& w : nodes)
            if (Node* n = w.Get()) Node::DeleteNow(n);
    }
}

void Engine::RegisterBehaviour(Behaviour* b) {
    behaviours_.emplace_back(b);
    pendingStart_.emplace_back(b);
}

void Engine::UnregisterBehaviour(Behaviour* b) {
    for (auto& w : behaviours_)
        if (w.Get() == b) w.Reset();
}

// --- layout and capture -------------------------------------------------------------------------

void Engine::UpdateLayout() {
    sceneRoot_->SetSizeDelta({static_cast<float>(screenW_), static_cast<float>(screenH_)});
    std::vector<Canvas*> canvases;
    sceneRoot_->GetComponentsInChildren<Canvas>(canvases, true);
    for (Canvas* c : canvases) c->Fit(screenW_, screenH_);
    // Inner groups first, so a group sees the final size of nested groups.
    std::vector<LayoutGroup*> groups;
    sceneRoot_->GetComponentsInChildren<LayoutGroup>(groups, false);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        if ((*it)->enabled()) (*it)->Apply();
}

ImageRGBA Engine::Capture() {
    if (!renderer_->Ok()) return {};
    UpdateLayout();
    DrawScene(*sceneRoot_, *renderer_, Color{0, 0, 0, 1});
    return renderer_->ReadPixels();
}

ImageRGBA Engine::RenderToImage(int width, int height, Color clear) {
    return RenderTarget(width, height, clear, nullptr);
}

ImageRGBA Engine::RenderToImage(int width, int height, Color clear, const Node& only) {
    return RenderTarget(width, height, clear, &only);
}

ImageRGBA Engine::RenderTarget(int width, int height, Color clear, const Node* only) {
    if (!renderer_->Ok() || width <= 0 || height <= 0) return {};
    const int w0 = screenW_, h0 = screenH_;
    if (!renderer_->BeginTarget(width, height)) return {};
    screenW_ = width;
    screenH_ = height;
    UpdateLayout();
    if (only) {
        std::vector<DrawEntry> entries;
        CollectDrawEntries(*sceneRoot_, entries);
        std::erase_if(entries, [only](const DrawEntry& e) {
            for (const Node* n = e.graphic->node(); n; n = n->Parent())
                if (n == only) return false;
            return true;
        });
        DrawEntries(entries, *renderer_, clear);
    } else {
        DrawScene(*sceneRoot_, *renderer_, clear);
    }
    ImageRGBA img = renderer_->ReadPixels();
    renderer_->EndTarget();
    screenW_ = w0;
    screenH_ = h0;
    UpdateLayout();
    return img;
}

ImageRGBA Engine::RenderNodeToImage(Node& node, float scale) {
    if (!renderer_->Ok() || scale <= 0) return {};
    UpdateLayout();
    std::vector<DrawEntry> all, mine;
    CollectDrawEntries(*sceneRoot_, all);
    auto inside = [&node](const Node* n) {
        for (; n; n = n->Parent())
            if (n == &node) return true;
        return false;
    };
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const DrawEntry& e : all) {
        if (!inside(e.graphic->node())) continue;
        const Rect r = e.graphic->node()->LocalRect();
        for (Vec2 p : {Vec2{r.x, r.y}, Vec2{r.x, r.yMax()}, Vec2{r.xMax(), r.y}, Vec2{r.xMax(), r.yMax()}}) {
            const Vec2 w = e.world.Apply(p);
            if (!any) {
                x0 = x1 = w.x;
                y0 = y1 = w.y;
                any = true;
            }
            x0 = std::min(x0, w.x), x1 = std::max(x1, w.x), y0 = std::min(y0, w.y), y1 = std::max(y1, w.y);
        }
        mine.push_back(e);
    }
    const int width = static_cast<int>(std::ceil((x1 - x0) * scale));
    const int height = static_cast<int>(std::ceil((y1 - y0) * scale));
    if (mine.empty() || width <= 0 || height <= 0) return {};
    // Onto the target's own pixels: the node's bounds move to the origin and grow by `scale`. A
    // clip of the screen means nothing there, and the node is drawn whole.
    const Affine toTarget{scale, 0, 0, scale, -x0 * scale, -y0 * scale};
    for (DrawEntry& e : mine) {
        e.world = toTarget * e.world;
        e.clip.reset();
    }
    if (!renderer_->BeginTarget(width, height)) return {};
    DrawEntries(mine, *renderer_, Color::Clear());
    ImageRGBA img = renderer_->ReadPixels();
    renderer_->EndTarget();
    if (img.Empty()) return img;

    // Blending over a transparent target leaves colour multiplied by coverage; undo it so a
    // half-covered edge pixel has its own colour and its coverage as alpha.
    int left = img.width, right = -1, top = img.height, bottom = -1;
    for (int y = 0; y < img.height; ++y) {
        uint8_t* p = &img.rgba[static_cast<size_t>(y) * img.width * 4];
        for (int x = 0; x < img.width; ++x, p += 4) {
            const int a = p[3];
            if (a == 0) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            if (a < 255)
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<uint8_t>(std::min(255, (p[k] * 255 + a / 2) / a));
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    ImageRGBA trimmed;
    trimmed.width = right - left + 1;
    trimmed.height = bottom - top + 1;
    trimmed.rgba.resize(static_cast<size_t>(trimmed.width) * trimmed.height * 4);
    for (int y = 0; y < trimmed.height; ++y)
        std::copy_n(&img.rgba[(static_cast<size_t>(y + top) * img.width + left) * 4],
                    static_cast<size_t>(trimmed.width) * 4,
                    &trimmed.rgba[static_cast<size_t>(y) * trimmed.width * 4]);
    return trimmed;
}

}  // namespace engine
