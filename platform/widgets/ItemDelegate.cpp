/*
 * Lays out, measures and paints items whose data comes from the model by role. geometry splits the
 * item's rectangle into state image, icon and label, and painting, hit testing, tooltips and
 * editor placement all start from it, so they agree on where things are. Captions under a large
 * icon are broken by wrapCaption for both measuring and drawing. shownText settles the text really
 * drawn, and the tooltip asks it whether something was cut. Most callers run initStyleOption
 * first, because the text and font taken from the option are the model's only after that.
 */
#include "platform/widgets/ItemDelegate.h"

#include "platform/widgets/ImageList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace platform {

// A part the item lacks is a null rectangle, and uniting with one gives the other unchanged; in a
// detail column the default is therefore just the label.
QRect ItemDelegate::Geometry::part(ItemRect kind) const
{
    switch (kind) {
    case ItemRect::StateIcon: return stateIcon;
    case ItemRect::Icon: return icon;
    case ItemRect::Label: return label;
    default: return icon.united(label);
    }
}

namespace {

constexpr int kMargin = 2;
constexpr int kIconTextGap = 4;
// Measuring, drawing and the size hint share this number. If they differed, the caption would be
// broken differently from the label and cell made for it.
constexpr int kIconAboveLines = 2;
constexpr int kWholeCaptionLines = 12; // a selected caption shown whole, within reason

QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// A caption broken into lines of at most `width` pixels: at word
// boundaries where it can, anywhere in a word too long for a line. When
// more text would follow the last allowed line, that line ends in "…".
struct WrappedCaption {
    QStringList lines;
    bool elided = false;
};

WrappedCaption wrapCaption(const QString& text, const QFont& font, int width, int maxLines)
{
    WrappedCaption caption;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetrics metrics(font);
    layout.beginLayout();
    for (int n = 0; n < maxLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width is what breaks the line, so its text length can be read only
        // afterwards.
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        if (n == maxLines - 1 && end < text.size()) {
            // The rest does not fit: this line shows its start and "…".
            const QString rest = text.mid(line.textStart()).trimmed();
            QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
            if (shown == rest) // the rest is one line's width, but more lines were wanted
                shown = metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
            caption.lines << shown;
            caption.elided = true;
            break;
        }
        // The space at a break stays with the line before it; left in, it would widen the measured
        // line and push centred text aside.
        caption.lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return caption;
}

int widestLine(const QStringList& lines, const QFontMetrics& metrics)
{
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The fallback stands in for a role the model does not answer. A value that is there but cannot be
// converted gives 0.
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
    // Zero rather than a default QSize, whose -1 by -1 would upset the sums made with it. The zero
    // size counts as empty, so beside the text the icon and its gap are left out.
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
    // Only the horizontal part of the model's alignment is used; vertically the text is centred
    // whatever the model says.
    const int horizontal = alignment.isValid() ? (alignment.toInt() & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter | Qt::TextSingleLine;
}

QRect ItemDelegate::textBounds(const QStyleOptionViewItem& option, const QRect& space, const QString& text) const
{
    const QFontMetrics& metrics = option.fontMetrics;
    if (m_layout == Layout::IconAbove) {
        // The lines the caption is drawn in (paint breaks it the same way).
        const WrappedCaption caption = wrapCaption(text, option.font, std::max(space.width(), 1), kIconAboveLines);
        const int width = std::min(widestLine(caption.lines, metrics), space.width());
        const int height = metrics.height() * static_cast<int>(std::max<qsizetype>(caption.lines.size(), 1));
        const QRect bounds(space.left() + (space.width() - width) / 2, space.top(), width, height);
        return bounds.adjusted(-kMargin, 0, kMargin, 0);
    }
    // A text 40 wide gets a label of 45, or less if the space ends sooner. The minimum of 1 keeps
    // an item without text or room from having an empty label.
    const int width = std::min(space.width(), metrics.horizontalAdvance(text) + 2 * kMargin + 1);
    return {space.left(), space.top(), std::max(width, 1), space.height()};
}

ItemDelegate::Geometry ItemDelegate::geometry(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Geometry g;
    const QRect rect = option.rect;
    // Detail columns have no images, and their label is the whole cell less the margins, so a
    // click beside the text still hits it.
    if (index.column() > 0) {
        g.label = rect.adjusted(kMargin, 0, -kMargin, 0);
        return g;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    const QSize icon = iconSize();
    const QSize state = stateSize();

    if (m_layout == Layout::IconAbove) {
        // The icon is centred by itself and the state image hangs to its left, bottoms level. In a
        // cell 75 wide, a 32 pixel icon starts at x 21 and y 2 and ends at y 33, so a 16 pixel
        // state image lies at x 5, y 18.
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

    // x runs along the row past each part that exists. From a left edge of 0 with two 16 pixel
    // images, the state image takes 2..17, the icon 20..35 and the label starts at 40. The +1 is
    // there because right() is the last pixel inside a QRect.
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
    // Missing parts are empty rectangles and contain no point, so they need no test of their own.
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

    // Done before `selected` is read, so a drop target gets the selected panel, text colour and
    // image as well.
    if (index.data(DropHighlightRole).toBool())
        opt.state |= QStyle::State_Selected;
    const bool selected = opt.state & QStyle::State_Selected;

    // The style is to paint the background alone, hence the copy without text and icon. Under a
    // large icon the panel shrinks to the label, so the highlight lies behind the caption and not
    // the icon.
    QStyleOptionViewItem panel(opt);
    panel.text.clear();
    panel.icon = QIcon();
    panel.features &= ~QStyleOptionViewItem::HasDecoration;
    if (column0 && m_layout == Layout::IconAbove)
        panel.rect = g.label;
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, opt.widget);

    painter->save();
    if (column0) {
        // State index 0 means no state image, so image 0 of that list is not drawn here.
        const int stateIndex = intData(index, StateIndexRole, 0);
        if (m_stateImages && stateIndex > 0)
            m_stateImages->paint(*painter, g.stateIcon, stateIndex);

        if (m_images) {
            int image = intData(index, ImageIndexRole, -1);
            const int selectedImage = intData(index, SelectedImageIndexRole, -1);
            // An item without a selected image keeps its normal one; if that is missing too, -1 is
            // passed on and nothing is drawn.
            if (selected && selectedImage >= 0)
                image = selectedImage;
            // The opacity covers the icon and its overlay and is put back before the text, so a
            // ghosted item's caption stays solid.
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
    const ShownText shown = shownText(opt, index, g);
    // The lines are broken already; with word wrap left on, drawText could break them again
    // elsewhere.
    painter->drawText(shown.rect, flags & ~Qt::TextWordWrap, shown.text);
    painter->restore();

    if (column0 && (opt.state & QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        // Takes over only the fields that all style options share; the rectangle and the focus
        // colours are then set for the label.
        focus.QStyleOption::operator=(opt);
        focus.rect = g.label;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, opt.widget);
    }
}

// `opt` must have been through initStyleOption, since the text is read from it. Both paint and
// isTextElided use this, so a tooltip appears exactly when the painted text was cut.
ItemDelegate::ShownText ItemDelegate::shownText(const QStyleOptionViewItem& opt, const QModelIndex& index,
                                                const Geometry& g) const
{
    ShownText shown;
    const bool column0 = index.column() == 0;
    if (m_layout == Layout::IconAbove && column0) {
        // The width is the one geometry measured the caption with, so the lines come out the same;
        // the full width is kept because the text is centred in it.
        const QRect space(opt.rect.left() + kMargin, g.label.top(), opt.rect.width() - 2 * kMargin, g.label.height());
        const WrappedCaption caption = wrapCaption(opt.text, opt.font, std::max(space.width(), 1), kIconAboveLines);
        shown.text = caption.lines.join(QLatin1Char('\n'));
        shown.elided = caption.elided;
        shown.rect = space;
        return shown;
    }
    // Elide against all the room there is, not the measured label.
    shown.rect = g.label;
    // In an item ending at x 99 with its label at 40, the text gets 42..97, a margin at either
    // end. Detail labels already have their margins from geometry.
    if (column0)
        shown.rect = QRect(g.label.left() + kMargin, g.label.top(), opt.rect.right() - g.label.left() - 2 * kMargin + 1,
                           g.label.height());
    shown.text = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, std::max(shown.rect.width(), 1));
    shown.elided = shown.text != opt.text;
    return shown;
}

bool ItemDelegate::isTextElided(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    return shownText(opt, index, geometry(opt, index)).elided;
}

bool ItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The whole name, for a name drawn cut short; nothing for one seen whole.
    const QString tip = index.data(Qt::ToolTipRole).toString();
    if (tip.isEmpty() || !isTextElided(option, index)) {
        // Hides a tip still showing from another item. Returning true also keeps the base class
        // out, which would show the text regardless.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view, option.rect);
    return true;
}

// The result may reach below option.rect, so whoever repaints the item has to count that area in.
// An empty result also stands for other layouts and detail columns.
QRect ItemDelegate::wholeCaptionRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_layout != Layout::IconAbove || index.column() != 0)
        return {};
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const Geometry g = geometry(opt, index);
    const int width = std::max(opt.rect.width() - 2 * kMargin, 1);
    const WrappedCaption caption = wrapCaption(opt.text, opt.font, width, kWholeCaptionLines);
    if (caption.lines.size() <= kIconAboveLines && !caption.elided)
        return {};
    const int textWidth = std::min(widestLine(caption.lines, opt.fontMetrics), width);
    // The text starts where the short caption does and is centred by its widest line: 61 pixels
    // within 71 leave 5 on each side.
    const QRect text(opt.rect.left() + kMargin + (width - textWidth) / 2, g.label.top(), textWidth,
                     opt.fontMetrics.height() * static_cast<int>(caption.lines.size()));
    // At least as wide as the two-line caption it is drawn over, which it covers.
    return text.adjusted(-kMargin, 0, kMargin, 0).united(g.label);
}

void ItemDelegate::paintWholeCaption(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const QRect whole = wholeCaptionRect(option, index);
    if (whole.isEmpty())
        return;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QStyle* style = styleOf(opt);
    QStyleOptionViewItem panel(opt);
    panel.text.clear();
    panel.icon = QIcon();
    panel.features &= ~QStyleOptionViewItem::HasDecoration;
    panel.rect = whole;
    // Drawn over the items below: the base first, so none of them shows through.
    painter->fillRect(whole, opt.palette.brush(QPalette::Base));
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, opt.widget);
    const QPalette::ColorGroup group = (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    const bool selected = opt.state & QStyle::State_Selected;
    // Must be the same width and line limit as in wholeCaptionRect, or the lines would not match
    // the rectangle just filled.
    const int width = std::max(opt.rect.width() - 2 * kMargin, 1);
    const WrappedCaption caption = wrapCaption(opt.text, opt.font, width, kWholeCaptionLines);
    painter->save();
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    painter->drawText(whole.adjusted(kMargin, 0, -kMargin, 0), Qt::AlignHCenter | Qt::AlignTop,
                      caption.lines.join(QLatin1Char('\n')));
    painter->restore();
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
        // Each image adds its width and the gap that geometry leaves after it: 16 + 2 for a state
        // image, 16 + 4 for an icon.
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
    // A short name gets room to type: the right edge moves to 120 past the left, but not beyond
    // the item nor inside the label. A label at 40..79 is widened to 160 in a wide row, or to 99
    // if the row ends there.
    if (m_layout == Layout::IconBeside)
        rect.setRight(std::max(rect.right(), std::min(option.rect.right(), rect.left() + 120)));
    else
        rect.setHeight(std::max(rect.height(), option.fontMetrics.height() + 2 * kMargin));
    editor->setGeometry(rect);
}

} // namespace platform
