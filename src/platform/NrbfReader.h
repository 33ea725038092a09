#pragma once
// Reads an MS-NRBF stream into a small object graph: objects with their class and ordered
// members, strings and arrays, with every member reference resolved to the node it names.
// The reader only describes what the stream holds; it never creates objects of the named
// classes, so a stream can't make the game run anything. Mapping a graph onto the game's own
// records is the caller's job.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/NrbfFormat.h"

namespace platform::nrbf {

struct Node;

// A member's or element's declared type, as the class or array metadata gives it.
struct MemberType {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive, PrimitiveArray
    std::string className;                          // SystemClass, Class
    int32_t libraryId = 0;                          // Class
};

// One slot: null, a primitive, or a node (string, object or array).
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Node };
    Kind kind = Kind::Null;
    PrimitiveType type = PrimitiveType::Null;
    // Integers and Boolean as their value (signed types sign-extended), Char as its code point,
    // Single/Double as their IEEE bits, TimeSpan/DateTime as the raw 64 bits.
    uint64_t bits = 0;
    const std::string* decimal = nullptr;  // Decimal's text form
    const Node* node = nullptr;

    bool IsNull() const { return kind == Kind::Null; }
    std::optional<int32_t> AsInt32() const;
    std::optional<float> AsSingle() const;
    std::optional<double> AsDouble() const;
    std::optional<int64_t> AsInt64() const;
    std::optional<bool> AsBoolean() const;
    // The text of a string node, or nothing for anything else.
    const std::string* AsString() const;
};

struct ClassInfo {
    std::string name;
    std::string library;  // empty for system classes
    bool isSystem = false;
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes;  // empty when the record carried no member types
};

struct Node {
    enum class Kind : uint8_t { Object, String, Array };
    Kind kind = Kind::Object;
    int32_t id = 0;
    size_t offset = 0;  // where the node's record starts

    // Object
    const ClassInfo* cls = nullptr;
    std::vector<Value> members;  // in the order of cls->memberNames

    // String
    std::string text;

    // Array
    BinaryArrayType arrayType = BinaryArrayType::Single;
    std::vector<int32_t> lengths;
    std::vector<int32_t> lowerBounds;
    MemberType element;
    std::vector<Value> elements;  // row-major

    bool IsObject() const { return kind == Kind::Object; }
    bool IsString() const { return kind == Kind::String; }
    bool IsArray() const { return kind == Kind::Array; }
    const std::string& ClassName() const;
    // A member of an object by name, or null when there's no such member.
    const Value* Member(std::string_view name) const;
};

class Graph {
public:
    Graph() = default;
    Graph(Graph&&) = default;
    Graph& operator=(Graph&&) = default;
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    const Node& Root() const { return *root_; }
    const Node* Find(int32_t id) const;
    // Every node, in the order the stream defines them.
    const std::deque<Node>& Nodes() const { return nodes_; }
    const std::unordered_map<int32_t, std::string>& Libraries() const { return libraries_; }

private:
    friend class Reader;
    std::deque<Node> nodes_;
    std::deque<ClassInfo> classes_;
    std::deque<std::string> decimals_;
    std::unordered_map<int32_t, Node*> byId_;
    std::unordered_map<int32_t, std::string> libraries_;
    const Node* root_ = nullptr;
};

// Records without member types (written with TypesWhenNeeded) store primitives bare, so the
// reader must be told their types. Given a class and member name, the hint names the primitive
// type, or nothing when the member is stored as a record of its own.
using PrimitiveHint =
    std::function<std::optional<PrimitiveType>(std::string_view className, std::string_view memberName)>;

struct DecodeOptions {
    Limits limits;
    PrimitiveHint untypedMembers;
};

// Reads one whole stream, header to message end. Throws NrbfError for anything malformed,
// truncated, over a limit, or followed by stray bytes.
Graph Decode(std::span<const uint8_t> bytes, const DecodeOptions& options = {});

}  // namespace platform::nrbf
