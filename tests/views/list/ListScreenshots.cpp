// Not a test: draws the list pane over a small sample folder in each view
// style and saves the pictures, for a look under Xvfb:
//   xvfb-run build-tests/tests/views/list/list-screenshots OUTDIR
#include "views/list/ZibShellList.h"

#include "shell/ShellScout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

// Makes a throwaway folder with Cyrillic names, points a single list at it and reuses that list
// for all four pictures, so path, sort order and options carry over and only the view style
// differs. Without OUTDIR it prints the usage and returns 2 before anything is created.
int main(int argc, char** argv)
{
    // Declared before the application and the list, so it is destroyed after both of them.
    const ShellEngine engine;
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: list-screenshots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    QTemporaryDir sample;
    const QDir dir(sample.path());
    for (const char* folder : {"Документы", "Игры", "Музыка"})
        dir.mkpath(QString::fromUtf8(folder));
    const struct {
        const char* name;
        int size;
    } files[] = {{"отчёт.txt", 1200}, {"фото.png", 48000}, {"таблица.csv", 3000}, {"архив.zip", 2500000},
                 {"заметки.md", 800}, {"скрипт.sh", 200}, {".скрытый", 10}};
    // The sizes differ, from 10 bytes to 2,500,000, so the sort by size below has one definite
    // order among the files.
    for (const auto& file : files) {
        QFile f(dir.filePath(QString::fromUtf8(file.name)));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(file.size, 'x'));
    }
    QFile::link(dir.filePath(QStringLiteral("отчёт.txt")), dir.filePath(QStringLiteral("ярлык")));

    TZibShellList list;
    list.resize(640, 360);
    list.SetShowParentFolder(true);
    list.SetShowOptions(list.ShowOptions() | ShowOption(soShowHidden));
    list.SetPath(sample.path());
    list.SortByColumn(1); // by size
    list.show();
    const struct {
        TViewStyle style;
        const char* file;
    } styles[] = {{vsReport, "report.png"}, {vsIcon, "icon.png"}, {vsSmallIcon, "smallicon.png"}, {vsList, "list.png"}};
    for (const auto& shot : styles) {
        list.SetViewStyle(shot.style);
        // Handling one event can post another, such as a layout that asks for a repaint, so
        // several rounds run before the grab.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        list.grab().save(out + QLatin1Char('/') + QString::fromLatin1(shot.file));
    }
    return 0;
}
