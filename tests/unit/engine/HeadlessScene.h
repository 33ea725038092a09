#pragma once
// A small headless scene for engine tests: a 200 × 400 screen at a fixed time step, one unscaled
// canvas covering it, and the log captured so tests can read what was reported.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace enginetest {

class LogCapture {
public:
    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    LogCapture() {
        engine::Log::SetSink([this](engine::LogLevel level, std::string_view text) {
            lines.push_back({level, std::string(text)});
        });
    }
    ~LogCapture() { engine::Log::SetSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.level == engine::LogLevel::Error) out.push_back(l.text);
        return out;
    }
    std::vector<Line> lines;
};

class HeadlessScene : public ::testing::Test {
protected:
    static constexpr int kWidth = 200, kHeight = 400;

    void SetUp() override {
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig::Headless(kWidth, kHeight));
        ASSERT_TRUE(engine_->Ok()) << engine_->InitError();
        canvas_ = engine_->SceneRoot().CreateChild("Canvas");
        canvas_->AddComponent<engine::Canvas>();
        engine_->UpdateLayout();
    }
    void TearDown() override { engine_.reset(); }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine_->RunFrame();
    }

    // A node whose top-left corner sits (x, y) pixels right of and below its parent's top-left
    // corner, like screen coordinates (the canvas is unscaled).
    static engine::Node* Box(engine::Node* parent, std::string name, float x, float y, float w, float h) {
        engine::Node* n = parent->CreateChild(std::move(name));
        n->SetAnchors({0, 1}, {0, 1});
        n->SetPivot({0, 1});
        n->SetAnchoredPosition({x, -y});
        n->SetSizeDelta({w, h});
        return n;
    }
    static engine::Image* Panel(engine::Node* parent, std::string name, float x, float y, float w, float h,
                                engine::Color color = engine::Color::White()) {
        auto* image = Box(parent, std::move(name), x, y, w, h)->AddComponent<engine::Image>();
        image->SetColor(color);
        return image;
    }

    // Pointer input in screen pixels, origin top left; each call is one frame.
    void Press(float x, float y) { Pointer(engine::PointerAction::Down, x, y); }
    void Move(float x, float y) { Pointer(engine::PointerAction::Move, x, y); }
    void Release(float x, float y) { Pointer(engine::PointerAction::Up, x, y); }
    void Tap(float x, float y) {
        engine_->PostPointer(engine::PointerAction::Down, x, y);
        engine_->PostPointer(engine::PointerAction::Up, x, y);
        engine_->RunFrame();
    }
    void Pointer(engine::PointerAction action, float x, float y) {
        engine_->PostPointer(action, x, y);
        engine_->RunFrame();
    }

    LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
    engine::Node* canvas_ = nullptr;
};

}  // namespace enginetest
