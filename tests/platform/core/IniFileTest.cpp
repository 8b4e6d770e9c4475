/*
 * Checks reading, writing and listing of INI files through one class, on files laid out byte by
 * byte in a temporary folder. Lookups ignore case, take the first match and fall back to the
 * caller's default, while outline() and scan() report every line with its number and kind. Calls
 * normally go to the file on disk; within the life of a Snapshot, reads are answered from content
 * held in memory, which only the object's own writes renew.
 */
#include "platform/core/IniFile.h"

#include "tests/support/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike; the callers compare with content that is not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `name` becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. `content` is a byte array because several cases are deliberately not valid UTF-8.
struct ReadCase {
    const char* name;
    QByteArray content;
    const char* section;
    const char* key;
    QString expected;
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ReadsAsProfileStringsDo)
{
    TempTree tree;
    const ReadCase& c = GetParam();
    platform::IniFile ini(tree.file(QStringLiteral("config.ini"), c.content));
    // The marker default tells a missing key from an empty value: "AccesedPath=" must give "", not
    // "<default>".
    EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<default>")),
              c.expected);
}

// The encoding is chosen for the whole file: a single byte that is not valid UTF-8 makes all of it
// cp1251. So D0 9A reads as two letters, "Рљ", once a stray FF stands in another section, and A0
// before a key is a no-break space to be trimmed. Keys are trimmed, values are not. Text after a
// closing bracket is ignored, while "[k=1" has no closing bracket and reads as a key named "[k".
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"plain", "[Security]\nShowFiles=1\n", "Security", "ShowFiles", "1"},
        ReadCase{"sectionCaseInsensitive", "[security]\nShowFiles=0\n", "SECURITY", "ShowFiles", "0"},
        ReadCase{"keyCaseInsensitive", "[Security]\nshowfiles=0\n", "Security", "SHOWFILES", "0"},
        ReadCase{"valueNotTrimmed", "[Security]\nShowFiles= 1 \n", "Security", "ShowFiles", " 1 "},
        ReadCase{"keyTrimmed", "[Security]\n  ShowFiles  =1\n", "Security", "ShowFiles", "1"},
        ReadCase{"crlf", "[Security]\r\nShowFiles=1\r\nAccesedPath=/srv\r\n", "Security", "AccesedPath", "/srv"},
        ReadCase{"byteOrderMark", "\xEF\xBB\xBF[Security]\nShowFiles=1\n", "Security", "ShowFiles", "1"},
        ReadCase{"emptyValue", "[Security]\nAccesedPath=\n", "Security", "AccesedPath", ""},
        ReadCase{"valueWithEquals", "[P]\nClubName=a=b\n", "P", "ClubName", "a=b"},
        ReadCase{"missingKey", "[Security]\nShowFiles=1\n", "Security", "AccesedPath", "<default>"},
        ReadCase{"missingSection", "[Security]\nShowFiles=1\n", "Personalization", "ClubName", "<default>"},
        ReadCase{"keyInOtherSection", "[A]\nx=1\n[B]\ny=2\n", "B", "x", "<default>"},
        ReadCase{"garbageLines", "junk\n[Security\n=\n[Security]\nno equals here\nShowFiles=0\n", "Security", "ShowFiles", "0"},
        ReadCase{"commentSkipped", "[Security]\n;ShowFiles=0\nShowFiles=1\n", "Security", "ShowFiles", "1"},
        ReadCase{"firstKeyWins", "[Security]\nShowFiles=0\nShowFiles=1\n", "Security", "ShowFiles", "0"},
        ReadCase{"firstSectionWins", "[S]\nk=first\n[S]\nk=second\n", "S", "k", "first"},
        ReadCase{"cp1251", "[Personalization]\nClubName=\xCA\xEB\xF3\xE1\n", "Personalization", "ClubName",
                 QStringLiteral("Клуб")},
        ReadCase{"emptyFile", "", "Security", "ShowFiles", "<default>"},
        // Lines are looked at in their bytes; the results are those of the
        // rules on the decoded text.
        ReadCase{"indentedHeader", "  [Security]  tail\n\tShowFiles\t=0\n", "Security", "ShowFiles", "0"},
        ReadCase{"unicodeBlankBeforeHeader", "\xC2\xA0[Security]\nShowFiles=0\n", "Security", "ShowFiles", "0"},
        ReadCase{"unicodeBlanksAroundKey", "[Security]\n\xE2\x80\x83ShowFiles\xC2\xA0=0\n", "Security", "ShowFiles", "0"},
        ReadCase{"cp1251BlankBeforeKey", "[Security]\n\xA0ShowFiles=0\n\xCA=1\n", "Security", "ShowFiles", "0"},
        ReadCase{"unicodeNamesIgnoreCase", "[Клуб]\nИмя=значение\n", "КЛУБ", "имя", QStringLiteral("значение")},
        ReadCase{"keyBeforeAnySection", "ShowFiles=0\n[Security]\nShowFiles=1\n", "Security", "ShowFiles", "1"},
        ReadCase{"bracketsInAValue", "[S]\nk=[x]\n", "S", "k", "[x]"},
        ReadCase{"brokenHeaderWithEqualsReadsAsKey", "[S]\n[k=1\n", "S", "[k", "1"},
        ReadCase{"crBeforeLastLineEnd", "[S]\nk=v\r", "S", "k", "v"},
        ReadCase{"valueOfCp1251File", "[S]\nk=\xCA\n", "S", "k", QStringLiteral("К")},
        ReadCase{"valueOfAFileThatIsNotUtf8Elsewhere", "[S]\nk=\xD0\x9A\n[T]\nz=\xFF\n", "S", "k", QStringLiteral("Рљ")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, MissingFileReadsDefaults)
{
    TempTree tree;
    platform::IniFile ini(tree.path(QStringLiteral("none.ini")));
    // A missing file is no error for a reader: the default comes back and no section exists.
    EXPECT_EQ(ini.readString(QStringLiteral("Security"), QStringLiteral("ShowFiles"), QStringLiteral("1")),
              QStringLiteral("1"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Security")));
}

TEST(IniFile, VeryLongValueReadsWhole)
{
    TempTree tree;
    // The value is plain ASCII, so its size in bytes equals the number of characters read back; a
    // fixed buffer anywhere on the way would shorten it.
    const QByteArray value(100000, 'x');
    platform::IniFile ini(tree.file(QStringLiteral("c.ini"), "[S]\nk=" + value + "\n"));
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("k"), {}).size(), value.size());
}

TEST(IniFile, WritesSectionsAndKeysInOrder)
{
    TempTree tree;
    const QString path = tree.path(QStringLiteral("config.ini"));
    platform::IniFile ini(path);
    // The file does not exist yet; the first write creates it together with the section.
    ini.writeString(QStringLiteral("Security"), QStringLiteral("ShowFiles"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("Security"), QStringLiteral("ShowHiddenObjects"), QStringLiteral("1"));
    // A null string writes "AccesedPath=" with nothing after it. The key stays in the file and is
    // not deleted.
    ini.writeString(QStringLiteral("Security"), QStringLiteral("AccesedPath"), QString());
    // A new section goes to the end, with no blank line before it, and text is written as UTF-8.
    ini.writeString(QStringLiteral("Personalization"), QStringLiteral("ClubName"), QStringLiteral("Клуб"));
    EXPECT_EQ(readAll(path), QStringLiteral("[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=\n"
                                            "[Personalization]\nClubName=Клуб\n")
                                 .toUtf8());
}

TEST(IniFile, WriteReplacesValueAndKeepsForeignLines)
{
    TempTree tree;
    const QString path = tree.file(QStringLiteral("c.ini"), "; admin notes\n[A]\nx=1\n\n[B]\ny=2\n");
    platform::IniFile ini(path);
    // Section and key are matched without regard to case, but the key line is rewritten in the
    // caller's spelling: "x=1" becomes "X=9", while the header stays "[A]".
    ini.writeString(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("9"));
    // A new key goes right after the last key of its section, ahead of the blank line, so the gap
    // before "[B]" is kept.
    ini.writeString(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3"));
    EXPECT_EQ(readAll(path), QByteArray("; admin notes\n[A]\nX=9\nz=3\n\n[B]\ny=2\n"));
}

TEST(IniFile, WriteIntoMissingFolderFailsWithPath)
{
    TempTree tree;
    const QString path = tree.path(QStringLiteral("no/such/dir/config.ini"));
    // The constructor stands outside the try block: naming a file in a missing folder must not
    // throw, only writing to it.
    platform::IniFile ini(path);
    try {
        ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        // FAIL() returns from the test, so the checks below run only after the expected exception.
        FAIL() << "write into a missing folder succeeded";
    } catch (const platform::IniWriteError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unable to write to ") + path);
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST(IniFile, ReadSectionListsKeysInOrder)
{
    TempTree tree;
    platform::IniFile ini(tree.file(QStringLiteral("c.ini"), "[S]\nb=1\na=2\nnoise\n[T]\nc=3\n"));
    // "noise" has no equals sign and is left out, and the list ends at the header of the next
    // section.
    EXPECT_EQ(ini.readSection(QStringLiteral("s")), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

TEST(IniFile, OutlineClassifiesEveryLineAsTheReaderSeesIt)
{
    TempTree tree;
    platform::IniFile ini(tree.file(QStringLiteral("c.ini"),
                                    "; note\r\n\n [ Security ] tail\nShowFiles = 1\n[Security\nAccesedPath /x\n# x=y\n=v\n"));
    using Kind = platform::IniLine::Kind;
    const QList<platform::IniLine> lines = ini.outline();
    // Line numbers start at 1 and count blank lines too. A '#' makes a comment even though "x=y"
    // follows, and "=v" is still a key, with an empty name. Comments and blanks carry no name; a
    // broken header and other text carry their whole line as the name.
    const std::vector<std::tuple<Kind, int, QString>> expected{
        {Kind::Comment, 1, {}},
        {Kind::Blank, 2, {}},
        {Kind::Section, 3, QStringLiteral("Security")},
        {Kind::Key, 4, QStringLiteral("ShowFiles")},
        {Kind::BrokenSection, 5, QStringLiteral("[Security")},
        {Kind::Other, 6, QStringLiteral("AccesedPath /x")},
        {Kind::Comment, 7, {}},
        {Kind::Key, 8, QString()},
    };
    // Asserted, because the loop below indexes `lines` by the size of `expected`.
    ASSERT_EQ(size_t(lines.size()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[qsizetype(i)].kind, std::get<0>(expected[i]));
        EXPECT_EQ(lines[qsizetype(i)].number, std::get<1>(expected[i]));
        EXPECT_EQ(lines[qsizetype(i)].name, std::get<2>(expected[i]));
    }
}

TEST(IniFile, OutlineJudgesALineThatStartsBeyondAsciiAsText)
{
    TempTree tree;
    // C2 A0 is a no-break space in UTF-8. It starts every line here, so the first byte says
    // nothing about the kind of line; only the decoded and trimmed text does.
    platform::IniFile ini(tree.file(QStringLiteral("c.ini"),
                                    "\xC2\xA0[Security]\n\xC2\xA0; note\n\xC2\xA0\n\xC2\xA0Key\xC2\xA0=v \n\xC2\xA0[x\n\xC2\xA0junk\n"));
    using Kind = platform::IniLine::Kind;
    const QList<platform::IniLine> lines = ini.outline();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0].kind, Kind::Section);
    EXPECT_EQ(lines[0].name, QStringLiteral("Security"));
    EXPECT_EQ(lines[1].kind, Kind::Comment);
    EXPECT_EQ(lines[2].kind, Kind::Blank);
    EXPECT_EQ(lines[3].kind, Kind::Key);
    EXPECT_EQ(lines[3].name, QStringLiteral("Key"));
    // The blank before the equals sign belongs to the key and is trimmed; the one at the end
    // belongs to the value and stays.
    EXPECT_EQ(lines[3].value, QStringLiteral("v "));
    EXPECT_EQ(lines[4].kind, Kind::BrokenSection);
    EXPECT_EQ(lines[4].name, QStringLiteral("[x"));
    EXPECT_EQ(lines[5].kind, Kind::Other);
    EXPECT_EQ(lines[5].name, QStringLiteral("junk"));
}

TEST(IniFile, ASnapshotReadsTheFileOnceAndSeesItsOwnWrites)
{
    TempTree tree;
    const QString path = tree.file(QStringLiteral("c.ini"), "[S]\nk=first\n");
    platform::IniFile ini(path);
    {
        // The content is taken when the snapshot is made, not at the first read: the file is
        // replaced on the next line, before anything was read, and "first" still comes back.
        const platform::IniFile::Snapshot reading(ini);
        tree.file(QStringLiteral("c.ini"), "[S]\nk=second\n");
        EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("k"), {}), QStringLiteral("first"));
        EXPECT_EQ(ini.outline().size(), 2);
        {
            // An inner snapshot neither reads the file again nor ends the outer one when it goes
            // out of scope.
            const platform::IniFile::Snapshot nested(ini);
            EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("k"), {}), QStringLiteral("first"));
        }
        EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("k"), {}), QStringLiteral("first"));
        // The write starts from the file on disk, not from the held content, so a change made
        // meanwhile by others is kept. The snapshot then shows the result, which is why "k" turns
        // from "first" to "second" below.
        ini.writeString(QStringLiteral("S"), QStringLiteral("j"), QStringLiteral("new"));
        EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("j"), {}), QStringLiteral("new"));
        EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("k"), {}), QStringLiteral("second"));
        // The write did not end the snapshot: this later change stays unseen until the scope
        // closes.
        tree.file(QStringLiteral("c.ini"), "[S]\nk=third\n");
        EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("k"), {}), QStringLiteral("second"));
    }
    // With the last snapshot gone, reads go to the file again.
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("k"), {}), QStringLiteral("third"));
}

TEST(IniFile, ScanDecodesOnlyWhatIsAskedFor)
{
    TempTree tree;
    platform::IniFile ini(tree.file(QStringLiteral("c.ini"), "[S]\nk = v\njunk\n"));
    QStringList seen;
    ini.scan([&](const platform::IniLineView& line) {
        // The kind is recorded as its number, so the expected strings depend on the order of the
        // enumerators: 2 is a section, 4 a key and 5 other text.
        seen << QStringLiteral("%1:%2").arg(line.number()).arg(int(line.kind()));
        // Name and value are requested for keys only. The name comes trimmed, the value with its
        // leading blank: "k = v" gives "k" and " v".
        if (line.kind() == platform::IniLine::Kind::Key)
            seen << line.name() << line.value();
    });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1:2"), QStringLiteral("2:4"), QStringLiteral("k"), QStringLiteral(" v"),
                                 QStringLiteral("3:5")}));
}

TEST(IniFile, OutlineOfAMissingFileIsEmpty)
{
    TempTree tree;
    // As with readString(), a missing file raises no error here; there are simply no lines.
    EXPECT_TRUE(platform::IniFile(tree.path(QStringLiteral("none.ini"))).outline().isEmpty());
}

} // namespace
