#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// One object the properties dialog describes, as the caller's namespace
// knows it. The dialog reads everything else (size, dates, permissions,
// link targets, volume space) from the file system itself.
struct PropertiesSubject {
    enum class Kind {
        File,    // any file-system object that is not one of the others
        Folder,
        Link,    // a shortcut: a symbolic link
        Volume,  // a mount point
        Virtual, // no path: "Компьютер", "Сеть", "Корзина"
        Trashed, // an item of the Trash
    };

    Kind kind = Kind::File;
    QString displayName;  // empty: the last component of `path`
    QString typeName;     // as the namespace describes it ("Текстовый документ"); empty: looked up
    QByteArray path;      // raw bytes; the trashed copy for Trashed; empty for Virtual
    QString location;     // the folder holding it, for display (the original folder for Trashed)
    QString deletionDate; // Trashed only, already formatted; empty: read from the trash's record
};

} // namespace platform
