/*
 * Decodes hand-built NRBF streams and checks both what the reader accepts and how it refuses the
 * rest. The accepting tests chain Bytes calls into a stream, call Decode and walk the Graph from
 * its root or by object id. The refusing tests expect an NrbfError, and ExpectError also compares
 * its message and byte offset. A valid stream here runs header, library before the class that
 * names it, object records, message end; the malformed ones depart from that order or from the
 * layout of a single record.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/NrbfReader.h"
#include "unit/platform/nrbf/AllocationProbe.h"
#include "unit/platform/nrbf/NrbfBytes.h"

using namespace platform::nrbf;
using nrbftest::Bytes;

namespace {

// Steps from a member or array slot to the object, array or string it holds. The node comes back
// by reference, not as a copy, so tests can compare addresses to prove that two places share one
// node.
const Node& NodeOf(const Value* v) {
    EXPECT_NE(v, nullptr);
    EXPECT_EQ(v->kind, Value::Kind::Node);
    return *v->node;
}

// Decoding must fail with the problem named and the offset pointing into the stream.
void ExpectError(const Bytes& bytes, const std::string& problem, std::optional<size_t> offset = std::nullopt,
                 const DecodeOptions& options = {}) {
    // Only NrbfError is caught, so any other exception escapes and fails the test. The offset may
    // equal the stream size, because a stream that ends too early is reported at its end.
    try {
        Decode(bytes.span(), options);
        ADD_FAILURE() << "decoded, expected: " << problem;
    } catch (const NrbfError& e) {
        EXPECT_NE(e.Problem().find(problem), std::string::npos) << e.what();
        EXPECT_LE(e.Offset(), bytes.size());
        if (offset) {
            EXPECT_EQ(e.Offset(), *offset) << e.what();
        }
        // The text from what() must carry the same position as Offset(), in the form "byte 17".
        EXPECT_NE(std::string(e.what()).find("byte " + std::to_string(e.Offset())), std::string::npos);
    }
}

// A typed class "C" with one member of the given binary type and extra info, in library 2.
Bytes OneMemberClass(int32_t id, uint8_t binaryType, const Bytes& info, const Bytes& value) {
    Bytes x;
    x.U8(5).I32(id).Str("C").I32(1).Str("m").U8(binaryType).Append(info).I32(2).Append(value);
    return x;
}

}  // namespace

TEST(NrbfReaderTest, CharacterFileGivesObjectsStringsListAndPrimitiveArray) {
    Graph g = Decode(nrbftest::RoleFixture().span());
    const Node& root = g.Root();
    ASSERT_TRUE(root.IsObject());
    EXPECT_EQ(root.ClassName(), "LocalRoleData");
    EXPECT_EQ(root.cls->library, nrbftest::kLib);
    EXPECT_FALSE(root.cls->isSystem);
    EXPECT_EQ(root.Member("BodyColor")->AsInt32(), 3);
    EXPECT_EQ(*root.Member("HairColor")->AsString(), "FFAA00");
    EXPECT_EQ(*root.Member("NickName")->AsString(), "Bob");
    EXPECT_EQ(root.Member("SaveNameID")->AsInt32(), 7);
    // An unknown member name gives a null pointer, which is different from a present member
    // holding a null value.
    EXPECT_EQ(root.Member("nothing"), nullptr);

    const Node& list = NodeOf(root.Member("roleData"));
    EXPECT_TRUE(list.cls->isSystem);
    EXPECT_EQ(list.ClassName(), nrbftest::kIntList);
    EXPECT_EQ(list.Member("_size")->AsInt32(), 3);
    const Node& items = NodeOf(list.Member("_items"));
    ASSERT_TRUE(items.IsArray());
    EXPECT_EQ(items.element.primitive, PrimitiveType::Int32);
    // The array has the list's capacity, not its count: four slots for _size 3, and the spare slot
    // reads as 0. Code that walks a list has to stop at _size.
    ASSERT_EQ(items.elements.size(), 4u);
    EXPECT_EQ(items.elements[2].AsInt32(), 3);
    EXPECT_EQ(items.elements[3].AsInt32(), 0);
    EXPECT_EQ(g.Libraries().at(2), nrbftest::kLib);
}

TEST(NrbfReaderTest, RoomFileGivesClassArrayNullRunSharedMetadataAndInlineEnums) {
    Graph g = Decode(nrbftest::RoomFixture().span());
    const Node& list = NodeOf(g.Root().Member("localRoomDataItems"));
    const Node& array = NodeOf(list.Member("_items"));
    EXPECT_EQ(array.element.type, BinaryType::Class);
    EXPECT_EQ(array.element.className, "LocalRoomDataItem");
    ASSERT_EQ(array.elements.size(), 4u);
    // One null-run record with count 2 filled both of these slots.
    EXPECT_TRUE(array.elements[2].IsNull());
    EXPECT_TRUE(array.elements[3].IsNull());

    const Node& first = NodeOf(&array.elements[0]);
    const Node& second = NodeOf(&array.elements[1]);
    EXPECT_EQ(first.cls, second.cls);  // ClassWithId reuses the first record's metadata
    EXPECT_EQ(first.Member("posX")->AsSingle(), 1.5f);
    EXPECT_EQ(first.Member("posY")->AsSingle(), -2.0f);
    EXPECT_TRUE(first.Member("Text")->IsNull());
    EXPECT_EQ(*second.Member("Text")->AsString(), "hi");

    const Node& firstType = NodeOf(first.Member("type"));
    const Node& secondType = NodeOf(second.Member("type"));
    // Objects written inline carry negative ids, so an id must be treated as signed. The second
    // enum record names -7 as the source of its metadata, which shows that such ids can be looked
    // up like the others.
    EXPECT_EQ(firstType.id, -7);
    EXPECT_EQ(firstType.ClassName(), "RoomMoveType");
    EXPECT_EQ(firstType.Member("value__")->AsInt32(), 1);
    EXPECT_EQ(secondType.Member("value__")->AsInt32(), 4);
    EXPECT_EQ(g.Find(6), &second);
}

TEST(NrbfReaderTest, RecordsWithoutMemberTypesReadBarePrimitivesThroughTheHint) {
    // The same character written with TypesWhenNeeded: no member types, primitives bare.
    Bytes x;
    x.Header().Library(2);
    // Record code 3 is a class with names and a library but no member types, and code 2 below is
    // the same for a system class, without a library id.
    x.U8(3).I32(1).Str("LocalRoleData").I32(5);
    x.Str("BodyColor").Str("HairColor").Str("NickName").Str("roleData").Str("SaveNameID").I32(2);
    x.I32(3).String(3, "FFAA00").Null().Ref(4).I32(7);
    x.U8(2).I32(4).Str(nrbftest::kIntList).I32(3).Str("_items").Str("_size").Str("_version");
    x.Ref(5).I32(3).I32(3);
    x.U8(15).I32(5).I32(4).U8(8).I32(1).I32(2).I32(3).I32(0).End();

    DecodeOptions options;
    // The hint is asked by class and member name. A primitive type makes the reader take bare
    // bytes for that member; nullopt makes it read a full record, as for the strings, the null and
    // the references here.
    options.untypedMembers = [](std::string_view cls,
                                std::string_view member) -> std::optional<PrimitiveType> {
        if (member == "BodyColor" || member == "SaveNameID" || member == "_size" || member == "_version")
            return PrimitiveType::Int32;
        (void)cls;
        return std::nullopt;
    };
    Graph g = Decode(x.span(), options);
    EXPECT_EQ(g.Root().Member("BodyColor")->AsInt32(), 3);
    EXPECT_TRUE(g.Root().Member("NickName")->IsNull());
    EXPECT_EQ(g.Root().Member("SaveNameID")->AsInt32(), 7);
    const Node& list = NodeOf(g.Root().Member("roleData"));
    EXPECT_TRUE(list.cls->isSystem);
    // The types stay empty even though the hint supplied some, so callers cannot rely on
    // memberTypes to tell how a member was read.
    EXPECT_TRUE(list.cls->memberTypes.empty());
    EXPECT_EQ(list.Member("_version")->AsInt32(), 3);

    // Without the hint the bare Int32 3 reads as a record code and the stream is rejected.
    EXPECT_THROW(Decode(x.span()), NrbfError);
}

TEST(NrbfReaderTest, EveryPrimitiveKindAsMemberAndTypedValue) {
    Bytes x;
    x.Header().Library(2);
    x.U8(5).I32(1).Str("All").I32(15);
    const char* names[] = {"bo", "by", "ch", "de", "do",  "i16", "i32", "i64",
                           "sb", "si", "ts", "dt", "u16", "u32", "u64"};
    for (const char* n : names) x.Str(n);
    for (int i = 0; i < 15; ++i) x.U8(0);
    // The codes of the 15 primitive types, in the order of the names above. Code 4 is left out
    // because the format does not assign it. The values below must follow the same order, as
    // nothing in the stream separates them.
    x.Raw({1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    x.I32(2);
    // A Char is stored as UTF-8, here three bytes: E5 B0 8F gives 5, 30 and 0F in hex, which join
    // to 0x5C0F. A Decimal is stored as length-prefixed text.
    x.U8(1).U8(200).Raw({0xE5, 0xB0, 0x8F}).Str("-12.5").LE(std::bit_cast<uint64_t>(0.25), 8);
    x.LE(static_cast<uint16_t>(-2), 2).I32(-5).LE(static_cast<uint64_t>(-6), 8).U8(0xF9).F32(3.5f);
    x.LE(600000000, 8).LE(0x48D0000000000001ull, 8).LE(65000, 2).LE(4000000000u, 4).LE(~0ull, 8);
    x.End();

    Graph g = Decode(x.span());
    const Node& r = g.Root();
    EXPECT_EQ(r.Member("bo")->AsBoolean(), true);
    EXPECT_EQ(r.Member("by")->bits, 200u);
    EXPECT_EQ(r.Member("ch")->bits, 0x5C0Fu);  // 小
    EXPECT_EQ(*r.Member("de")->decimal, "-12.5");
    EXPECT_EQ(r.Member("do")->AsDouble(), 0.25);
    // Signed types narrower than 64 bits are sign-extended into bits. The two bytes FE FF must
    // come back as -2, not 65534, and the single byte F9 below as -7, not 249.
    EXPECT_EQ(static_cast<int64_t>(r.Member("i16")->bits), -2);
    EXPECT_EQ(r.Member("i32")->AsInt32(), -5);
    EXPECT_EQ(r.Member("i64")->AsInt64(), -6);
    EXPECT_EQ(static_cast<int64_t>(r.Member("sb")->bits), -7);
    EXPECT_EQ(r.Member("si")->AsSingle(), 3.5f);
    EXPECT_EQ(r.Member("ts")->bits, 600000000u);
    // TimeSpan and DateTime keep their raw 64 bits; the top two bits of a DateTime hold its kind,
    // so masking them would lose data.
    EXPECT_EQ(r.Member("dt")->bits, 0x48D0000000000001ull);
    EXPECT_EQ(r.Member("u16")->bits, 65000u);
    EXPECT_EQ(r.Member("u32")->bits, 4000000000u);
    EXPECT_EQ(r.Member("u64")->bits, ~0ull);
    EXPECT_EQ(r.Member("i32")->AsSingle(), std::nullopt);  // accessors check the type
}

TEST(NrbfReaderTest, ObjectAndStringArraysWithTypedValuesNullRunsAndReferences) {
    Bytes x;
    x.Header(1);
    // The slots add up as 5, "s", one null, a run of 300 nulls and two references: 1 + 1 + 1 + 300
    // + 2 = 305. The run needs record 14 with a four-byte count, since record 13, used in the
    // string array below, has a single byte and ends at 255.
    x.U8(16).I32(1).I32(305);              // object[305]
    x.U8(8).U8(8).I32(5);                  // MemberPrimitiveTyped Int32 5
    x.String(2, "s");                      //
    x.Null();                              //
    x.U8(14).I32(300);                     // ObjectNullMultiple
    x.Ref(3);                              // the string array below
    x.Ref(2);                              // the same string again
    x.U8(17).I32(3).I32(4);                // string[4]
    x.String(4, "a").U8(13).U8(2).Ref(4);  // "a", null, null, "a"
    x.End();
    Graph g = Decode(x.span());
    const Node& objects = g.Root();
    ASSERT_EQ(objects.elements.size(), 305u);
    EXPECT_EQ(objects.element.type, BinaryType::Object);
    EXPECT_EQ(objects.elements[0].AsInt32(), 5);
    EXPECT_EQ(*objects.elements[1].AsString(), "s");
    EXPECT_TRUE(objects.elements[2].IsNull());
    // The run fills slots 3 to 302, so this is its last null and slot 303 is the first one after
    // it.
    EXPECT_TRUE(objects.elements[302].IsNull());
    const Node& strings = NodeOf(&objects.elements[303]);
    // Equal nodes, not just equal text: a reference to a string leads to the one node already made
    // for it.
    EXPECT_EQ(objects.elements[304].node, objects.elements[1].node);
    EXPECT_EQ(strings.element.type, BinaryType::String);
    ASSERT_EQ(strings.elements.size(), 4u);
    EXPECT_TRUE(strings.elements[2].IsNull());
    EXPECT_EQ(strings.elements[3].node, strings.elements[0].node);
}

TEST(NrbfReaderTest, BinaryArraysRectangularJaggedAndOffset) {
    Bytes x;
    x.Header(1);
    // All three references point forward, to arrays that appear later in the stream.
    x.U8(16).I32(1).I32(3).Ref(2).Ref(3).Ref(4);
    // int[2,3]
    x.U8(7).I32(2).U8(2).I32(2).I32(2).I32(3).U8(0).U8(8);
    for (int i = 0; i < 6; ++i) x.I32(i * 10);
    // int[][] holding one int[] inline and one null
    x.U8(7).I32(3).U8(1).I32(1).I32(2).U8(7).U8(8);
    x.U8(15).I32(5).I32(2).U8(8).I32(7).I32(8).Null();
    // string[] with lower bound 1
    x.U8(7).I32(4).U8(3).I32(1).I32(1).I32(1).U8(1).String(6, "x");
    x.End();
    Graph g = Decode(x.span());
    // All dimensions lie in one flat list in stream order. With lengths 2 and 3 there are 6
    // elements, and index 5 is the last one, 50.
    const Node& rect = *g.Find(2);
    EXPECT_EQ(rect.arrayType, BinaryArrayType::Rectangular);
    EXPECT_EQ(rect.lengths, (std::vector<int32_t>{2, 3}));
    ASSERT_EQ(rect.elements.size(), 6u);
    EXPECT_EQ(rect.elements[5].AsInt32(), 50);
    const Node& jagged = *g.Find(3);
    EXPECT_EQ(jagged.element.type, BinaryType::PrimitiveArray);
    EXPECT_EQ(NodeOf(&jagged.elements[0]).elements[1].AsInt32(), 8);
    EXPECT_TRUE(jagged.elements[1].IsNull());
    const Node& offset = *g.Find(4);
    EXPECT_EQ(offset.lowerBounds, std::vector<int32_t>{1});
    // The lower bound is only recorded; elements still counts from 0, so the string that .NET
    // would index as 1 is found at 0.
    EXPECT_EQ(*offset.elements[0].AsString(), "x");
}

TEST(NrbfReaderTest, LibraryRecordMayPrecedeAMemberValue) {
    Bytes x;
    x.Header().Library(2);
    // Code 2 types the member as Object, so its value is a full record and the stream can slip a
    // library record in before it. That record must be stored and passed over, not taken for the
    // member's value.
    x.U8(5).I32(1).Str("Outer").I32(1).Str("inner").U8(2).I32(2);  // member typed Object
    x.Library(3, "Other, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    x.U8(5).I32(-4).Str("Inner").I32(1).Str("v").U8(0).U8(8).I32(3).I32(42);
    x.End();
    Graph g = Decode(x.span());
    const Node& inner = NodeOf(g.Root().Member("inner"));
    EXPECT_EQ(inner.cls->library, "Other, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(inner.Member("v")->AsInt32(), 42);
}

TEST(NrbfReaderTest, ReferenceCyclesResolveWithoutLooping) {
    Bytes x;
    x.Header().Library(2);
    x.U8(5).I32(1).Str("N").I32(2).Str("next").Str("self").Raw({4, 4}).Str("N").I32(2).Str("N").I32(2).I32(2);
    // At this point object 3 has not been read yet and object 1 is still being read, so neither
    // reference can be followed on the spot. They can only be linked up once their targets exist.
    x.Ref(3).Ref(1);
    x.U8(1).I32(3).I32(1).Ref(1).Ref(3);
    x.End();
    Graph g = Decode(x.span());
    const Node& a = g.Root();
    const Node& b = NodeOf(a.Member("next"));
    EXPECT_EQ(NodeOf(b.Member("next")).id, 1);
    EXPECT_EQ(a.Member("self")->node, &a);
    EXPECT_EQ(b.Member("self")->node, &b);
}

TEST(NrbfReaderTest, BrokenStringsAreRepairedNotPassedOn) {
    Bytes x;
    // C3 starts a two-byte character, but 28 is "(" and cannot continue it. Only the C3 becomes
    // the replacement character EF BF BD; the "(" and the valid four-byte character after it must
    // survive.
    x.Header().String(1, std::string("ok\xC3") + "\x28" + "\xF0\x9F\x8E\x80").End();
    Graph g = Decode(x.span());
    EXPECT_EQ(g.Root().text, "ok\xEF\xBF\xBD(\xF0\x9F\x8E\x80");
}

TEST(NrbfReaderTest, TruncationAtEveryOffsetIsAnError) {
    for (const Bytes& full : {nrbftest::RoleFixture(), nrbftest::RoomFixture()}) {
        // The full length is left out, as that decodes. The longest prefix lacks just the message
        // end byte and must still fail, so complete objects alone do not make a valid stream.
        for (size_t n = 0; n < full.size(); ++n) {
            Bytes cut;
            cut.b.assign(full.b.begin(), full.b.begin() + static_cast<std::ptrdiff_t>(n));
            try {
                Decode(cut.span());
                ADD_FAILURE() << "prefix of " << n << " bytes decoded";
            } catch (const NrbfError& e) {
                EXPECT_LE(e.Offset(), n);
            }
        }
    }
}

TEST(NrbfReaderTest, MalformedStreamsNameTheProblemAndWhere) {
    // A case without an offset only asks that the reported position lies within the stream;
    // ExpectError checks that for the others too.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* problem;
        std::optional<size_t> offset;
    };
    // One byte of record code plus four Int32 fields makes 17. Offsets below count on from here: a
    // string record with a one-letter text takes 1 + 4 + 1 + 1 = 7 bytes, so whatever follows it
    // starts at body + 7.
    const size_t body = 17;  // first record after the header
    Bytes intInfo;
    intInfo.U8(8);
    Bytes none;
    std::vector<Case> cases;
    cases.push_back({"empty", Bytes(), "stream ends", 0});
    cases.push_back({"not a header", Bytes().U8(5).I32(1), "not an NRBF stream", 0});
    // Offset 9 is the major version field, after the record code and two Int32 fields.
    cases.push_back({"version", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0), "format version 2.0", 9});
    cases.push_back({"unknown record", Bytes().Header().U8(0x20), "unknown record type 32", body});
    cases.push_back({"record 19", Bytes().Header().U8(19), "unknown record type 19", body});
    cases.push_back({"remoting call", Bytes().Header().U8(21), "MethodCall", body});
    cases.push_back({"stray null", Bytes().Header().Null(), "ObjectNull where an object", body});
    cases.push_back({"no message end", Bytes().Header().String(1, "a"), "stream ends", body + 7});
    cases.push_back({"after end", Bytes().Header().String(1, "a").End().U8(0), "stray bytes", body + 8});
    // Found only when the stream has ended, yet blamed on offset 1, the header field that names
    // the root.
    cases.push_back({"missing root", Bytes().Header(9).String(1, "a").End(), "root object 9", 1});
    cases.push_back({"id zero", Bytes().Header().String(0, "a").End(), "object id 0", body});
    cases.push_back(
        {"id twice", Bytes().Header().String(1, "a").String(1, "b").End(), "defined twice", body + 7});
    cases.push_back({"string past end", Bytes().Header().U8(6).I32(1).U8(50).Raw({'a', 'b'}),
                     "runs past the end", body + 5});
    // Each prefix byte carries 7 bits, so the fifth one may only add the few that still fit. With
    // 7F there the length goes past 32 bits.
    cases.push_back({"length prefix", Bytes().Header().U8(6).I32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
                     "bad length prefix", body + 5});
    cases.push_back({"member count", Bytes().Header().Library(2).U8(5).I32(1).Str("C").I32(0x7FFFFFFF),
                     "member count", std::nullopt});
    cases.push_back({"negative count", Bytes().Header().U8(2).I32(1).Str("C").I32(-1),
                     "negative member count", body + 7});
    // The one case here that has a complete class but no Library record ahead of it.
    cases.push_back({"unknown library",
                     Bytes().Header().Append(OneMemberClass(1, 0, intInfo, Bytes().I32(1))).End(),
                     "library id 2 was never defined", std::nullopt});
    cases.push_back({"binary type code", Bytes().Header().Library(2).Append(OneMemberClass(1, 9, none, none)),
                     "bad binary type code 9", std::nullopt});
    cases.push_back({"primitive code",
                     Bytes().Header().Library(2).Append(OneMemberClass(1, 0, Bytes().U8(18), none)),
                     "bad primitive type code 18", std::nullopt});
    cases.push_back(
        {"unknown metadata", Bytes().Header().U8(1).I32(1).I32(77), "class metadata 77", body + 5});
    // References may point forward, so this one can be judged only after the last record. The
    // message therefore speaks of the whole stream.
    cases.push_back({"dangling reference",
                     Bytes().Header().Library(2).Append(OneMemberClass(1, 2, none, Bytes().Ref(40))).End(),
                     "object 40, which the stream never defines", std::nullopt});
    cases.push_back(
        {"null run in a member",
         Bytes().Header().Library(2).Append(OneMemberClass(1, 2, none, Bytes().U8(13).U8(2))).End(),
         "outside an array", std::nullopt});
    // The offset is that of the null-run record, after the 9 bytes of the array header (code, id,
    // length), and not that of its count.
    cases.push_back({"null run overrun", Bytes().Header().U8(16).I32(1).I32(3).U8(13).U8(4).End(),
                     "null run of 4 overruns the array (3 slots left)", body + 9});
    cases.push_back({"zero null run", Bytes().Header().U8(16).I32(1).I32(3).U8(13).U8(0).End(),
                     "null run of 0", body + 9});
    cases.push_back(
        {"negative length", Bytes().Header().U8(15).I32(1).I32(-1).U8(8), "negative array length", body + 5});
    // 1000 Int32 values need 4000 bytes, but only 4 follow.
    cases.push_back({"primitive array past end", Bytes().Header().U8(15).I32(1).I32(1000).U8(8).I32(1),
                     "runs past the end", std::nullopt});
    // Kind 0 is a single-dimensional array, so a rank other than 1 contradicts it.
    cases.push_back({"rank", Bytes().Header().U8(7).I32(1).U8(0).I32(2).I32(1).I32(1).U8(0).U8(8),
                     "bad rank 2", body + 6});
    cases.push_back({"array kind", Bytes().Header().U8(7).I32(1).U8(6), "bad array kind 6", body + 5});
    // The null run would fit the array exactly, so the slot limit is what has to stop this one, at
    // the array record itself and before the nulls are filled in.
    cases.push_back({"huge null run",
                     Bytes().Header().U8(16).I32(1).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF).End(),
                     "arrays hold more than", body});
    cases.push_back(
        {"bad char",
         Bytes().Header().Library(2).Append(OneMemberClass(1, 0, Bytes().U8(3), Bytes().U8(0xFF))),
         "bad UTF-8 in a Char", std::nullopt});
    // A Decimal is text, but only plain digits with sign and point are accepted; exponent notation
    // is refused.
    cases.push_back(
        {"bad decimal",
         Bytes().Header().Library(2).Append(OneMemberClass(1, 0, Bytes().U8(5), Bytes().Str("1e5"))),
         "bad Decimal", std::nullopt});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectError(c.bytes, c.problem, c.offset);
    }
}

// Lengths in a stream are only claims: what the reader sets aside for them is bounded by the bytes
// that are left to back them, so a tiny file cannot make it reserve megabytes before failing.
TEST(NrbfReaderTest, ReservationsAreBoundedByTheBytesLeft) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes objects, rectangular;
    // 26 bytes: an object array claiming a million slots (the whole slot limit), then nothing.
    objects.Header().U8(16).I32(1).I32(1 << 20);
    // A rectangular array of strings, 1024 x 1024.
    rectangular.Header().U8(7).I32(1).U8(2).I32(2).I32(1024).I32(1024).U8(1);
    const Case cases[] = {{"object array", objects}, {"rectangular array", rectangular}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts after the streams are built and ends with each round, so it measures one Decode
        // call at a time.
        nrbftest::AllocationProbe probe;
        EXPECT_THROW(Decode(c.bytes.span()), NrbfError);
        // 64 KiB for a million claimed slots is far below even one byte per slot, so reserving the
        // claimed length up front would fail here.
        EXPECT_LE(probe.Largest(), size_t{64} << 10);
    }
    EXPECT_EQ(objects.size(), 26u);
}

TEST(NrbfReaderTest, LimitsStopHostileStreams) {
    // Value types nested inside each other, deeper than the limit.
    Bytes deep;
    deep.Header().Library(2);
    const int levels = 100;
    deep.U8(5).I32(1).Str("V").I32(1).Str("v").U8(2).I32(2);
    // Each record is the only member of the one before it and takes its metadata from object 1.
    // The null below ends the chain at the innermost object, which makes 100 levels of valid data:
    // only the depth limit can refuse it.
    for (int i = 2; i <= levels; ++i) deep.U8(1).I32(-i).I32(1);
    deep.Null().End();
    ExpectError(deep, "nested deeper than 64");
    DecodeOptions roomy;
    // The same bytes decode once the limit is raised, which proves that the error above came from
    // the limit and not from a broken fixture.
    roomy.limits.maxDepth = levels + 1;
    EXPECT_NO_THROW(Decode(deep.span(), roomy));

    DecodeOptions small;
    small.limits.maxRecords = 5;
    ExpectError(nrbftest::RoleFixture(), "more than 5 records", std::nullopt, small);
    // Resetting the options each time leaves a single lowered limit in force, so an earlier one
    // cannot cause the error.
    small = {};
    small.limits.maxBytes = 100;
    // Offset 0, because the size of the input is checked before the first record is read.
    ExpectError(nrbftest::RoleFixture(), "over the limit of 100", 0, small);
    small = {};
    small.limits.maxArraySlots = 3;
    // The fixture's only array has 4 slots, one more than allowed, although its list uses just 3
    // of them. Capacity is what counts.
    ExpectError(nrbftest::RoleFixture(), "arrays hold more than 3 elements", std::nullopt, small);
}
