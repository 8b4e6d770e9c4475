#pragma once

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <memory>

namespace platform {
class RootHandle;
}

namespace platform::thumbnails {

// A regular, non-empty file opened for reading, with its modification time
// in seconds and its size in bytes; null for anything else. The type is checked on the open
// descriptor, so a fifo or a device that took the file's place since it
// was listed is never read (a fifo would block its reader for good).
struct PictureFile {
    std::unique_ptr<QFile> file;
    std::int64_t modified = 0;
    std::int64_t size = 0;
};
// With a `root`, the file is opened beneath it: a link on the way (the file
// itself, or a folder above it) is followed only while it stays inside, so
// a shortcut to a picture outside the root gives no file. Without one the
// path is opened as it is.
PictureFile openPictureFile(const QByteArray& path, const RootHandle* root = nullptr);

// Whether a JPEG goes on to its end-of-image marker. A decoder fills what a
// cut-off file lacks with grey and says so only in a warning, so the
// markers are walked instead: segments skipped by their lengths, the
// compressed data scanned for the next marker. What follows the end marker
// (a video some phones append) is never read. True for data that does not
// start like a JPEG: the decoder decides about those. Reads from the
// device's current position.
bool jpegIsComplete(QIODevice& device);

} // namespace platform::thumbnails
