/*
 * Keeps icons and overlay emblems in a store that several lists can share, each list drawing
 * pixmaps at its own size. A change to the icons or emblems through one list goes through the
 * store's notify() to every list registered there, while a change of size concerns one list only.
 * Indices outside the range are answered with an empty icon, false or no painting.
 */
#include "platform/widgets/ImageList.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <map>
#include <vector>

namespace platform {

// The icons themselves, shared by every image list made from one another.
class ImageList::Store {
public:
    std::vector<QIcon> icons;
    std::map<int, QIcon> overlays;
    // Plain pointers, not owned: each list enters itself in its constructor and leaves in its
    // destructor, so none outlives its list.
    std::vector<ImageList*> lists;

    void notify() const
    {
        for (ImageList* list : lists)
            list->notifyChanged();
    }
};

ImageList::ImageList(QSize iconSize, QObject* parent)
    : QObject(parent)
    , m_store(std::make_shared<Store>())
    , m_size(iconSize)
{
    m_store->lists.push_back(this);
}

ImageList::ImageList(QSize iconSize, const ImageList& sharedWith, QObject* parent)
    : QObject(parent)
    , m_store(sharedWith.m_store)
    , m_size(iconSize)
{
    m_store->lists.push_back(this);
}

ImageList::~ImageList()
{
    auto& lists = m_store->lists;
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

void ImageList::setIconSize(QSize size)
{
    if (size == m_size)
        return;
    m_size = size;
    // The size belongs to this list alone, so the others sharing the store are not told.
    emit changed();
}

int ImageList::count() const
{
    return static_cast<int>(m_store->icons.size());
}

int ImageList::add(const QIcon& icon)
{
    m_store->icons.push_back(icon);
    m_store->notify();
    // Icons are appended or replaced in place, so an index keeps its slot until clear().
    return count() - 1;
}

int ImageList::add(const QPixmap& pixmap)
{
    return add(QIcon(pixmap));
}

bool ImageList::replace(int index, const QIcon& icon)
{
    if (index < 0 || index >= count())
        return false;
    m_store->icons[static_cast<size_t>(index)] = icon;
    m_store->notify();
    return true;
}

void ImageList::clear()
{
    // Overlays stay; the next icon added gets index 0 again.
    m_store->icons.clear();
    m_store->notify();
}

QIcon ImageList::icon(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_store->icons[static_cast<size_t>(index)];
}

QPixmap ImageList::pixmap(int index, QIcon::Mode mode) const
{
    return icon(index).pixmap(m_size, mode);
}

void ImageList::setOverlay(int overlay, const QIcon& emblem)
{
    m_store->overlays[overlay] = emblem;
    m_store->notify();
}

QIcon ImageList::overlay(int overlay) const
{
    // Looks up with find(), since operator[] would insert an empty icon for an unknown overlay.
    const auto found = m_store->overlays.find(overlay);
    return found == m_store->overlays.end() ? QIcon() : found->second;
}

void ImageList::paint(QPainter& painter, const QRect& rect, int index, QIcon::Mode mode) const
{
    if (index < 0 || index >= count())
        return;
    m_store->icons[static_cast<size_t>(index)].paint(&painter, rect, Qt::AlignCenter, mode);
    // The observer hears only of indices that were in range and painted.
    if (m_paintObserver)
        m_paintObserver(index);
}

void ImageList::paintOverlay(QPainter& painter, const QRect& iconRect, int overlay) const
{
    if (overlay < 0)
        return;
    const QIcon emblem = this->overlay(overlay);
    if (emblem.isNull())
        return;
    // The emblem is half the icon's height but at least 8 pixels: 16 for a 32-pixel icon, 8 for a
    // 12-pixel one.
    const int side = std::max(8, iconRect.height() / 2);
    // Sits in the lower left corner. QRect::bottom() is the last row inside the rectangle, hence
    // the + 1: for rows 0 to 31 and side 16 the top is 31 - 16 + 1 = 16.
    const QRect emblemRect(iconRect.left(), iconRect.bottom() - side + 1, side, side);
    emblem.paint(&painter, emblemRect, Qt::AlignCenter);
}

} // namespace platform
