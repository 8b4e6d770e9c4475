// The Exec key: freedesktop.org's desktop-entry quoting, escapes and
// field codes, and the desktop-entry reader.
#include "platform/launch/DesktopEntry.h"
#include "platform/launch/ExecLine.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// One command line and what it must split into. `malformed` defaults to false, so a good row gives
// two values and a bad one adds an empty list and true.
struct SplitCase {
    const char* exec;        // the value after the string escapes (UTF-8)
    QStringList expected;    // the arguments; ignored when malformed
    bool malformed = false;
};

// Percent-encoded: the test list that CTest reads must not hold
// backslashes, semicolons or line breaks.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << "Exec=" << QByteArray(c.exec).toPercentEncoding(" ").constData();
}

class ExecSplit : public ::testing::TestWithParam<SplitCase> {};

// A malformed line must give no value at all, not the arguments read up to the error.
TEST_P(ExecSplit, Tokenises)
{
    const SplitCase& c = GetParam();
    const auto result = splitExecLine(QString::fromUtf8(c.exec));
    if (c.malformed) {
        // The streamed text is evaluated only when the check fails, that is when there is a value,
        // so reading `result` here is valid.
        EXPECT_FALSE(result.has_value()) << c.exec << " gave " << result->join(u'|').toStdString();
        return;
    }
    // Fatal, because the next check dereferences the result.
    ASSERT_TRUE(result.has_value()) << c.exec;
    EXPECT_EQ(*result, c.expected) << c.exec << " gave " << result->join(u'|').toStdString();
}

// Quotes may open in mid-argument: a"b c"d is the single argument "ab cd". A dropped code leaves
// the text around it, so --icon=%i becomes "--icon=", while a code standing alone makes no
// argument; in %i"" it is the quotes that make the empty one. Among the malformed rows, "%f" and
// an empty pair of quotes fail because the first word must name a program, and in "open\" the
// escaped quote does not close the string.
const SplitCase kSplitCases[] = {
    // plain words, runs of spaces and tabs
    {"app", {"app"}},
    {"app  one\ttwo  ", {"app", "one", "two"}},
    {"  /usr/bin/app -x", {"/usr/bin/app", "-x"}},
    // double quotes: whole and partial arguments, empty argument
    {"\"/opt/my game/run\" --level 2", {"/opt/my game/run", "--level", "2"}},
    {"app a\"b c\"d", {"app", "ab cd"}},
    {"app \"\"", {"app", ""}},
    // escapes inside quotes: \" \` \$ \\ ; any other backslash is kept
    {"app \"say \\\"hi\\\"\"", {"app", "say \"hi\""}},
    {"app \"\\`cmd\\` \\$HOME \\\\\"", {"app", "`cmd` $HOME \\"}},
    {"app \"C:\\Games\"", {"app", "C:\\Games"}},
    // reserved characters are fine inside quotes and are never interpreted
    {"app \"a;b|c&d>e<f*g?h#i(j)k~l'm\"", {"app", "a;b|c&d>e<f*g?h#i(j)k~l'm"}},
    {"sh -c \"echo $HOME\"", {"sh", "-c", "echo $HOME"}},
    // a backslash outside quotes takes the next character literally
    {"app a\\ b", {"app", "a b"}},
    {"wine C:\\\\windows\\\\start.exe", {"wine", "C:\\windows\\start.exe"}},
    {"app \\;", {"app", ";"}},
    // field codes: file codes and deprecated/unused codes dropped
    {"app %f", {"app"}},
    {"app %F", {"app"}},
    {"app %u --new", {"app", "--new"}},
    {"app %U", {"app"}},
    {"app %i %c %k", {"app"}},
    {"app %d %D %n %N %v %m", {"app"}},
    {"app --icon=%i --file=%f", {"app", "--icon=", "--file="}},
    {"app %i\"\"", {"app", ""}},
    // "%%" is a percent sign, inside quotes as well
    {"app 100%%", {"app", "100%"}},
    {"app \"50%% off\"", {"app", "50% off"}},
    {"app %%f", {"app", "%f"}},
    // non-ASCII
    {"игра --имя \"Привет мир\"", {"игра", "--имя", "Привет мир"}},

    // malformed
    {"", {}, true},
    {"   ", {}, true},
    {"%f", {}, true},
    {"%f app", {}, true},
    {"%i", {}, true},
    {"\"\" x", {}, true},
    {"app \"open", {}, true},
    {"app \"open\\\"", {}, true},
    {"app \\", {}, true},
    {"app %", {}, true},
    {"app %x", {}, true},
    {"app %Z", {}, true},
    {"app \"%f\"", {}, true},
    {"app \"%u\"", {}, true},
    {"app \"100%\"", {}, true},
    {"app a;b", {}, true},
    {"app ; rm -rf ~", {}, true},
    {"app $HOME", {}, true},
    {"app `id`", {}, true},
    {"app 'quoted'", {}, true},
    {"app a|b", {}, true},
    {"app a&b", {}, true},
    {"app > log", {}, true},
    {"app < in", {}, true},
    {"app ~/x", {}, true},
    {"app *.txt", {}, true},
    {"app what?", {}, true},
    {"app #comment", {}, true},
    {"app (x)", {}, true},
    {"app one\ntwo", {}, true},
};

// No name function is given, so the tests are numbered by row: a row inserted in the middle
// renumbers those after it. The printer above supplies the readable text.
INSTANTIATE_TEST_SUITE_P(Table, ExecSplit, ::testing::ValuesIn(kSplitCases));

// Unlike plain splitting, which drops the file codes, this call puts the document in their place.
// %f and %F give the path; %U gives its URL.
TEST(ExecLine, FileCodesBecomeThePathOrItsUrl)
{
    // Holds what could go wrong if the path were put in before splitting: a blank would cut it in
    // two, and "$" and ";" outside quotes would make the line malformed. It must come out as one
    // unchanged argument.
    const QByteArray path = "/srv/Игры/-my file $x;.txt";
    // The expected URL is computed, so two checks further down confirm independently that it has
    // the file scheme and that its blank is encoded.
    const QByteArray url = QUrl::fromLocalFile(QString::fromUtf8(path)).toEncoded();

    auto args = execArgumentsForFile(QStringLiteral("app --open %f"), path);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (QList<QByteArray>{"app", "--open", path}));

    args = execArgumentsForFile(QStringLiteral("app %F"), path);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (QList<QByteArray>{"app", path}));

    args = execArgumentsForFile(QStringLiteral("app --file=%f %i"), path);
    ASSERT_TRUE(args);
    // The lone %i vanishes without leaving an empty argument, so two arguments remain, and the
    // path joined to "--file=" is not added again at the end.
    EXPECT_EQ(*args, (QList<QByteArray>{"app", "--file=" + path}));

    args = execArgumentsForFile(QStringLiteral("app %U"), path);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (QList<QByteArray>{"app", url}));
    EXPECT_TRUE(url.startsWith("file:///srv/"));
    EXPECT_FALSE(url.contains(' '));

    // No file code: the path comes last, as one argument.
    args = execArgumentsForFile(QStringLiteral("app --new-window"), path);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (QList<QByteArray>{"app", "--new-window", path}));

    // "%%f" is text, not a file code.
    args = execArgumentsForFile(QStringLiteral("app %%f"), path);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (QList<QByteArray>{"app", "%f", path}));

    // A file code inside quotes makes the whole line malformed here too, as it does when
    // splitting.
    EXPECT_FALSE(execArgumentsForFile(QStringLiteral("app \"%f\""), path));
}

// A file name is a string of bytes. Passing it through a QString would replace bytes that are not
// UTF-8, and the program would be given the name of a file that does not exist.
TEST(ExecLine, NonUtf8PathsKeepTheirBytes)
{
    // Neither \xe9 nor \xff is valid UTF-8 here. The "%" in the name must not be taken for a field
    // code once the path is in place.
    const QByteArray path = "/tmp/caf\xe9 \xff%.txt";
    auto args = execArgumentsForFile(QStringLiteral("app %f"), path);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->at(1), path);

    args = execArgumentsForFile(QStringLiteral("app %u"), path);
    ASSERT_TRUE(args);
    // Byte by byte: E9 becomes %E9, the blank %20, FF %FF and the percent sign %25.
    EXPECT_EQ(args->at(1), QByteArray("file:///tmp/caf%E9%20%FF%25.txt"));
    EXPECT_EQ(QByteArray::fromPercentEncoding(args->at(1).mid(7)), path);
}

// Runs one entry through both stages, first the reader's string escapes and then the command
// line's quoting.
TEST(DesktopEntry, ReadsTheDesktopEntryGroup)
{
    // Each odd line checks a rule: blanks around "=" do not count, Name[xx] does not replace Name,
    // the first of two Exec keys wins, and keys of a later group are not read. The separator that
    // ends MimeType adds no empty type.
    const QByteArray text = "# comment before the group\n"
                            "\n"
                            "[Desktop Entry]\n"
                            "Type = Application\n"
                            "Name=Game\n"
                            "Name[xx]=Other\n"
                            "Exec=\"/opt/a\\\\\\\\b/game\" --title=Big\\sGame %U\n"
                            "Path=/opt/game\n"
                            "Terminal=true\n"
                            "Hidden=false\n"
                            "MimeType=text/plain;image/png;\n"
                            "Exec=ignored second value\n"
                            "[Desktop Action New]\n"
                            "Exec=other\n";
    const auto entry = DesktopEntry::parse(text);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isApplication());
    EXPECT_EQ(entry->name, QStringLiteral("Game"));
    // The halfway state: the four backslashes in the file are two here, and the quotes and %U are
    // still in place for the splitter.
    EXPECT_EQ(entry->exec, QStringLiteral("\"/opt/a\\\\b/game\" --title=Big Game %U"));
    EXPECT_EQ(entry->path, QStringLiteral("/opt/game"));
    EXPECT_TRUE(entry->terminal);
    EXPECT_FALSE(entry->hidden);
    EXPECT_EQ(entry->mimeTypes, (QStringList{"text/plain", "image/png"}));

    // Four backslashes in the file are one in the argument; \s became a
    // space before quoting, so it separates arguments.
    const auto args = splitExecLine(entry->exec);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (QStringList{"/opt/a\\b/game", "--title=Big", "Game"}));
}

// Comments and blank lines may come before the group, as in the test above, but neither another
// group nor a key may.
TEST(DesktopEntry, FirstGroupMustBeDesktopEntry)
{
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nType=Application\n[Desktop Entry]\nType=Application\n"));
    EXPECT_FALSE(DesktopEntry::parse("Type=Application\nExec=x\n"));
    EXPECT_FALSE(DesktopEntry::parse(""));
    // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read
    // as part of the escape.
    EXPECT_FALSE(DesktopEntry::parse("\x7f" "ELF\x02\x01\x01"));
    // A link is a well-formed entry, so it parses; rejecting it as something to run is left to the
    // caller through isApplication().
    const auto link = DesktopEntry::parse("[Desktop Entry]\nType=Link\nURL=http://example.org\n");
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->isApplication());
}

// With the mark left in, the first line would not begin with "["; with the carriage return left
// in, the last argument would be "-x\r".
TEST(DesktopEntry, ToleratesAByteOrderMarkAndCrLf)
{
    const auto entry = DesktopEntry::parse("\xEF\xBB\xBF[Desktop Entry]\r\nType=Application\r\nExec=game -x\r\n");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isApplication());
    EXPECT_EQ(entry->exec, QStringLiteral("game -x"));
}

TEST(DesktopEntry, StringEscapes)
{
    // Known escapes turn into a blank, tab, line feed, carriage return and a single backslash. The
    // unknown \q keeps its backslash, and so does a backslash at the very end with nothing to
    // escape.
    EXPECT_EQ(unescapeDesktopString(QStringLiteral("a\\sb\\tc\\nd\\re\\\\f\\qg\\")),
              QStringLiteral("a b\tc\nd\re\\f\\qg\\"));
}

} // namespace
