// The MIME types the namespace gives files (and so their "Тип" column and
// icons), beside the types the desktop's other file managers see: GLib's
// (`gio info`, what Nautilus, Thunar and PCManFM ask), on the same files —
// names with and without extensions, empty files, names that are not
// UTF-8, scripts by their first line, pictures and archives by their
// bytes, a folder, links, a pipe, a desktop entry. Both read
// shared-mime-info's database; where the name and the content disagree
// both follow the name.
//
// Links are compared as links (`gio info -n`): a symbolic link is the
// explorer's shortcut, typed as a link whatever it leads to; gio without
// -n would give its target's type.
//
// One difference by design: an empty file whose name says nothing is
// application/x-zerosize ("Пустой документ") here, as shared-mime-info
// names it and Qt and KDE's file manager type it; GLib calls it text/plain
// on purpose, so that a new empty file opens in a text editor. The table
// says what gio answers there, so a change on either side shows.
#include "platform/namespace/ItemInfo.h"
#include "tests/support/TempTree.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

#include <cctype>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

enum class Kind { File, Folder, Link, Fifo };

struct Case {
    QByteArray name; // raw bytes: some are not UTF-8
    QByteArray content;
    Kind kind = Kind::File;
    QByteArray linkTarget = {};
    const char* ours = nullptr; // where we differ from gio by design: our type
};

const QByteArray kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
const QByteArray kJpeg("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);
const QByteArray kGzip("\x1f\x8b\x08\0\0\0\0\0\0\x03\x03\0\0\0\0\0\0\0\0\0", 20);
const QByteArray kZip("PK\x03\x04\x14\0\0\0\0\0\0\0!\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0a", 31);
const QByteArray kBinary("\0\x01\x02\x03\xfe\xff\0\0\x10\x11\x12\0garbage\0\0\x7f", 21);

QList<Case> cases()
{
    return {
        {"notes.txt", "Просто текст.\n"},
        {"\xd0\xba\xd0\xb8\xd1\x80\xd0\xb8\xd0\xbb\xd0\xbb\xd0\xb8\xd1\x86\xd0\xb0.txt", "текст\n"}, // «кириллица.txt»
        {"text-without-extension", "Plain words, nothing else.\n"},
        {"cp1251-text", "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0!\n"}, // «Привет, мир!» in the Windows code page
        {"README", "Read me first.\n"},
        {"Makefile", "all:\n\ttrue\n"},
        {"empty", {}, Kind::File, {}, "application/x-zerosize"},
        {"empty.txt", {}},
        {"script", "#!/bin/sh\necho hello\n"},
        {"tool", "#!/usr/bin/env python3\nprint('hello')\n"},
        {"report.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"},
        {"pdf-without-extension", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"},
        {"picture", kPng},
        {"PHOTO.JPG", kJpeg},
        {"png-named.txt", kPng},
        {"archive.tar.gz", kGzip},
        {"zip-without-extension", kZip},
        {"binary", kBinary},
        {"page.HTML", "<html><body>x</body></html>\n"},
        {"launcher.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=x\n"},
        {"caf\xe9", "not UTF-8 in the name, text inside\n"},
        {"caf\xe9.png", kPng},
        {"caf\xe9-empty", {}, Kind::File, {}, "application/x-zerosize"},
        {"caf\xe9-picture", kPng},
        {"folder", {}, Kind::Folder},
        {"link-to-text", {}, Kind::Link, "notes.txt"},
        {"link-to-folder", {}, Kind::Link, "folder"},
        {"dangling-link", {}, Kind::Link, "no-such-file"},
        {"pipe", {}, Kind::Fifo},
    };
}

bool make(const QByteArray& folder, const Case& c)
{
    const QByteArray path = folder + '/' + c.name;
    switch (c.kind) {
    case Kind::Folder: return ::mkdir(path.constData(), 0755) == 0;
    case Kind::Link: return ::symlink(c.linkTarget.constData(), path.constData()) == 0;
    case Kind::Fifo: return ::mkfifo(path.constData(), 0644) == 0;
    case Kind::File: break;
    }
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, c.content.constData(), std::size_t(c.content.size())) == c.content.size();
    ::close(fd);
    return written;
}

// A file URI of the path's bytes, whatever they are.
QString fileUri(const QByteArray& path)
{
    QString uri = QStringLiteral("file://");
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("/-._~", c))
            uri += QLatin1Char(c);
        else
            uri += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return uri;
}

// The types gio gives the files at `paths`, by path; the paths go to gio
// as file URIs, which carry any bytes.
QHash<QByteArray, QString> gioTypes(const QString& gio, const QList<QByteArray>& paths, QString& error)
{
    QStringList arguments = {QStringLiteral("info"), QStringLiteral("-n"), QStringLiteral("-a"),
                             QStringLiteral("standard::content-type")};
    for (const QByteArray& path : paths)
        arguments << fileUri(path);
    QProcess process;
    process.start(gio, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        error = QStringLiteral("gio failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    QHash<QByteArray, QString> types;
    QByteArray current;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(u"uri: file://"))
            current = QByteArray::fromPercentEncoding(line.mid(12).toLatin1());
        else if (const QString key = QStringLiteral("standard::content-type: "); line.trimmed().startsWith(key))
            types.insert(current, line.trimmed().mid(key.size()));
    }
    return types;
}

TEST(MimeTypePeer, EveryFileIsTypedAsGioTypesIt)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed (the Debian package libglib2.0-bin)";
    TempTree tree;
    const QByteArray folder = QFile::encodeName(tree.folder(QStringLiteral("types")));
    const QList<Case> table = cases();
    QList<QByteArray> paths;
    for (const Case& c : table) {
        ASSERT_TRUE(make(folder, c)) << c.name.toStdString();
        paths << folder + '/' + c.name;
    }

    QString error;
    const QHash<QByteArray, QString> peer = gioTypes(gio, paths, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (qsizetype i = 0; i < table.size(); ++i) {
        const QByteArray& path = paths[i];
        const QString ours = platform::info::mimeTypeOf(path, platform::info::statusOf(path)).name();
        ASSERT_TRUE(peer.contains(path)) << "gio did not answer for " << table[i].name.toStdString();
        if (table[i].ours) {
            EXPECT_EQ(ours.toStdString(), table[i].ours) << "for " << table[i].name.toStdString();
            EXPECT_EQ(peer.value(path).toStdString(), "text/plain") << "gio, for " << table[i].name.toStdString();
            continue;
        }
        EXPECT_EQ(ours.toStdString(), peer.value(path).toStdString()) << "for " << table[i].name.toStdString();
    }
    // The temporary folder cannot remove names it cannot decode.
    for (const QByteArray& path : paths)
        ::unlink(path.constData());
}

} // namespace
