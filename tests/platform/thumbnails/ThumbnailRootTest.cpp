// Thumbnails in a confined tree: with a root, the picture is opened beneath
// it; a shortcut that leads outside (absolute, relative, through a folder
// link, or after its folder moved) gives no picture and no cache entry, one
// that stays inside still gives its picture. Without a root, links are
// followed as before.
#include "platform/paths/RootHandle.h"
#include "platform/thumbnails/ImageExtractor.h"
#include "platform/thumbnails/ThumbnailCache.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempTree.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

#include <cstdio>

#include <gtest/gtest.h>

using platform::RootHandle;

namespace {

const QColor kOutside(0xFF, 0x00, 0xFF); // the outside pictures' colour
const QColor kInside(0x00, 0x80, 0x00);

QByteArray png(QColor color)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// WORK/club is the root; WORK/outside and WORK/common lie beside it.
class ThumbnailRoot : public ::testing::TestWithParam<RootHandle::Resolver> {
protected:
    ThumbnailRoot()
    {
        tree.file(QStringLiteral("outside/secret.png"), png(kOutside));
        tree.file(QStringLiteral("common/tex.png"), png(kOutside));
        tree.file(QStringLiteral("club/own.png"), png(kInside));
        tree.file(QStringLiteral("club/common/tex.png"), png(kInside));
        tree.symlink(QStringLiteral("club/stick.png"), tree.path(QStringLiteral("outside/secret.png")));
        tree.symlink(QStringLiteral("club/climb.png"), QStringLiteral("../outside/secret.png"));
        tree.symlink(QStringLiteral("club/stick"), tree.path(QStringLiteral("outside")));
        tree.symlink(QStringLiteral("club/mine.png"), QStringLiteral("own.png"));
        tree.symlink(QStringLiteral("club/mine-absolute.png"), tree.path(QStringLiteral("club/own.png")));
        tree.symlink(QStringLiteral("club/a/b/tex.png"), QStringLiteral("../../common/tex.png"));
        root = RootHandle::open(bytes(QStringLiteral("club")), GetParam());
    }

    QByteArray bytes(const QString& relative) const { return QFile::encodeName(tree.path(relative)); }

    QImage thumbnail(const QString& relative, std::shared_ptr<const RootHandle> within) const
    {
        return platform::extractThumbnail(bytes(relative), {100, 100}, std::move(within));
    }

    // The entries the cache holds, of any size.
    int cacheEntries() const
    {
        int count = 0;
        QDirIterator it(tree.path(QStringLiteral("cache")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }

    TempTree tree;
    ScopedVariable cacheHome{"XDG_CACHE_HOME", tree.path(QStringLiteral("cache"))};
    std::shared_ptr<const RootHandle> root;
};

TEST_P(ThumbnailRoot, AShortcutLeadingOutsideGivesNoPictureAndNoCacheEntry)
{
    ASSERT_TRUE(root);
    for (const char* shortcut : {"club/stick.png", "club/climb.png", "club/stick/secret.png"}) {
        SCOPED_TRACE(shortcut);
        EXPECT_TRUE(thumbnail(QString::fromLatin1(shortcut), root).isNull());
    }
    EXPECT_EQ(cacheEntries(), 0) << "nothing is written for a picture that was not shown";
}

TEST_P(ThumbnailRoot, AShortcutThatStaysInsideStillGivesItsPicture)
{
    ASSERT_TRUE(root);
    for (const char* shortcut : {"club/mine.png", "club/mine-absolute.png", "club/a/b/tex.png", "club/own.png"}) {
        SCOPED_TRACE(shortcut);
        const QImage image = thumbnail(QString::fromLatin1(shortcut), root);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), kInside);
    }
    EXPECT_EQ(cacheEntries(), 4) << "entries by the shortcuts' own paths, as before";
}

TEST_P(ThumbnailRoot, ARelativeShortcutWhoseFolderMovedUpLeadsOutsideAndGivesNothing)
{
    ASSERT_TRUE(root);
    ASSERT_FALSE(thumbnail(QStringLiteral("club/a/b/tex.png"), root).isNull()) << "inside before the move";
    const int before = cacheEntries();
    // The folder moves by one rename; the shortcut in it is not rewritten
    // and now climbs one level too far, to WORK/common/tex.png.
    ASSERT_EQ(std::rename(bytes(QStringLiteral("club/a/b")).constData(), bytes(QStringLiteral("club/b")).constData()), 0);
    EXPECT_TRUE(thumbnail(QStringLiteral("club/b/tex.png"), root).isNull());
    EXPECT_EQ(cacheEntries(), before);
}

TEST_P(ThumbnailRoot, WithoutARootShortcutsAreFollowedAsBefore)
{
    const QImage image = thumbnail(QStringLiteral("club/stick.png"), nullptr);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), kOutside);
}

TEST_P(ThumbnailRoot, ACachedEntryIsNotServedForAShortcutThatNowLeadsOutside)
{
    ASSERT_TRUE(root);
    // Made while the shortcut led to the picture inside, then turned outside.
    tree.symlink(QStringLiteral("club/turned.png"), QStringLiteral("own.png"));
    ASSERT_FALSE(thumbnail(QStringLiteral("club/turned.png"), root).isNull());
    ASSERT_TRUE(QFile::remove(tree.path(QStringLiteral("club/turned.png"))));
    tree.symlink(QStringLiteral("club/turned.png"), tree.path(QStringLiteral("outside/secret.png")));
    EXPECT_TRUE(thumbnail(QStringLiteral("club/turned.png"), root).isNull());
}

INSTANTIATE_TEST_SUITE_P(Resolvers, ThumbnailRoot,
                         ::testing::Values(RootHandle::Resolver::Kernel, RootHandle::Resolver::Walk),
                         [](const auto& info) {
                             return info.param == RootHandle::Resolver::Kernel ? "Kernel" : "Walk";
                         });

} // namespace
