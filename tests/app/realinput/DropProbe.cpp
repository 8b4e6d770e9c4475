// Another program in drag and drop, for the real-input tests: a plain Qt
// window that takes any drop of files and writes what arrived to a file,
// and that drags files of its own when pressed.
//
//   zavel-test-drop-probe OUT X Y W H [PATH...]
//
// The window is titled "drop-probe" and placed at X,Y with size W×H. A drop
// appends to OUT a line "drop ACTION offered ACTIONS" (what it took and
// what the source offered) followed by the raw text/uri-list.
// With PATHs a press and a move start a drag of those files (copy or move
// allowed, copy proposed); when it ends "drag ACTION" is appended to OUT.
// ACTION is Qt's drop action number (0 none, 1 copy, 2 move, 4 link),
// ACTIONS their sum.
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

// file:// URIs from raw path bytes, so names that are not UTF-8 travel exactly.
QByteArray uriList(const QList<QByteArray>& paths)
{
    QByteArray list;
    for (const QByteArray& path : paths)
        list += "file://" + path.toPercentEncoding("/") + "\r\n";
    return list;
}

class Probe : public QWidget {
public:
    Probe(QString out, QList<QByteArray> paths)
        : m_out(std::move(out))
        , m_paths(std::move(paths))
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("drop-probe"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        event->acceptProposedAction();
        append("drop " + QByteArray::number(int(event->dropAction())) + " offered "
               + QByteArray::number(int(event->possibleActions())) + '\n'
               + event->mimeData()->data(QStringLiteral("text/uri-list")));
    }
    void mousePressEvent(QMouseEvent* event) override { m_pressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_paths.isEmpty() || !(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
            return;
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/uri-list"), uriList(m_paths));
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        append("drag " + QByteArray::number(int(action)) + '\n');
    }

private:
    void append(const QByteArray& text) const
    {
        QFile file(m_out);
        if (file.open(QIODevice::Append))
            file.write(text);
    }

    QString m_out;
    QList<QByteArray> m_paths;
    QPoint m_pressed;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 6)
        return 2;
    QList<QByteArray> paths;
    for (int i = 6; i < argc; ++i)
        paths.append(QByteArray(argv[i]));
    Probe probe(QString::fromLocal8Bit(argv[1]), paths);
    probe.setGeometry(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    probe.show();
    // The test drags onto the window only once it is on the screen: it
    // waits for this line instead of guessing how long mapping takes.
    QTimer mapped;
    QObject::connect(&mapped, &QTimer::timeout, [&] {
        if (probe.windowHandle() && probe.windowHandle()->isExposed()) {
            mapped.stop();
            std::fputs("mapped\n", stdout);
            std::fflush(stdout);
        }
    });
    mapped.start(10);
    return application.exec();
}
