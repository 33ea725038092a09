#include "engine/Node.h"

#include <algorithm>

#include "engine/Behaviour.h"
#include "engine/Component.h"
#include "engine/Engine.h"

namespace engine {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    // Every component of the subtree is told while the whole subtree still exists, so an OnDestroy
    // may still reach the nodes it kept; then children go first, then components.
    NotifyRemoved();
    children_.clear();
    components_.clear();
}

void Node::NotifyRemoved() {
    if (removalNotified_) return;
    removalNotified_ = true;
    // Callbacks may change the tree; walk copies.
    std::vector<Weak<Component>> comps;
    for (auto& c : components_) comps.emplace_back(c.get());
    for (auto& w : comps)
        if (auto* c = w.Get()) c->OnRemoved();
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

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    const bool was = ActiveInHierarchy();
    activeSelf_ = active;
    NotifyActiveChanged(was);
}

void Node::NotifyActiveChanged(bool wasActiveInHierarchy) {
    const bool now = ActiveInHierarchy();
    if (now == wasActiveInHierarchy) return;
    // Components may change the tree from their callbacks; walk copies.
    std::vector<Weak<Component>> comps;
    for (auto& c : components_) comps.emplace_back(c.get());
    for (auto& w : comps)
        if (auto* c = w.Get()) c->OnActiveChanged(now);
    std::vector<Weak<Node>> kids;
    for (auto& k : children_) kids.emplace_back(k.get());
    for (auto& w : kids)
        if (Node* k = w.Get(); k && k->activeSelf_) k->NotifyActiveChanged(wasActiveInHierarchy);
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (!parent || parent == parent_) return;
    for (Node* n = parent; n; n = n->parent_)
        if (n == this) throw std::logic_error("cannot move node \"" + Path() + "\" under its own descendant");
    const bool wasActive = ActiveInHierarchy();
    const Affine world = WorldMatrix();
    std::unique_ptr<Node> self;
    if (parent_) {
        parent_->RemoveChild(this, &self);
    } else {
        throw std::logic_error("node \"" + name_ + "\" has no owner to move it from");
    }
    parent->children_.push_back(std::move(self));
    parent_ = parent;
    if (worldPositionStays) {
        const Affine local = parent->WorldMatrix().Inverse() * world;
        SetLocalPosition({local.tx, local.ty});
        localRotation_ = std::atan2(local.b, local.a) * 180.f / 3.14159265358979f;
        localScale_ = {std::sqrt(local.a * local.a + local.b * local.b),
                       std::sqrt(local.c * local.c + local.d * local.d)};
    }
    NotifyActiveChanged(wasActive);
}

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
    sib.insert(sib.begin() + to, std::move(moving));
}

void Node::SetAsLastSibling() { SetSiblingIndex(parent_ ? static_cast<int>(parent_->children_.size()) - 1 : 0); }
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

Node* Node::CreateChild(std::string name) { return AdoptChild(std::make_unique<Node>(std::move(name))); }

Node* Node::AdoptChild(std::unique_ptr<Node> child) {
    Node* raw = child.get();
    raw->parent_ = this;
    children_.push_back(std::move(child));
    // A detached tree counts as inactive: joining a live tree wakes its behaviours.
    raw->NotifyActiveChanged(false);
    return raw;
}

Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Node* next = nullptr;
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
    for (const Node* n = this; n && n->parent_; n = n->parent_) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->name_;
    }
    return out.empty() ? name_ : out;
}

bool Node::InScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    Engine* engine = Engine::Current();
    return engine && n == &engine->SceneRoot();
}

void Node::Destroy(Node* node) {
    if (!node || node->destroying_) return;
    Engine* engine = Engine::Current();
    if (engine && node->InScene() && node->parent_) {
        engine->QueueDestroy(node);
    } else {
        DestroyImmediate(node);
    }
}

void Node::Destroy(Component* component) {
    if (!component || component->destroying_) return;
    Engine* engine = Engine::Current();
    if (engine && component->node() && component->node()->InScene()) {
        engine->QueueDestroy(component);
    } else if (Node* owner = component->node()) {
        component->destroying_ = true;
        component->OnRemoved();
        auto& list = owner->components_;
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return c.get() == component; }),
                   list.end());
    }
}

void Node::DestroyImmediate(Node* node) {
    if (!node) return;
    node->destroying_ = true;
    if (node->parent_) {
        std::unique_ptr<Node> owned;
        node->parent_->RemoveChild(node, &owned);
        owned.reset();
    }
    // A detached root without a parent is owned by whoever created it.
}

Component* Node::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->node_ = this;
    components_.push_back(std::move(component));
    raw->OnAttached();
    return raw;
}

// --- rectangle transform --------------------------------------------------------------------

void Node::SetStretch() {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    sizeDelta_ = {0, 0};
    anchoredPosition_ = {0, 0};
}

Vec2 Node::ParentSize() const { return parent_ ? parent_->Size() : Vec2{0, 0}; }

Vec2 Node::Size() const {
    if (anchorMin_ == anchorMax_) return sizeDelta_;
    Vec2 ps = ParentSize();
    return {ps.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x, ps.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

void Node::SetSize(Vec2 size) {
    if (anchorMin_ == anchorMax_) {
        sizeDelta_ = size;
        return;
    }
    Vec2 ps = ParentSize();
    sizeDelta_ = {size.x - ps.x * (anchorMax_.x - anchorMin_.x), size.y - ps.y * (anchorMax_.y - anchorMin_.y)};
}

Rect Node::LocalRect() const {
    Vec2 s = Size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vec2 Node::AnchorReference() const {
    if (!parent_) return {0, 0};
    Rect pr = parent_->LocalRect();
    // The anchor box in the parent's rectangle, and the point in it that the pivot sits on.
    Vec2 amin{pr.x + pr.width * anchorMin_.x, pr.y + pr.height * anchorMin_.y};
    Vec2 amax{pr.x + pr.width * anchorMax_.x, pr.y + pr.height * anchorMax_.y};
    return {Lerp(amin.x, amax.x, pivot_.x), Lerp(amin.y, amax.y, pivot_.y)};
}

Vec2 Node::localPosition() const { return AnchorReference() + anchoredPosition_; }
void Node::SetLocalPosition(Vec2 p) { anchoredPosition_ = p - AnchorReference(); }

Affine Node::LocalMatrix() const { return Affine::TRS(localPosition(), localRotation_, localScale_); }

Affine Node::WorldMatrix() const {
    Affine m = LocalMatrix();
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
    SetLocalPosition(parent_->WorldMatrix().Inverse().Apply(world));
}

Vec2 Node::Up() const {
    Vec2 v = WorldMatrix().ApplyVector({0, 1});
    float len = v.Length();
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
