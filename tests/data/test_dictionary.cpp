/*
 * Checks the compiled-in data dictionary against values written out by hand, so a changed field,
 * key or memo shows up as a test failure. One table covers the whole-file facts for seven files,
 * and the tests after it sample fields, spell out keys as text, look names up in mixed case, and
 * follow Contacts into the storage table derived from it. Field and key constants such as con::PID
 * serve as direct indexes into the definitions, so inserting or reordering an entry affects
 * several tests at once. The definitions are only read, and the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dictionary.h"

using namespace vx::data;

namespace {

// Expected facts for one file. The definition is held as a function pointer, so it is fetched when
// the test runs, not while this table is being initialised. The counts in fields and keys leave
// out the memos, which have their own list. An autoNumberKey of -1 means that no key numbers
// records automatically.
struct FileCase {
    const FileDef& (*def)();
    const char* label;
    const char* prefix;
    const char* diskName;
    const char* displayName;
    int recordSize;
    int fields;
    int keys;
    std::vector<std::pair<const char*, int>> memos;  // name in expressions, maximum size
    int autoNumberKey;
};

// The rows must stand in the order allFiles() returns, because the first test pairs the two lists
// by position. Memo names are compared in their exact spelling, so "Lea:REMARKS" keeps its mixed
// case although the prefix is "LEA".
const FileCase kFiles[] = {
    {contactsDef,
     "Contacts",
     "CON",
     "CONTACTS",
     "Contacts",
     597,
     36,
     20,
     {{"con:Memo", 30000}, {"con:StatusMemo", 1000}, {"con:REMARKS", 5000}},
     con::KeyPID},
    {tlcontDef,
     "TLCont",
     "TLC",
     "TLCont.tps",
     "TLCont.tps",
     677,
     32,
     11,
     {{"TLC:Comments", 32000}},
     -1},
    {leadsDef,
     "Leads",
     "LEA",
     "LEADS",
     "Leads",
     642,
     35,
     18,
     {{"Lea:StatusMemo", 1000}, {"Lea:REMARKS", 5000}},
     lea::KeyPID},
    {issueDef,
     "Issue",
     "ISS",
     "ISSUE",
     "Issue",
     140,
     6,
     4,
     {{"ISS:Memo", 1000}, {"ISS:CorAct", 1000}},
     iss::KeyNum},
    {workDef, "Work", "WRK", "WORK", "Work", 129, 11, 6, {{"WRK:Memo", 1000}}, wrk::KeyNum},
    {catDef, "Cat", "CAT", "CAT", "Cat", 20, 1, 1, {}, -1},
    {mergeLogDef,
     "MergeLog",
     "MRG",
     "MERGELOG",
     "MergeLog",
     310,
     8,
     2,
     {{"MRG:Records", 4000000}},
     mrg::KeyNum},
};

// A key as one line: "con:KeyUSER1 USER1,RCDATE E" (U unique, E excludes empty,
// A auto-number, '-' before a descending component).
std::string describe(const FileDef& f, const KeyDef& k) {
    // Component numbers index f.fields, which does not include the memos, so a key over a memo
    // could not be described here.
    std::string s = k.name + " ";
    for (size_t i = 0; i < k.components.size(); ++i) {
        if (i) s += ",";
        if (k.components[i].descending) s += "-";
        s += f.fields[k.components[i].field].column;
    }
    // The first piece is made a std::string because two string literals cannot be added. The
    // parentheses keep each choice separate, since + binds tighter than ?:. A unique,
    // auto-numbered key that excludes empty values gives "UEA".
    std::string flags =
        std::string(k.unique ? "U" : "") + (k.excludesEmpty ? "E" : "") + (k.autoNumber ? "A" : "");
    // Without flags the trailing space is left off too, so a plain key reads "con:KeyCITY CITY".
    return flags.empty() ? s : s + " " + flags;
}

}  // namespace

TEST(Dictionary, FilesAsTheLayoutsGiveThem) {
    auto all = allFiles();
    // Stops the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(all.size(), std::size(kFiles));
    for (size_t n = 0; n < all.size(); ++n) {
        const FileCase& c = kFiles[n];
        const FileDef& f = c.def();
        SCOPED_TRACE(c.label);
        // Addresses are compared, not contents: allFiles(), fileDef() and the definition function
        // must all hand out the same object.
        EXPECT_EQ(all[n], &f);  // allFiles keeps the start-up order
        EXPECT_EQ(&fileDef(f.id), &f);
        EXPECT_EQ(f.label, c.label);
        EXPECT_EQ(f.prefix, c.prefix);
        EXPECT_EQ(f.diskName, c.diskName);
        EXPECT_EQ(f.displayName, c.displayName);
        EXPECT_EQ(f.recordSize, c.recordSize);
        EXPECT_EQ(int(f.fields.size()), c.fields);
        EXPECT_EQ(int(f.keys.size()), c.keys);
        ASSERT_EQ(f.memos.size(), c.memos.size());
        for (size_t m = 0; m < c.memos.size(); ++m) {
            EXPECT_EQ(f.memos[m].exprName, c.memos[m].first);
            EXPECT_EQ(f.memos[m].maxSize, c.memos[m].second);
        }
        EXPECT_EQ(f.autoNumberKey(), c.autoNumberKey);
        for (const KeyDef& k : f.keys) EXPECT_TRUE(k.caseInsensitive) << k.name;
        const FieldDef& last = f.fields.back();
        // The last field must end exactly at the record size, which shows that memo text is not
        // counted in it. In Cat, DESC starts at 0 and takes 20 bytes, giving 20; in Issue, DESC
        // gives 52 + 88 = 140.
        EXPECT_EQ(last.offset + last.bytes, f.recordSize);
    }
}

TEST(Dictionary, FieldTypesWidthsAndOffsets) {
    struct Case {
        const char* name;
        FieldType type;
        int bytes, offset, width, digits, places;
    };
    // In these rows width repeats the byte count for text and is 0 for other types. Decimals take
    // digits / 2 + 1 bytes, rounded down: 7 digits need 4 bytes and 11 need 6. The decimal places
    // are part of the digits, so WRK:AMT with 9 digits and 2 places takes 5 bytes, just like
    // WRK:NUM with none.
    const Case cases[] = {
        {"CON:PID", FieldType::Decimal, 4, 0, 0, 7, 0},
        {"CON:RCLTIME", FieldType::Time, 4, 111, 0, 0, 0},
        {"CON:EMAIL", FieldType::Text, 30, 383, 30, 0, 0},
        {"CON:USER6", FieldType::Text, 30, 563, 30, 0, 0},
        {"LEA:COBORNAME", FieldType::Text, 40, 45, 40, 0, 0},
        {"LEA:COBORWRKPH", FieldType::Text, 10, 154, 10, 0, 0},
        {"TLC:VENDNUM", FieldType::Short, 2, 2, 0, 0, 0},
        {"TLC:TL2", FieldType::Text, 20, 377, 20, 0, 0},
        {"TLC:LCL", FieldType::Long, 4, 397, 0, 0, 0},
        {"TLC:US5", FieldType::Text, 20, 576, 20, 0, 0},
        {"TLC:CCT", FieldType::Decimal, 1, 676, 0, 1, 0},
        {"ISS:NUM", FieldType::Long, 4, 0, 0, 0, 0},
        {"ISS:DESC", FieldType::Text, 88, 52, 88, 0, 0},
        {"WRK:NUM", FieldType::Decimal, 5, 0, 0, 9, 0},
        {"WRK:ET", FieldType::Decimal, 6, 113, 0, 11, 2},
        {"WRK:AMT", FieldType::Decimal, 5, 124, 0, 9, 2},
        {"CAT:DESC", FieldType::Text, 20, 0, 20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldLocation at = findField(c.name);
        // A failed lookup has a null file, so the test must end here before at.file is
        // dereferenced. The remaining rows are then not checked.
        ASSERT_TRUE(at);
        const FieldDef& f = at.file->field(at.index);
        EXPECT_EQ(f.name, c.name);
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.bytes, c.bytes);
        EXPECT_EQ(f.offset, c.offset);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.digits, c.digits);
        EXPECT_EQ(f.places, c.places);
    }
}

TEST(Dictionary, LeadsDiffersFromContactsAtThreePositionsOnly) {
    const FileDef& con = contactsDef();
    const FileDef& lea = leadsDef();
    // Leads has 35 fields and Contacts 36, so only the shared positions are compared.
    for (int i = 0; i < 35; ++i) {
        SCOPED_TRACE(con.fields[i].name);
        const FieldDef& a = con.fields[i];
        const FieldDef& b = lea.fields[i];
        // These positions hold different columns, so type, size and offset are not compared. Their
        // widths still shift what follows.
        if (i == lea::COBORNAME || i == lea::COBORHOMEPH || i == lea::COBORWRKPH) {
            EXPECT_NE(a.column, b.column);
            continue;
        }
        EXPECT_EQ(a.column, b.column);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.bytes, b.bytes);
        // COBORNAME is 37 bytes wider than LASTREP; the two phones add 6 each.
        EXPECT_EQ(b.offset, a.offset + (i < 6 ? 0 : i < 12 ? 37 : 49));
    }
}

TEST(Dictionary, KeysOfContacts) {
    const FileDef& f = contactsDef();
    // The order counts as well as the text, because the vectors are compared element by element
    // and the con::Key constants index the same list.
    const std::vector<std::string> expected = {
        "con:KeyPID PID UEA",
        "con:KeyLastRep LASTREP E",
        "con:KeyPh1 TP1 E",
        "con:KeyUser2 USER2 E",
        "con:KeyUser3 USER3 E",
        "con:KeyUser4 USER4 E",
        "con:KeyUser5 USER5 E",
        "con:KeyUser6 USER6 E",
        "con:KeyPriSSN PRISSN E",
        "con:KeyRCDate RCDATE E",
        "con:KeyLeadCat LEADCAT E",
        "con:KeyStatus STATUS E",
        "con:KeyUSER1 USER1,RCDATE E",
        "con:KeySID SID,PID",
        "con:KeyCONTACT CONTACT",
        "con:KeyCOMPANY COMPANY",
        "con:KeyCITY CITY",
        "con:KeySTATE STATE",
        "con:KeyZIP ZIP",
        "con:KeyImpDate IMPDATE E",
    };
    std::vector<std::string> actual;
    for (const KeyDef& k : f.keys) actual.push_back(describe(f, k));
    EXPECT_EQ(actual, expected);
}

TEST(Dictionary, KeysOfTheOtherFiles) {
    const FileDef& lea = leadsDef();
    // The Contacts key of the same name is USER1,RCDATE with both parts ascending. Here USER1 runs
    // downwards and PID orders equal values upwards.
    EXPECT_EQ(describe(lea, lea.keys[lea::KeyUSER1]), "Lea:KeyUSER1 -USER1,PID E");
    EXPECT_EQ(describe(lea, lea.keys[lea::KeyPID]), "Lea:KeyPID PID UEA");
    // Contacts has a key on LASTREP, the column COBORNAME replaces, so a key list carried over
    // unchanged would fail here.
    for (const KeyDef& k : lea.keys)
        for (const KeyComponent& c : k.components) EXPECT_NE(c.field, lea::COBORNAME) << k.name;

    const FileDef& tlc = tlcontDef();
    for (const KeyDef& k : tlc.keys) {
        EXPECT_FALSE(k.unique || k.autoNumber) << k.name;
        // Comparing the flag with the name test checks both directions: these two keys must
        // exclude empty values and the other TLCont keys must not.
        EXPECT_EQ(k.excludesEmpty, k.name == "TLC:KeyCustNum" || k.name == "TLC:KeyVendNum")
            << k.name;
    }
    EXPECT_EQ(describe(tlc, tlc.keys[tlc::KeyRCL]), "TLC:KeyRCL RCL");

    EXPECT_EQ(describe(issueDef(), issueDef().keys[iss::KeyConPID]), "ISS:KeyConPID CONPID");
    // A key's name need not match its column: KeyCustNum sorts on PID.
    EXPECT_EQ(describe(workDef(), workDef().keys[wrk::KeyCustNum]), "WRK:KeyCustNum PID");
    EXPECT_EQ(describe(catDef(), catDef().keys[cat::KeyDesc]), "CAT:KeyDesc DESC UE");
    // autoNumberField() returns a field index, unlike autoNumberKey(), which returns a key index.
    EXPECT_EQ(issueDef().keys[iss::KeyNum].autoNumberField(), iss::NUM);
}

TEST(Dictionary, LookupIgnoresCase) {
    struct Case {
        const char* name;
        const FileDef* file;
        int index;
    };
    // Memos are found through the same lookup as fields. A miss must give both a null file and -1,
    // whether the prefix, the column or the whole prefix is wrong or absent. LEA:LASTREP must miss
    // although Contacts has that column, so the search stays within the file its prefix names.
    const Case cases[] = {
        {"con:LeadCat", &contactsDef(), con::LEADCAT},
        {"Con:LeadCat", &contactsDef(), con::LEADCAT},
        {"con:rcdate", &contactsDef(), con::RCDATE},
        {"con:Memo", &contactsDef(), con::MEMO},
        {"CON:STATUSMEMO", &contactsDef(), con::STATUSMEMO},
        {"Lea:REMARKS", &leadsDef(), lea::REMARKS},
        {"tlc:comments", &tlcontDef(), tlc::COMMENTS},
        {"ISS:CorAct", &issueDef(), iss::CORACT},
        {"wrk:et", &workDef(), wrk::ET},
        {"CAT:Desc", &catDef(), cat::DESC},
        {"con:Nothing", nullptr, -1},
        {"XYZ:PID", nullptr, -1},
        {"LEADCAT", nullptr, -1},  // a name without its prefix names no file
        {"LEA:LASTREP", nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldLocation at = findField(c.name);
        EXPECT_EQ(at.file, c.file);
        EXPECT_EQ(at.index, c.index);
    }
    EXPECT_EQ(contactsDef().keyIndex("CON:KEYUSER1"), con::KeyUSER1);
    EXPECT_EQ(contactsDef().keyIndex("con:KeyNothing"), -1);
    EXPECT_EQ(findFile("tlcont"), &tlcontDef());
    EXPECT_EQ(findFile("Customers"), nullptr);
}

TEST(Dictionary, TableDefOfContacts) {
    const vx::storage::TableDef& t = contactsDef().table;
    EXPECT_EQ(t.label, "Contacts");
    EXPECT_EQ(t.fileName, "CONTACTS");
    // The 36 record fields and the 3 memos share one column list, 36 + 3 = 39. The test stops on a
    // different count because the checks below index into it.
    ASSERT_EQ(t.columns.size(), 39u);

    struct Col {
        int index;
        const char* name;
        vx::storage::ColumnType type;
        int maxChars;
        bool memo;
    };
    using vx::storage::ColumnType;
    // Storage has fewer types than the dictionary: the decimal PID and the time RCLTIME both
    // become Integer with no character limit. Memos become Text, limited to their maximum size and
    // marked by the memo flag.
    const Col cols[] = {
        {con::PID, "PID", ColumnType::Integer, 0, false},
        {con::PRISSN, "PRISSN", ColumnType::Text, 9, false},
        {con::RCDATE, "RCDATE", ColumnType::Integer, 0, false},
        {con::RCLTIME, "RCLTIME", ColumnType::Integer, 0, false},
        {con::USER6, "USER6", ColumnType::Text, 30, false},
        {con::IMPDATE, "IMPDATE", ColumnType::Integer, 0, false},
        {con::MEMO, "MEMO", ColumnType::Text, 30000, true},
        {con::STATUSMEMO, "STATUSMEMO", ColumnType::Text, 1000, true},
        {con::REMARKS, "REMARKS", ColumnType::Text, 5000, true},
    };
    for (const Col& c : cols) {
        SCOPED_TRACE(c.name);
        const vx::storage::ColumnDef& col = t.columns[c.index];
        EXPECT_EQ(col.name, c.name);
        EXPECT_EQ(col.type, c.type);
        EXPECT_EQ(col.maxChars, c.maxChars);
        EXPECT_EQ(col.memo, c.memo);
    }
    // Columns are looked up without the file prefix, whereas keyIndex below takes the prefixed key
    // name. Case is ignored here too.
    EXPECT_EQ(t.columnIndex("leadcat"), con::LEADCAT);

    ASSERT_EQ(t.keys.size(), 20u);
    // Added in layout version 3, with its key; stamped by the program, never exchanged.
    EXPECT_EQ(t.columns[con::IMPDATE].since, 3);
    EXPECT_EQ(t.columns[con::USER6].since, 1);
    EXPECT_TRUE(contactsDef().field(con::IMPDATE).stamped);
    EXPECT_TRUE(t.keys[con::KeyImpDate].excludesEmpty);
    const vx::storage::KeyDef& pid = t.keys[con::KeyPID];
    // The index name drops the file prefix, so "con:KeyPID" becomes "KeyPID".
    EXPECT_EQ(pid.indexName(), "KeyPID");
    EXPECT_TRUE(pid.unique);
    EXPECT_TRUE(pid.excludesEmpty);
    const vx::storage::KeyDef& user1 = t.keys[con::KeyUSER1];
    // Guards the reads of both parts below.
    ASSERT_EQ(user1.parts.size(), 2u);
    EXPECT_EQ(user1.parts[0].column, con::USER1);
    EXPECT_EQ(user1.parts[1].column, con::RCDATE);
    EXPECT_FALSE(user1.parts[0].descending || user1.parts[1].descending);
    EXPECT_FALSE(user1.unique);
    EXPECT_TRUE(user1.excludesEmpty);
    const vx::storage::KeyDef& sid = t.keys[con::KeySID];
    EXPECT_FALSE(sid.excludesEmpty);
    EXPECT_EQ(sid.parts[1].column, con::PID);
    EXPECT_EQ(t.keyIndex("con:KeyZIP"), con::KeyZIP);

    // Contacts has only ascending keys, so Leads is used to show that a descending component keeps
    // its direction in the storage table and that the flag belongs to the part, not to the whole
    // key.
    const vx::storage::KeyDef& leaUser1 = leadsDef().table.keys[lea::KeyUSER1];
    ASSERT_EQ(leaUser1.parts.size(), 2u);
    EXPECT_EQ(leaUser1.parts[0].column, lea::USER1);
    EXPECT_TRUE(leaUser1.parts[0].descending);
    EXPECT_EQ(leaUser1.parts[1].column, lea::PID);
    EXPECT_FALSE(leaUser1.parts[1].descending);
}
