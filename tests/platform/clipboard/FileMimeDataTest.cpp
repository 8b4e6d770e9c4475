// The data object of files: what other file managers read from us, and
// what we read from them.
#include "platform/clipboard/FileMimeData.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform;

QByteArray format(const QMimeData& data, const char* name)
{
    return data.data(QString::fromLatin1(name));
}

TEST(FileMimeData, WritesEveryFormatByteForByte)
{
    // The third path holds Latin-1 bytes that are not valid UTF-8, so it can only survive if paths
    // are handled as bytes and never pass through QString.
    const QList<QByteArray> paths = {"/srv/Games/a b.txt", "/srv/Games/Дело #1%;$x", QByteArray("/srv/\xe9t\xe9")};
    const std::unique_ptr<QMimeData> copy = filemime::make(paths, false);
    // Each URI ends in CR LF, the last one too. Bytes outside ASCII are escaped one by one, and so
    // are '#', '%', ';' and '$', while '/' stays as it is.
    const QByteArray uris = "file:///srv/Games/a%20b.txt\r\n"
                            "file:///srv/Games/%D0%94%D0%B5%D0%BB%D0%BE%20%231%25%3B%24x\r\n"
                            "file:///srv/%E9t%E9\r\n";
    EXPECT_EQ(format(*copy, filemime::kUriList), uris);
    // The GNOME list differs from the URI list in its framing: the verb comes first, lines are
    // parted by a bare LF, and nothing follows the last URI.
    EXPECT_EQ(format(*copy, filemime::kGnomeCopiedFiles),
              "copy\nfile:///srv/Games/a%20b.txt\nfile:///srv/Games/%D0%94%D0%B5%D0%BB%D0%BE%20%231%25%3B%24x\n"
              "file:///srv/%E9t%E9");
    EXPECT_EQ(format(*copy, filemime::kKdeCutSelection), "0");
    // Text is UTF-8: the byte that is not shows as U+FFFD (EF BF BD).
    EXPECT_EQ(format(*copy, filemime::kPlainText),
              "/srv/Games/a b.txt\n/srv/Games/Дело #1%;$x\n/srv/\xEF\xBF\xBDt\xEF\xBF\xBD");

    const std::unique_ptr<QMimeData> cut = filemime::make({"/a"}, true);
    EXPECT_EQ(format(*cut, filemime::kGnomeCopiedFiles), "cut\nfile:///a");
    EXPECT_EQ(format(*cut, filemime::kKdeCutSelection), "1");
    EXPECT_EQ(format(*cut, filemime::kUriList), "file:///a\r\n");
}

TEST(FileMimeData, WhatWeWriteReadsBackExactly)
{
    // Names that break careless quoting or splitting. The newline matters most: unescaped, it
    // would cut one entry of the line-based formats into two.
    const QList<QByteArray> paths = {"/x/-leading", "/x/quo\"te's", QByteArray("/x/\xff\xfe raw"), "/x/new\nline"};
    for (const bool cut : {false, true}) {
        // The data object is a temporary that dies at the end of this statement, so the contents
        // have to own their paths for the checks below.
        const filemime::Contents back = filemime::read(filemime::make(paths, cut).get());
        EXPECT_EQ(back.localPaths, paths);
        EXPECT_EQ(back.cut, cut);
        EXPECT_TRUE(back.others.isEmpty());
    }
}

bool IsValidUtf8(const QByteArray& bytes)
{
    // Stateless makes each call stand alone, so no half-read character is carried over to a later
    // one.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a proxy, and the decoding happens when it is turned into a QString. That
    // must come before hasError() is asked.
    const QString decoded = utf8.decode(bytes);
    // The round trip backs up the error flag: a byte replaced by U+FFFD encodes to EF BF BD and no
    // longer equals the input.
    return !utf8.hasError() && decoded.toUtf8() == bytes;
}

TEST(FileMimeData, TheTextIsUtf8WhileTheUrisKeepEveryByte)
{
    struct Case {
        const char* what;
        QByteArray path;
        QString text; // what text/plain shows
    };
    const QChar bad = QChar::ReplacementCharacter;
    // Each byte that belongs to no valid character gives one U+FFFD. In D0 D0 94 the first D0 is
    // replaced and D0 94 still reads as one letter; the overlong C0 AF gives two signs and never a
    // slash.
    const std::vector<Case> cases = {
        {"plain ASCII", "/srv/a.txt", QStringLiteral("/srv/a.txt")},
        {"Cyrillic and a sign", "/srv/Игры/сохранение №1", QStringLiteral("/srv/Игры/сохранение №1")},
        {"four bytes", "/srv/\xF0\x9F\x8E\xAE.sav", QStringLiteral("/srv/") + QString::fromUcs4(U"\U0001F3AE") + ".sav"},
        {"Latin-1 bytes", "/srv/caf\xE9 cr\xE8me", QStringLiteral("/srv/caf") + bad + " cr" + bad + "me"},
        {"bytes that never start a character", "/x/\xFF\xFE raw", QStringLiteral("/x/") + bad + bad + " raw"},
        {"a character cut short at the end", "/x/ab\xD0", QStringLiteral("/x/ab") + bad},
        {"a character cut short before another", "/x/\xD0\xD0\x94", QStringLiteral("/x/") + bad + QStringLiteral("Д")},
        {"an overlong slash", "/x/\xC0\xAF", QStringLiteral("/x/") + bad + bad},
    };
    // Both lists grow in the same order, so the joined lines can be compared with the text made
    // from all the paths at once.
    QList<QByteArray> paths;
    QStringList lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<QMimeData> data = filemime::make({c.path}, false);
        const QByteArray text = format(*data, filemime::kPlainText);
        EXPECT_TRUE(IsValidUtf8(text));
        EXPECT_EQ(QString::fromUtf8(text), c.text);
        EXPECT_EQ(data->text(), c.text);
        EXPECT_EQ(filemime::read(data.get()).localPaths, QList<QByteArray>{c.path});
        paths << c.path;
        lines << c.text;
    }
    // Several paths: one line each; the URI formats still give every byte back.
    const std::unique_ptr<QMimeData> all = filemime::make(paths, true);
    EXPECT_TRUE(IsValidUtf8(format(*all, filemime::kPlainText)));
    EXPECT_EQ(QString::fromUtf8(format(*all, filemime::kPlainText)), lines.join(u'\n'));
    const filemime::Contents back = filemime::read(all.get());
    EXPECT_EQ(back.localPaths, paths);
    EXPECT_TRUE(back.cut);
    // The full object also carries the GNOME list, which read() prefers. Copying the URI list
    // alone into a new object proves that this format is enough to restore every path.
    QMimeData uriListOnly;
    uriListOnly.setData(QString::fromLatin1(filemime::kUriList), format(*all, filemime::kUriList));
    EXPECT_EQ(filemime::read(&uriListOnly).localPaths, paths);
}

// One clipboard offer as another program would write it, with the result expected from read().
// `others` counts the URIs that were seen but are not usable as local paths.
struct ForeignCase {
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> formats;
    bool cut;
    QList<QByteArray> paths;
    int others;
};

TEST(FileMimeData, ReadsWhatOtherFileManagersWrite)
{
    // The cut flag comes from the verb of the GNOME list or, with a plain URI list, from the
    // separate KDE format; with neither it is false. An unknown verb such as "move" voids the
    // whole GNOME list. Comment lines are skipped without being counted, whereas https, sftp and a
    // foreign host each add one to `others`, which makes 3. Plain text that looks like a path is
    // not taken for a file.
    const std::vector<ForeignCase> cases = {
        {"GNOME copy", {{filemime::kGnomeCopiedFiles, "copy\nfile:///home/u/a.txt\nfile:///home/u/b%20c"}}, false,
         {"/home/u/a.txt", "/home/u/b c"}, 0},
        {"GNOME cut with trailing newline", {{filemime::kGnomeCopiedFiles, "cut\nfile:///home/u/a.txt\n"}}, true,
         {"/home/u/a.txt"}, 0},
        {"KDE cut",
         {{filemime::kUriList, "file:///home/u/a.txt\r\nfile:///home/u/b.txt\r\n"}, {filemime::kKdeCutSelection, "1"}},
         true, {"/home/u/a.txt", "/home/u/b.txt"}, 0},
        {"KDE copy", {{filemime::kUriList, "file:///home/u/a.txt\r\n"}, {filemime::kKdeCutSelection, "0"}}, false,
         {"/home/u/a.txt"}, 0},
        {"plain URI list with a comment and localhost",
         {{filemime::kUriList, "# from a browser\nfile://localhost/tmp/x\n"}}, false, {"/tmp/x"}, 0},
        {"GNOME list wins over the URI list",
         {{filemime::kGnomeCopiedFiles, "cut\nfile:///g"}, {filemime::kUriList, "file:///u\r\n"}}, true, {"/g"}, 0},
        {"remote and other schemes are no local files",
         {{filemime::kUriList, "https://example.org/a\r\nfile://otherhost/b\r\nfile:///c\r\nsftp://h/d\r\n"}}, false,
         {"/c"}, 3},
        {"a malformed GNOME list falls back to the URI list",
         {{filemime::kGnomeCopiedFiles, "move\nfile:///g"}, {filemime::kUriList, "file:///u\r\n"}}, false, {"/u"}, 0},
        {"text only", {{filemime::kPlainText, "/etc/passwd"}}, false, {}, 0},
        {"an encoded NUL is refused", {{filemime::kUriList, "file:///a%00b\r\n"}}, false, {}, 1},
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        for (const auto& [name, bytes] : c.formats)
            data.setData(QString::fromLatin1(name), bytes);
        const filemime::Contents contents = filemime::read(&data);
        EXPECT_EQ(contents.cut, c.cut);
        EXPECT_EQ(contents.localPaths, c.paths);
        EXPECT_EQ(contents.others.size(), c.others);
    }
    // A null data object is accepted and reads as having no files.
    EXPECT_FALSE(filemime::read(nullptr).hasFiles());
}

TEST(FileClipboard, PutsReadsAndClearsTheSystemClipboard)
{
    fileclipboard::put({"/a/one", "/a/two"}, true);
    // The clipboard owns this object, so it is used only before clear() replaces the contents.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(format(*data, filemime::kGnomeCopiedFiles), "cut\nfile:///a/one\nfile:///a/two");
    const filemime::Contents contents = fileclipboard::contents();
    EXPECT_TRUE(contents.cut);
    EXPECT_EQ(contents.localPaths, (QList<QByteArray>{"/a/one", "/a/two"}));
    fileclipboard::clear();
    EXPECT_FALSE(fileclipboard::contents().hasFiles());
}

} // namespace
