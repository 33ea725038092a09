/*
 * Checks the path from a JSON file to live nodes: Template::Get or Load parses a resource, and
 * Instantiate copies it under a parent in a headless scene. Each test gets its own resource root
 * holding Prefabs/Card.json and starts with an empty template cache. TemplateRecorder, created by
 * its registered type name, writes its Awake and Start calls into the fixture's trace through a
 * global pointer, which lets the tests check when behaviours wake and how much of the copy exists
 * by then. Errors are read either from the scene's log or from a thrown TemplateError.
 */
#include "engine/Template.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HeadlessScene.h"
#include "engine/Behaviour.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "support/TempFolder.h"

namespace {

using engine::Node;
using engine::Template;
using engine::TemplateError;
using Trace = std::vector<std::string>;
using enginetest::HeadlessScene;

// Templates create the recorder from its type name alone, with no constructor argument to carry a
// trace, so it finds the running test's trace here. Set it before anything is instantiated.
Trace* recorderTrace = nullptr;

// A game behaviour carried by templates: checks in Awake that the whole copy is there.
struct TemplateRecorder : engine::Behaviour {
    // Looks downward from its own node, so the answer depends on where the recorder sits. On Card
    // both Title and Badge/Deep are found once the children exist; on Badge there is no Title
    // below, so it reports a part even when the copy is complete.
    void Awake() override {
        const bool whole = node()->Find("Title") && node()->Find("Title")->GetComponent<engine::Text>() &&
                           node()->Find("Badge/Deep");
        recorderTrace->push_back("Awake " + node()->Name() +
                                 (whole ? " sees the whole copy" : " sees a part"));
    }
    void Start() override { recorderTrace->push_back("Start " + node()->Name()); }
};

// The values differ from one another where they can, so a swapped or dropped field shows up in the
// checks. Badge starts inactive and carries a second recorder, which tests that an inactive child
// does not wake.
const char* const kCard = R"({
  "name": "Card",
  "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "pos": [10, -20], "size": [120, 80],
           "scale": [2, 2], "rot": 45},
  "components": [{"type": "CanvasGroup", "alpha": 0.5}, {"type": "Image", "color": "#FF0000"},
                 {"type": "TemplateRecorder"}],
  "children": [
    {"name": "Title", "rect": {"stretch": true}, "components": [{"type": "Text", "text": "Hello"}]},
    {"name": "Badge", "active": false, "components": [{"type": "TemplateRecorder"}], "children": [{"name": "Deep"}]}
  ]
})";

class TemplateTest : public HeadlessScene {
protected:
    // The cache is cleared once the root has moved, because tests share the name Prefabs/Card and
    // a template kept from an earlier one would hide the file written here.
    void SetUp() override {
        HeadlessScene::SetUp();
        engine::ComponentRegistry::Instance().Register<TemplateRecorder>("TemplateRecorder");
        recorderTrace = &trace_;
        oldRoot_ = engine::Resources::Root();
        root_ = testsupport::FreshTempFolder(std::string("ws-templates-") +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "Prefabs");
        engine::Resources::SetRoot(root_.string());
        Template::ClearCache();
        Write("Prefabs/Card.json", kCard);
    }
    // The scene goes first, while the trace its behaviours may write to is still reachable. The
    // pointer is cleared at the end because trace_ dies with the fixture.
    void TearDown() override {
        HeadlessScene::TearDown();
        Template::ClearCache();
        engine::Resources::SetRoot(oldRoot_);
        std::filesystem::remove_all(root_);
        recorderTrace = nullptr;
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // following Get or Load reads it.
    void Write(const std::string& path, const std::string& text) { std::ofstream(root_ / path) << text; }

    Trace trace_;
    std::string oldRoot_;
    std::filesystem::path root_;
};

TEST_F(TemplateTest, InstantiateBuildsTheTreeUnderTheParent) {
    // An earlier sibling makes the index check below meaningful: the copy must land at 1, after
    // it, and not at 0.
    canvas_->CreateChild("Before");
    auto tpl = Template::Get("Prefabs/Card");
    ASSERT_TRUE(tpl);
    Node* card = tpl->Instantiate(canvas_);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Parent(), canvas_);
    EXPECT_EQ(card->SiblingIndex(), 1);
    EXPECT_EQ(card->Name(), "Card");
    EXPECT_EQ(card->anchorMin(), (engine::Vec2{0, 1}));
    EXPECT_EQ(card->pivot(), (engine::Vec2{0, 1}));
    EXPECT_EQ(card->anchoredPosition(), (engine::Vec2{10, -20}));
    EXPECT_EQ(card->sizeDelta(), (engine::Vec2{120, 80}));
    EXPECT_EQ(card->localScale(), (engine::Vec2{2, 2}));
    EXPECT_EQ(card->localRotation(), 45);
    EXPECT_EQ(card->GetComponent<engine::CanvasGroup>()->alpha(), 0.5f);
    EXPECT_EQ(card->GetComponent<engine::Image>()->color(), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(card->Get("Title").GetComponent<engine::Text>()->text(), "Hello");
    // Title has no size of its own; stretching gives it Card's 120 by 80. Card's scale of 2 does
    // not enter into it.
    EXPECT_EQ(card->Get("Title").Size(), (engine::Vec2{120, 80}));
    EXPECT_FALSE(card->Get("Badge").ActiveSelf());
    EXPECT_NE(card->Find("Badge/Deep"), nullptr);

    // The behaviour woke while being copied, with the whole copy in place; the one on the
    // inactive child sleeps. Start comes with the next frame.
    EXPECT_EQ(trace_, Trace{"Awake Card sees the whole copy"});
    Frames(1);
    EXPECT_EQ(trace_, (Trace{"Awake Card sees the whole copy", "Start Card"}));
    // No frame runs before the next check, so activation itself must call Awake.
    card->Get("Badge").SetActive(true);
    EXPECT_EQ(trace_.back(), "Awake Badge sees a part");
}

TEST_F(TemplateTest, LoadsAreCachedAndCopiesAreIndependent) {
    auto first = Template::Get("Prefabs/Card");
    Write("Prefabs/Card.json", R"({"name": "Changed"})");
    EXPECT_EQ(Template::Get("Prefabs/Card"), first) << "read once";
    // The file has already changed, yet Get above still returned the first template: the same
    // pointer, not just equal content.
    EXPECT_EQ(Template::Load("Prefabs/Card")->Json()["name"], "Changed") << "Load reads afresh";

    Node* a = first->Instantiate(canvas_);
    Node* b = first->Instantiate(canvas_);
    a->SetName("A");
    a->Get("Title").GetComponent<engine::Text>()->SetText("changed");
    a->Get("Title").SetActive(false);
    a->SetAnchoredPosition({0, 0});
    EXPECT_EQ(b->Name(), "Card");
    EXPECT_EQ(b->Get("Title").GetComponent<engine::Text>()->text(), "Hello");
    EXPECT_TRUE(b->Get("Title").ActiveSelf());
    EXPECT_EQ(b->anchoredPosition(), (engine::Vec2{10, -20}));
    // Made after a was edited, so it would show "changed" if an edit to a copy leaked back into
    // the template.
    Node* c = first->Instantiate(canvas_);
    EXPECT_EQ(c->Get("Title").GetComponent<engine::Text>()->text(), "Hello");

    Template::ClearCache();
    EXPECT_EQ(Template::Get("Prefabs/Card")->Json()["name"], "Changed");

    // A missing template is reported once and stays missing.
    log_.lines.clear();
    EXPECT_EQ(Template::Get("Prefabs/Nope"), nullptr);
    // The second miss must be answered without another log line, hence the count of one for two
    // calls.
    EXPECT_EQ(Template::Get("Prefabs/Nope"), nullptr);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_NE(log_.lines[0].text.find("Prefabs/Nope"), std::string::npos);
}

struct BadCase {
    const char* what;
    const char* json;
    const char* reported;  // in the error, next to the resource path
};

// A bad template may fail at either of two stages: Load returns null and logs one error, or Load
// succeeds and Instantiate throws. The loop accepts both and puts the message through the same
// checks.
TEST_F(TemplateTest, BadTemplatesGiveAClearError) {
    const BadCase cases[] = {
        {"unknown type",
         R"({"name": "R", "components": [{"type": "TemplateRecorder"}],
             "children": [{"name": "Kid", "components": [{"type": "NoSuchThing"}]}]})",
         "unknown component type \"NoSuchThing\""},
        {"setting of the wrong type", R"({"components": [{"type": "CanvasGroup", "alpha": "half"}]})",
         "CanvasGroup"},
        {"short vector", R"({"rect": {"size": [1]}})", "expected [x, y]"},
        {"bad colour", R"({"components": [{"type": "Image", "color": "#GG0000"}]})", "not a colour"},
        {"child not an object", R"({"children": [3]})", "a node must be an object"},
        {"components not a list", R"({"components": {"type": "Image"}})", "Prefabs/Bad"},
        {"name not a string", R"({"name": 5})", "Prefabs/Bad"},
        {"syntax", R"({"name": )", "Prefabs/Bad"},
        {"number too large", R"({"rect": {"pos": [1e999, 0]}})", "number overflow"},
        {"number too small", R"({"rect": {"rot": -1e999}})", "number overflow"},
        {"root not an object", "[1, 2]", "the root must be an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.lines.clear();
        trace_.clear();
        Write("Prefabs/Bad.json", c.json);
        // Load and not Get, since every case rewrites the same path and a cached result would
        // belong to an earlier case.
        auto tpl = Template::Load("Prefabs/Bad");
        std::string error;
        if (!tpl) {
            ASSERT_EQ(log_.Errors().size(), 1u);
            error = log_.Errors()[0];
        } else {
            try {
                tpl->Instantiate(canvas_);
                // Reached when Instantiate accepts the bad template; error then stays empty, so
                // the text checks below fail as well.
                ADD_FAILURE() << "no error";
            } catch (const TemplateError& e) {
                error = e.what();
            }
        }
        EXPECT_NE(error.find("Prefabs/Bad"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reported), std::string::npos) << error;
        // Also keeps the cases apart, as they all instantiate under the same canvas.
        EXPECT_EQ(canvas_->ChildCount(), 0u) << "nothing half-built is left in the scene";
        // The first case matters most here: its root carries a valid recorder and only the child
        // is bad, so waking components before the whole tree is built would leave an Awake in the
        // trace.
        EXPECT_TRUE(trace_.empty()) << "no behaviour of a failed copy wakes";
    }
}

}  // namespace
