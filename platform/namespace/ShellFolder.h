#pragma once

#include "platform/namespace/IdList.h"
#include "platform/namespace/ShellTypes.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <span>

namespace platform {

// Delivers the items of one folder, one relative identifier list at a time.
// Owned by one caller; not shared between threads.
class IdEnumerator {
public:
    virtual ~IdEnumerator() = default;
    // S_OK with the next item in `item`; S_FALSE (and no item) at the end;
    // a failure when reading the folder broke off.
    virtual HRESULT next(IdListPtr& item) = 0;
};

// A folder of the namespace. Shared between its users (std::shared_ptr);
// every operation is safe to call from several threads at once.
class ShellFolder {
public:
    virtual ~ShellFolder() = default;

    // The folder's own canonical absolute identifier list.
    virtual const IdList* absoluteIdList() const = 0;
    // The folder's file-system path (raw bytes), empty for a virtual folder.
    virtual QByteArray fileSystemPath() const = 0;

    // Turns a name into an identifier list relative to this folder (the
    // desktop takes absolute paths and the virtual folders' parsing names).
    virtual HRESULT parseDisplayName(const QString& name, IdListPtr& out) const = 0;
    // Starts an enumeration of the items that `flags` (SHCONTF_*) ask for.
    virtual HRESULT enumObjects(SHCONTF flags, std::unique_ptr<IdEnumerator>& out) const = 0;
    // Binds to the folder that `relative` names below this one.
    virtual HRESULT bindToObject(const IdList* relative, std::shared_ptr<ShellFolder>& out) const = 0;
    // Orders two relative lists by a column: the low 16 bits of a successful
    // result hold the signed order (compareOrder()).
    virtual HRESULT compareIds(int column, const IdList* a, const IdList* b) const = 0;
    // Attributes (SFGAO_*) of one or several items: `inOut` holds the bits
    // asked for and comes back with those that all items have.
    virtual HRESULT getAttributesOf(std::span<const IdList* const> items, SFGAOF& inOut) const = 0;
    // An item's name for display (SHGDN_NORMAL / SHGDN_INFOLDER), for
    // editing, or for parsing (SHGDN_FORPARSING).
    virtual HRESULT getDisplayNameOf(const IdList* item, SHGDNF flags, QString& name) const = 0;
    // Renames an item inside this folder; `newItem` (may be null) receives its new item.
    virtual HRESULT setNameOf(const IdList* item, const QString& name, SHGDNF flags, IdListPtr* newItem) const = 0;
    // The file name (raw bytes) of an item that stands for a file or folder;
    // false for virtual items and volumes.
    virtual bool fileNameOf(const IdList* item, QByteArray& name) const = 0;
};

} // namespace platform
