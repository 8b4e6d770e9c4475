#pragma once

#include "platform/namespace/ItemData.h"
#include "platform/namespace/ShellFolder.h"

#include <QSet>

#include <mutex>

namespace platform {

class ShellNamespace;

namespace detail {

enum class FolderKind { Desktop, Computer, Network, Trash, FileSystem };

// The one folder class behind every place of the namespace. What an item
// is and how it answers depends on the item's own kind (items describe
// themselves); what a folder holds depends on the folder's kind.
class NamespaceFolder final : public ShellFolder,
                              public ShellColumns,
                              public std::enable_shared_from_this<NamespaceFolder> {
public:
    NamespaceFolder(std::shared_ptr<const ShellNamespace> ns, FolderKind kind, IdListPtr absolute, QByteArray path);

    const IdList* absoluteIdList() const override { return m_absolute.get(); }
    QByteArray fileSystemPath() const override { return m_path; }

    HRESULT parseDisplayName(const QString& name, IdListPtr& out) const override;
    HRESULT enumObjects(SHCONTF flags, std::unique_ptr<IdEnumerator>& out) const override;
    HRESULT bindToObject(const IdList* relative, std::shared_ptr<ShellFolder>& out) const override;
    HRESULT compareIds(int column, const IdList* a, const IdList* b) const override;
    bool appendSortKey(const IdList* item, QByteArray& key, bool tieBreak = true) const override;
    HRESULT getAttributesOf(std::span<const IdList* const> items, SFGAOF& inOut) const override;
    HRESULT getDisplayNameOf(const IdList* item, SHGDNF flags, QString& name) const override;
    HRESULT setNameOf(const IdList* item, const QString& name, SHGDNF flags, IdListPtr* newItem) const override;
    bool fileNameOf(const IdList* item, QByteArray& name) const override;
    bool contentPathOf(const IdList* item, QByteArray& path) const override;
    HRESULT getFindData(const IdList* item, FindData& out) const override;
    HRESULT getFileInfo(const IdList* item, SHGFIF flags, ItemFileInfo& out) const override;
    const ShellColumns* columns() const override;

    // ShellColumns
    HRESULT getDetailsOf(const IdList* item, int column, ShellDetails& out) const override;
    HRESULT getDefaultColumnState(int column, SHCOLSTATEF& state) const override;

    FolderKind kind() const { return m_kind; }
    // The folder whose entries this folder lists (the desktop folder for
    // the desktop); empty when it lists none.
    QByteArray entryParent() const;
    bool isHiddenName(QByteArrayView name) const;

private:
    SFGAOF itemAttributes(const item::ItemView& item, SFGAOF mask) const;
    QString itemDisplayName(const item::ItemView& item, SHGDNF flags) const;
    int itemRank(const item::ItemView& item) const;
    int compareItems(const std::uint8_t* a, const std::uint8_t* b, int column) const;
    QByteArray itemPath(const item::ItemView& item) const;
    QStringList itemIconNames(const item::ItemView& item, bool open) const;
    QStringList ownIconNames() const;
    QString itemTypeName(const item::ItemView& item) const;
    QString itemDetailsText(const item::ItemView& item, int column) const;
    // Orders two items by a details column other than the name (0 when equal there).
    int compareColumn(const item::ItemView& a, const item::ItemView& b, int column) const;
    bool isFolderItem(const item::ItemView& item) const;
    // Runs `ask` on the folder that holds the last item of `list` and that item.
    template <typename Ask>
    HRESULT askHolder(const IdList* list, Ask&& ask) const;

    std::shared_ptr<const ShellNamespace> m_ns;
    FolderKind m_kind;
    IdListPtr m_absolute;
    QByteArray m_path;

    mutable std::once_flag m_hiddenOnce;
    mutable QSet<QByteArray> m_hidden;
};

// Walks `components` below `base` (a directory) and appends one entry item
// per component; every component but the last must be a real directory (a
// symbolic link is a shortcut, never walked through).
HRESULT appendEntries(IdListBuilder& builder, QByteArray base, const QList<QByteArray>& components);
// Appends the entry item of `name` in the folder open as `folderFd`
// (looked up beside it, a symbolic link not followed).
HRESULT appendEntryAt(IdListBuilder& builder, int folderFd, const QByteArray& name);

} // namespace detail
} // namespace platform
