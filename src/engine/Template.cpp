/*
 * Turns template JSON into node trees in two passes. Get returns the cached template or goes
 * through Load, which reads the text and hands it to Parse; Build then makes a fresh tree from the
 * kept JSON, first creating and configuring nodes and components, then resolving the components
 * once the whole tree exists. Component types are looked up by name in the ComponentRegistry
 * singleton, so a game type must be registered before a template naming it is built. Malformed
 * input surfaces as TemplateError from Parse and Build, while Load logs it and returns nullptr.
 */
#include "engine/Template.h"

#include "engine/AudioSource.h"
#include "engine/Behaviour.h"
#include "engine/Canvas.h"
#include "engine/Component.h"
#include "engine/Graphic.h"
#include "engine/LayoutGroup.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/RenderCache.h"
#include "engine/Resources.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "engine/TemplateJson.h"
#include "engine/Text.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

// Runs inside the first call of Instance, so the built-in names are there before anything can be
// created. It must call Register directly: going through Instance here would re-enter the static's
// own initialisation. Registering a name again replaces its factory.
ComponentRegistry::ComponentRegistry() {
    Register<Image>("Image");
    Register<Text>("Text");
    Register<Canvas>("Canvas");
    Register<CanvasScaler>("CanvasScaler");
    Register<CanvasGroup>("CanvasGroup");
    Register<RectMask>("RectMask");
    Register<RenderCache>("RenderCache");
    Register<Button>("Button");
    Register<Slider>("Slider");
    Register<InputField>("InputField");
    Register<ScrollRect>("ScrollRect");
    Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    Register<GridLayoutGroup>("GridLayoutGroup");
    Register<AudioSource>("AudioSource");
}

// Returns nullptr for an unknown name; BuildNode turns that into an error naming the node.
std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) const {
    auto it = factories_.find(typeName);
    if (it == factories_.end()) return nullptr;
    return it->second();
}

namespace {
// Applies only the keys that are present; the rest keep the node's defaults. The order decides
// conflicts: "stretch" goes first so that explicit keys override it, and "anchor" comes after
// "anchorMin" and "anchorMax", so it wins over both when they are given together.
void ApplyRect(Node& n, const nlohmann::json& r) {
    if (r.value("stretch", false)) n.SetStretch();
    if (auto it = r.find("anchorMin"); it != r.end()) n.SetAnchorMin(json_read::Vec2Value(*it));
    if (auto it = r.find("anchorMax"); it != r.end()) n.SetAnchorMax(json_read::Vec2Value(*it));
    if (auto it = r.find("anchor"); it != r.end())
        n.SetAnchors(json_read::Vec2Value(*it), json_read::Vec2Value(*it));
    if (auto it = r.find("pivot"); it != r.end()) n.SetPivot(json_read::Vec2Value(*it));
    if (auto it = r.find("pos"); it != r.end()) n.SetAnchoredPosition(json_read::Vec2Value(*it));
    if (auto it = r.find("size"); it != r.end()) n.SetSizeDelta(json_read::Vec2Value(*it));
    if (auto it = r.find("scale"); it != r.end()) n.SetLocalScale(json_read::Vec2Value(*it));
    if (auto it = r.find("rot"); it != r.end()) n.SetLocalRotation(it->get<float>());
}

// A configured component waiting for Resolve. Both pointers are borrowed: the component belongs to
// its node in the new tree, and the settings lie inside the template's JSON, which must not change
// during a build.
struct Pending {
    Component* component;
    const nlohmann::json* settings;
};

// Builds a node, then its components, then its children by recursion, so pending lists a parent's
// components before those of its descendants. The unique_ptr owns the partial tree, and an
// exception at any depth frees what was built.
std::unique_ptr<Node> BuildNode(const nlohmann::json& j, const std::string& path,
                                std::vector<Pending>& pending) {
    if (!j.is_object()) throw TemplateError("template " + path + ": a node must be an object");
    auto node = std::make_unique<Node>(j.value("name", std::string("Node")));
    try {
        if (auto it = j.find("rect"); it != j.end()) ApplyRect(*node, *it);
        node->SetActive(j.value("active", true));
    } catch (const std::exception& e) {
        throw TemplateError("template " + path + ", node \"" + node->Name() + "\": " + e.what());
    }
    if (auto it = j.find("components"); it != j.end()) {
        for (const auto& c : *it) {
            const std::string type = c.value("type", std::string());
            auto comp = ComponentRegistry::Instance().Create(type);
            if (!comp)
                throw TemplateError("template " + path + ", node \"" + node->Name() +
                                    "\": unknown component type \"" + type + "\"");
            try {
                // Configure runs before the component is attached, so it has no node from this
                // tree yet; anything that needs one belongs in Resolve.
                comp->Configure(c);
            } catch (const std::exception& e) {
                throw TemplateError("template " + path + ", node \"" + node->Name() + "\", " + type + ": " +
                                    e.what());
            }
            pending.push_back({node->AttachComponent(std::move(comp)), &c});
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        for (const auto& child : *it) {
            auto built = BuildNode(child, path, pending);
            node->AdoptChild(std::move(built));
        }
    }
    return node;
}
}  // namespace

std::shared_ptr<const Template> Template::Parse(const std::string& resourcePath, const std::string& text) {
    auto t = std::make_shared<Template>();
    t->path_ = resourcePath;
    try {
        t->json_ = std::make_shared<nlohmann::json>(nlohmann::json::parse(text));
    } catch (const nlohmann::json::exception& e) {
        // Not only syntax errors: a number out of range ("1e999") is an out_of_range error.
        throw TemplateError("template " + resourcePath + ": " + e.what());
    }
    if (!t->json_->is_object())
        throw TemplateError("template " + resourcePath + ": the root must be an object");
    return t;
}

std::shared_ptr<const Template> Template::Load(const std::string& resourcePath) {
    auto text = Resources::LoadText(resourcePath);
    if (!text) {
        Log::Warning("resources: template " + resourcePath + " not found");
        return nullptr;
    }
    try {
        return Parse(resourcePath, *text);
    } catch (const std::exception& e) {
        Log::Error(std::string("resources: ") + e.what());
        return nullptr;
    }
}

namespace {
std::map<std::string, std::shared_ptr<const Template>>& TemplateCache() {
    static std::map<std::string, std::shared_ptr<const Template>> cache;
    return cache;
}
}  // namespace

// A failed load is cached as a null pointer, so the file is not read, nor the failure logged, a
// second time until ClearCache.
std::shared_ptr<const Template> Template::Get(const std::string& resourcePath) {
    auto& cache = TemplateCache();
    if (auto it = cache.find(resourcePath); it != cache.end()) return it->second;
    auto t = Load(resourcePath);
    cache.emplace(resourcePath, t);
    return t;
}

// Templates still held elsewhere survive through their shared_ptr; the next Get reads the file
// again.
void Template::ClearCache() {
    TemplateCache().clear();
}

std::unique_ptr<Node> Template::Build() const {
    std::vector<Pending> pending;
    std::unique_ptr<Node> root;
    try {
        root = BuildNode(*json_, path_, pending);
    } catch (const nlohmann::json::exception& e) {
        // A member of the wrong shape outside any component's settings ("name": 5, "components": {}).
        throw TemplateError("template " + path_ + ": " + e.what());
    }
    // The second pass starts only when the whole tree is in place, so a component can reach nodes
    // that come later in the file than its own. If one throws, root frees the entire copy.
    for (auto& p : pending) {
        try {
            p.component->Resolve(*p.settings);
        } catch (const std::exception& e) {
            throw TemplateError("template " + path_ + ", node \"" + p.component->node()->Path() +
                                "\": " + e.what());
        }
    }
    return root;
}

Node* Template::Instantiate(Node* parent) const {
    auto root = Build();
    if (!parent) throw TemplateError("template " + path_ + ": no parent to instantiate under");
    return parent->AdoptChild(std::move(root));
}

}  // namespace engine
