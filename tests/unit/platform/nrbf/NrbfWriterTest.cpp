/*
 * Checks the NRBF writer in three ways: one object graph against a hard-coded stream, runs of
 * nulls by decoding the result and looking at bytes counted back from its end, and misfit values
 * by the exception they raise. The small helpers build the graphs from shared pointers, so putting
 * one pointer in several places makes one shared object. Nothing is validated while a graph is
 * built; the type and count checks under test happen inside Encode.
 */
#include <gtest/gtest.h>

#include "platform/NrbfReader.h"
#include "platform/NrbfWriter.h"

using namespace platform::nrbf;

namespace {

// Takes two digits per byte, so "0c02" gives {0x0C, 0x02}. An odd last digit is dropped silently,
// and a pair that starts with a non-hex character makes std::stoi throw.
std::vector<uint8_t> FromHex(std::string_view hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Part of the expected bytes: its 58 characters appear there behind the length byte 3a, so
// changing the text breaks the comparison.
const std::string kGapLib = "gap, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

std::shared_ptr<ClassDef> Class(std::string name, bool valueType,
                                std::vector<std::pair<std::string, TypeRef>> members) {
    return std::make_shared<ClassDef>(ClassDef{std::move(name), kGapLib, valueType, std::move(members)});
}

// Doesn't compare the values with the class's members, which lets the rejection test hand Encode
// an object with a wrong type or too few values.
std::shared_ptr<OutObject> Object(std::shared_ptr<ClassDef> cls, std::vector<OutValue> values) {
    return std::make_shared<OutObject>(OutObject{std::move(cls), std::move(values)});
}

std::shared_ptr<OutArray> Array(TypeRef element, std::vector<OutValue> items) {
    return std::make_shared<OutArray>(OutArray{std::move(element), std::move(items)});
}

}  // namespace

// One leaf reached three times (twice in a row, once after a string), value types in an array,
// an object array with a boxed number and a trailing null, a string array with a null. The
// expected bytes are what BinaryFormatter writes for the same graph, including the id it skips
// when it meets the leaf again after the string.
TEST(NrbfWriterTest, WritesTheFormattersBytesForSharedObjectsValueTypesAndArrays) {
    const TypeRef leafType = TypeRef::Class("Leaf", kGapLib);
    auto leafCls = Class("Leaf", false, {{"v", TypeRef::Primitive(PrimitiveType::Int32)}});
    auto ptCls = Class("Pt", true, {{"x", TypeRef::Primitive(PrimitiveType::Int32)}});
    auto boxCls = Class("Box", false,
                        {{"a", leafType},
                         {"s", TypeRef::String()},
                         {"b", leafType},
                         {"d", TypeRef::String()},
                         {"pts", TypeRef::Class("Pt[]", kGapLib)},
                         {"objs", {BinaryType::ObjectArray, PrimitiveType::Null, {}, {}}},
                         {"strs", {BinaryType::StringArray, PrimitiveType::Null, {}, {}}}});
    // Must stay one pointer used everywhere: a second Object with equal values would be a
    // different object, not another reference to id 3.
    auto leaf = Object(leafCls, {OutValue::Int32(1)});
    auto pts = Array(TypeRef::Class("Pt", kGapLib), {OutValue::Obj(Object(ptCls, {OutValue::Int32(1)})),
                                                     OutValue::Obj(Object(ptCls, {OutValue::Int32(2)}))});
    auto objs = Array(TypeRef::Object(),
                      {OutValue::Int32(5), OutValue::Str("s"), OutValue::Obj(leaf), OutValue::Null()});
    auto strs = Array(TypeRef::String(), {OutValue::Str("a"), OutValue::Null(), OutValue::Str("b")});
    auto box =
        Object(boxCls, {OutValue::Obj(leaf), OutValue::Str("x"), OutValue::Obj(leaf), OutValue::Str("y"),
                        OutValue::Arr(pts), OutValue::Arr(objs), OutValue::Arr(strs)});

    // Ids count up as the graph is met: the library is 2, the leaf 3, "x" 4, then the repeated
    // leaf uses up 5, so "y" is 6 and the arrays are 7, 8 and 9. The Pt values are written inline
    // with negative ids, -10 (f6ffffff) and -11, and the second names -10 to reuse its class
    // description. "s" is 12, the leaf after it uses up 13, and "a" is 14.
    const std::vector<uint8_t> expected = FromHex(
        "0001000000ffffffff01000000000000000c020000003a6761702c2056657273696f6e3d302e302e302e302c2043756c"
        "747572653d6e65757472616c2c205075626c69634b6579546f6b656e3d6e756c6c050100000003426f78070000000161"
        "01730162016403707473046f626a73047374727304010401040506044c65616602000000044c65616602000000045074"
        "5b5d02000000020000000903000000060400000001780903000000060600000001790907000000090800000009090000"
        "000503000000044c65616601000000017600080200000001000000070700000000010000000200000004025074020000"
        "0005f6ffffff0250740100000001780008020000000100000001f5fffffff6ffffff0200000010080000000400000008"
        "0805000000060c000000017309030000000a110900000003000000060e00000001610a060f00000001620b");
    EXPECT_EQ(Encode(box), expected);
}

TEST(NrbfWriterTest, NullRunsFoldIntoOneRecordOfTheRightSize) {
    auto cls = std::make_shared<ClassDef>(ClassDef{"Holder", "Lib", false, {{"items", TypeRef::Object()}}});
    // 255 and 256 sit on either side of the largest count that fits in one byte.
    for (int run : {1, 2, 255, 256, 1000}) {
        std::vector<OutValue> items(run, OutValue::Null());
        // Ends the run with a real value, so the nulls sit at indexes 0 to run - 1 and the string
        // at index run.
        items.push_back(OutValue::Str("end"));
        auto holder = Object(cls, {OutValue::Arr(Array(TypeRef::Object(), items))});
        std::vector<uint8_t> bytes = Encode(holder);
        Graph g = Decode(bytes);
        const Node& array = *g.Root().Member("items")->node;
        ASSERT_EQ(array.elements.size(), static_cast<size_t>(run) + 1);
        EXPECT_TRUE(array.elements[run - 1].IsNull());
        EXPECT_EQ(*array.elements[run].AsString(), "end");
        // The stream ends with the one null record, the string (9 bytes) and the message end.
        const size_t nullSize = run == 1 ? 1 : run < 256 ? 2 : 5;
        // The sizes above follow from the form: a lone null is just its type byte, the short form
        // adds a one-byte count, the long form a four-byte one.
        const RecordType nullType = run == 1    ? RecordType::ObjectNull
                                    : run < 256 ? RecordType::ObjectNullMultiple256
                                                : RecordType::ObjectNullMultiple;
        // Counts back over the message end (1) and the string: type 1, id 4, length 1, "end" 3.
        // For a run of 2 the null record thus starts 12 bytes before the end.
        EXPECT_EQ(bytes[bytes.size() - 1 - 9 - nullSize], static_cast<uint8_t>(nullType)) << run;
        // The array's header is 9 bytes too (type, id, length). Finding it directly before the
        // null record shows that the run wasn't split into several records.
        EXPECT_EQ(bytes[bytes.size() - 1 - 9 - nullSize - 9],
                  static_cast<uint8_t>(RecordType::ArraySingleObject))
            << run;
    }
}

TEST(NrbfWriterTest, RejectsValuesThatDontFitTheirMembers) {
    auto cls = std::make_shared<ClassDef>(
        ClassDef{"C", "Lib", false, {{"n", TypeRef::Primitive(PrimitiveType::Int32)}}});
    EXPECT_THROW(Encode(Object(cls, {OutValue::Str("x")})), std::invalid_argument);
    // A primitive member is stored as its bare value with no record type, so a null has no way to
    // be written there.
    EXPECT_THROW(Encode(Object(cls, {OutValue::Null()})), std::invalid_argument);
    // A float is four bytes wide like the Int32 member, so the stream would keep its shape; the
    // type has to be compared, not the size.
    EXPECT_THROW(Encode(Object(cls, {OutValue::Single(1.0f)})), std::invalid_argument);
    EXPECT_THROW(Encode(Object(cls, {})), std::invalid_argument);
    EXPECT_THROW(Encode(nullptr), std::invalid_argument);
}
