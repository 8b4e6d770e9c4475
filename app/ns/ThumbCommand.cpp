// zavel-ns thumb PATH OUT.png [WxH]: the engine's thumbnail of an object.
#include "app/ns/NsCommand.h"
#include "shell/ShellScout.h"

#include <QImage>
#include <QRegularExpression>

namespace zavelns {
namespace {

// Differs from kExitError (2), so a script can tell a file without a thumbnail from a failure.
constexpr int kExitNoThumbnail = 1;

// "WxH" with positive numbers; false otherwise.
bool parseSize(const QString& text, int& width, int& height)
{
    // At most five digits, so toInt() cannot overflow. "320x200" gives 320 and 200; "0x64" matches
    // the pattern but fails the test for positive numbers below.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    width = match.captured(1).toInt();
    height = match.captured(2).toInt();
    return width > 0 && height > 0;
}

int runThumb(const QStringList& arguments, CommandStreams& io)
{
    if (arguments.size() < 2 || arguments.size() > 3)
        return usageError(io, QStringLiteral("thumb"));
    int width = 0, height = 0; // the engine's own size (64 x 64) unless given
    if (arguments.size() == 3 && !parseSize(arguments[2], width, height))
        return usageError(io, QStringLiteral("thumb"));
    const QString& path = arguments[0];
    // A relative path is refused here, before a scout is created.
    if (!path.startsWith(u'/'))
        return fail(io, QStringLiteral("zavel-ns: PATH must be absolute: ") + path);
    try {
        TShellScout scout;
        scout.SetObjectName(path);
        const QImage image = scout.ExtractThumbnail(width, height);
        // Written out by hand because fail() would return 2.
        if (image.isNull()) {
            io.err << "zavel-ns: no thumbnail for " << path << '\n';
            return kExitNoThumbnail;
        }
        // The format is named, so the file is PNG whatever its extension.
        if (!image.save(arguments[1], "PNG"))
            return fail(io, QStringLiteral("zavel-ns: cannot write ") + arguments[1]);
        // Read from the image, so the size is right even when none was given.
        io.out << image.width() << 'x' << image.height() << '\n';
    } catch (const EShellScoutError& error) {
        // Errors of the engine, unlike a missing thumbnail, end with kExitError.
        return fail(io, error.Message());
    }
    return kExitOk;
}

const CommandRegistration registration(QStringLiteral("thumb"), QStringLiteral("thumb PATH OUT.png [WxH]"),
                                       QStringLiteral("write the thumbnail of a file as PNG (exit 1 when it has none)"),
                                       &runThumb);

} // namespace
} // namespace zavelns
