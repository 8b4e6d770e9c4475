#include "platform/thumbnails/PictureFile.h"

#include "platform/paths/RootHandle.h"

#include <array>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::thumbnails {
namespace {

// Reads a device through a buffer of its own, byte by byte or up to the next 0xFF.
class ByteScanner {
public:
    explicit ByteScanner(QIODevice& device)
        : m_device(device)
    {
    }

    // The next byte, or -1 at the end.
    int next()
    {
        if (m_pos == m_end && !fill())
            return -1;
        return m_buffer[m_pos++];
    }

    // Moves past the next 0xFF byte; false when the data ends first.
    bool passNextFF()
    {
        for (;;) {
            const void* found = std::memchr(m_buffer.data() + m_pos, 0xFF, m_end - m_pos);
            if (found) {
                m_pos = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - m_buffer.data()) + 1;
                return true;
            }
            if (!fill())
                return false;
        }
    }

    // Skips `count` bytes; false when the data ends first.
    bool skip(qint64 count)
    {
        const qint64 buffered = std::min<qint64>(count, static_cast<qint64>(m_end - m_pos));
        m_pos += static_cast<std::size_t>(buffered);
        count -= buffered;
        if (count == 0)
            return true;
        const qint64 target = m_device.pos() + count;
        return target <= m_device.size() && m_device.seek(target);
    }

private:
    bool fill()
    {
        const qint64 got = m_device.read(reinterpret_cast<char*>(m_buffer.data()), qint64(m_buffer.size()));
        m_pos = 0;
        m_end = got > 0 ? static_cast<std::size_t>(got) : 0;
        return m_end > 0;
    }

    QIODevice& m_device;
    std::array<unsigned char, 64 * 1024> m_buffer{};
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};

constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;

// Markers that stand alone, without a length: restarts inside compressed
// data, TEM, and the start of image.
bool standsAlone(int marker)
{
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == kStartOfImage;
}

} // namespace

PictureFile openPictureFile(const QByteArray& path, const RootHandle* root)
{
    PictureFile picture;
    if (path.isEmpty())
        return picture;
    // O_NONBLOCK: opening a fifo for reading would otherwise wait for a writer.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int error = 0;
    const int fd = root ? root->openBeneath(path, kFlags, error).release() : ::open(path.constData(), kFlags);
    if (fd < 0)
        return picture;
    struct stat st {};
    auto file = std::make_unique<QFile>();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0
        || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return picture;
    }
    picture.file = std::move(file);
    picture.modified = st.st_mtim.tv_sec;
    picture.size = st.st_size;
    return picture;
}

bool jpegIsComplete(QIODevice& device)
{
    ByteScanner scanner(device);
    if (scanner.next() != 0xFF || scanner.next() != kStartOfImage)
        return true;
    for (;;) {
        // Between segments the next byte is a marker's 0xFF; in compressed
        // data 0xFF 0x00 stands for a data byte.
        if (!scanner.passNextFF())
            return false;
        int marker = scanner.next();
        while (marker == 0xFF) // fill bytes
            marker = scanner.next();
        if (marker < 0)
            return false;
        if (marker == kEndOfImage)
            return true;
        if (marker == 0x00 || standsAlone(marker))
            continue;
        const int high = scanner.next();
        const int low = scanner.next();
        if (low < 0 || ((high << 8) | low) < 2)
            return false;
        if (!scanner.skip(((high << 8) | low) - 2))
            return false;
    }
}

} // namespace platform::thumbnails
