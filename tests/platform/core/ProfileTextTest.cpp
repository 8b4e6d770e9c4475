/*
 * Checks that profile bytes are read as UTF-8, with or without a byte order mark, and as CP1251
 * when they are not valid UTF-8.
 */
#include "platform/core/ProfileText.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfileText, Utf8WithAndWithoutByteOrderMark)
{
    const QByteArray utf8 = QStringLiteral("ClubName=Клуб").toUtf8();
    EXPECT_EQ(platform::decodeProfileText(utf8), QStringLiteral("ClubName=Клуб"));
    EXPECT_EQ(platform::decodeProfileText("\xEF\xBB\xBF" + utf8), QStringLiteral("ClubName=Клуб"));
}

TEST(ProfileText, Cp1251WhenNotUtf8)
{
    // "Клуб №1 Ёж" in CP1251.
    const QByteArray cp1251("\xCA\xEB\xF3\xE1 \xB9\x31 \xA8\xE6");
    // CA opens a two-byte UTF-8 sequence, but EB cannot continue one, so the bytes fail as UTF-8.
    EXPECT_EQ(platform::decodeProfileText(cp1251), QStringLiteral("Клуб №1 Ёж"));
}

TEST(ProfileText, Cp1251WholeCyrillicAlphabet)
{
    QByteArray bytes;
    // The counter is an int because an 8-bit one could never exceed 0xFF and end the loop.
    for (int b = 0xC0; b <= 0xFF; ++b)
        bytes.append(char(b));
    EXPECT_EQ(platform::decodeCp1251(bytes),
              QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя"));
}

} // namespace
