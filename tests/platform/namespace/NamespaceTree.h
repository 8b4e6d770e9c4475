#pragma once

#include "platform/namespace/ShellNamespace.h"
#include "tests/support/TempTree.h"

#include <QFile>

// A small world for namespace tests inside a temporary tree:
//   home/            the home folder; home/Desktop its desktop folder
//   home/Documents   the personal folder
//   vol/             a user-visible volume (besides "/")
//   net/             a mounted network file system
//   home/.local/share/Trash   the home trash with one trashed file
struct NamespaceTree {
    TempTree tree;

    NamespaceTree()
    {
        tree.folder(QStringLiteral("home/Desktop"));
        tree.file(QStringLiteral("home/Desktop/note.txt"), "n");
        tree.file(QStringLiteral("home/Documents/report.txt"), "r");
        tree.file(QStringLiteral("vol/sub/file.txt"), "f");
        tree.folder(QStringLiteral("net/share"));
        tree.file(QStringLiteral("home/.local/share/Trash/files/old.txt"), "o");
        tree.file(QStringLiteral("home/.local/share/Trash/info/old.txt.trashinfo"),
                  "[Trash Info]\nPath=" + bytes("home/Documents/old.txt") + "\nDeletionDate=2024-05-01T10:00:00\n");
    }

    QByteArray bytes(const QString& relative = {}) const { return QFile::encodeName(tree.path(relative)); }

    platform::NamespacePlaces places() const
    {
        platform::NamespacePlaces p;
        p.home = bytes(QStringLiteral("home"));
        p.desktopDir = bytes(QStringLiteral("home/Desktop"));
        const QByteArray vol = bytes(QStringLiteral("vol"));
        const QByteArray net = bytes(QStringLiteral("net"));
        p.volumes = [vol, net] { return platform::VolumeLists{{"/", vol}, {net}}; };
        const QByteArray trash = bytes(QStringLiteral("home/.local/share/Trash"));
        p.trashDirectories = [trash] { return std::vector<platform::TrashDirectory>{{trash, {}}}; };
        p.specialFolders[platform::CSIDL_PERSONAL] = bytes(QStringLiteral("home/Documents"));
        p.specialFolders[platform::CSIDL_DESKTOPDIRECTORY] = p.desktopDir;
        return p;
    }
};
