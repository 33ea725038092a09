#include "ScriptRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/Audio.h"
#include "engine/Canvas.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/HitAreas.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "platform/FileText.h"

namespace {
// Cuts blanks from both ends. The carriage return is in the set because getline leaves it on lines
// that end in CR LF.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

float Number(const std::string& word, const char* what) {
    try {
        size_t used = 0;
        float v = std::stof(word, &used);
        // stof stops at the first character it can't use, so "12px" yields 12 with only 2 of 4
        // characters used and is refused here. It also accepts "nan" and "inf", which isfinite
        // turns away. The throw lands in the catch below, so each failure gives the same message.
        if (used != word.size() || !std::isfinite(v)) throw std::invalid_argument(word);
        return v;
    } catch (const std::exception&) {
        throw std::runtime_error(std::string("expected a number for ") + what + ", got \"" + word + "\"");
    }
}

nlohmann::json DumpNode(const engine::Engine& eng, const engine::Node& n) {
    nlohmann::json j;
    j["name"] = n.Name();
    j["active"] = n.ActiveInHierarchy();
    if (auto* t = n.GetComponent<engine::Text>()) j["text"] = t->text();
    if (auto* img = n.GetComponent<engine::Image>(); img && img->sprite()) j["sprite"] = img->sprite()->name;
    if (auto* img = n.GetComponent<engine::Image>()) {
        const engine::Color c = img->color();
        j["color"] = {c.r, c.g, c.b, c.a};
        j["enabled"] = img->enabled();
    }
    // A group's opacity is how screens show and hide their boxes.
    if (auto* g = n.GetComponent<engine::CanvasGroup>()) j["groupAlpha"] = g->alpha();
    const engine::Vec2 p = n.anchoredPosition(), s = n.Size();
    j["position"] = {p.x, p.y};
    j["size"] = {s.x, s.y};
    // Sized, mirrored (a negative x) or turned (degrees counter-clockwise): only when it is.
    if (const engine::Vec2 k = n.localScale(); k.x != 1 || k.y != 1) j["scale"] = {k.x, k.y};
    if (n.localRotation() != 0) j["rotation"] = n.localRotation();
    // The box the rectangle covers on the screen, in pixels from the top left: left, top, right,
    // bottom.
    engine::Vec2 corners[4];
    n.GetWorldCorners(corners);
    engine::Vec2 lo = eng.WorldToScreen(corners[0]), hi = lo;
    for (const engine::Vec2& c : corners) {
        const engine::Vec2 p = eng.WorldToScreen(c);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    j["screenRect"] = {lo.x, lo.y, hi.x, hi.y};
    j["children"] = nlohmann::json::array();
    for (auto& c : n.Children())
        if (!c->IsDestroying()) j["children"].push_back(DumpNode(eng, *c));
    return j;
}
}  // namespace

void ScriptRunner::Frames(int n) {
    // Quit is tested before each frame, so a long wait ends early once the engine is asked to
    // stop.
    for (int i = 0; i < n && !engine_.QuitRequested(); ++i) engine_.RunFrame();
}

engine::Node* ScriptRunner::FindNode(const std::string& path) const {
    // The first active node, in tree order, whose path equals `path` or ends with "/" + path.
    const std::string suffix = "/" + path;
    std::function<engine::Node*(engine::Node&)> visit = [&](engine::Node& n) -> engine::Node* {
        if (!n.ActiveInHierarchy() || n.IsDestroying()) return nullptr;
        if (&n != &engine_.SceneRoot()) {
            const std::string p = n.Path();
            if (p == path ||
                (p.size() > suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0))
                return &n;
        }
        for (auto& c : n.Children())
            if (engine::Node* hit = visit(*c)) return hit;
        return nullptr;
    };
    return visit(engine_.SceneRoot());
}

void ScriptRunner::PointerAt(int action, float x, float y) {
    engine_.PostPointer(action == 0   ? engine::PointerAction::Down
                        : action == 1 ? engine::PointerAction::Move
                                      : engine::PointerAction::Up,
                        x, y);
    Frames(1);
}

namespace {
engine::Vec2 ScreenCentre(engine::Engine& eng, engine::Node& n) {
    // Positions are read straight after, so pending layout changes must be applied first or the
    // point could be out of date.
    eng.UpdateLayout();
    const engine::Rect r = n.LocalRect();
    return eng.WorldToScreen(n.TransformPoint(r.Center()));
}
}  // namespace

void ScriptRunner::Drag(engine::Node* from, float x, float y) {
    // Read once, before the press: the frames that follow may move the node, and it is not touched
    // again.
    const engine::Vec2 a = ScreenCentre(engine_, *from);
    PointerAt(0, a.x, a.y);
    // Enough steps that the pointer passes the drag threshold well before the end.
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        // Going from x 100 to 220, the moves fall at 110, 120 and so on up to 220, so the pointer
        // is at the target before the release.
        PointerAt(1, a.x + (x - a.x) * t, a.y + (y - a.y) * t);
    }
    PointerAt(2, x, y);
}

void ScriptRunner::Line::Need(size_t n) const {
    if (args.size() != n)
        throw std::runtime_error(command + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
}

engine::Node* ScriptRunner::NeedNode(const std::string& path) const {
    engine::Node* n = FindNode(path);
    if (!n) throw std::runtime_error("no active node \"" + path + "\"");
    return n;
}

const std::map<std::string, ScriptRunner::Builtin>& ScriptRunner::Builtins() {
    static const std::map<std::string, Builtin> table = {
        {"wait-frames", &ScriptRunner::WaitFrames},
        {"wait-seconds", &ScriptRunner::WaitSeconds},
        {"wait-file", &ScriptRunner::WaitFile},
        {"wait-active", &ScriptRunner::WaitActive},
        {"tap", &ScriptRunner::Tap},
        {"tap-together", &ScriptRunner::TapTogether},
        {"press", &ScriptRunner::Pointer},
        {"move", &ScriptRunner::Pointer},
        {"release", &ScriptRunner::Pointer},
        {"drag", &ScriptRunner::DragCommand},
        {"pinch", &ScriptRunner::Pinch},
        {"type", &ScriptRunner::Type},
        {"compose", &ScriptRunner::Compose},
        {"key", &ScriptRunner::Key},
        {"focus", &ScriptRunner::Focus},
        {"screenshot", &ScriptRunner::Screenshot},
        {"screenshot-without", &ScriptRunner::ScreenshotWithout},
        {"dump-tree", &ScriptRunner::DumpTree},
        {"print-sounds", &ScriptRunner::PrintSounds},
        {"hit-areas", &ScriptRunner::HitAreas},
        {"print-centre", &ScriptRunner::PrintCentre},
        {"print-time", &ScriptRunner::PrintTime},
        {"print-present-time", &ScriptRunner::PrintPresentTime},
        {"quit", &ScriptRunner::Quit},
    };
    return table;
}

void ScriptRunner::Execute(const std::string& rawLine) {
    std::string text = rawLine;
    if (auto hash = text.find('#');
        hash != std::string::npos && text.rfind("type", 0) != 0 && text.rfind("compose", 0) != 0)
        text.resize(hash);
    text = Trim(text);
    if (text.empty()) return;
    Line line;
    std::istringstream in(text);
    in >> line.command;
    for (std::string w; in >> w;) line.args.push_back(w);
    if (const auto pos = text.find_first_of(" \t"); pos != std::string::npos)
        line.rest = text.substr(text.find_first_not_of(" \t", pos));

    if (auto builtin = Builtins().find(line.command); builtin != Builtins().end())
        (this->*builtin->second)(line);
    else if (auto extra = extraCommands_.find(line.command); extra != extraCommands_.end())
        extra->second(line.args, [this] { Frames(1); });
    else
        throw std::runtime_error("unknown command \"" + line.command + "\"");
}

void ScriptRunner::WaitFrames(const Line& line) {
    line.Need(1);
    const float n = Number(line.args[0], "frames");
    if (n < 0) throw std::runtime_error("frames must not be negative");
    Frames(static_cast<int>(n));
}

void ScriptRunner::WaitSeconds(const Line& line) {
    line.Need(1);
    const float s = Number(line.args[0], "seconds");
    if (s < 0) throw std::runtime_error("seconds must not be negative");
    Frames(static_cast<int>(std::ceil(s * 60.f - 1e-4f)));
}

void ScriptRunner::WaitUntil(const std::function<bool()>& done, const std::string& limit,
                             const std::string& what) {
    // Real time rather than frames: what is awaited happens off the main thread or outside the game.
    const float seconds = Number(limit, "seconds");
    if (seconds < 0) throw std::runtime_error("seconds must not be negative");
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            throw std::runtime_error(what + " after " + limit + " s");
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ScriptRunner::WaitFile(const Line& line) {
    // Something outside the game (a test) says it is done by making a file.
    line.Need(2);
    const std::string& file = line.args[0];
    WaitUntil(
        [&] {
            std::error_code ec;
            return std::filesystem::exists(file, ec);
        },
        line.args[1], "no file " + file);
}

void ScriptRunner::WaitActive(const Line& line) {
    // For what the game finishes off the main thread: a node that shows once a picture is written.
    line.Need(2);
    WaitUntil([&] { return FindNode(line.args[0]) != nullptr; }, line.args[1],
              "no active node \"" + line.args[0] + "\"");
}

void ScriptRunner::Tap(const Line& line) {
    if (line.args.empty()) throw std::runtime_error("tap takes a node path");
    const engine::Vec2 c = ScreenCentre(engine_, *NeedNode(line.rest));
    PointerAt(0, c.x, c.y);
    PointerAt(2, c.x, c.y);
}

void ScriptRunner::TapTogether(const Line& line) {
    // Several taps that reach the game in one frame, as quick fingers can.
    if (line.args.size() < 2) throw std::runtime_error("tap-together takes two node paths or more");
    std::vector<engine::Vec2> points;
    for (const std::string& path : line.args) points.push_back(ScreenCentre(engine_, *NeedNode(path)));
    for (const engine::Vec2& c : points) {
        engine_.PostPointer(engine::PointerAction::Down, c.x, c.y);
        engine_.PostPointer(engine::PointerAction::Up, c.x, c.y);
    }
    Frames(1);
}

void ScriptRunner::Pointer(const Line& line) {
    // press, move and release.
    line.Need(2);
    const int action = line.command == "press" ? 0 : line.command == "move" ? 1 : 2;
    PointerAt(action, Number(line.args[0], "x"), Number(line.args[1], "y"));
}

void ScriptRunner::DragCommand(const Line& line) {
    const auto& args = line.args;
    if (args.size() != 2 && args.size() != 3) throw std::runtime_error("drag takes PATH X Y or PATH PATH2");
    engine::Node* from = NeedNode(args[0]);
    if (args.size() == 3) {
        Drag(from, Number(args[1], "x"), Number(args[2], "y"));
    } else {
        const engine::Vec2 c = ScreenCentre(engine_, *NeedNode(args[1]));
        Drag(from, c.x, c.y);
    }
}

void ScriptRunner::Pinch(const Line& line) {
    // Two fingers on an object: the first on its middle, the second 120 pixels to its right;
    // both move in steps about the point between them until they are FACTOR times as far
    // apart and turned by DEGREES (counter-clockwise as seen), then the second lifts, then the first.
    line.Need(3);
    engine::Node* n = NeedNode(line.args[0]);
    const float factor = Number(line.args[1], "factor"), degrees = Number(line.args[2], "degrees");
    if (factor <= 0) throw std::runtime_error("the factor must be above 0");
    const engine::Vec2 a = ScreenCentre(engine_, *n);
    const engine::Vec2 mid{a.x + 60, a.y};
    auto finger = [&](float t, float side) {
        const float angle = -degrees * t * 3.14159265f / 180.0f;  // y grows downwards on screen
        const float r = 60 * (1 + (factor - 1) * t) * side;
        return engine::Vec2{mid.x + r * std::cos(angle), mid.y + r * std::sin(angle)};
    };
    PointerAt(0, a.x, a.y);
    engine_.PostSecondPointer(engine::PointerAction::Down, a.x + 120, a.y);
    Frames(1);
    const int steps = 12;
    engine::Vec2 one = a, two{a.x + 120, a.y};
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        one = finger(t, -1);
        two = finger(t, 1);
        engine_.PostPointer(engine::PointerAction::Move, one.x, one.y);
        engine_.PostSecondPointer(engine::PointerAction::Move, two.x, two.y);
        Frames(1);
    }
    engine_.PostSecondPointer(engine::PointerAction::Up, two.x, two.y);
    Frames(1);
    PointerAt(2, one.x, one.y);
}

void ScriptRunner::Type(const Line& line) {
    engine_.PostText(line.rest);
    Frames(1);
}

void ScriptRunner::Compose(const Line& line) {
    // What an input method shows while composing; "compose" alone ends the composition.
    engine_.PostComposition(line.rest);
    Frames(1);
}

void ScriptRunner::Key(const Line& line) {
    line.Need(1);
    const std::string& name = line.args[0];
    if (name == "Return")
        engine_.PostKey(engine::Key::Return);
    else if (name == "Backspace")
        engine_.PostKey(engine::Key::Backspace);
    else if (name == "Escape")
        engine_.PostKey(engine::Key::Escape);
    else
        throw std::runtime_error("unknown key \"" + name + "\" (Return, Backspace, Escape)");
    Frames(1);
}

void ScriptRunner::Focus(const Line& line) {
    line.Need(1);
    if (line.args[0] != "lost" && line.args[0] != "gained")
        throw std::runtime_error("focus takes lost or gained");
    engine_.PostFocus(line.args[0] == "gained");
    Frames(1);
}

void ScriptRunner::Screenshot(const Line& line) {
    line.Need(1);
    engine::ImageRGBA img = engine_.Capture();
    if (img.Empty() || !img.SavePng(line.args[0]))
        throw std::runtime_error("cannot write screenshot " + line.args[0]);
}

void ScriptRunner::ScreenshotWithout(const Line& line) {
    // What the window would show without one node (say, a panel over the scene), drawn now
    // and the node shown again: no frame passes, so nothing else moves in between.
    line.Need(2);
    engine::Node* n = NeedNode(line.args[0]);
    n->SetActive(false);
    engine::ImageRGBA img = engine_.Capture();
    n->SetActive(true);
    if (img.Empty() || !img.SavePng(line.args[1]))
        throw std::runtime_error("cannot write screenshot " + line.args[1]);
}

void ScriptRunner::DumpTree(const Line& line) {
    line.Need(1);
    engine_.UpdateLayout();
    nlohmann::json roots = nlohmann::json::array();
    for (auto& c : engine_.SceneRoot().Children())
        if (!c->IsDestroying()) roots.push_back(DumpNode(engine_, *c));
    std::string error;
    if (!platform::WriteWholeFile(line.args[0], roots.dump(2) + "\n", error)) throw std::runtime_error(error);
}

void ScriptRunner::PrintSounds(const Line& line) {
    // The sound effects played so far, oldest first: "sounds tap puton save".
    line.Need(0);
    std::cout << "sounds";
    for (const std::string& file : engine_.AudioOut().EffectsPlayed()) {
        std::string name = file.substr(file.find_last_of('/') + 1);
        if (name.rfind("sfx_", 0) == 0) name = name.substr(4);
        std::cout << " " << name.substr(0, name.find('.'));
    }
    std::cout << std::endl;
}

void ScriptRunner::HitAreas(const Line& line) {
    // Where taps near every control on screen land, as JSON: a control whose square of UNITS
    // canvas units (126 by default, 48 dp on a 420 dpi phone) does not all reach it has a
    // "fault" saying where a tap went instead.
    const auto& args = line.args;
    if (args.empty() || args.size() > 2) throw std::runtime_error("hit-areas takes FILE [UNITS]");
    const float units = args.size() == 2 ? Number(args[1], "units") : 126.f;
    engine_.UpdateLayout();
    std::vector<engine::DrawEntry> entries;
    engine::CollectDrawEntries(engine_.SceneRoot(), entries);
    const auto* canvas = engine_.SceneRoot().GetComponentInChildren<engine::Canvas>();
    const float needed = units * (canvas ? canvas->scaleFactor() : 1.f);
    const engine::Rect screen{0, 0, static_cast<float>(engine_.ScreenWidth()),
                              static_cast<float>(engine_.ScreenHeight())};
    nlohmann::json list = nlohmann::json::array();
    for (const engine::HitArea& a : engine::MeasureHitAreas(engine_.SceneRoot(), entries, needed, screen)) {
        const float h = screen.height;
        list.push_back({{"path", a.path},
                        {"screenRect", {a.drawn.x, h - a.drawn.yMax(), a.drawn.xMax(), h - a.drawn.y}},
                        {"hitWidth", a.width},
                        {"hitHeight", a.height},
                        {"needed", needed},
                        {"fault", a.fault}});
    }
    std::string error;
    if (!platform::WriteWholeFile(args[0], list.dump(1) + "\n", error)) throw std::runtime_error(error);
}

void ScriptRunner::PrintCentre(const Line& line) {
    // Where `tap PATH` would press, for driving another build of the game (the browser's)
    // at the same spot.
    if (line.args.empty()) throw std::runtime_error("print-centre takes a node path");
    const engine::Vec2 c = ScreenCentre(engine_, *NeedNode(line.rest));
    std::cout << "centre " << line.rest << " " << c.x << " " << c.y << std::endl;
}

void ScriptRunner::PrintTime(const Line& line) {
    // Wall-clock microseconds, for timing the game from outside (start-up benchmarks).
    line.Need(0);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::cout << "time " << std::chrono::duration_cast<std::chrono::microseconds>(now).count() << std::endl;
}

void ScriptRunner::PrintPresentTime(const Line& line) {
    // The same, for the moment the last drawn frame was presented: what a frame's end (its
    // end-of-frame routines) does after that, the player does not wait for.
    line.Need(0);
    if (engine_.LastPresentMicros() == 0) throw std::runtime_error("no frame has been drawn yet");
    std::cout << "time " << engine_.LastPresentMicros() << std::endl;
}

void ScriptRunner::Quit(const Line&) {
    // As the player closing the window: the room is saved on the way out.
    engine_.EndRun();
    quit_ = true;
}

int ScriptRunner::Run(const std::string& file) {
    // Read whole, and closed before the first command: a program the game starts (the share
    // handler) gets none of the game's files.
    const auto text = platform::ReadWholeFile(file);
    if (!text) {
        std::cerr << "wardrobe: cannot read script " << file << "\n";
        return 2;
    }
    std::istringstream in(*text);
    std::string line;
    int number = 0;
    while (!quit_ && std::getline(in, line)) {
        ++number;
        try {
            Execute(line);
        } catch (const std::exception& e) {
            std::cerr << "wardrobe: " << file << ":" << number << ": " << e.what() << "\n";
            return 1;
        }
        if (engine_.QuitRequested()) break;
    }
    return 0;
}
