#pragma once
// Drives the headless game from a script: one command per line, '#' starts a comment.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Engine;
class Node;
}  // namespace engine

class ScriptRunner {
public:
    explicit ScriptRunner(engine::Engine& engine) : engine_(engine) {}
    // Runs the whole script; returns the process exit code. A failing command stops the run with a
    // message naming the file and line.
    int Run(const std::string& file);
    // Runs one command line (exposed for tests); throws std::runtime_error on failure.
    void Execute(const std::string& line);
    bool quit() const { return quit_; }

    // Commands a subsystem adds (the advert layer's waits and requests): called with the words
    // after the command and a function that runs one frame; they throw std::runtime_error to fail.
    using Command =
        std::function<void(const std::vector<std::string>& args, const std::function<void()>& frame)>;
    static void AddCommand(const std::string& name, Command command) {
        extraCommands_[name] = std::move(command);
    }

private:
    // One command line split up: the command, the words after it, and everything after the
    // command as written (a node path may hold spaces; typed text keeps its '#').
    struct Line {
        std::string command;
        std::vector<std::string> args;
        std::string rest;
        void Need(size_t n) const;
    };
    using Builtin = void (ScriptRunner::*)(const Line&);
    // The commands the runner knows itself, by name; `AddCommand` adds the others.
    static const std::map<std::string, Builtin>& Builtins();

    void WaitFrames(const Line& line);
    void WaitSeconds(const Line& line);
    void WaitFile(const Line& line);
    void WaitActive(const Line& line);
    // Runs frames until `done` holds, at most `limit` seconds of real time; else throws "<what> after
    // <limit> s".
    void WaitUntil(const std::function<bool()>& done, const std::string& limit, const std::string& what);
    void Tap(const Line& line);
    void TapTogether(const Line& line);
    void Pointer(const Line& line);
    void DragCommand(const Line& line);
    void Pinch(const Line& line);
    void Type(const Line& line);
    void Compose(const Line& line);
    void Key(const Line& line);
    void Focus(const Line& line);
    void Screenshot(const Line& line);
    void ScreenshotWithout(const Line& line);
    void DumpTree(const Line& line);
    void PrintSounds(const Line& line);
    void HitAreas(const Line& line);
    void PrintCentre(const Line& line);
    void PrintTime(const Line& line);
    void PrintPresentTime(const Line& line);
    void Quit(const Line& line);

    engine::Node* NeedNode(const std::string& path) const;
    void Frames(int n);
    engine::Node* FindNode(const std::string& path) const;
    void PointerAt(int action, float x, float y);
    void Drag(engine::Node* from, float x, float y);
    engine::Engine& engine_;
    bool quit_ = false;
    static inline std::map<std::string, Command> extraCommands_;
};
