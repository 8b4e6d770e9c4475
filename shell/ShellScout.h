#pragma once

#include "shell/ShellGlobals.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QWidget;

// The engine's only exception; raised by SetFolder, SetFolderIDList and SetObjectName.
class EShellScoutError : public std::runtime_error {
public:
    explicit EShellScoutError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// The wildcard test of the name filter: '*' any run of characters, '?' one
// character, ASCII letters compared without regard to case.
bool MatchesMask(const QString& Name, const QString& Mask);

// The non-visual engine object: stands at one folder of the namespace and
// at most one current object inside it; every question about an object is
// asked of the current object. Bound to Computer from construction on.
// One engine object belongs to one thread.
class TShellScout : public QObject {
    Q_OBJECT
public:
    explicit TShellScout(QObject* AOwner = nullptr);
    ~TShellScout() override;

    // Marks the object as read from a form (its owner's window then shows the namespace's prompts).
    void Loaded();

    // ---- Binding
    const QString& Folder() const { return FFolder; }
    void SetFolder(const QString& Path);
    void SetFolderIDList(PCItemIDList Pidl);
    bool SetSpecialFolder(TZibShellFolder Value);
    IdListPtr GetFolderIDList() const;
    TZibShellFolder GetFolderSpecialFolder() const;

    // ---- Navigation
    bool GoUp();
    void SetAbsoluteIDList(PCItemIDList Pidl);
    bool EnterFolder();

    // ---- The current object
    void SetObjectIDList(PCItemIDList Pidl);
    IdListPtr GetObjectIDList() const;
    // Owned by the engine; valid until the object or the folder changes.
    PCItemIDList GetAbsoluteObjectIDList();
    TZibShellFolder GetObjectSpecialFolder();
    QString ObjectName() { return GetObjectName(); }
    QString GetObjectName();
    void SetObjectName(const QString& Name);
    QString GetNetResourceName() const;

    // ---- Enumeration and filter
    bool NextObject();
    bool MatchesFilter();
    QString GetFilter() const;
    void SetFilter(const QString& Value);
    QString Filter() const { return GetFilter(); }
    bool FileSystemOnly() const { return FFileSystemOnly; }
    void SetFileSystemOnly(bool Value) { FFileSystemOnly = Value; }

    // ---- Questions about the current object
    unsigned GetAttributes(unsigned Mask);
    bool IsFolder();
    bool IsHidden();
    bool IsLink();
    QString GetDisplayName();

    // ---- Properties
    QStringList& MultiObjects() { return FMultiObjects; }
    bool ShowErrorMessages() const { return FShowErrorMessages; }
    void SetShowErrorMessages(bool Value) { FShowErrorMessages = Value; }
    bool ShowContextMenuOnTop() const { return FShowContextMenuOnTop; }
    void SetShowContextMenuOnTop(bool Value) { FShowContextMenuOnTop = Value; }
    QString Version() const { return GetVersion(); }
    QString GetVersion() const;
    void SetVersion(const QString&) {}

    // The folder's interface (the views order items through its compareIds).
    platform::ShellFolder* ShellFolder() const { return FShellFolder.get(); }
    // The window the namespace may use for its own prompts; null for none.
    QWidget* GetOwnerWindow() const;

    bool ReadOnly = false;

private:
    void takeObject(IdListPtr object);

    QString FFolder;
    IdListPtr FFolderIDList;
    std::shared_ptr<platform::ShellFolder> FShellFolder;
    IdListPtr FObjectIDList;
    IdListPtr FAbsoluteIDList;
    std::unique_ptr<platform::IdEnumerator> FEnumList;
    bool FFileSystemOnly = false;
    QStringList FMultiObjects;
    QStringList FFilterMasks;
    bool FLoaded = false;
    int FHasSubFolders = -1;
    bool FShowErrorMessages = true;
    bool FShowContextMenuOnTop = false;
};
