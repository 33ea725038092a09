// The MS-NRBF reader. In this file, in order:
//   - Names of the primitive and record codes, for error messages.
//   - UTF-8 repair of stored strings, as .NET reads them.
//   - Reader: the stream read record by record (header, libraries, class records with their
//     member types, primitives, objects, strings, arrays), references resolved at the end.
//   - Decode, the entry point.
#include "platform/NrbfReader.h"

#include <algorithm>
#include <cstring>

#include "engine/Compat.h"
#include "engine/Utf8.h"

namespace platform::nrbf {

bool IsValuePrimitive(uint8_t code) {
    // Codes 1 to 16 are taken as one run with 4 cut out, so 17 and 18 fall outside it.
    // ReadPrimitiveCode relies on this test before it casts a raw byte to PrimitiveType.
    return code >= 1 && code <= 16 && code != 4;
}

std::string_view PrimitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
            return "Boolean";
        case PrimitiveType::Byte:
            return "Byte";
        case PrimitiveType::Char:
            return "Char";
        case PrimitiveType::Decimal:
            return "Decimal";
        case PrimitiveType::Double:
            return "Double";
        case PrimitiveType::Int16:
            return "Int16";
        case PrimitiveType::Int32:
            return "Int32";
        case PrimitiveType::Int64:
            return "Int64";
        case PrimitiveType::SByte:
            return "SByte";
        case PrimitiveType::Single:
            return "Single";
        case PrimitiveType::TimeSpan:
            return "TimeSpan";
        case PrimitiveType::DateTime:
            return "DateTime";
        case PrimitiveType::UInt16:
            return "UInt16";
        case PrimitiveType::UInt32:
            return "UInt32";
        case PrimitiveType::UInt64:
            return "UInt64";
        case PrimitiveType::Null:
            return "Null";
        case PrimitiveType::String:
            return "String";
    }
    // Reached only by a value that is none of the named codes. A cast from a raw byte can produce
    // one, and the name is still wanted for an error text.
    return "?";
}

// what() carries the offset and the text together, as in "NRBF stream, byte 9: unsupported format
// version 2.0", while Problem() keeps the bare text for callers that word the position themselves.
NrbfError::NrbfError(size_t offset, const std::string& problem)
    : std::runtime_error("NRBF stream, byte " + std::to_string(offset) + ": " + problem),
      offset_(offset),
      problem_(problem) {}

// The As... accessors never convert: an Int16 asked for as Int32 gives nullopt, even though it
// would fit. ReadPrimitive stores an Int32 sign-extended to 64 bits, so the cast through uint32_t
// just drops the extension.
std::optional<int32_t> Value::AsInt32() const {
    if (kind != Kind::Primitive || type != PrimitiveType::Int32) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

std::optional<float> Value::AsSingle() const {
    if (kind != Kind::Primitive || type != PrimitiveType::Single) return std::nullopt;
    // For a Single the low 32 bits hold the stored IEEE pattern, not a number to convert, so they
    // are reinterpreted. A plain numeric cast would turn the pattern 0x3F800000 into about 1.07
    // billion instead of 1.0.
    return std::bit_cast<float>(static_cast<uint32_t>(bits));
}

std::optional<double> Value::AsDouble() const {
    if (kind != Kind::Primitive || type != PrimitiveType::Double) return std::nullopt;
    return std::bit_cast<double>(bits);
}

std::optional<int64_t> Value::AsInt64() const {
    // TimeSpan and DateTime also fill all 64 bits, but their type differs, so they give nullopt
    // here instead of passing for a plain integer.
    if (kind != Kind::Primitive || type != PrimitiveType::Int64) return std::nullopt;
    return static_cast<int64_t>(bits);
}

std::optional<bool> Value::AsBoolean() const {
    if (kind != Kind::Primitive || type != PrimitiveType::Boolean) return std::nullopt;
    return bits != 0;
}

// Strings are nodes of their own, so a null, a primitive and a node of another kind all give
// nullptr. The pointer leads into the node and is good only as long as that node lives.
const std::string* Value::AsString() const {
    if (kind != Kind::Node || !node->IsString()) return nullptr;
    return &node->text;
}

const std::string& Node::ClassName() const {
    // Nodes without a class, such as strings and arrays, still need something a reference can bind
    // to, hence the static empty string.
    static const std::string none;
    return cls ? cls->name : none;
}

// nullptr means that there is no such member. A member that is present but null comes back as a
// pointer to its Value, so callers can tell the two apart. If a class lists a name twice, the
// first one wins.
const Value* Node::Member(std::string_view name) const {
    if (!cls) return nullptr;
    for (size_t i = 0; i < cls->memberNames.size() && i < members.size(); ++i)
        if (cls->memberNames[i] == name) return &members[i];
    return nullptr;
}

const Node* Graph::Find(int32_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

namespace {

std::string RecordName(uint8_t code) {
    switch (static_cast<RecordType>(code)) {
        case RecordType::SerializedStreamHeader:
            return "SerializationHeader";
        case RecordType::ClassWithId:
            return "ClassWithId";
        case RecordType::SystemClassWithMembers:
            return "SystemClassWithMembers";
        case RecordType::ClassWithMembers:
            return "ClassWithMembers";
        case RecordType::SystemClassWithMembersAndTypes:
            return "SystemClassWithMembersAndTypes";
        case RecordType::ClassWithMembersAndTypes:
            return "ClassWithMembersAndTypes";
        case RecordType::BinaryObjectString:
            return "BinaryObjectString";
        case RecordType::BinaryArray:
            return "BinaryArray";
        case RecordType::MemberPrimitiveTyped:
            return "MemberPrimitiveTyped";
        case RecordType::MemberReference:
            return "MemberReference";
        case RecordType::ObjectNull:
            return "ObjectNull";
        case RecordType::MessageEnd:
            return "MessageEnd";
        case RecordType::BinaryLibrary:
            return "BinaryLibrary";
        case RecordType::ObjectNullMultiple256:
            return "ObjectNullMultiple256";
        case RecordType::ObjectNullMultiple:
            return "ObjectNullMultiple";
        case RecordType::ArraySinglePrimitive:
            return "ArraySinglePrimitive";
        case RecordType::ArraySingleObject:
            return "ArraySingleObject";
        case RecordType::ArraySingleString:
            return "ArraySingleString";
        case RecordType::MethodCall:
            return "MethodCall";
        case RecordType::MethodReturn:
            return "MethodReturn";
    }
    return "unknown record type " + std::to_string(code);
}

// Length of the UTF-8 sequence starting at s[i] if it is well formed, else 0.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    // Returning 0 for a broken sequence lets callers use one number both as a test and as a step.
    // They must handle 0 themselves, or a loop that adds it would never move on.
    const engine::utf8::Step step = engine::utf8::DecodeAt(s, i);
    return step.ok ? step.length : 0;
}

// .NET decodes stored strings leniently, turning broken sequences into U+FFFD; so do we, so a
// damaged name still shows and is never passed on as invalid UTF-8.
std::string RepairUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t len = Utf8SequenceLength(s, i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so reading picks up again at the very next byte. A
            // three-byte sequence cut to E2 82 therefore becomes two U+FFFD, and the result can be
            // longer than the input: each bad byte turns into three.
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace

// Good for a single Run, which moves the graph out at the end. Each Read... method starts at pos_
// and leaves it just past what it read. A failure throws out of the whole read, so no half-built
// graph reaches the caller.
class Reader {
public:
    Reader(std::span<const uint8_t> bytes, const DecodeOptions& options) : bytes_(bytes), opt_(options) {}

    Graph Run() {
        if (bytes_.size() > opt_.limits.maxBytes)
            Fail(0, "stream of " + std::to_string(bytes_.size()) + " bytes is over the limit of " +
                        std::to_string(opt_.limits.maxBytes));
        int32_t rootId = ReadHeader();
        for (;;) {
            // Taken before the code byte is read, so errors and Node::offset point at the start of
            // the record and not into its body.
            size_t at = pos_;
            uint8_t code = ReadU8("a record type");
            CountRecord(at);
            switch (static_cast<RecordType>(code)) {
                case RecordType::MessageEnd:
                    if (pos_ != bytes_.size())
                        Fail(pos_,
                             std::to_string(bytes_.size() - pos_) + " stray bytes after the message end");
                    // Has to wait for the end of the message: a reference may name an object that
                    // comes later in the stream, and only now is the id table complete.
                    Resolve();
                    return Finish(rootId);
                case RecordType::BinaryLibrary:
                    ReadLibrary(at);
                    break;
                case RecordType::ClassWithId:
                case RecordType::SystemClassWithMembers:
                case RecordType::ClassWithMembers:
                case RecordType::SystemClassWithMembersAndTypes:
                case RecordType::ClassWithMembersAndTypes:
                    // Top-level records start at depth 1 and ReadSlot adds one for each record
                    // nested inline. With maxDepth 64, the 64th level is still read and the 65th
                    // fails.
                    ReadObject(code, at, 1);
                    break;
                case RecordType::BinaryObjectString:
                    ReadString(at);
                    break;
                case RecordType::BinaryArray:
                case RecordType::ArraySinglePrimitive:
                case RecordType::ArraySingleObject:
                case RecordType::ArraySingleString:
                    ReadArray(code, at, 1);
                    break;
                default:
                    // References, nulls and typed primitives end up here too. They are valid as
                    // values inside an object or array, where ReadSlot takes them, but at the top
                    // level nothing could hold them.
                    Fail(at, RecordName(code) + " where an object record was expected");
            }
        }
    }

private:
    // What ReadSlot hands back to its caller. An untouched value stands for null. When isReference
    // is set, value is still empty and referenceId says what Resolve must put there.
    struct Slot {
        Value value;
        bool isReference = false;
        int32_t referenceId = 0;
        int64_t nullRun = 0;  // > 0 for ObjectNullMultiple records
        size_t offset = 0;
    };
    // A reference still to be filled in. It keeps the owner and an index, not a pointer to the
    // Value, because the member and element vectors may move their contents while they grow.
    struct Fixup {
        Node* node;
        bool inElements;
        size_t index;
        int32_t id;
        size_t offset;
    };

    // Marked noreturn because callers carry on as if the check had passed: Library, for one,
    // dereferences its iterator right after the test for a missing entry.
    [[noreturn]] void Fail(size_t at, const std::string& problem) const { throw NrbfError(at, problem); }

    // Relies on pos_ never passing the end of bytes_. Otherwise the unsigned subtraction would
    // wrap to a huge number and every bounds check built on it would pass.
    size_t Left() const { return bytes_.size() - pos_; }

    void Need(size_t n, const char* what) const {
        // Compares n with what is left instead of testing pos_ + n against the size, so a large n
        // cannot overflow the sum.
        if (Left() < n)
            Fail(pos_, std::string("stream ends inside ") + what + " (" + std::to_string(n) +
                           " bytes needed, " + std::to_string(Left()) + " left)");
    }

    uint8_t ReadU8(const char* what) {
        Need(1, what);
        return bytes_[pos_++];
    }

    uint64_t ReadLE(size_t n, const char* what) {
        Need(n, what);
        uint64_t v = 0;
        // Puts the value together byte by byte, lowest first, so the result does not depend on the
        // byte order or alignment rules of the machine. The bytes 2C 01 00 00 give 0x2C + (1 << 8)
        // = 300.
        for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    int32_t ReadI32(const char* what) { return static_cast<int32_t>(static_cast<uint32_t>(ReadLE(4, what))); }

    // For counts and lengths, which the stream stores as signed numbers. Refusing negatives here
    // lets callers cast to unsigned types; a -1 would otherwise become an enormous size.
    int32_t ReadCount(const char* what) {
        size_t at = pos_;
        int32_t n = ReadI32(what);
        if (n < 0) Fail(at, std::string("negative ") + what + " " + std::to_string(n));
        return n;
    }

    // Reads a string behind a length prefix of one to five bytes, seven bits each, lowest group
    // first, with the top bit meaning that more follow. The bytes AC 02 give 0x2C + (2 << 7) =
    // 300. The length counts bytes, not characters.
    std::string ReadLps(const char* what) {
        size_t at = pos_;
        uint32_t len = 0;
        for (int shift = 0;; shift += 7) {
            uint8_t b = ReadU8(what);
            if (shift == 28) {
                // The fifth byte may add only three bits, 28 to 30, so a length stays within
                // 0x7FFFFFFF. The mask also catches its top bit, which would ask for a sixth byte.
                if (b & 0xF8) Fail(at, std::string("bad length prefix of ") + what);
                len |= static_cast<uint32_t>(b) << shift;
                break;
            }
            len |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        // Checked before the view is made and pos_ moves, so a false length neither reads outside
        // the stream nor allocates anything.
        if (len > Left())
            Fail(at, std::string("length ") + std::to_string(len) + " of " + what + " runs past the end (" +
                         std::to_string(Left()) + " bytes left)");
        std::string_view raw(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
        pos_ += len;
        // A first pass only checks the text. Well-formed strings are then copied as they are, and
        // the slower repair runs only once a broken sequence turns up.
        for (size_t i = 0; i < raw.size();) {
            size_t n = Utf8SequenceLength(raw, i);
            if (n == 0) return RepairUtf8(raw);
            i += n;
        }
        return std::string(raw);
    }

    // Called for each record code, both at the top level and in ReadSlot, so a long chain of
    // library records is bounded as well. Raw primitives carry no record code and are not counted;
    // the array limits and the bytes left bound those.
    void CountRecord(size_t at) {
        if (++records_ > opt_.limits.maxRecords)
            Fail(at, "more than " + std::to_string(opt_.limits.maxRecords) + " records");
    }

    int32_t ReadHeader() {
        uint8_t code = ReadU8("the serialization header");
        if (code != static_cast<uint8_t>(RecordType::SerializedStreamHeader))
            Fail(0, "not an NRBF stream: starts with " + RecordName(code) +
                        " instead of the serialization header");
        int32_t rootId = ReadI32("the serialization header");
        ReadI32("the serialization header");  // header id: unused outside remoting
        // Points at the version numbers: 9 here, after the code byte and two 4-byte ids.
        size_t at = pos_;
        int32_t major = ReadI32("the serialization header");
        int32_t minor = ReadI32("the serialization header");
        if (major != 1 || minor != 0)
            Fail(at, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        return rootId;
    }

    void ReadLibrary(size_t at) {
        int32_t id = ReadI32("a library record");
        std::string name = ReadLps("a library name");
        if (!graph_.libraries_.emplace(id, std::move(name)).second)
            Fail(at, "library id " + std::to_string(id) + " defined twice");
    }

    // A library must be defined before the first class that names it. ReadTypeInfo calls this for
    // that check alone and ignores the name it returns.
    const std::string& Library(int32_t id, size_t at) {
        auto it = graph_.libraries_.find(id);
        if (it == graph_.libraries_.end())
            Fail(at, "library id " + std::to_string(id) + " was never defined");
        return it->second;
    }

    PrimitiveType ReadPrimitiveCode() {
        size_t at = pos_;
        uint8_t p = ReadU8("a primitive type code");
        if (!IsValuePrimitive(p)) Fail(at, "bad primitive type code " + std::to_string(p));
        return static_cast<PrimitiveType>(p);
    }

    // The extra information that follows a list of binary type codes (member or array types).
    void ReadTypeInfo(MemberType& t) {
        // String, Object, ObjectArray and StringArray have nothing stored after their code.
        // Reading even one byte for them would shift everything that follows.
        switch (t.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                t.primitive = ReadPrimitiveCode();
                break;
            case BinaryType::SystemClass:
                t.className = ReadLps("a system class name");
                break;
            case BinaryType::Class: {
                t.className = ReadLps("a class name");
                size_t at = pos_;
                t.libraryId = ReadI32("a class type's library id");
                Library(t.libraryId, at);
                break;
            }
            default:
                break;
        }
    }

    BinaryType ReadBinaryTypeCode() {
        size_t at = pos_;
        uint8_t b = ReadU8("a binary type code");
        // BinaryType has no gaps from 0 to 7, so the upper bound is enough to make the cast valid.
        if (b > 7) Fail(at, "bad binary type code " + std::to_string(b));
        return static_cast<BinaryType>(b);
    }

    // Every object, string and array is registered here, so they share one id space, and an id
    // used by a string cannot be used again by an array. Only 0 is refused; negative ids pass.
    Node& NewNode(Node::Kind kind, int32_t id, size_t at) {
        if (id == 0) Fail(at, "object id 0");
        // The reference outlives this call: byId_, the fixups and the callers up the recursion
        // hold the address while more nodes are added. nodes_ must therefore be a container that
        // never moves its elements as it grows.
        Node& n = graph_.nodes_.emplace_back();
        n.kind = kind;
        n.id = id;
        n.offset = at;
        if (!graph_.byId_.emplace(id, &n).second)
            Fail(at, "object id " + std::to_string(id) + " defined twice");
        return n;
    }

    // Reads a value with no record code in front; the type must already be known from class
    // metadata, an array header or a type byte. Numbers go into the 64 bits, signed ones of up to
    // 32 bits sign-extended, and a Decimal stays text.
    Value ReadPrimitive(PrimitiveType t) {
        Value v;
        v.kind = Value::Kind::Primitive;
        v.type = t;
        auto sext = [](uint64_t raw, int bitsWide) {
            uint64_t sign = uint64_t{1} << (bitsWide - 1);
            // Flipping the sign bit and subtracting it again spreads it over the upper bits. For
            // the Int16 -2, 0xFFFE becomes 0x7FFE, and taking away 0x8000 leaves -2 in 64 bits.
            return (raw ^ sign) - sign;
        };
        const char* what = "a primitive value";
        switch (t) {
            case PrimitiveType::Boolean:
                v.bits = ReadU8(what) != 0;
                break;
            case PrimitiveType::Byte:
                v.bits = ReadU8(what);
                break;
            case PrimitiveType::SByte:
                v.bits = sext(ReadU8(what), 8);
                break;
            case PrimitiveType::Int16:
                v.bits = sext(ReadLE(2, what), 16);
                break;
            case PrimitiveType::UInt16:
                v.bits = ReadLE(2, what);
                break;
            case PrimitiveType::Int32:
                v.bits = sext(ReadLE(4, what), 32);
                break;
            case PrimitiveType::UInt32:
            case PrimitiveType::Single:
                v.bits = ReadLE(4, what);
                break;
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                v.bits = ReadLE(8, what);
                break;
            case PrimitiveType::Char: {
                size_t at = pos_;
                Need(1, "a Char");
                std::string_view rest(reinterpret_cast<const char*>(bytes_.data() + pos_), Left());
                size_t len = Utf8SequenceLength(rest, 0);
                if (len == 0) Fail(at, "bad UTF-8 in a Char");
                uint32_t cp = static_cast<unsigned char>(rest[0]);
                if (len > 1) {
                    // Strips the length marker from the lead byte, then each further byte adds six
                    // bits. For E2 82 AC, len is 3 and the mask is 0x0F, so cp runs 0x02, 0x82,
                    // 0x20AC.
                    cp &= 0xFF >> (len + 1);
                    for (size_t k = 1; k < len; ++k)
                        cp = (cp << 6) | (static_cast<unsigned char>(rest[k]) & 0x3F);
                }
                pos_ += len;
                v.bits = cp;
                break;
            }
            case PrimitiveType::Decimal: {
                size_t at = pos_;
                std::string text = ReadLps("a Decimal");
                if (!IsDecimalText(text)) Fail(at, "bad Decimal text \"" + text + "\"");
                // The Value keeps only the address of the text, so decimals_ must not move its
                // elements when more are added.
                v.decimal = &graph_.decimals_.emplace_back(std::move(text));
                break;
            }
            case PrimitiveType::Null:
            case PrimitiveType::String:
                Fail(pos_, "bad primitive type " + std::string(PrimitiveName(t)));
        }
        return v;
    }

    static bool IsDecimalText(std::string_view s) {
        size_t i = 0, digits = 0;
        if (i < s.size() && s[i] == '-') ++i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++digits;
        if (i < s.size() && s[i] == '.') {
            ++i;
            for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++digits;
        }
        // At least one digit is needed, on either side of the point, and nothing may follow. So
        // "-12.50", "5." and ".5" pass, while "-", ".", "+1" and "1e5" do not.
        return digits > 0 && i == s.size();
    }

    static size_t MinimumSize(PrimitiveType t) {
        switch (t) {
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16:
                return 2;
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Single:
                return 4;
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                return 8;
            default:
                // One byte is the floor for the rest. Boolean, Byte and SByte take exactly that, a
                // Char at least one UTF-8 byte, and a Decimal at least its length prefix.
                return 1;
        }
    }

    // One value record inside an object or array. Library records may come first.
    Slot ReadSlot(int depth, bool inArray) {
        for (;;) {
            Slot s;
            s.offset = pos_;
            uint8_t code = ReadU8("a member value");
            CountRecord(s.offset);
            switch (static_cast<RecordType>(code)) {
                case RecordType::BinaryLibrary:
                    ReadLibrary(s.offset);
                    // Goes round again with a fresh Slot, since a library record is not a value
                    // and must not use up the member or element being filled.
                    continue;
                case RecordType::ClassWithId:
                case RecordType::SystemClassWithMembers:
                case RecordType::ClassWithMembers:
                case RecordType::SystemClassWithMembersAndTypes:
                case RecordType::ClassWithMembersAndTypes:
                    s.value.kind = Value::Kind::Node;
                    s.value.node = &ReadObject(code, s.offset, depth + 1);
                    return s;
                case RecordType::BinaryObjectString:
                    s.value.kind = Value::Kind::Node;
                    s.value.node = &ReadString(s.offset);
                    return s;
                case RecordType::BinaryArray:
                case RecordType::ArraySinglePrimitive:
                case RecordType::ArraySingleObject:
                case RecordType::ArraySingleString:
                    s.value.kind = Value::Kind::Node;
                    s.value.node = &ReadArray(code, s.offset, depth + 1);
                    return s;
                case RecordType::MemberPrimitiveTyped:
                    s.value = ReadPrimitive(ReadPrimitiveCode());
                    return s;
                case RecordType::MemberReference:
                    s.isReference = true;
                    s.referenceId = ReadI32("a member reference");
                    return s;
                case RecordType::ObjectNull:
                    return s;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    // A run fills several slots at once, which only ReadArray can do. ReadObject
                    // expects exactly one value per member.
                    if (!inArray) Fail(s.offset, RecordName(code) + " outside an array");
                    s.nullRun = code == static_cast<uint8_t>(RecordType::ObjectNullMultiple256)
                                    ? ReadU8("a null count")
                                    : ReadI32("a null count");
                    // nullRun doubles as the flag that this is a run. A count of 0 would look like
                    // an ordinary slot to ReadArray and be stored as one null.
                    if (s.nullRun < 1) Fail(s.offset, "null run of " + std::to_string(s.nullRun));
                    return s;
                }
                default:
                    Fail(s.offset, RecordName(code) + " where a value was expected");
            }
        }
    }

    void Store(Node& owner, bool inElements, Slot&& s) {
        std::vector<Value>& list = inElements ? owner.elements : owner.members;
        // The index must be taken before the push, while the size of the list is still the
        // position the value is about to get. The null stored there meanwhile is replaced by
        // Resolve.
        if (s.isReference) fixups_.push_back({&owner, inElements, list.size(), s.referenceId, s.offset});
        list.push_back(s.value);
    }

    Node& ReadObject(uint8_t code, size_t at, int depth) {
        if (depth > opt_.limits.maxDepth)
            Fail(at, "objects nested deeper than " + std::to_string(opt_.limits.maxDepth));
        auto type = static_cast<RecordType>(code);
        const ClassInfo* cls = nullptr;
        int32_t id;
        if (type == RecordType::ClassWithId) {
            id = ReadI32("a ClassWithId record");
            size_t metaAt = pos_;
            int32_t metadataId = ReadI32("a ClassWithId record");
            // The metadata id is the id of the earlier object whose record spelled the class out.
            // Objects read through ClassWithId are not added to classById_, so they cannot serve
            // as metadata for others.
            auto it = classById_.find(metadataId);
            if (it == classById_.end())
                Fail(metaAt, "ClassWithId refers to class metadata " + std::to_string(metadataId) +
                                 ", which the stream never defined");
            cls = it->second;
        } else {
            ClassInfo& ci = graph_.classes_.emplace_back();
            id = ReadI32("a class record");
            ci.name = ReadLps("a class name");
            size_t countAt = pos_;
            int32_t count = ReadCount("member count");
            // Each name takes at least its one-byte length prefix, so a larger count cannot be
            // true. Checking first keeps reserve from acting on a false claim.
            if (static_cast<size_t>(count) > Left())
                Fail(countAt, "member count " + std::to_string(count) + " is more than the bytes left");
            ci.memberNames.reserve(count);
            for (int32_t i = 0; i < count; ++i) ci.memberNames.push_back(ReadLps("a member name"));
            bool typed = type == RecordType::ClassWithMembersAndTypes ||
                         type == RecordType::SystemClassWithMembersAndTypes;
            if (typed) {
                ci.memberTypes.resize(count);
                // All type codes come first, then the extra information for those that have any,
                // so the two loops can't be merged. For an Int32 and a String member the bytes are
                // 0, 1, 8, where the 8 belongs to the first.
                for (auto& t : ci.memberTypes) t.type = ReadBinaryTypeCode();
                for (auto& t : ci.memberTypes) ReadTypeInfo(t);
            }
            ci.isSystem = type == RecordType::SystemClassWithMembers ||
                          type == RecordType::SystemClassWithMembersAndTypes;
            if (!ci.isSystem) {
                size_t libAt = pos_;
                ci.library = Library(ReadI32("a class record's library id"), libAt);
            }
            cls = &ci;
            // Registered before the members are read, because an object nested among them may be
            // of the same class and refer back to this id.
            if (!classById_.emplace(id, cls).second)
                Fail(at, "class metadata id " + std::to_string(id) + " defined twice");
        }
        Node& node = NewNode(Node::Kind::Object, id, at);
        node.cls = cls;
        size_t count = cls->memberNames.size();
        // Every member takes at least a byte; a reused class can't claim more than are left.
        node.members.reserve(std::min(count, Left()));
        for (size_t i = 0; i < count; ++i) {
            std::optional<PrimitiveType> primitive;
            // The metadata decides how to read on: a primitive member is bare bytes, and any other
            // is a full record. Records without types leave that open, so the untypedMembers hook
            // is asked by class and member name; with no hook or no answer, a record is expected.
            if (!cls->memberTypes.empty()) {
                if (cls->memberTypes[i].type == BinaryType::Primitive)
                    primitive = cls->memberTypes[i].primitive;
            } else if (opt_.untypedMembers) {
                primitive = opt_.untypedMembers(cls->name, cls->memberNames[i]);
            }
            if (primitive) {
                node.members.push_back(ReadPrimitive(*primitive));
            } else {
                Slot s = ReadSlot(depth, false);
                Store(node, false, std::move(s));
            }
        }
        return node;
    }

    Node& ReadString(size_t at) {
        int32_t id = ReadI32("a string record");
        std::string text = ReadLps("a string");
        Node& n = NewNode(Node::Kind::String, id, at);
        n.text = std::move(text);
        return n;
    }

    Node& ReadArray(uint8_t code, size_t at, int depth) {
        if (depth > opt_.limits.maxDepth)
            Fail(at, "arrays nested deeper than " + std::to_string(opt_.limits.maxDepth));
        auto type = static_cast<RecordType>(code);
        int32_t id = ReadI32("an array record");
        BinaryArrayType arrayType = BinaryArrayType::Single;
        std::vector<int32_t> lengths, lowerBounds;
        MemberType element;
        if (type == RecordType::BinaryArray) {
            size_t typeAt = pos_;
            uint8_t t = ReadU8("an array record");
            if (t > 5) Fail(typeAt, "bad array kind " + std::to_string(t));
            arrayType = static_cast<BinaryArrayType>(t);
            size_t rankAt = pos_;
            int32_t rank = ReadI32("an array rank");
            bool multi =
                arrayType == BinaryArrayType::Rectangular || arrayType == BinaryArrayType::RectangularOffset;
            // Only the rectangular kinds may have more than one dimension. A jagged array has rank
            // 1, its inner arrays being elements.
            if (rank < 1 || rank > 32 || (!multi && rank != 1))
                Fail(rankAt, "bad rank " + std::to_string(rank) + " for this kind of array");
            // All lengths come first and then, for the offset kinds alone, all lower bounds. They
            // are not stored in pairs.
            for (int32_t i = 0; i < rank; ++i) lengths.push_back(ReadCount("array length"));
            if (arrayType == BinaryArrayType::SingleOffset || arrayType == BinaryArrayType::JaggedOffset ||
                arrayType == BinaryArrayType::RectangularOffset)
                for (int32_t i = 0; i < rank; ++i) lowerBounds.push_back(ReadI32("an array lower bound"));
            element.type = ReadBinaryTypeCode();
            ReadTypeInfo(element);
        } else {
            lengths.push_back(ReadCount("array length"));
            if (type == RecordType::ArraySinglePrimitive) {
                element.type = BinaryType::Primitive;
                element.primitive = ReadPrimitiveCode();
            } else {
                element.type =
                    type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
            }
        }
        uint64_t total = 1;
        for (int32_t len : lengths) {
            total *= static_cast<uint64_t>(len);
            // Stops before the next multiplication could overflow. With the default limit, total
            // is at most 2^20 going in and a length is below 2^31, so the product stays under
            // 2^51.
            if (total > opt_.limits.maxArraySlots) break;
        }
        // Summed over the whole stream, so many arrays that each keep within the limit still
        // cannot exceed it together.
        slots_ += total;
        if (total > opt_.limits.maxArraySlots || slots_ > opt_.limits.maxArraySlots)
            Fail(at, "arrays hold more than " + std::to_string(opt_.limits.maxArraySlots) + " elements");

        Node& node = NewNode(Node::Kind::Array, id, at);
        node.arrayType = arrayType;
        node.lengths = std::move(lengths);
        node.lowerBounds = std::move(lowerBounds);
        node.element = element;
        if (element.type == BinaryType::Primitive) {
            // Primitive elements have no null runs, so each one must be backed by bytes. An Int32
            // array claiming 1,000,000 elements needs 4,000,000 bytes left, or it fails before any
            // memory is reserved.
            if (total * MinimumSize(element.primitive) > Left())
                Fail(pos_, "array of " + std::to_string(total) + " " +
                               std::string(PrimitiveName(element.primitive)) + " runs past the end");
            node.elements.reserve(total);
            for (uint64_t i = 0; i < total; ++i) node.elements.push_back(ReadPrimitive(element.primitive));
            return node;
        }
        // Lengths are claims: reserve only what the bytes left could back (a slot takes at least
        // one), and let null runs grow the array as they are read.
        node.elements.reserve(std::min<uint64_t>(total, Left()));
        while (node.elements.size() < total) {
            Slot s = ReadSlot(depth, true);
            if (s.nullRun > 0) {
                // A run may end exactly at the end of the array but not beyond it. With 10 slots
                // and 3 filled, a run of 7 fits and one of 8 fails.
                uint64_t room = total - node.elements.size();
                if (static_cast<uint64_t>(s.nullRun) > room)
                    Fail(s.offset, "null run of " + std::to_string(s.nullRun) + " overruns the array (" +
                                       std::to_string(room) + " slots left)");
                node.elements.resize(node.elements.size() + s.nullRun);
            } else {
                Store(node, true, std::move(s));
            }
        }
        return node;
    }

    void Resolve() {
        // Objects that refer to themselves or to each other need no special care, as this only
        // sets pointers and does not follow them.
        for (const Fixup& f : fixups_) {
            const Node* target = graph_.Find(f.id);
            if (!target)
                Fail(f.offset,
                     "reference to object " + std::to_string(f.id) + ", which the stream never defines");
            Value& v = (f.inElements ? f.node->elements : f.node->members)[f.index];
            v.kind = Value::Kind::Node;
            v.node = target;
        }
    }

    Graph Finish(int32_t rootId) {
        graph_.root_ = graph_.Find(rootId);
        // Offset 1 is where the root id is stored, right after the header's code byte.
        if (!graph_.root_) Fail(1, "root object " + std::to_string(rootId) + " is not in the stream");
        // A member is not moved by a plain return, so std::move is needed to avoid a copy, whose
        // nodes would still point into the original.
        return std::move(graph_);
    }

    std::span<const uint8_t> bytes_;
    // A reference, like the span above: the caller's options and bytes must stay alive until Run
    // returns. Decode keeps to this by using the Reader within a single expression.
    const DecodeOptions& opt_;
    size_t pos_ = 0;
    size_t records_ = 0;
    uint64_t slots_ = 0;
    Graph graph_;
    std::unordered_map<int32_t, const ClassInfo*> classById_;
    std::vector<Fixup> fixups_;
};

Graph Decode(std::span<const uint8_t> bytes, const DecodeOptions& options) {
    return Reader(bytes, options).Run();
}

}  // namespace platform::nrbf
