#pragma once
// Drives the headless game from a script: one command per line, '#' starts a comment.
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

private:
    void Frames(int n);
    engine::Node* FindNode(const std::string& path) const;
    void PointerAt(int action, float x, float y);
    void Drag(engine::Node* from, float x, float y);
    engine::Engine& engine_;
    bool quit_ = false;
};
