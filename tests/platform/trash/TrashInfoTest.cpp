/*
 * Writes a trash record and reads it back, then parses hand-written records. Paths are compared as
 * raw bytes, and only a missing header or path makes parsing fail; an unreadable date does not.
 */
#include "platform/trash/TrashInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(TrashInfo, FormatThenParseRoundTripsAnyBytes)
{
    // 0xFF and 0xFE never occur in UTF-8, so this path survives only if it is handled as bytes and
    // not as text.
    const QByteArray path("/home/u/Игры/a b%c#?\xff\xfe.txt");
    const QDateTime date(QDate(2026, 12, 15), QTime(4, 5, 6));
    const QByteArray content = platform::formatTrashInfo(path, date);
    EXPECT_TRUE(content.startsWith("[Trash Info]\nPath=/home/u/"));
    EXPECT_TRUE(content.contains("DeletionDate=2026-12-15T04:05:06\n"));
    // The header "[Trash Info]" and its newline take 13 bytes; its own blank is skipped.
    EXPECT_FALSE(content.mid(13).contains(' ')) << "blanks must be encoded";
    const auto parsed = platform::parseTrashInfo(content);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path, path);
    EXPECT_EQ(parsed->deletionDate, date);
}

TEST(TrashInfo, ParsesWhatOtherFileManagersWrite)
{
    const auto parsed = platform::parseTrashInfo(
        "[Trash Info]\r\nPath=foo/bar/meow.bow-wow\r\nDeletionDate=20040831T22:32:08\r\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path, QByteArray("foo/bar/meow.bow-wow"));
    EXPECT_FALSE(parsed->deletionDate.isValid()); // not the standard form: no date, still an entry
}

TEST(TrashInfo, RefusesRecordsWithoutAPath)
{
    EXPECT_FALSE(platform::parseTrashInfo(""));
    EXPECT_FALSE(platform::parseTrashInfo("[Trash Info]\nDeletionDate=2026-01-01T00:00:00\n"));
    EXPECT_FALSE(platform::parseTrashInfo("[Other]\nPath=/x\n"));
    EXPECT_FALSE(platform::parseTrashInfo("[Trash Info]\nPath=\n"));
}

} // namespace
