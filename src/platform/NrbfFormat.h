#pragma once
// Building blocks of the MS-NRBF stream that .NET's BinaryFormatter writes: the record, type and
// primitive codes, the one error type every malformed stream ends in, and the reader's limits.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::nrbf {

enum class RecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

// How a member or array element is typed in the class metadata.
enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryArrayType : uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// True for the primitive codes that can stand for a value (not Null/String, not the unused 4).
bool IsValuePrimitive(uint8_t code);
std::string_view PrimitiveName(PrimitiveType type);

// Every problem with a stream, with the byte offset where it was found.
class NrbfError : public std::runtime_error {
public:
    NrbfError(size_t offset, const std::string& problem);
    size_t Offset() const { return offset_; }
    const std::string& Problem() const { return problem_; }

private:
    size_t offset_;
    std::string problem_;
};

// Bounds that keep a hostile file from exhausting memory or the stack. A save of a full room is
// a few kilobytes; these leave room for far more while staying small on a phone.
struct Limits {
    size_t maxBytes = 4u << 20;       // whole stream
    int maxDepth = 64;                // inline (value-type) objects and arrays nested in each other
    size_t maxRecords = 1u << 18;     // records of any kind
    size_t maxArraySlots = 1u << 20;  // array elements, all arrays together
};

}  // namespace platform::nrbf
