/*
 * Checks how line-based table files become maps and lists of records. Most tests write a small
 * table under a temporary resource root and load it by resource name, while the last one loads the
 * game's own tables. The loader splits the text at line feeds, treats the first and last pieces as
 * framing and parses each piece between them as one record. Bad input raises TableError with the
 * table, the line and a reason. The resource root is shared state, so it has to be set before a
 * load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/CommonData.h"
#include "data/TableManager.h"
#include "engine/Resources.h"
#include "support/TempFolder.h"

namespace {

class TableManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::FreshTempFolder("tables");
        std::filesystem::create_directories(root / "Table");
        engine::Resources::SetRoot(root.string());
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // Binary mode keeps line feeds and carriage returns exactly as given, which matters because
    // the framing is what is under test. The temporary stream closes the file before the function
    // returns.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(root / "Table" / (name + ".json"), std::ios::binary) << text;
    }
    std::filesystem::path root;
};

struct FormatCase {
    const char* what;
    const char* text;
    std::vector<int> ids;
};

TEST_F(TableManagerTest, ReadsEveryPieceBetweenTheFirstAndTheLast) {
    // In the second case the text splits into "header", two records and an empty piece after the
    // final line feed, so dropping the ends leaves 1 and 2. Without that line feed the last record
    // would itself be the end piece.
    const FormatCase cases[] = {
        {"array, no final line feed", "[\n{\"ID\":1},\n{\"ID\":2}\n]", {1, 2}},
        {"header line and final line feed", "header\n{\"ID\":1}\n{\"ID\":2}\n", {1, 2}},
        {"three lines give one record", "[\n{\"ID\":5}\n]", {5}},
        {"array comma and carriage return after the object", "[\r\n{\"ID\":3},\r\n{\"ID\":4}\r\n]", {3, 4}},
        {"empty table", "[\n]", {}},
    };
    for (const auto& c : cases) {
        Write("t", c.text);
        std::map<int, JsonBase> table;
        TableManager::Instance().LoadTable("Table/t", table);
        std::vector<int> ids;
        // A map iterates by key, so this shows which rows were read but not their order in the
        // file.
        for (auto& [k, v] : table) ids.push_back(k);
        EXPECT_EQ(ids, c.ids) << c.what;
    }
}

// Cells and swatches follow the file, not the ids; a table that fails adds nothing to the order.
TEST_F(TableManagerTest, TheFileOrderIsKeptBesideTheRows) {
    Write("t", "[\n{\"ID\":30},\n{\"ID\":4},\n{\"ID\":12}\n]");
    std::map<int, JsonBase> table;
    std::vector<int> order;
    // The order list is filled beside the map, which by itself would give 4, 12, 30.
    TableManager::Instance().LoadTable("Table/t", table, order);
    EXPECT_EQ(order, (std::vector<int>{30, 4, 12}));
    EXPECT_EQ(InTableOrder(table, order), (std::vector<int>{30, 4, 12}));
    table[7] = JsonBase{};  // a row added by code goes after the file's rows
    EXPECT_EQ(InTableOrder(table, order), (std::vector<int>{30, 4, 12, 7}));
    // Row 5 is new, but 4 is already a key in the map, so the load fails at the second record. The
    // 5 read before it must not stay in the order list.
    Write("t", "[\n{\"ID\":5},\n{\"ID\":4}\n]");
    EXPECT_THROW(TableManager::Instance().LoadTable("Table/t", table, order), TableError);
    EXPECT_EQ(order, (std::vector<int>{30, 4, 12}));
}

TEST_F(TableManagerTest, ATableCutShortOrWhoseLastRecordWouldBeSkippedIsRefusedWhole) {
    struct Cut {
        const char* what;
        const char* text;
        // Counted from 1. It is the line of the last piece, where the file was cut or where a
        // record would have been lost as framing.
        int line;
    };
    for (const Cut& c :
         {Cut{"last record without line feed", "header\n{\"ID\":1}\n{\"ID\":2}", 3},
          Cut{"cut in the middle of a record", "[\n{\"ID\":1},\n{\"ID\":2},\n{\"ID\":3,\"cat", 4},
          Cut{"cut after a record's comma", "[\n{\"ID\":1},\n{\"ID\":2},", 3},
          Cut{"a whole table on one line", "[{\"ID\":1}]", 1}}) {
        Write("t", c.text);
        // One row is there beforehand, so a size of 1 afterwards proves both that nothing was
        // added and that the failed load did not clear the container.
        std::map<int, JsonBase> table{{9, JsonBase{}}};
        try {
            TableManager::Instance().LoadTable("Table/t", table);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const TableError& e) {
            EXPECT_EQ(e.line, c.line) << c.what << ": " << e.what();
        }
        EXPECT_EQ(table.size(), 1u) << c.what << ": nothing of it was added";
    }
}

TEST_F(TableManagerTest, MapsMembersByExactNameAndLeavesMissingFieldsAtZero) {
    Write("dress",
          "[\n{\"ID\":7,\"BigEquipTypeID\":9,\"SmallEquipType\":12,\"isUnlock\":true,\"tim_frames\":0.25,"
          "\"unknown\":[1,2],\"layerindex01\":99},\n]");
    std::map<int, DressJsonObject> table;
    TableManager::Instance().LoadTable("Table/dress", table);
    // The row ends in a comma and has a field the type does not know, and neither stops it from
    // loading. The key "layerindex01" differs from the member only in the case of one letter, so
    // its 99 is ignored as well.
    const DressJsonObject& d = table.at(7);
    EXPECT_EQ(d.BigEquipTypeID, BigEquipType::Trosers);
    EXPECT_EQ(d.SmallEquipType, 12);
    EXPECT_TRUE(d.isUnlock);
    EXPECT_FLOAT_EQ(d.tim_frames, 0.25f);
    EXPECT_EQ(d.layerIndex01, 0) << "names are case-sensitive";
    EXPECT_EQ(d.aminType, AnimType::None);
    EXPECT_TRUE(d.stringID.empty());
}

TEST_F(TableManagerTest, StringKeysGroupsAndListShape) {
    // This record has no ID: a map with string keys takes its key from stringID, where a map with
    // int keys takes it from ID.
    Write("g", "[\n{\"stringID\":\"InsertTime\",\"param1\":\"30\"}\n]");
    std::map<std::string, GlobalJsonObject> g;
    TableManager::Instance().LoadTable("Table/g", g);
    EXPECT_EQ(g.at("InsertTime").param1, "30");

    Write("b", "[\n{\"ID\":1,\"isSuit\":2,\"group\":{\"suitId\":[3,4,5]},\"AdvUnlockNum\":4}\n]");
    std::vector<BookJsonObject> list;
    // A list has no keys, so loading the same record twice is no duplicate and simply gives two
    // rows. A map would refuse the second load.
    TableManager::Instance().LoadTable("Table/b", list);
    TableManager::Instance().LoadTable("Table/b", list);  // the container is not cleared first
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].isSuit, SuitType::Room);
    EXPECT_EQ(list[0].group.suitId, (std::vector<int32_t>{3, 4, 5}));
}

TEST_F(TableManagerTest, BadTablesRaiseNamingTableLineAndReason) {
    struct Bad {
        const char* text;
        int line;
        const char* reason;
    };
    // A blank line counts as a piece and is refused where it stands. For a duplicate the line is
    // that of the second row. Values are not converted to fit: 1 is no boolean, and 40000 is
    // refused because the field cannot hold it.
    const Bad cases[] = {
        {"[\n{\"ID\":1},\n\n{\"ID\":2}\n]", 3, "not a JSON object"},
        {"[\n{\"ID\":\"one\"}\n]", 2, "expected a number"},
        {"[\n{\"ID\":1,\"isUnlock\":1}\n]", 2, "expected true or false"},
        {"[\n{\"ID\":1},\n{\"ID\":1}\n]", 3, "duplicate key 1"},
        {"[\n[1,2]\n]", 2, "not a JSON object"},
        {"[\n{\"ID\":1,\"SmallEquipType\":40000}\n]", 2, "out of range"},
    };
    for (const auto& c : cases) {
        Write("bad", c.text);
        std::map<int, DressJsonObject> table;
        try {
            TableManager::Instance().LoadTable("Table/bad", table);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const TableError& e) {
            // The table is named as the caller asked for it, without root folder or extension.
            EXPECT_EQ(e.table, "Table/bad");
            EXPECT_EQ(e.line, c.line) << c.text;
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // A missing file raises the same type as a malformed one, so a caller needs only one handler.
    std::map<int, JsonBase> none;
    EXPECT_THROW(TableManager::Instance().LoadTable("Table/absent", none), TableError);
}

TEST_F(TableManagerTest, GlobalIntegersAreParsedAtUse) {
    // The values are put in by hand and no table is loaded. Bad text such as "4x" can therefore
    // sit in the table unnoticed until someone asks for it as a number.
    CommonData data;
    data.GlobalTable["A"].param1 = " 42 ";
    data.GlobalTable["B"].param1 = "4x";
    data.GlobalTable["C"].param1 = "-7";
    EXPECT_EQ(data.GetGlobalInt("A"), 42);
    EXPECT_EQ(data.GetGlobalInt("C"), -7);
    // Text that is no number and a key that is absent raise different types, so a caller can tell
    // them apart.
    EXPECT_THROW(data.GetGlobalInt("B"), std::invalid_argument);
    EXPECT_THROW(data.GetGlobalInt("Missing"), std::out_of_range);
}

TEST(ShippedTablesTest, LoadAndHoldTheGlobalKeysTheGameReads) {
    // This test does not use the fixture above, so it must point the shared root at the source
    // tree's tables itself.
    engine::Resources::SetRoot(WARDROBE_SOURCE_DIR "/resources");
    CommonData data;
    ASSERT_NO_THROW(data.InitCommonTable());
    // Each key must exist and its text must also parse as an integer, since GetGlobalInt throws in
    // either case.
    for (const char* key : {"InsertTime", "BGsmallID", "BGbigId", "DefaultBGID", "DefaultBodyID", "handSmall",
                            "frontHairSmall", "backHairSmall", "Raterewards"})
        EXPECT_NO_THROW(data.GetGlobalInt(key)) << key;
    // Exact counts, so adding or removing a category or a language row means changing these
    // numbers too.
    EXPECT_EQ(data.DressPath.size(), 18u);
    EXPECT_EQ(data.RoomPath.size(), 5u);
    for (auto& [cat, path] : data.DressPath) {
        // Each category's DeleteID must name a row of the dress table that belongs to the same
        // category. The assertion comes first because at() would throw on a missing row.
        ASSERT_TRUE(data.DressTableData().count(path.DeleteID)) << "category " << cat;
        EXPECT_EQ(static_cast<int>(data.DressTableData().at(path.DeleteID).BigEquipTypeID), cat);
    }
    EXPECT_EQ(data.LanguageTable.size(), 43u);
}

}  // namespace
