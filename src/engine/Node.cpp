/*
 * Keeps the node tree, its ownership and its rectangle layout consistent while component callbacks
 * may change the tree. A move or activation records the old activity and scene state, changes the
 * links or flag, marks the scene changed, and then notifies the nodes whose state differs. Removal
 * tells the whole subtree before anything is freed, and Busy records which nodes have callbacks
 * running so that deletion can be put off. Sizes, positions and matrices are not cached: each
 * request works them out from the anchors and the chain of parents.
 */
#include "engine/Node.h"

#include <algorithm>

#include "engine/Behaviour.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {
namespace {
// Like Path, but a tree already taken out of the scene to be deleted keeps its top node's name.
std::string PathForLog(const Node* node) {
    std::string out;
    // Stops at a parentless node that is in the scene, so the scene root's name is left out; a
    // parentless node outside the scene is still added.
    for (const Node* n = node; n && (n->Parent() || !n->InScene()); n = n->Parent())
        out = out.empty() ? n->Name() : n->Name() + "/" + out;
    return out;
}
}  // namespace

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    // Every component of the subtree is told while the whole subtree still exists, so an OnDestroy
    // may still reach the nodes it kept; then children go first, then components.
    Busy busy(this, Busy::Teardown);
    SceneChanges::Mark();
    NotifyRemoved();
    // Cleared by hand because members are destroyed in reverse order of declaration, which would
    // free components_ before children_.
    children_.clear();
    components_.clear();
}

// True for a node on the stack and for its ancestors, since deleting an ancestor would delete the
// busy node too. While a callback runs on B in A/B, both A and B are held, but a child of B is not
// unless it is on the stack itself.
bool Node::Busy::Holds(const Node* n) {
    for (const Node* b : stack_)
        for (const Node* up = b; up; up = up->parent_)
            if (up == n) return true;
    return false;
}

void Node::NotifyRemoved() {
    if (removalNotified_) return;
    // Set before the callbacks run, so a nested call returns at once. It also stops a second round
    // when the children's own destructors call this again.
    removalNotified_ = true;
    Busy busy(this);
    // Callbacks may change the tree; walk copies.
    std::vector<Weak<Component>> comps;
    for (auto& c : components_) comps.emplace_back(c.get());
    for (auto& w : comps)
        if (auto* c = w.Get()) c->OnRemoved();
    // Copied only after this node's components have been told, so children they added or removed
    // meanwhile are accounted for.
    std::vector<Weak<Node>> kids;
    for (auto& k : children_) kids.emplace_back(k.get());
    for (auto& w : kids)
        if (Node* k = w.Get()) k->NotifyRemoved();
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->activeSelf_) return false;
    return true;
}

// Looks up the whole parent chain, so a node counts as doomed as soon as an ancestor is flagged,
// even though its own flag is still unset.
bool Node::Doomed() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->destroying_) return true;
    return false;
}

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Has to be read before the flag flips. Under an inactive ancestor it is false both before and
    // after, so no component is notified.
    const bool was = ActiveInHierarchy();
    activeSelf_ = active;
    SceneChanges::Mark();
    NotifyStateChanged(was, inScene_);
}

// Call after the links are changed, with the state recorded before. The scene flags are settled
// for the whole subtree before the first callback runs.
void Node::HierarchyChanged(bool wasActiveInHierarchy, bool wasInScene) {
    const bool inScene = parent_ && parent_->inScene_;
    if (inScene != inScene_) SetInSceneDown(inScene);
    NotifyStateChanged(wasActiveInHierarchy, wasInScene);
}

void Node::SetInSceneDown(bool inScene) {
    // Every node of the subtree first, so callbacks see the whole subtree where it now is.
    inScene_ = inScene;
    for (auto& k : children_) k->SetInSceneDown(inScene);
}

void Node::NotifyStateChanged(bool wasActiveInHierarchy, bool wasInScene) {
    const bool now = ActiveInHierarchy();
    // Ends the walk for this branch too: if this node's state is unchanged, its descendants' state
    // is as well.
    if (now == wasActiveInHierarchy && inScene_ == wasInScene) return;
    Busy busy(this);
    // Components may change the tree from their callbacks; walk copies.
    std::vector<Weak<Component>> comps;
    for (auto& c : components_) comps.emplace_back(c.get());
    // Entries are rechecked one by one, because an earlier callback may have deleted a component
    // or taken it off this node.
    for (auto& w : comps)
        if (auto* c = w.Get(); c && c->node() == this) c->OnActiveChanged(now);
    std::vector<Weak<Node>> kids;
    for (auto& k : children_) kids.emplace_back(k.get());
    // A child's own flag is not part of the change, so its old activity is the parent's old
    // activity combined with that flag. A child switched off itself gives false before and after,
    // and is skipped unless its scene state changed. Children moved elsewhere by a callback are
    // left to the notification of that move.
    for (auto& w : kids)
        if (Node* k = w.Get(); k && k->parent_ == this)
            k->NotifyStateChanged(wasActiveInHierarchy && k->activeSelf_, wasInScene);
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (!parent || parent == parent_) return;
    // Checked before anything is touched, so a refused move leaves the tree as it was. Allowing it
    // would create a cycle, and every walk up the parents would then run forever.
    for (Node* n = parent; n; n = n->parent_)
        if (n == this) throw std::logic_error("cannot move node \"" + Path() + "\" under its own descendant");
    const bool wasActive = ActiveInHierarchy();
    const bool wasInScene = inScene_;
    // Taken while the old parent is still linked, since the matrix depends on the whole chain
    // above.
    const Affine world = WorldMatrix();
    std::unique_ptr<Node> self;
    if (parent_) {
        parent_->RemoveChild(this, &self);
    } else {
        throw std::logic_error("node \"" + name_ + "\" has no owner to move it from");
    }
    parent->children_.push_back(std::move(self));
    parent_ = parent;
    SceneChanges::Mark();
    if (worldPositionStays) {
        // World is parent times local, so the inverse of the new parent's matrix on the left
        // yields the local part. parent_ must already be the new parent here, because
        // SetLocalPosition measures from that parent's anchors.
        const Affine local = parent->WorldMatrix().Inverse() * world;
        SetLocalPosition({local.tx, local.ty});
        localRotation_ = std::atan2(local.b, local.a) * 180.f / 3.14159265358979f;
        localScale_ = {std::sqrt(local.a * local.a + local.b * local.b),
                       std::sqrt(local.c * local.c + local.d * local.d)};
    }
    HierarchyChanged(wasActive, wasInScene);
}

// With keep, ownership passes to the caller; without it, erasing the entry deletes the child, so
// the last line relies on callers passing keep.
void Node::RemoveChild(Node* child, std::unique_ptr<Node>* keep) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& p) { return p.get() == child; });
    if (it == children_.end()) return;
    if (keep) *keep = std::move(*it);
    children_.erase(it);
    child->parent_ = nullptr;
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    int from = SiblingIndex();
    int to = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    if (from == to) return;
    auto moving = std::move(sib[from]);
    sib.erase(sib.begin() + from);
    // The index counts positions after the removal, so it is the final place: moving A from 0 to 2
    // in A, B, C, D first leaves B, C, D and then gives B, C, A, D.
    sib.insert(sib.begin() + to, std::move(moving));
    SceneChanges::Mark();
}

void Node::SetAsLastSibling() {
    SetSiblingIndex(parent_ ? static_cast<int>(parent_->children_.size()) - 1 : 0);
}
void Node::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

Node* Node::CreateChild(std::string name) {
    return AdoptChild(std::make_unique<Node>(std::move(name)));
}

Node* Node::AdoptChild(std::unique_ptr<Node> child) {
    Node* raw = child.get();
    if (!raw) return nullptr;
    if (raw->parent_) throw std::logic_error("node \"" + raw->Path() + "\" is owned by its parent already");
    // Read before linking. A detached active node that joins an active parent is notified only if
    // it also enters the scene.
    const bool wasActive = raw->ActiveInHierarchy();
    const bool wasInScene = raw->inScene_;
    raw->parent_ = this;
    children_.push_back(std::move(child));
    SceneChanges::Mark();
    raw->HierarchyChanged(wasActive, wasInScene);
    return raw;
}

Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "a//b" and "/a/b/" both mean "a/b", and an empty path
        // returns this node.
        if (part.empty()) continue;
        const Node* next = nullptr;
        // The first live match in sibling order wins, with no backtracking: if two children share
        // a name, the rest of the path is searched only under the first.
        for (auto& child : current->children_)
            if (child->name_ == part && !child->destroying_) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Node*>(current);
}

Node& Node::Get(std::string_view path) const {
    if (Node* n = Find(path)) return *n;
    throw NodeNotFound("no node \"" + std::string(path) + "\" under \"" + Path() + "\"");
}

std::string Node::Path() const {
    std::vector<const Node*> chain;
    // Leaves out the topmost node, so the result can be passed to Find on that node. A parentless
    // node returns its own name instead.
    for (const Node* n = this; n && n->parent_; n = n->parent_) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->name_;
    }
    return out.empty() ? name_ : out;
}

void Node::Destroy(Node* node) {
    if (!node || node->destroying_) return;
    Engine* engine = Engine::Current();
    // Outside the scene it goes at once, unless that is unsafe right now (see DestroyImmediate):
    // then it waits for the end of the phase like a node in the scene, with nothing to report.
    if (engine && node->parent_ && (node->InScene() || Busy::TearingDown() || Busy::Holds(node))) {
        engine->QueueDestroy(node);
    } else {
        DestroyImmediate(node);
    }
}

void Node::Destroy(Component* component) {
    if (!component || component->destroying_) return;
    Engine* engine = Engine::Current();
    Node* node = component->node();
    // Waits for the engine in the same cases as a node does. Otherwise the component is removed
    // here, and one that belongs to no node is left alone.
    if (engine && node && (node->InScene() || Busy::TearingDown() || Busy::Holds(node))) {
        engine->QueueDestroy(component);
    } else if (Node* owner = component->node()) {
        component->destroying_ = true;
        {
            // Counts as teardown while OnRemoved runs, so DestroyImmediate refuses to delete a
            // parented node from inside the callback.
            Busy busy(owner, Busy::Teardown);
            component->OnRemoved();
        }
        auto& list = owner->components_;
        // Searched by pointer after the callback, because OnRemoved may have changed the list and
        // an earlier position could be stale.
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return c.get() == component; }),
                   list.end());
    }
}

void Node::DestroyImmediate(Node* node) {
    if (!node) return;
    // A detached root without a parent is owned by whoever created it.
    if (!node->parent_) {
        // Only flags the node, which makes Doomed true for its whole subtree; the memory stays
        // with the owner.
        node->destroying_ = true;
        return;
    }
    const bool tearingDown = Busy::TearingDown();
    if (tearingDown || Busy::Holds(node)) {
        Engine* engine = Engine::Current();
        Log::Error(
            "scene: DestroyImmediate of \"" + PathForLog(node) + "\" refused: " +
            (tearingDown ? "objects are being destroyed right now (called from an OnDestroy or OnDisable?)"
                         : "its own callbacks are running (called from its OnEnable, OnDisable or Awake?)") +
            "; " + (engine ? "it is destroyed at the end of this phase instead" : "it is left in place"));
        if (engine) engine->QueueDestroy(node);
        return;
    }
    DeleteNow(node);
}

// Unlinks first and frees afterwards, so the removal callbacks run from the destructor with the
// subtree already detached and marked as outside the scene. A parentless node is only flagged.
void Node::DeleteNow(Node* node) {
    node->destroying_ = true;
    if (node->parent_) {
        std::unique_ptr<Node> owned;
        node->parent_->RemoveChild(node, &owned);
        // Out of the tree, out of the scene: its behaviours are not told (they are told they go).
        if (owned) owned->SetInSceneDown(false);
        owned.reset();
    }
}

Component* Node::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // Set before OnAttached so the callback can reach its node. The component must not be null, as
    // it is dereferenced here unchecked.
    raw->node_ = this;
    components_.push_back(std::move(component));
    // A behaviour is logic: drawing and layout never look at one, and what it changes on screen goes
    // through setters that mark on their own. Adding one (the launch adds a few to a screen that is
    // up) is then no reason to draw the same picture again.
    if (!dynamic_cast<Behaviour*>(raw)) SceneChanges::Mark();
    // While OnAttached runs, DestroyImmediate on this node or a parented ancestor is refused, so
    // the node is not deleted under its own callback.
    Busy busy(this);
    raw->OnAttached();
    return raw;
}

// --- rectangle transform --------------------------------------------------------------------

void Node::SetStretch() {
    SetAnchors({0, 0}, {1, 1});
    SetSizeDelta({0, 0});
    SetAnchoredPosition({0, 0});
}

Vec2 Node::ParentSize() const {
    return parent_ ? parent_->Size() : Vec2{0, 0};
}

Vec2 Node::Size() const {
    // With equal anchors sizeDelta is the size itself and the parent is not consulted. Otherwise
    // it is added to the anchored span: parent width 400, anchors 0.25 to 0.75 and delta -20 give
    // 200 - 20 = 180.
    if (anchorMin_ == anchorMax_) return sizeDelta_;
    Vec2 ps = ParentSize();
    return {ps.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
            ps.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

void Node::SetSize(Vec2 size) {
    if (anchorMin_ == anchorMax_) {
        SetSizeDelta(size);
        return;
    }
    // Solves Size() for sizeDelta using the parent's present size. Between stretched anchors the
    // result still follows the parent when that is resized later.
    Vec2 ps = ParentSize();
    SetSizeDelta(
        {size.x - ps.x * (anchorMax_.x - anchorMin_.x), size.y - ps.y * (anchorMax_.y - anchorMin_.y)});
}

Rect Node::LocalRect() const {
    Vec2 s = Size();
    // Pivot (0.5, 0.5) and size 100 by 40 give a minimum corner of (-50, -20).
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vec2 Node::AnchorReference() const {
    if (!parent_) return {0, 0};
    Rect pr = parent_->LocalRect();
    // The anchor box in the parent's rectangle, and the point in it that the pivot sits on.
    Vec2 amin{pr.x + pr.width * anchorMin_.x, pr.y + pr.height * anchorMin_.y};
    Vec2 amax{pr.x + pr.width * anchorMax_.x, pr.y + pr.height * anchorMax_.y};
    // For a parent 400 wide with pivot 0.5, pr.x is -200; anchors 0 and 1 span -200 to 200, and a
    // pivot of 0.25 lands on -100.
    return {Lerp(amin.x, amax.x, pivot_.x), Lerp(amin.y, amax.y, pivot_.y)};
}

Vec2 Node::localPosition() const {
    return AnchorReference() + anchoredPosition_;
}
void Node::SetLocalPosition(Vec2 p) {
    SetAnchoredPosition(p - AnchorReference());
}

Affine Node::LocalMatrix() const {
    return Affine::TRS(localPosition(), localRotation_, localScale_);
}

Affine Node::WorldMatrix() const {
    Affine m = LocalMatrix();
    // Each ancestor is multiplied on the left because it acts after everything below it. The
    // topmost node's own matrix is included.
    for (const Node* n = parent_; n; n = n->parent_) m = n->LocalMatrix() * m;
    return m;
}

Vec2 Node::Position() const {
    Affine m = WorldMatrix();
    return {m.tx, m.ty};
}

void Node::SetPosition(Vec2 world) {
    if (!parent_) {
        SetLocalPosition(world);
        return;
    }
    // If the parent's matrix cannot be inverted, every world point turns into local (0, 0).
    SetLocalPosition(parent_->WorldMatrix().Inverse().Apply(world));
}

Vec2 Node::Up() const {
    Vec2 v = WorldMatrix().ApplyVector({0, 1});
    float len = v.Length();
    // A zero scale can collapse the axis to length 0; plain up is returned then, which avoids
    // dividing by zero.
    return len > 0 ? v / len : Vec2{0, 1};
}

void Node::GetWorldCorners(Vec2 out[4]) const {
    Rect r = LocalRect();
    Affine m = WorldMatrix();
    out[0] = m.Apply({r.x, r.y});
    out[1] = m.Apply({r.x, r.yMax()});
    out[2] = m.Apply({r.xMax(), r.yMax()});
    out[3] = m.Apply({r.xMax(), r.y});
}

}  // namespace engine
