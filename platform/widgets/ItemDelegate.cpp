#include "platform/widgets/ItemDelegate.h"

#include "platform/widgets/ImageList.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace platform {

namespace {

constexpr int kMargin = 2;
constexpr int kIconTextGap = 4;
constexpr int kIconAboveLines = 2;

QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// Up to `lines` lines of word-wrapped text, the last one elided.
QString wrapAndElide(const QString& text, const QFont& font, int width, int lines)
{
    QTextLayout layout(text);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font);
    const QFontMetrics metrics(font);
    QStringList result;
    layout.beginLayout();
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (n == lines - 1) {
            result << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        result << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return result.join(QLatin1Char('\n'));
}

int intData(const QModelIndex& index, int role, int fallback)
{
    const QVariant value = index.data(role);
    return value.isValid() ? value.toInt() : fallback;
}

} // namespace

ItemDelegate::ItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QSize ItemDelegate::iconSize() const
{
    return m_images ? m_images->iconSize() : QSize(0, 0);
}

QSize ItemDelegate::stateSize() const
{
    return m_stateImages ? m_stateImages->iconSize() : QSize(0, 0);
}

int ItemDelegate::textFlags(const QModelIndex& index) const
{
    if (m_layout == Layout::IconAbove && index.column() == 0)
        return Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    const int horizontal = alignment.isValid() ? (alignment.toInt() & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter | Qt::TextSingleLine;
}

QRect ItemDelegate::textBounds(const QStyleOptionViewItem& option, const QRect& space, const QString& text) const
{
    const QFontMetrics& metrics = option.fontMetrics;
    if (m_layout == Layout::IconAbove) {
        QRect bounds = metrics.boundingRect(space, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
        bounds.setHeight(std::min(bounds.height(), metrics.height() * kIconAboveLines));
        return bounds.adjusted(-kMargin, 0, kMargin, 0).intersected(space.adjusted(-kMargin, 0, kMargin, 0));
    }
    const int width = std::min(space.width(), metrics.horizontalAdvance(text) + 2 * kMargin + 1);
    return {space.left(), space.top(), std::max(width, 1), space.height()};
}

ItemDelegate::Geometry ItemDelegate::geometry(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Geometry g;
    const QRect rect = option.rect;
    if (index.column() > 0) {
        g.label = rect.adjusted(kMargin, 0, -kMargin, 0);
        return g;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    const QSize icon = iconSize();
    const QSize state = stateSize();

    if (m_layout == Layout::IconAbove) {
        const int iconLeft = rect.left() + (rect.width() - icon.width()) / 2;
        g.icon = QRect(QPoint(iconLeft, rect.top() + kMargin), icon);
        if (!state.isEmpty())
            g.stateIcon = QRect(QPoint(g.icon.left() - state.width(), g.icon.bottom() - state.height() + 1), state);
        const QRect space(rect.left() + kMargin, g.icon.bottom() + 1 + kMargin,
                          rect.width() - 2 * kMargin,
                          std::max(0, rect.bottom() - g.icon.bottom() - kMargin));
        g.label = textBounds(option, space, text);
        return g;
    }

    int x = rect.left() + kMargin;
    if (!state.isEmpty()) {
        g.stateIcon = QRect(QPoint(x, rect.top() + (rect.height() - state.height()) / 2), state);
        x = g.stateIcon.right() + 1 + kMargin;
    }
    if (!icon.isEmpty()) {
        g.icon = QRect(QPoint(x, rect.top() + (rect.height() - icon.height()) / 2), icon);
        x = g.icon.right() + 1 + kIconTextGap;
    }
    const QRect space(x, rect.top(), std::max(0, rect.right() + 1 - x), rect.height());
    g.label = textBounds(option, space, text);
    return g;
}

ItemPart ItemDelegate::partAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const
{
    const Geometry g = geometry(option, index);
    if (g.stateIcon.contains(pos))
        return ItemPart::StateIcon;
    if (g.icon.contains(pos))
        return ItemPart::Icon;
    if (g.label.contains(pos))
        return ItemPart::Label;
    // The rest of a report row belongs to the item, like its label.
    return index.column() > 0 || m_layout == Layout::IconBeside ? ItemPart::Label : ItemPart::Nowhere;
}

void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QStyle* style = styleOf(opt);
    const Geometry g = geometry(opt, index);
    const bool column0 = index.column() == 0;

    if (index.data(DropHighlightRole).toBool())
        opt.state |= QStyle::State_Selected;
    const bool selected = opt.state & QStyle::State_Selected;

    QStyleOptionViewItem panel(opt);
    panel.text.clear();
    panel.icon = QIcon();
    panel.features &= ~QStyleOptionViewItem::HasDecoration;
    if (column0 && m_layout == Layout::IconAbove)
        panel.rect = g.label;
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, opt.widget);

    painter->save();
    if (column0) {
        const int stateIndex = intData(index, StateIndexRole, 0);
        if (m_stateImages && stateIndex > 0)
            m_stateImages->paint(*painter, g.stateIcon, stateIndex);

        if (m_images) {
            int image = intData(index, ImageIndexRole, -1);
            const int selectedImage = intData(index, SelectedImageIndexRole, -1);
            if (selected && selectedImage >= 0)
                image = selectedImage;
            if (index.data(GhostedRole).toBool())
                painter->setOpacity(0.5);
            m_images->paint(*painter, g.icon, image, selected ? QIcon::Selected : QIcon::Normal);
            m_images->paintOverlay(*painter, g.icon, intData(index, OverlayIndexRole, -1));
            painter->setOpacity(1.0);
        }
    }

    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (opt.state & QStyle::State_Active)                                 ? QPalette::Active
                                                                             : QPalette::Inactive;
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    const int flags = textFlags(index);
    QString text = opt.text;
    if (m_layout == Layout::IconAbove && column0) {
        const QRect textRect = g.label.adjusted(kMargin, 0, -kMargin, 0);
        text = wrapAndElide(text, opt.font, std::max(textRect.width(), 1), kIconAboveLines);
        painter->setClipRect(g.label);
        painter->drawText(textRect, (flags & ~Qt::TextWordWrap), text);
    } else {
        // Elide against all the room there is, not the measured label.
        QRect textRect = g.label;
        if (column0)
            textRect = QRect(g.label.left() + kMargin, g.label.top(), opt.rect.right() - g.label.left() - 2 * kMargin + 1,
                             g.label.height());
        text = opt.fontMetrics.elidedText(text, Qt::ElideRight, std::max(textRect.width(), 1));
        painter->drawText(textRect, flags, text);
    }
    painter->restore();

    if (column0 && (opt.state & QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = g.label;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, opt.widget);
    }
}

QSize ItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_cell.isValid())
        return m_cell;
    const QFontMetrics& metrics = option.fontMetrics;
    const QSize icon = iconSize();
    const QSize state = stateSize();
    if (m_layout == Layout::IconAbove)
        return {std::max(icon.width() + 2 * state.width(), 12 * metrics.averageCharWidth()),
                icon.height() + (kIconAboveLines * metrics.height()) + 4 * kMargin};
    const int height = std::max({metrics.height(), icon.height(), state.height()}) + 2 * kMargin;
    // Detail texts are not read here: views ask sizes of rows they do not
    // draw, and reading a detail would run the item's first-shown fill.
    if (index.column() > 0)
        return {2 * kMargin + metrics.averageCharWidth() * 8, height};
    int width = 2 * kMargin + metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    {
        if (!state.isEmpty())
            width += state.width() + kMargin;
        if (!icon.isEmpty())
            width += icon.width() + kIconTextGap;
    }
    return {width, height};
}

void ItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const Geometry g = geometry(opt, index);
    QRect rect = g.label;
    if (m_layout == Layout::IconBeside)
        rect.setRight(std::max(rect.right(), std::min(option.rect.right(), rect.left() + 120)));
    else
        rect.setHeight(std::max(rect.height(), option.fontMetrics.height() + 2 * kMargin));
    editor->setGeometry(rect);
}

} // namespace platform
