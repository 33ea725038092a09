#pragma once
// Writes an object graph as the very bytes .NET's BinaryFormatter (default settings) would write
// for it: same record kinds, same object ids, same order, class metadata sent once per class,
// value types inline, reference types and arrays queued and written after their owner, runs of
// null array slots folded. Files we write are thus interchangeable with the originals.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/NrbfFormat.h"

namespace platform::nrbf {

// A declared type of a member or of array elements.
struct TypeRef {
    BinaryType kind = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive, PrimitiveArray
    std::string name;                               // SystemClass, Class: the full type name
    std::string library;                            // Class: the library (assembly) name

    static TypeRef Primitive(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static TypeRef PrimitiveArray(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, {}}; }
    static TypeRef String() { return {BinaryType::String, PrimitiveType::Null, {}, {}}; }
    static TypeRef Object() { return {BinaryType::Object, PrimitiveType::Null, {}, {}}; }
    // A class in the given library, or a system class when the library is empty.
    static TypeRef Class(std::string name, std::string library) {
        BinaryType k = library.empty() ? BinaryType::SystemClass : BinaryType::Class;
        return {k, PrimitiveType::Null, std::move(name), std::move(library)};
    }
    bool operator==(const TypeRef&) const = default;
};

struct ClassDef {
    std::string name;
    std::string library;     // empty for system classes
    bool valueType = false;  // structs and enums are written inline, with negative ids
    std::vector<std::pair<std::string, TypeRef>> members;
};

struct OutObject;
struct OutArray;

struct OutValue {
    enum class Kind : uint8_t { Null, Primitive, String, Object, Array };
    Kind kind = Kind::Null;
    PrimitiveType type = PrimitiveType::Null;
    uint64_t bits = 0;  // as in the reader's Value
    std::string text;   // String; Decimal's text
    std::shared_ptr<const OutObject> object;
    std::shared_ptr<const OutArray> array;

    static OutValue Null() { return {}; }
    static OutValue Int32(int32_t v);
    static OutValue Single(float v);
    static OutValue Primitive(PrimitiveType type, uint64_t bits);
    static OutValue Str(std::string s);
    static OutValue Str(const char* s) { return Str(std::string(s)); }
    static OutValue Str(const std::optional<std::string>& s) { return s ? Str(*s) : Null(); }
    static OutValue Obj(std::shared_ptr<const OutObject> o);
    static OutValue Arr(std::shared_ptr<const OutArray> a);
};

// Objects are identified by address: one object reached twice is written once and referenced.
struct OutObject {
    std::shared_ptr<const ClassDef> cls;
    std::vector<OutValue> values;  // one per cls->members
};

// A one-dimensional, zero-based array.
struct OutArray {
    TypeRef element;
    std::vector<OutValue> items;
};

// Throws std::invalid_argument for a graph BinaryFormatter couldn't have produced (a value that
// doesn't fit its member's type, a member count that doesn't match the class).
std::vector<uint8_t> Encode(const std::shared_ptr<const OutObject>& root);

}  // namespace platform::nrbf
