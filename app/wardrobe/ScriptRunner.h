#pragma once
// Drives the headless game from a script: one command per line, '#' starts a comment.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Engine;
class Node;
}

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
    using Command = std::function<void(const std::vector<std::string>& args, const std::function<void()>& frame)>;
    static void AddCommand(const std::string& name, Command command) { extraCommands_[name] = std::move(command); }

private:
    void Frames(int n);
    engine::Node* FindNode(const std::string& path) const;
    void PointerAt(int action, float x, float y);
    void Drag(engine::Node* from, float x, float y);
    engine::Engine& engine_;
    bool quit_ = false;
    static inline std::map<std::string, Command> extraCommands_;
};
