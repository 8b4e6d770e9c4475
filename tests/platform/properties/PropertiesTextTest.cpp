// The properties dialog's texts: sizes, counts, permission bits.
#include "platform/properties/PropertiesText.h"
#include "tests/support/ScopedLocale.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::propertiestext;

// Checks the functions that turn mode bits, access digits and byte counts into the dialog's texts,
// calling them directly without a window. The size texts depend on the default locale, so that
// test installs the Russian one first.
TEST(PropertiesText, PermissionStringsShowSpecialBitsAsLsDoes)
{
    // A special bit replaces the x of its triple: s or t where execution is set (04755), S or T
    // where it is not (04644). File type bits leave no trace, as S_IFDIR shows.
    const struct { mode_t mode; const char* text; } cases[] = {
        {0755, "rwxr-xr-x"},  {0640, "rw-r-----"},  {0000, "---------"},  {04755, "rwsr-xr-x"},
        {04644, "rwSr--r--"}, {02750, "rwxr-s---"}, {02640, "rw-r-S---"}, {01777, "rwxrwxrwt"},
        {01776, "rwxrwxrwT"}, {S_IFDIR | 0700, "rwx------"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(permissionString(c.mode), QString::fromLatin1(c.text)) << std::oct << c.mode;
}

TEST(PropertiesText, AccessWordsForFilesAndFolders)
{
    // 7 = 4 + 2 + 1; the flag chooses the words for folders.
    EXPECT_EQ(accessWords(7, false), QStringLiteral("чтение, запись, выполнение"));
    EXPECT_EQ(accessWords(4, false), QStringLiteral("чтение"));
    EXPECT_EQ(accessWords(5, true), QStringLiteral("просмотр, вход"));
    EXPECT_EQ(accessWords(0, true), QStringLiteral("нет доступа"));
}

TEST(PropertiesText, SizesAndCounts)
{
    const ScopedLocale locale(ScopedLocale::russian());
    const QString sep = QLocale().groupSeparator();
    EXPECT_EQ(fullSizeText(500), QStringLiteral("500 байт"));
    EXPECT_EQ(fullSizeText(1536), QStringLiteral("1") + sep + QStringLiteral("536 байт (1,5 КБ)"));

    // 1000 + 234 = 1234 objects, and 5872026 / 1048576 is about 5.6. The noun follows the number:
    // 1234 and 21 need different Russian endings.
    FolderTotals totals;
    totals.files = 1000;
    totals.folders = 234;
    totals.bytes = 5872026;
    EXPECT_EQ(countingText(totals), QStringLiteral("Подсчёт… 1234 объекта, 5,6 МБ"));
    totals.files = 20;
    totals.folders = 1;
    EXPECT_EQ(countingText(totals), QStringLiteral("Подсчёт… 21 объект, 5,6 МБ"));

    EXPECT_EQ(totalsText(totals), QStringLiteral("5") + sep + QStringLiteral("872") + sep
                                      + QStringLiteral("026 байт (5,6 МБ), файлов: 20, папок: 1"));
    totals.someUnreadable = true;
    EXPECT_TRUE(totalsText(totals).endsWith(QStringLiteral(", папок: 1; некоторые папки недоступны")));
}
