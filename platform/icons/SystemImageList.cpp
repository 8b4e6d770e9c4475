/*
 * Hands out small integer indices for lists of icon names and draws the icons only when first
 * asked for. Entries are appended and never removed or reordered, so an index stays valid for the
 * life of the process. One mutex guards the table, the key map and the cached icons. It is not
 * recursive and is held while an icon is made, so code reached from there must not call back into
 * the locking methods.
 */
#include "platform/icons/SystemImageList.h"

#include "platform/core/IconTheme.h"

#include <QApplication>
#include <QStyle>
#include <QThread>

namespace platform {
namespace {

// Qt's own icon of the kind the first name stands for.
QStyle::StandardPixmap standardPixmapFor(const QString& name)
{
    if (name == u"computer")
        return QStyle::SP_ComputerIcon;
    // folder-remote is matched here because the general folder prefix further down would give it
    // the plain folder icon.
    if (name.startsWith(u"network") || name == u"folder-remote")
        return QStyle::SP_DriveNetIcon;
    if (name == u"user-trash-full")
        return QStyle::SP_TrashIcon;
    if (name == u"user-trash")
        return QStyle::SP_TrashIcon;
    if (name == u"user-desktop")
        return QStyle::SP_DesktopIcon;
    if (name == u"user-home")
        return QStyle::SP_DirHomeIcon;
    // Must precede the drive- prefix test, which would also match this name.
    if (name == u"drive-removable-media")
        return QStyle::SP_DriveFDIcon;
    if (name.startsWith(u"drive-"))
        return QStyle::SP_DriveHDIcon;
    if (name == u"folder-open")
        return QStyle::SP_DirOpenIcon;
    if (name.startsWith(u"folder") || name == u"inode-directory")
        return QStyle::SP_DirIcon;
    if (name == u"inode-symlink")
        return QStyle::SP_FileLinkIcon;
    return QStyle::SP_FileIcon;
}

// False as well when no application object exists yet, so nothing is drawn before QApplication is
// constructed.
bool onGuiThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

} // namespace

SystemImageList& SystemImageList::instance()
{
    static SystemImageList list;
    return list;
}

int SystemImageList::indexOf(const QStringList& names)
{
    if (names.isEmpty())
        return -1;
    // The order of names is part of the key: the same names in another order get an index of their
    // own.
    const QString key = names.join(u'\n');
    // Lookup and append share one lock, so two threads asking for the same new names cannot both
    // add an entry.
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_byKey.constFind(key); found != m_byKey.cend())
        return found.value();
    // The size before the append is the new index, so the first entry gets 0.
    const int index = static_cast<int>(m_entries.size());
    m_entries.push_back(Entry{names, {}, false});
    m_byKey.insert(key, index);
    return index;
}

QStringList SystemImageList::namesOf(int index) const
{
    const std::lock_guard lock(m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return {};
    // Returns a copy taken under the lock, because an append from another thread may reallocate
    // the vector.
    return m_entries[static_cast<std::size_t>(index)].names;
}

int SystemImageList::count() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

// Needs at least one name. indexOf guarantees this by turning away empty lists before they become
// entries.
QIcon SystemImageList::makeIcon(const QStringList& names) const
{
    ensureIconTheme();
    return themedIcon(names.first(), names.mid(1), standardPixmapFor(names.first()));
}

QIcon SystemImageList::icon(int index) const
{
    if (!onGuiThread())
        return {};
    const std::lock_guard lock(m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return {};
    const Entry& entry = m_entries[static_cast<std::size_t>(index)];
    // The flag, not the icon, records that drawing was tried, so an icon that came out null is not
    // looked up again on each call.
    if (!entry.made) {
        entry.icon = makeIcon(entry.names);
        entry.made = true;
    }
    return entry.icon;
}

// An unknown index or a call off the GUI thread gives a null icon, and from it a null pixmap.
QPixmap SystemImageList::pixmap(int index, Size size) const
{
    const int pixels = pixelSize(size);
    return icon(index).pixmap(QSize(pixels, pixels));
}

QIcon SystemImageList::overlay(int overlayIndex) const
{
    if (!onGuiThread() || overlayIndex < 0 || overlayIndex >= kOverlayCount)
        return {};
    const std::lock_guard lock(m_mutex);
    // The first valid request makes both emblems together, so one flag covers the whole array.
    if (!m_overlaysMade) {
        ensureIconTheme();
        m_overlays[kSharedOverlay] = themedIcon(QStringLiteral("emblem-shared"), {QStringLiteral("folder-publicshare")},
                                                QStyle::SP_DriveNetIcon);
        m_overlays[kShortcutOverlay] = themedIcon(QStringLiteral("emblem-symbolic-link"),
                                                  {QStringLiteral("emblem-link"), QStringLiteral("insert-link")},
                                                  QStyle::SP_FileLinkIcon);
        m_overlaysMade = true;
    }
    return m_overlays[overlayIndex];
}

// Half the side of the marked icon: 8 pixels for Small and 16 for Large.
QPixmap SystemImageList::overlayPixmap(int overlayIndex, Size size) const
{
    // An emblem covers the lower-left half of the icon it marks.
    const int pixels = pixelSize(size) / 2;
    return overlay(overlayIndex).pixmap(QSize(pixels, pixels));
}

} // namespace platform
