#pragma once
// The scene graph. A node has a name, an active flag, a rectangle transform, components and
// children; it owns the last two. Destroy is deferred to the end of the current frame phase.
//
// Whether a node is in the scene (under the engine's scene root) is passed down the tree as
// subtrees enter and leave it, and kept on every node: behaviours wake, enable and update only
// in the scene, so a subtree moved out of it is disabled and one moved in is woken.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneChanges.h"

namespace engine {

class Component;

class Node : public Object {
public:
    explicit Node(std::string name = "Node");
    ~Node() override;

    // --- identity and hierarchy -------------------------------------------------------------
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    Node* Parent() const { return parent_; }
    // Moves the node under `parent` (nullptr is not allowed: every node sits under a root). With
    // worldPositionStays the world placement is kept, otherwise the local layout is kept.
    void SetParent(Node* parent, bool worldPositionStays = false);
    size_t ChildCount() const { return children_.size(); }
    Node* GetChild(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();

    // Creates a new child at the end.
    Node* CreateChild(std::string name);
    // Takes ownership of a detached subtree and appends it as the last child.
    Node* AdoptChild(std::unique_ptr<Node> child);

    // Finds a descendant by a path of names separated by '/', relative to this node. Quiet: returns
    // nullptr when nothing matches. Inactive nodes are found too.
    [[nodiscard]] Node* Find(std::string_view path) const;
    // Like Find, but throws naming the path and this node when nothing matches.
    Node& Get(std::string_view path) const;
    // Names from the scene root down to this node, joined by '/'.
    std::string Path() const;

    // Deferred destroy: the node leaves the tree at the end of the current frame phase; until then
    // it is still present and counted among its parent's children.
    static void Destroy(Node* node);
    static void Destroy(Component* component);
    // Immediate removal, for trees not attached to a live scene. Refused (logged, and turned into
    // a deferred Destroy) for a node whose own callbacks are running or that is being destroyed
    // right now, such as a behaviour's node from its OnDestroy: deleting it then would pull the
    // tree from under the code walking it.
    static void DestroyImmediate(Node* node);

    // --- components -------------------------------------------------------------------------
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        AttachComponent(std::move(owned));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> component);
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
        return out;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (auto& child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // --- rectangle transform ----------------------------------------------------------------
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 anchoredPosition() const { return anchoredPosition_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    Vec2 localScale() const { return localScale_; }
    float localRotation() const { return localRotation_; }  // degrees about z
    void SetAnchorMin(Vec2 v) { SceneChanges::Assign(anchorMin_, v); }
    void SetAnchorMax(Vec2 v) { SceneChanges::Assign(anchorMax_, v); }
    void SetAnchors(Vec2 min, Vec2 max) {
        SetAnchorMin(min);
        SetAnchorMax(max);
    }
    void SetPivot(Vec2 v) { SceneChanges::Assign(pivot_, v); }
    void SetAnchoredPosition(Vec2 v) { SceneChanges::Assign(anchoredPosition_, v); }
    void SetSizeDelta(Vec2 v) { SceneChanges::Assign(sizeDelta_, v); }
    void SetLocalScale(Vec2 v) { SceneChanges::Assign(localScale_, v); }
    void SetLocalRotation(float degrees) { SceneChanges::Assign(localRotation_, degrees); }
    // Stretches the node over its parent (anchors 0..1, no offsets).
    void SetStretch();

    // Size of the node's rectangle, from its anchors, the parent's size and sizeDelta.
    Vec2 Size() const;
    // Sets the size along both axes whatever the anchors are (adjusts sizeDelta).
    void SetSize(Vec2 size);
    // The node's rectangle in its own local space (the pivot at the origin).
    Rect LocalRect() const;

    // Position of the pivot in the parent's local space.
    Vec2 localPosition() const;
    void SetLocalPosition(Vec2 p);
    // Position of the pivot in world space (screen pixels, y up, origin bottom left).
    Vec2 Position() const;
    void SetPosition(Vec2 world);

    Affine LocalMatrix() const;
    Affine WorldMatrix() const;
    Vec2 TransformPoint(Vec2 local) const { return WorldMatrix().Apply(local); }
    Vec2 InverseTransformPoint(Vec2 world) const { return WorldMatrix().Inverse().Apply(world); }
    // The node's up axis in world space, normalised.
    Vec2 Up() const;
    // The four world corners of the rectangle: bottom left, top left, top right, bottom right.
    void GetWorldCorners(Vec2 out[4]) const;

    // Under the engine's scene root (kept up to date as subtrees move, not looked up).
    bool InScene() const { return inScene_; }
    // Destroy was called on this node or on an ancestor.
    bool Doomed() const override;

private:
    friend class Engine;
    // Marks nodes whose callbacks are running (activation, attach, removal) for as long as they
    // run: DestroyImmediate refuses those and their ancestors, and refuses every node while
    // anything is being destroyed (the destroy flush, a tree being deleted).
    class Busy {
    public:
        enum Kind { Callbacks, Teardown };
        explicit Busy(const Node* n, Kind kind = Callbacks) : kind_(kind) {
            stack_.push_back(n);
            if (kind_ == Teardown) ++teardowns_;
        }
        ~Busy() {
            stack_.pop_back();
            if (kind_ == Teardown) --teardowns_;
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        static bool Holds(const Node* n);
        static bool TearingDown() { return teardowns_ > 0; }

    private:
        Kind kind_;
        static inline std::vector<const Node*> stack_;
        static inline int teardowns_ = 0;
    };
    // After a move: takes the parent's place in the scene for the whole subtree, then tells the
    // components of every node whose activity or place in the scene changed.
    void HierarchyChanged(bool wasActiveInHierarchy, bool wasInScene);
    void SetInSceneDown(bool inScene);
    void NotifyStateChanged(bool wasActiveInHierarchy, bool wasInScene);
    // Deletes now, with no checks (the flush and scene clearing).
    static void DeleteNow(Node* node);
    void RemoveChild(Node* child, std::unique_ptr<Node>* keep);
    // Tells every component of the subtree that it is going (once).
    void NotifyRemoved();
    Vec2 ParentSize() const;
    Vec2 AnchorReference() const;

    std::string name_;
    bool activeSelf_ = true;
    bool removalNotified_ = false;
    bool inScene_ = false;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;

    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition_{}, sizeDelta_{100, 100}, localScale_{1, 1};
    float localRotation_ = 0;
};

class NodeNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
