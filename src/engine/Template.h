#pragma once
// Templates: JSON files describing a node tree with its components, loaded by resource path,
// cached, and copied into the scene on instantiate.
//
//   {"name": "Toast", "active": true,
//    "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
//             "pos": [0, 0], "size": [600, 160], "scale": [1, 1], "rot": 0},
//    "components": [{"type": "CanvasGroup"}, {"type": "Image", "sprite": "Atlas/Static/common#toast"}],
//    "children": [ ... ]}
//
// "stretch": true in "rect" spreads the node over its parent. A nine-sliced image says
// "imageType": "Sliced" ("type" names the component). Component types, built-in and
// game behaviours alike, are registered by name.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>

namespace engine {

class Component;
class Node;

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    static ComponentRegistry& Instance();

    template <typename T>
    void Register(const std::string& typeName) {
        factories_[typeName] = [] { return std::make_unique<T>(); };
    }
    bool Has(const std::string& typeName) const { return factories_.count(typeName) != 0; }
    std::unique_ptr<Component> Create(const std::string& typeName) const;

private:
    ComponentRegistry();
    std::map<std::string, Factory> factories_;
};

class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Template {
public:
    // Parses a template; throws TemplateError naming the resource and the problem.
    [[nodiscard]] static std::shared_ptr<const Template> Parse(const std::string& resourcePath,
                                                               const std::string& text);
    // Reads the template at a resource path without caching; nullptr (logged) when it is missing
    // or malformed.
    [[nodiscard]] static std::shared_ptr<const Template> Load(const std::string& resourcePath);
    // Cached load: each path is read once; a missing template is cached as missing.
    [[nodiscard]] static std::shared_ptr<const Template> Get(const std::string& resourcePath);
    static void ClearCache();

    // Builds a copy of the tree, attaches it as the last child of `parent` and returns its root.
    // Behaviours in the copy wake once the whole copy is in place. Throws TemplateError for
    // unknown component types or bad settings.
    Node* Instantiate(Node* parent) const;
    // Builds a detached copy (the caller owns it).
    [[nodiscard]] std::unique_ptr<Node> Build() const;

    const std::string& Path() const { return path_; }
    // The parsed file (include <nlohmann/json.hpp> to read it).
    const nlohmann::json& Json() const { return *json_; }

private:
    std::string path_;
    // Held by pointer so that this header, included all over the game, does not pull in the whole
    // JSON library (about two seconds of every compile).
    std::shared_ptr<nlohmann::json> json_;
};

}  // namespace engine
