#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace platform {

// The process-wide system image list: every icon the namespace names gets
// one index, and the same index serves the small (16 px) and the large
// (32 px) form. An icon is named by freedesktop theme names, best first
// (a type's own icon, then its generic icon); the first the theme has is
// drawn, else Qt's standard icon of that kind. Overlay images: 0 shared,
// 1 shortcut.
//
// Index questions are safe from any thread; icons and pixmaps are drawn
// on the GUI thread.
class SystemImageList {
public:
    enum class Size { Small, Large };
    static constexpr int kSmallSize = 16;
    static constexpr int kLargeSize = 32;
    static constexpr int kSharedOverlay = 0;
    static constexpr int kShortcutOverlay = 1;
    static constexpr int kOverlayCount = 2;

    static SystemImageList& instance();

    // The index of the icon named by `names` (added on first use); -1 for
    // an empty name list.
    int indexOf(const QStringList& names);
    // The names an index was made for (empty for an unknown index).
    QStringList namesOf(int index) const;
    int count() const;

    QIcon icon(int index) const;
    QPixmap pixmap(int index, Size size) const;
    QIcon overlay(int overlayIndex) const;
    QPixmap overlayPixmap(int overlayIndex, Size size) const;

    static int pixelSize(Size size) { return size == Size::Small ? kSmallSize : kLargeSize; }

private:
    SystemImageList() = default;
    QIcon makeIcon(const QStringList& names) const;

    struct Entry {
        QStringList names;
        mutable QIcon icon; // made on first draw
        mutable bool made = false;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    QHash<QString, int> m_byKey;
    mutable QIcon m_overlays[kOverlayCount];
    mutable bool m_overlaysMade = false;
};

} // namespace platform
