/*
 * Turns an object graph into a byte vector, working breadth first from the root. Run takes objects
 * and arrays off a queue; WriteObject and WriteArray write a record with its contents, and a
 * reference met on the way becomes a MemberReference while its target joins the queue if it is
 * new. Value types in slots not declared as Object are instead written in place, by recursion. One
 * counter feeds the ids of objects, strings, libraries and value types, so swapping calls that
 * take ids changes the output. A library record has to precede the records naming it, and counted
 * nulls have to be flushed before another record starts.
 */
#include "platform/NrbfWriter.h"

#include <deque>
#include <stdexcept>
#include <unordered_map>

#include "engine/Compat.h"

namespace platform::nrbf {

OutValue OutValue::Int32(int32_t v) {
    // Going through uint32_t keeps the upper half of bits zero: -1 is stored as
    // 0x00000000FFFFFFFF, not sign-extended to 64 bits.
    return Primitive(PrimitiveType::Int32, static_cast<uint32_t>(v));
}

OutValue OutValue::Single(float v) {
    // Keeps the float's bit pattern rather than converting its value: 1.0f becomes 0x3F800000,
    // which Raw writes as 00 00 80 3F.
    return Primitive(PrimitiveType::Single, std::bit_cast<uint32_t>(v));
}

OutValue OutValue::Primitive(PrimitiveType type, uint64_t bits) {
    OutValue v;
    v.kind = Kind::Primitive;
    v.type = type;
    v.bits = bits;
    return v;
}

OutValue OutValue::Str(std::string s) {
    OutValue v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return v;
}

OutValue OutValue::Obj(std::shared_ptr<const OutObject> o) {
    // A null pointer becomes a Null value, so a value of kind Object built here has an object
    // behind it; the encoder reads v.object->cls on that basis.
    if (!o) return Null();
    OutValue v;
    v.kind = Kind::Object;
    v.object = std::move(o);
    return v;
}

OutValue OutValue::Arr(std::shared_ptr<const OutArray> a) {
    if (!a) return Null();
    OutValue v;
    v.kind = Kind::Array;
    v.array = std::move(a);
    return v;
}

namespace {

// The id bookkeeping, write order and null folding below follow BinaryFormatter's own writer
// step by step, because the ids it hands out depend on the order in which it meets things:
// value types take a (negative) number when met, strings and queued objects take the next one,
// and a library takes one the first time a class from it is needed.
class Encoder {
    // Only the address is used: it is the key in ids_ that stands for the shared empty string, and
    // it can't equal the address of an object or array in the graph.
    static inline const char kEmptyString = 0;

public:
    // Good for one call per Encoder, since the ids, class table and library table carry on from
    // where they stand and the output buffer is moved out at the end.
    std::vector<uint8_t> Run(const OutObject& root) {
        bool isNew;
        // The root is numbered before anything else, so it gets id 1, and the header can name it
        // before its record is written.
        int32_t rootId = IdOf(&root, isNew);
        U8(static_cast<uint8_t>(RecordType::SerializedStreamHeader));
        I32(rootId);
        I32(-1);
        I32(1);
        I32(0);
        queue_.push_back({&root, nullptr, rootId});
        while (!queue_.empty()) {
            Pending p = queue_.front();
            queue_.pop_front();
            if (p.object) {
                // Objects met as array items get their library record here, because WriteArray
                // registers just the element type's library. For objects met as members, the
                // owner's WriteObject has already done it and this writes nothing new.
                LibraryId(p.object->cls->library);
                WriteObject(*p.object, p.id);
            } else {
                WriteArray(*p.array, p.id);
            }
        }
        FlushNulls();
        U8(static_cast<uint8_t>(RecordType::MessageEnd));
        return std::move(out_);
    }

private:
    // One of the two pointers is set and the other is null. They are borrowed: the caller's root
    // pointer keeps the graph alive until Encode returns.
    struct Pending {
        const OutObject* object;
        const OutArray* array;
        int32_t id;
    };

    // Throwing abandons the Encoder together with its half-written buffer, so a rejected graph
    // yields no partial output and no state needs restoring on the way out.
    [[noreturn]] static void Bad(const std::string& what) {
        throw std::invalid_argument("NRBF writer: " + what);
    }

    void U8(uint8_t b) { out_.push_back(b); }
    // Writes the low n bytes of v, lowest first: LE(0x1234, 2) gives 34 12. n must not exceed 8,
    // the width of v.
    void LE(uint64_t v, size_t n) {
        for (size_t i = 0; i < n; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { LE(static_cast<uint32_t>(v), 4); }
    // The length prefix counts bytes, not characters, and holds seven bits per byte, lowest first,
    // with the top bit set while more follow. A length of 300 gives AC 02: 300 & 0x7F is 0x2C,
    // plus the top bit, then 300 >> 7 is 2.
    void Lps(const std::string& s) {
        uint32_t len = static_cast<uint32_t>(s.size());
        while (len >= 0x80) {
            U8(static_cast<uint8_t>(len | 0x80));
            len >>= 7;
        }
        U8(static_cast<uint8_t>(len));
        out_.insert(out_.end(), s.begin(), s.end());
    }

    // Looks an address up, numbering it on first sight. Asking again for the address asked for
    // last costs nothing, but asking for an older one still uses up a number. With 2 as the next
    // id, meeting B, C, B, D gives 2, 3, 2, 5 because the second B burns 4, while B, B, D gives 2,
    // 2, 3.
    int32_t IdOf(const void* p, bool& isNew) {
        if (p == previous_) {
            isNew = false;
            return previousId_;
        }
        // The number is taken before the lookup, which is what leaves the gaps; moving the
        // increment into the inserted case would shift later ids.
        int32_t candidate = nextId_++;
        auto [it, inserted] = ids_.emplace(p, candidate);
        isNew = inserted;
        previous_ = p;
        previousId_ = it->second;
        return it->second;
    }
    int32_t FreshId() {
        // Forgetting the last address means that an object met both before and after a string or a
        // new library counts as an older one, so IdOf burns a number on it.
        previous_ = nullptr;
        return nextId_++;
    }
    // Draws on the same counter: with 5 next, this returns -5 and the following id is 6. It leaves
    // previous_ alone, so a value type between two meetings of one object doesn't by itself make
    // the second one burn a number.
    int32_t ValueTypeId() { return -(nextId_++); }

    void FlushNulls() {
        if (nulls_ == 0) return;
        if (nulls_ == 1) {
            U8(static_cast<uint8_t>(RecordType::ObjectNull));
        } else if (nulls_ < 256) {
            // The count has to fit one byte here, so runs of 2 to 255 take this form and 256 or
            // more take the four-byte one.
            U8(static_cast<uint8_t>(RecordType::ObjectNullMultiple256));
            U8(static_cast<uint8_t>(nulls_));
        } else {
            U8(static_cast<uint8_t>(RecordType::ObjectNullMultiple));
            I32(static_cast<int32_t>(nulls_));
        }
        nulls_ = 0;
    }

    // Returns the library's id, writing its BinaryLibrary record the first time. An empty name,
    // meaning a system class, gives 0 and writes nothing.
    int32_t LibraryId(const std::string& library) {
        if (library.empty()) return 0;
        // Nulls counted so far belong to slots before this point, so they must go out ahead of a
        // library record.
        FlushNulls();
        auto it = libraries_.find(library);
        if (it != libraries_.end()) return it->second;
        int32_t id = FreshId();
        libraries_.emplace(library, id);
        U8(static_cast<uint8_t>(RecordType::BinaryLibrary));
        I32(id);
        Lps(library);
        return id;
    }

    static const std::string& ElementLibrary(const TypeRef& element) {
        // The result is a reference, so the empty name needs storage that outlives the call.
        static const std::string none;
        return element.kind == BinaryType::Class ? element.library : none;
    }

    // Writes the bare value with no tag, since the reader knows the type from the class metadata,
    // the array header or the byte written by Typed. The match is exact: an Int32 value in an
    // Int64 slot is rejected, not widened.
    void Raw(PrimitiveType type, const OutValue& v) {
        if (v.kind != OutValue::Kind::Primitive || v.type != type)
            Bad("a " + std::string(PrimitiveName(type)) + " slot holds another kind of value");
        switch (type) {
            case PrimitiveType::Boolean:
                U8(v.bits ? 1 : 0);
                break;
            case PrimitiveType::Byte:
            case PrimitiveType::SByte:
                LE(v.bits, 1);
                break;
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16:
                LE(v.bits, 2);
                break;
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Single:
                LE(v.bits, 4);
                break;
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                LE(v.bits, 8);
                break;
            case PrimitiveType::Char: {
                // Chars are written as UTF-8 of one to four bytes, with no length. For 0x20AC the
                // three-byte branch gives E2 82 AC: the top 4 bits are 2, the middle 6 are 02 and
                // the low 6 are 2C.
                uint32_t c = static_cast<uint32_t>(v.bits);
                if (c < 0x80) {
                    U8(static_cast<uint8_t>(c));
                } else if (c < 0x800) {
                    U8(static_cast<uint8_t>(0xC0 | (c >> 6)));
                    U8(static_cast<uint8_t>(0x80 | (c & 0x3F)));
                } else if (c < 0x10000) {
                    U8(static_cast<uint8_t>(0xE0 | (c >> 12)));
                    U8(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
                    U8(static_cast<uint8_t>(0x80 | (c & 0x3F)));
                } else {
                    U8(static_cast<uint8_t>(0xF0 | (c >> 18)));
                    U8(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
                    U8(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
                    U8(static_cast<uint8_t>(0x80 | (c & 0x3F)));
                }
                break;
            }
            case PrimitiveType::Decimal:
                // A Decimal travels as text, so its content comes from v.text and bits is ignored.
                Lps(v.text);
                break;
            default:
                Bad("no value of type " + std::string(PrimitiveName(type)));
        }
    }

    // Writes the detail that follows a type's kind byte. Kinds that reach the default case, such
    // as String and Object, are complete with the kind alone.
    void TypeInfo(const TypeRef& t) {
        switch (t.kind) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                U8(static_cast<uint8_t>(t.primitive));
                break;
            case BinaryType::SystemClass:
                Lps(t.name);
                break;
            case BinaryType::Class:
                Lps(t.name);
                // The library must already have its id, because no record can be started in the
                // middle of this one. The loop at the top of WriteObject and the first step of
                // WriteArray see to that; at() throws if they did not.
                I32(libraries_.at(t.library));
                break;
            default:
                break;
        }
    }

    // Takes exactly one non-null pointer. The reference is written now and the target's own record
    // follows when Run reaches it, so long chains and cycles of references don't deepen the call
    // stack.
    void Schedule(const OutObject* object, const OutArray* array) {
        bool isNew;
        int32_t id = IdOf(object ? static_cast<const void*>(object) : array, isNew);
        if (isNew) queue_.push_back({object, array, id});
        FlushNulls();
        U8(static_cast<uint8_t>(RecordType::MemberReference));
        I32(id);
    }

    // Strings count as distinct objects, except the empty one: .NET has a single empty string,
    // so every empty string after the first is written as a reference to it.
    void String(const std::string& s) {
        bool isNew = true;
        // Two equal non-empty strings get two ids and two full records. Empty ones go through
        // IdOf, so a repeat can burn a number just as a repeated object does.
        int32_t id = s.empty() ? IdOf(&kEmptyString, isNew) : FreshId();
        FlushNulls();
        if (!isNew) {
            U8(static_cast<uint8_t>(RecordType::MemberReference));
            I32(id);
            return;
        }
        U8(static_cast<uint8_t>(RecordType::BinaryObjectString));
        I32(id);
        Lps(s);
    }

    // Used for a primitive in an Object slot, where the declared type says nothing about the
    // value, so its type byte has to go with it.
    void Typed(const OutValue& v) {
        FlushNulls();
        U8(static_cast<uint8_t>(RecordType::MemberPrimitiveTyped));
        U8(static_cast<uint8_t>(v.type));
        Raw(v.type, v);
    }

    void Inline(const OutObject& o) {
        // Inline values recurse, unlike queued ones, so the depth is capped: 64 levels pass and
        // the 65th throws, which also stops a value type that contains itself.
        if (++depth_ > 64) Bad("value types nested too deep");
        WriteObject(o, ValueTypeId());
        --depth_;
    }

    // The caller picks the id: positive for an object from the queue, negative for an inline
    // value. Member values are matched to the class by position, hence the count check.
    void WriteObject(const OutObject& o, int32_t id) {
        if (!o.cls) Bad("object without a class");
        const ClassDef& cls = *o.cls;
        if (o.values.size() != cls.members.size())
            Bad("member count of " + cls.name + " doesn't match its class");

        // Libraries go out before the record that names them.
        for (size_t i = 0; i < cls.members.size(); ++i) {
            const TypeRef& t = cls.members[i].second;
            if (t.kind == BinaryType::Primitive || t.kind == BinaryType::String) continue;
            const OutValue& v = o.values[i];
            // The library of the value's actual class is registered before that of the declared
            // type. If both are new, this order decides which gets the lower id.
            if (v.kind == OutValue::Kind::Object) LibraryId(v.object->cls->library);
            if (v.kind == OutValue::Kind::Array) LibraryId(ElementLibrary(v.array->element));
            if (t.kind == BinaryType::Class) LibraryId(t.library);
        }

        FlushNulls();
        auto known = classMaps_.find(cls.name);
        // Only name and members are compared. If they match, the record refers to the id of the
        // first instance written, which may be negative for a value type, and the member list is
        // left out.
        if (known != classMaps_.end() && known->second.cls->members == cls.members) {
            U8(static_cast<uint8_t>(RecordType::ClassWithId));
            I32(id);
            I32(known->second.objectId);
        } else {
            bool system = cls.library.empty();
            U8(static_cast<uint8_t>(system ? RecordType::SystemClassWithMembersAndTypes
                                           : RecordType::ClassWithMembersAndTypes));
            I32(id);
            Lps(cls.name);
            I32(static_cast<int32_t>(cls.members.size()));
            // Three passes, because the record holds the names together, then the kind bytes, then
            // the extra type details; merging the loops would interleave them.
            for (const auto& m : cls.members) Lps(m.first);
            for (const auto& m : cls.members) U8(static_cast<uint8_t>(m.second.kind));
            for (const auto& m : cls.members) TypeInfo(m.second);
            // This has to find a library that is already registered, or a BinaryLibrary record
            // would land inside the class record.
            if (!system) I32(LibraryId(cls.library));
            // The first definition under a name stays. A later class of the same name with other
            // members is written with full metadata each time it occurs.
            if (known == classMaps_.end()) classMaps_.emplace(cls.name, MapInfo{id, &cls});
        }

        for (size_t i = 0; i < cls.members.size(); ++i) WriteMember(cls, cls.members[i].second, o.values[i]);
    }

    // Null members are written one record apiece; only array slots are counted and folded.
    void WriteMember(const ClassDef& cls, const TypeRef& t, const OutValue& v) {
        switch (v.kind) {
            case OutValue::Kind::Null:
                if (t.kind == BinaryType::Primitive) Bad("null in a primitive member of " + cls.name);
                FlushNulls();
                U8(static_cast<uint8_t>(RecordType::ObjectNull));
                break;
            case OutValue::Kind::Primitive:
                if (t.kind == BinaryType::Primitive) {
                    FlushNulls();
                    Raw(t.primitive, v);
                } else if (t.kind == BinaryType::Object) {
                    Typed(v);
                } else {
                    Bad("primitive in a non-primitive member of " + cls.name);
                }
                break;
            case OutValue::Kind::String:
                if (t.kind != BinaryType::String && t.kind != BinaryType::Object)
                    Bad("string in a non-string member of " + cls.name);
                String(v.text);
                break;
            case OutValue::Kind::Array:
                if (t.kind == BinaryType::Primitive || t.kind == BinaryType::String)
                    Bad("array in a primitive or string member of " + cls.name);
                Schedule(nullptr, v.array.get());
                break;
            case OutValue::Kind::Object:
                if (t.kind == BinaryType::Primitive || t.kind == BinaryType::String)
                    Bad("object in a primitive or string member of " + cls.name);
                // A value type in an Object member is boxed, so it gets a positive id and a place
                // in the queue like a reference type. In other members it goes inline.
                if (v.object->cls->valueType && t.kind != BinaryType::Object)
                    Inline(*v.object);
                else
                    Schedule(v.object.get(), nullptr);
                break;
        }
    }

    void WriteArray(const OutArray& a, int32_t id) {
        const TypeRef& e = a.element;
        if (e.kind != BinaryType::Primitive) LibraryId(ElementLibrary(e));
        FlushNulls();
        int32_t length = static_cast<int32_t>(a.items.size());
        switch (e.kind) {
            case BinaryType::Primitive:
                U8(static_cast<uint8_t>(RecordType::ArraySinglePrimitive));
                I32(id);
                I32(length);
                U8(static_cast<uint8_t>(e.primitive));
                // Primitive items follow the header as bare values, so a null among them is
                // rejected by Raw.
                for (const OutValue& v : a.items) Raw(e.primitive, v);
                return;
            case BinaryType::String:
                U8(static_cast<uint8_t>(RecordType::ArraySingleString));
                I32(id);
                I32(length);
                break;
            case BinaryType::Object:
                U8(static_cast<uint8_t>(RecordType::ArraySingleObject));
                I32(id);
                I32(length);
                break;
            case BinaryType::Class:
            case BinaryType::SystemClass:
                U8(static_cast<uint8_t>(RecordType::BinaryArray));
                I32(id);
                U8(static_cast<uint8_t>(BinaryArrayType::Single));
                I32(1);
                I32(length);
                U8(static_cast<uint8_t>(e.kind));
                TypeInfo(e);
                break;
            default:
                Bad("arrays of arrays are not written");
        }
        for (const OutValue& v : a.items) {
            switch (v.kind) {
                case OutValue::Kind::Null:
                    // Just counted: whatever record comes next flushes the run first. Three nulls
                    // and then a string give one ObjectNullMultiple256 with count 3, followed by
                    // the string. Nulls use up no ids.
                    ++nulls_;
                    break;
                case OutValue::Kind::Primitive:
                    if (e.kind != BinaryType::Object) Bad("primitive in an array of references");
                    Typed(v);
                    break;
                case OutValue::Kind::String:
                    if (e.kind != BinaryType::String && e.kind != BinaryType::Object)
                        Bad("string in an array of another type");
                    String(v.text);
                    break;
                case OutValue::Kind::Array:
                    Schedule(nullptr, v.array.get());
                    break;
                case OutValue::Kind::Object:
                    if (e.kind == BinaryType::String) Bad("object in an array of strings");
                    if (v.object->cls->valueType && e.kind != BinaryType::Object)
                        Inline(*v.object);
                    else
                        Schedule(v.object.get(), nullptr);
                    break;
            }
        }
        // Writes a run of nulls that reaches the end of the array, so it can't spill into the next
        // queued record.
        FlushNulls();
    }

    struct MapInfo {
        int32_t objectId;
        // Borrowed from the graph, like the queue's pointers, and kept to compare member lists
        // later.
        const ClassDef* cls;
    };

    std::vector<uint8_t> out_;
    int32_t nextId_ = 1;
    const void* previous_ = nullptr;
    int32_t previousId_ = 0;
    int depth_ = 0;
    // Array slots counted as null and not yet written; goes back to zero at each flush.
    int64_t nulls_ = 0;
    std::unordered_map<const void*, int32_t> ids_;
    std::unordered_map<std::string, int32_t> libraries_;
    std::unordered_map<std::string, MapInfo> classMaps_;
    std::deque<Pending> queue_;
};

}  // namespace

std::vector<uint8_t> Encode(const std::shared_ptr<const OutObject>& root) {
    if (!root) throw std::invalid_argument("NRBF writer: no root object");
    // A fresh Encoder per call starts ids at 1 and shares nothing with earlier calls.
    return Encoder().Run(*root);
}

}  // namespace platform::nrbf
