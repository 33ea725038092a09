/*
 * Exercises the scene tree: lookup by path, activation through ancestors, sibling order,
 * reparenting and deferred destruction. Witness components write their lifecycle callbacks into
 * the fixture's trace, and tests compare the whole list, so a surplus callback fails as surely as
 * a lost one. OnUpdate runs a test's own code inside a frame, which shows what behaviours see
 * between a Destroy call and the end of its phase. Frames moves the engine on, and pending
 * destruction is carried out there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "HeadlessScene.h"
#include "engine/Behaviour.h"
#include "engine/Node.h"

namespace {

using engine::Behaviour;
using engine::Node;
using engine::Weak;
using enginetest::HeadlessScene;

class NodeTest : public HeadlessScene {
protected:
    std::vector<std::string> trace;  // outlives the scene, which may still report into it
};

// Records its enable / disable / destroy callbacks under its node's name.
struct Witness : Behaviour {
    explicit Witness(std::vector<std::string>* t) : trace(t) {}
    // Borrowed, and written through without a null check as late as OnDestroy, so the vector has
    // to outlive the component.
    std::vector<std::string>* trace;
    void OnEnable() override { trace->push_back("enable " + node()->Name()); }
    void OnDisable() override { trace->push_back("disable " + node()->Name()); }
    void OnDestroy() override { trace->push_back("destroy " + node()->Name()); }
};

// Runs a function in its Update.
struct OnUpdate : Behaviour {
    // Assigned after AddComponent has built the component; while it is empty, Update does nothing.
    std::function<void()> call;
    void Update() override {
        if (call) call();
    }
};

TEST_F(NodeTest, PathsNamesAndFind) {
    Node* a = canvas_->CreateChild("A");
    Node* b = a->CreateChild("B");
    Node* c = b->CreateChild("C");
    c->SetActive(false);
    a->CreateChild("B2");

    // The path starts at the canvas and leaves out the scene root, although a search from
    // SceneRoot has to name the canvas first.
    EXPECT_EQ(c->Path(), "Canvas/A/B/C");
    EXPECT_EQ(c->Parent(), b);
    EXPECT_EQ(a->ChildCount(), 2u);
    EXPECT_EQ(a->GetChild(1)->Name(), "B2");
    // Indices count from zero, so 2 is one past B2 and yields null.
    EXPECT_EQ(a->GetChild(2), nullptr);

    EXPECT_EQ(canvas_->Find("A/B/C"), c) << "inactive nodes are found too";
    EXPECT_EQ(engine_->SceneRoot().Find("Canvas/A/B"), b);
    EXPECT_EQ(a->Find(""), a);
    // Each path segment matches direct children only: C sits under B, so it is not found straight
    // below A.
    EXPECT_EQ(canvas_->Find("A/C"), nullptr);
    EXPECT_EQ(canvas_->Find("A/B/C/D"), nullptr);

    c->SetName("Renamed");
    EXPECT_EQ(canvas_->Find("A/B/Renamed"), c);
    // Find reports a missing path with null, Get by throwing; the message must hold both the path
    // asked for and the node where the search began.
    try {
        canvas_->Get("A/Missing");
        FAIL() << "Get of a missing path must throw";
    } catch (const engine::NodeNotFound& e) {
        EXPECT_NE(std::string(e.what()).find("A/Missing"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Canvas"), std::string::npos) << e.what();
    }
}

TEST_F(NodeTest, ActiveInHierarchyFollowsEveryAncestor) {
    Node* parent = canvas_->CreateChild("Parent");
    Node* child = parent->CreateChild("Child");
    Node* off = parent->CreateChild("Off");
    off->SetActive(false);
    // Child is active, so its witness is enabled as soon as it is added; Off was switched off
    // beforehand, so its witness stays silent.
    child->AddComponent<Witness>(&trace);
    off->AddComponent<Witness>(&trace);
    EXPECT_EQ(trace, std::vector<std::string>{"enable Child"});

    parent->SetActive(false);
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_FALSE(off->ActiveInHierarchy());

    // Waking the parent wakes only the children that are active themselves.
    parent->SetActive(true);
    EXPECT_TRUE(child->ActiveInHierarchy());
    EXPECT_FALSE(off->ActiveInHierarchy());
    off->SetActive(true);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"enable Child", "disable Child", "enable Child", "enable Off"}));

    // Setting the same state again changes nothing.
    off->SetActive(true);
    EXPECT_EQ(trace.size(), 4u);
}

TEST_F(NodeTest, SiblingOrder) {
    for (const char* name : {"A", "B", "C", "D"}) canvas_->CreateChild(name);
    auto order = [&] {
        std::string s;
        for (auto& c : canvas_->Children()) s += c->Name();
        return s;
    };
    Node* a = canvas_->Find("A");
    Node* c = canvas_->Find("C");

    a->SetAsLastSibling();
    EXPECT_EQ(order(), "BCDA");
    EXPECT_EQ(a->SiblingIndex(), 3);
    c->SetAsFirstSibling();
    EXPECT_EQ(order(), "CBDA");
    // The index counts places after the node has been taken out: CBDA without A is CBD, and A put
    // at 1 gives CABD.
    a->SetSiblingIndex(1);
    EXPECT_EQ(order(), "CABD");
    // Indices beyond either end are clamped: 99 means last and -5 means first.
    c->SetSiblingIndex(99);
    EXPECT_EQ(order(), "ABDC");
    c->SetSiblingIndex(-5);
    EXPECT_EQ(order(), "CABD");
}

TEST_F(NodeTest, ReparentKeepsLayoutOrWorldPlacement) {
    Node* left = Box(canvas_, "Left", 0, 0, 100, 100);
    Node* right = Box(canvas_, "Right", 100, 200, 100, 100);
    // The scale makes the two kinds of move tell apart: the same local layout lands elsewhere and
    // at another size under this parent.
    right->SetLocalScale({2, 2});
    Node* hidden = canvas_->CreateChild("Hidden");
    hidden->SetActive(false);

    Node* item = Box(left, "Item", 10, 10, 20, 20);
    item->AddComponent<Witness>(&trace);
    const engine::Vec2 world = item->Position();

    item->SetParent(right);
    EXPECT_EQ(item->Parent(), right);
    EXPECT_EQ(left->ChildCount(), 0u);
    // Box measures y downwards while anchoredPosition grows upwards, so 10 down reads as -10.
    EXPECT_EQ(item->anchoredPosition(), (engine::Vec2{10, -10})) << "the local layout is kept";

    // Going back with the layout kept returns the item to its first world position, so the next
    // move can be compared with the value saved above.
    item->SetParent(left);
    item->SetParent(right, true);
    EXPECT_NEAR(item->Position().x, world.x, 1e-3f);
    EXPECT_NEAR(item->Position().y, world.y, 1e-3f);
    EXPECT_NEAR(item->localScale().x, 0.5f, 1e-5f) << "the parent's scale is undone";

    // Into an inactive parent and back.
    item->SetParent(hidden);
    item->SetParent(left);
    // The moves between Left and Right add no entries, because the item stayed active throughout;
    // only the trip through Hidden disables and enables it.
    EXPECT_EQ(trace, (std::vector<std::string>{"enable Item", "disable Item", "enable Item"}));

    Node* deep = item->CreateChild("Deep");
    // Moving a node under its own descendant would close a loop in the tree, so it throws and
    // leaves the parent as it was.
    EXPECT_THROW(item->SetParent(deep), std::logic_error);
    EXPECT_EQ(item->Parent(), left);
}

TEST_F(NodeTest, DestroyIsDeferredToTheEndOfThePhase) {
    Node* list = canvas_->CreateChild("List");
    Node* victim = list->CreateChild("Victim");
    list->CreateChild("Keeper");
    Weak<Node> victimRef(victim);

    size_t seenByDestroyer = 0, seenByLaterBehaviour = 0;
    bool victimStillThere = false;
    size_t seenNextFrame = 0;
    int frame = 0;
    auto* destroyer = canvas_->CreateChild("Destroyer")->AddComponent<OnUpdate>();
    destroyer->call = [&] {
        ++frame;
        if (frame == 1) {
            Node::Destroy(victim);
            seenByDestroyer = list->ChildCount();
        } else if (frame == 2) {
            seenNextFrame = list->ChildCount();
        }
    };
    // Created after Destroyer and expected to update after it. Were the order reversed, frame
    // would still be 0 here in the first frame, the lambda would return early, and the checks on
    // its results would fail.
    auto* later = canvas_->CreateChild("Later")->AddComponent<OnUpdate>();
    later->call = [&] {
        if (frame != 1) return;
        seenByLaterBehaviour = list->ChildCount();
        victimStillThere = static_cast<bool>(victimRef) && list->GetChild(0) == victim;
    };

    Frames(1);
    EXPECT_EQ(seenByDestroyer, 2u);
    EXPECT_EQ(seenByLaterBehaviour, 2u);
    EXPECT_TRUE(victimStillThere);
    EXPECT_FALSE(victimRef) << "gone once its phase ended";
    Frames(1);
    EXPECT_EQ(seenNextFrame, 1u);
    EXPECT_EQ(list->GetChild(0)->Name(), "Keeper");
}

TEST_F(NodeTest, DestroyBetweenFramesWaitsForTheNextFrame) {
    Node* victim = canvas_->CreateChild("Victim");
    Weak<Node> ref(victim);
    Node::Destroy(victim);
    // The mark is set at once but the node still exists, so the raw pointer may be read until the
    // next frame runs; after that only the weak reference can be asked.
    EXPECT_TRUE(victim->IsDestroying());
    EXPECT_TRUE(ref);
    EXPECT_EQ(canvas_->ChildCount(), 1u);
    Node::Destroy(victim);  // twice is harmless
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(canvas_->ChildCount(), 0u);
}

// OnDestroy of a behaviour may still reach the rest of the tree that goes with it.
struct RemembersChild : Behaviour {
    Node* child = nullptr;
    std::string* seen = nullptr;
    // Follows the child pointer and the child's parent link, so both must still be valid when this
    // runs; child and seen have to be set before the node is destroyed.
    void OnDestroy() override { *seen = child->Name() + " under " + child->Parent()->Name(); }
};

TEST_F(NodeTest, DestroyedSubtreeIsIntactDuringOnDestroy) {
    std::string seen;
    Node* root = canvas_->CreateChild("Root");
    Node* child = root->CreateChild("Child");
    auto* keeper = root->AddComponent<RemembersChild>();
    keeper->child = child;
    keeper->seen = &seen;
    root->AddComponent<Witness>(&trace);
    child->AddComponent<Witness>(&trace);

    Node::Destroy(root);
    Frames(1);
    EXPECT_EQ(seen, "Child under Root");
    // Every behaviour of the subtree is disabled and destroyed exactly once.
    std::sort(trace.begin(), trace.end());
    // Sorting leaves the order of callbacks between the two nodes open, yet a callback made twice
    // would still show as an extra entry.
    EXPECT_EQ(trace, (std::vector<std::string>{"destroy Child", "destroy Root", "disable Child",
                                               "disable Root", "enable Child", "enable Root"}));
}

TEST_F(NodeTest, DestroyedComponentLeavesItsNode) {
    Node* n = canvas_->CreateChild("N");
    auto* w = n->AddComponent<Witness>(&trace);
    Weak<Witness> ref(w);
    // Destroying a component is deferred just as for a node, but the node itself stays, and the
    // component is disabled before it is destroyed.
    Node::Destroy(w);
    EXPECT_TRUE(ref);
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(n->GetComponent<Witness>(), nullptr);
    EXPECT_EQ(n->Components().size(), 0u);
    EXPECT_EQ(trace, (std::vector<std::string>{"enable N", "disable N", "destroy N"}));
}

}  // namespace
