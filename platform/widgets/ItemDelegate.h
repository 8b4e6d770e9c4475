#pragma once

#include "platform/widgets/ItemRoles.h"

#include <QPointer>
#include <QStyledItemDelegate>

namespace platform {

class ImageList;

// Draws one list item or tree node without a widget of its own: the state
// image (checkbox) before the icon, the icon with its overlay emblem in the
// bottom-left corner, ghosted ("cut") items half transparent, the caption
// ending in "…" where it does not fit (the tooltip then shows it whole).
// Also answers where these parts lie, for hit testing and for placing the
// in-place editor.
class ItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Layout {
        IconBeside, // small icon left of the text: small icon, list, report, tree
        IconAbove,  // large icon above up to two lines of text: icon style
    };

    struct Geometry {
        QRect stateIcon;
        QRect icon;
        QRect label;
        // The part a control reports for `kind` (icon and label together
        // for anything but the state image, the icon or the label).
        QRect part(ItemRect kind) const;
    };

    explicit ItemDelegate(QObject* parent = nullptr);

    void setLayout(Layout layout) { m_layout = layout; }
    Layout layout() const { return m_layout; }
    void setImages(const ImageList* images) { m_images = images; }
    void setStateImages(const ImageList* images) { m_stateImages = images; }
    // Size of every item when the view lays items out on a grid (icon,
    // small icon and list styles); invalid: sized by content.
    void setCellSize(QSize size) { m_cell = size; }
    QSize cellSize() const { return m_cell; }

    Geometry geometry(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    ItemPart partAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const;

    // Whether the item's text is drawn cut short ("…", or lines left out).
    bool isTextElided(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // In the icon layout a caption longer than its two lines, shown whole:
    // where it goes (empty when the two lines hold it) and drawing it there,
    // over whatever lies below the item. The view does this for the
    // selected current item, as file managers show a selected name in full.
    QRect wholeCaptionRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintWholeCaption(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Tooltips show the whole text (Qt::ToolTipRole) only where it is drawn elided.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct ShownText {
        QString text; // lines separated by '\n'
        QRect rect;   // where it is drawn
        bool elided = false;
    };
    ShownText shownText(const QStyleOptionViewItem& opt, const QModelIndex& index, const Geometry& g) const;
    QSize iconSize() const;
    QSize stateSize() const;
    QRect textBounds(const QStyleOptionViewItem& option, const QRect& space, const QString& text) const;
    int textFlags(const QModelIndex& index) const;

    Layout m_layout = Layout::IconBeside;
    QPointer<const ImageList> m_images;
    QPointer<const ImageList> m_stateImages;
    QSize m_cell;
};

} // namespace platform
