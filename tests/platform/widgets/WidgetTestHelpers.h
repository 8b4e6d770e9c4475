#pragma once

#include "platform/widgets/ImageList.h"
#include "platform/widgets/ItemData.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

// A record that counts how many of its kind are alive.
struct CountedRecord : platform::ItemData {
    explicit CountedRecord(int& alive, int value = 0)
        : alive(alive)
        , value(value)
    {
        ++alive;
    }
    ~CountedRecord() override { --alive; }
    int& alive;
    int value;
};

// A record that names its item: the item shows its text when given none.
struct NamingRecord : platform::ItemData {
    explicit NamingRecord(QString name)
        : name(std::move(name))
    {
    }
    QString text() const override { return name; }
    QString name;
};

inline QIcon solidIcon(QColor colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Images 0..count-1 of distinct colours.
inline void fillImages(platform::ImageList& list, int count)
{
    for (int i = 0; i < count; ++i)
        list.add(solidIcon(QColor::fromHsv((i * 47) % 360, 200, 200)));
}

inline bool showAndSettle(QWidget& widget, QSize size = QSize(400, 300))
{
    widget.resize(size);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return false;
    QCoreApplication::processEvents();
    widget.grab(); // paints every visible item now
    return true;
}

// A point of `control`'s coordinates in the viewport's.
inline QPoint inViewport(QWidget* viewport, QWidget& control, QPoint pos)
{
    return viewport->mapFrom(&control, pos);
}
