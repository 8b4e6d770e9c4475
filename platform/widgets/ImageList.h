#pragma once

#include <QIcon>
#include <QObject>
#include <QSize>

#include <functional>
#include <memory>

class QPainter;

namespace platform {

// Index <-> icon, drawn at one size. Several image lists may share one icon
// store (the small and the large form of the same indexes): an index added
// through one of them is valid in all. Overlays are emblems kept in the same
// store and addressed by overlay number (0 = shared, 1 = shortcut, ...).
class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QSize iconSize = QSize(16, 16), QObject* parent = nullptr);
    // Shares the icons (and overlays) of `sharedWith`, drawn at `iconSize`.
    ImageList(QSize iconSize, const ImageList& sharedWith, QObject* parent = nullptr);
    ~ImageList() override;

    QSize iconSize() const { return m_size; }
    void setIconSize(QSize size);

    int count() const;
    int add(const QIcon& icon);
    int add(const QPixmap& pixmap);
    // False when `index` is not a valid index.
    bool replace(int index, const QIcon& icon);
    void clear();
    QIcon icon(int index) const;
    QPixmap pixmap(int index, QIcon::Mode mode = QIcon::Normal) const;

    void setOverlay(int overlay, const QIcon& emblem);
    QIcon overlay(int overlay) const;

    // Draws image `index` into `rect` (nothing for an invalid index).
    void paint(QPainter& painter, const QRect& rect, int index, QIcon::Mode mode = QIcon::Normal) const;
    // Told the index of every image this list draws (overlays aside), so an
    // owner learns which images are in use.
    void setPaintObserver(std::function<void(int index)> observer) { m_paintObserver = std::move(observer); }

    // Draws overlay `overlay` as an emblem in the bottom-left quarter of `iconRect`.
    void paintOverlay(QPainter& painter, const QRect& iconRect, int overlay) const;

    class Store;

signals:
    // Any image or overlay of the shared store changed, or the size changed.
    void changed();

private:
    friend class Store;
    void notifyChanged() { emit changed(); }

    std::shared_ptr<Store> m_store;
    QSize m_size;
    std::function<void(int)> m_paintObserver;
};

} // namespace platform
