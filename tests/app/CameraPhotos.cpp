// Writes the photos of the camera-thumbnail check into a folder: each photo
// is one colour, each embedded thumbnail another, so the colour shown says
// which one the explorer used.
//   camera.jpg          red 3:2 photo, dark green padded 4:3 thumbnail
//   camera-turned.jpg   the same, Exif orientation 6 (shown upright as portrait)
//   cropped-later.jpg   red square photo with the 3:2 photo's thumbnail (no longer its picture)
//   plain.jpg           blue 3:2 photo, no thumbnail
//   zavel-test-camera-photos FOLDER
#include "tests/support/ExifJpeg.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

namespace {

QImage scene(QSize size, QColor background, QColor disc)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setBrush(disc);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2));
    return image;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zavel-test-camera-photos FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + u'/';
    const QByteArray photo = exifjpeg::jpegOf(scene({1500, 1000}, Qt::red, Qt::white));
    const QByteArray thumbnail = exifjpeg::jpegOf(exifjpeg::paddedThumbnail(scene({1500, 1000}, Qt::darkGreen, Qt::yellow)));
    const bool written = write(folder + QStringLiteral("camera.jpg"), exifjpeg::withExifThumbnail(photo, thumbnail))
        && write(folder + QStringLiteral("camera-turned.jpg"), exifjpeg::withExifThumbnail(photo, thumbnail, {.orientation = 6}))
        && write(folder + QStringLiteral("cropped-later.jpg"),
                 exifjpeg::withExifThumbnail(exifjpeg::jpegOf(scene({1000, 1000}, Qt::red, Qt::white)), thumbnail))
        && write(folder + QStringLiteral("plain.jpg"), exifjpeg::jpegOf(scene({1500, 1000}, Qt::blue, Qt::white)));
    return written ? 0 : 1;
}
