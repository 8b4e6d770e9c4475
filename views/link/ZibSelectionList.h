#pragma once

#include <QObject>
#include <QStringList>

// The paths ticked in the views' checkboxes, shared by every view of one
// link. Folder entries end in "/*" and cover everything inside the folder.
class TZibSelectionList : public QObject {
    Q_OBJECT
public:
    explicit TZibSelectionList(QObject* owner);

    const QStringList& Paths() const { return FPaths; }

private:
    QStringList FPaths;
};
