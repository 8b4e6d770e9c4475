// Natural-order keys against the comparison they stand for: the keys of
// the names in a table of awkward cases order every pair exactly as
// naturalCompare does, and a folder's sort keys as its compareIds(0).
#include "platform/namespace/FileNames.h"
#include "platform/namespace/ShellNamespace.h"
#include "tests/platform/namespace/NamespaceTree.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

QByteArray keyOf(const QString& name)
{
    QByteArray key;
    names::appendNaturalKey(key, name);
    return key;
}

const QStringList kNames = {
    // digits: by value, leading zeros, long runs, runs next to letters
    u""_s, u"0"_s, u"00"_s, u"000"_s, u"1"_s, u"01"_s, u"9"_s, u"10"_s, u"010"_s, u"a0"_s, u"a00b"_s,
    u"a0b"_s, u"a01b"_s, u"a1b"_s, u"a1"_s, u"a 1"_s, u"a10"_s, u"a9"_s, u"a09"_s, u"x007y"_s, u"x7y"_s,
    u"x07y"_s, u"1a2b3"_s, u"1a2b03"_s, u"1a02b3"_s, u"a99"_s, u"a123456789012345678901234567890"_s,
    u"a0000000000000000001"_s, u"file10"_s, u"file9"_s, u"File1"_s, u"file1"_s, u"FILE1"_s,
    u"file1.txt"_s, u"file1a"_s, u"file1 "_s, u"file"_s,
    // case, Latin and Cyrillic, letters that fold to several forms
    u"a"_s, u"A"_s, u"b"_s, u"B"_s, u"ä"_s, u"Ä"_s, u"ß"_s, u"SS"_s, u"ss"_s, u"\u0130"_s, u"i"_s,
    u"я"_s, u"Я"_s, u"ё"_s, u"Ё"_s, u"е"_s, u"Ёлка"_s, u"ёлка 2"_s, u"ёлка 10"_s, u"Документ 1.txt"_s,
    u"документ 2"_s, u"Документ 10"_s, u"Документ"_s,
    // punctuation around the digits' code points, other scripts, surrogates
    u" "_s, u"#hash"_s, u"/"_s, u":"_s, u"_under"_s, u"~tilde"_s, u".hidden"_s, u"a-b"_s, u"a_b"_s,
    u"a b"_s, u"\u0001"_s, u"日本"_s, u"\U0001F600"_s, u"\U0001F6001"_s, u"\uFFFD"_s, u"\uFFFD1"_s,
};

TEST(NaturalKey, OrdersEveryPairAsNaturalCompare)
{
    std::vector<QByteArray> keys;
    for (const QString& name : kNames)
        keys.push_back(keyOf(name));
    for (qsizetype i = 0; i < kNames.size(); ++i) {
        for (qsizetype j = 0; j < kNames.size(); ++j) {
            const int expected = names::naturalCompare(kNames[i], kNames[j]);
            const int got = sign(keys[static_cast<size_t>(i)].compare(keys[static_cast<size_t>(j)]));
            EXPECT_EQ(got, expected) << "\"" << kNames[i].toStdString() << "\" vs \"" << kNames[j].toStdString() << "\"";
        }
    }
}

// Russian names in a Russian reader's order: "ё" files with "е", numbers
// still by value.
TEST(NaturalKey, YoIsFiledWithYe)
{
    QStringList names = {u"яблоко"_s, u"Ёж"_s, u"Жук"_s, u"ёлка 10"_s, u"еда"_s, u"Ель"_s, u"ёлка 9"_s};
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return keyOf(a) < keyOf(b); });
    EXPECT_EQ(names, (QStringList{u"еда"_s, u"Ёж"_s, u"ёлка 9"_s, u"ёлка 10"_s, u"Ель"_s, u"Жук"_s, u"яблоко"_s}));
    EXPECT_EQ(names::naturalCompare(u"ёж"_s, u"ЕЖ"_s), 0) << "only the bytes tell them apart";
}

TEST(NaturalKey, MoreBytesAfterAKeyOnlyBreakTies)
{
    // What follows a key (the raw item bytes) decides only between names
    // that compare equal: no key is the start of another.
    QByteArray shortName = keyOf(u"a"_s);
    shortName.append("\xff\xff\xff", 3);
    EXPECT_LT(shortName, keyOf(u"a\u0001"_s));
    EXPECT_LT(shortName, keyOf(u"a0"_s));
    QByteArray zeros = keyOf(u"a00"_s); // a run of only zeros has a length of 0
    zeros.append("\xff", 1);
    EXPECT_LT(zeros, keyOf(u"a00b"_s));
    EXPECT_GT(zeros, keyOf(u"a"_s));
    QByteArray tieLow = keyOf(u"a1"_s) + "\x01";
    QByteArray tieHigh = keyOf(u"A01"_s) + "\x02";
    EXPECT_LT(tieLow, tieHigh);
}

class FolderSortKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ns = ShellNamespace::create(world.places());
        ASSERT_TRUE(ns);
    }

    std::shared_ptr<ShellFolder> folderAt(const QString& relative) const
    {
        IdListPtr list;
        std::shared_ptr<ShellFolder> folder;
        if (SUCCEEDED(ns->parsePath(world.bytes(relative), list)))
            ns->bind(list.get(), folder);
        return folder;
    }

    static std::vector<IdListPtr> itemsOf(const ShellFolder& folder)
    {
        std::vector<IdListPtr> result;
        std::unique_ptr<IdEnumerator> e;
        if (SUCCEEDED(folder.enumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, e)))
            for (IdListPtr item; e->next(item) == S_OK;)
                result.push_back(std::move(item));
        return result;
    }

    NamespaceTree world;
    std::shared_ptr<ShellNamespace> ns;
};

TEST_F(FolderSortKeys, OrderEveryPairAsCompareIdsDoes)
{
    // Files and folders with every name of the table that a file may have,
    // the same names as folders, names that are not UTF-8 (shown alike,
    // told apart by their bytes) and symbolic links.
    for (const QString& name : kNames) {
        if (name.isEmpty() || name.contains(u'/') || name == u".")
            continue;
        world.tree.file(QStringLiteral("keys/") + name);
        world.tree.folder(QStringLiteral("keys/dir ") + name);
    }
    const QByteArray folderPath = world.bytes(QStringLiteral("keys"));
    for (const char* raw : {"\xff", "\xfe", "caf\xe9", "caf\xe9 2"})
        ASSERT_EQ(::close(::open((folderPath + '/' + raw).constData(), O_CREAT | O_WRONLY, 0644)), 0);
    world.tree.symlink(QStringLiteral("keys/link 2"), QStringLiteral("dir a"));
    world.tree.symlink(QStringLiteral("keys/link 10"), QStringLiteral("nowhere"));

    const auto folder = folderAt(QStringLiteral("keys"));
    ASSERT_TRUE(folder);
    const std::vector<IdListPtr> items = itemsOf(*folder);
    ASSERT_GT(items.size(), 2 * static_cast<size_t>(kNames.size()) - 10);
    std::vector<QByteArray> keys;
    for (const IdListPtr& item : items) {
        keys.emplace_back();
        ASSERT_TRUE(folder->appendSortKey(item.get(), keys.back()));
    }
    // Without the tie-break the keys are equal exactly for items whose
    // names natural order calls equal; all others still order as compareIds.
    std::vector<QByteArray> shortKeys;
    for (const IdListPtr& item : items) {
        shortKeys.emplace_back();
        ASSERT_TRUE(folder->appendSortKey(item.get(), shortKeys.back(), false));
    }
    int ties = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = 0; j < items.size(); ++j) {
            const int expected = sign(compareOrder(folder->compareIds(0, items[i].get(), items[j].get())));
            QString a, b;
            folder->getDisplayNameOf(items[i].get(), SHGDN_NORMAL, a);
            folder->getDisplayNameOf(items[j].get(), SHGDN_NORMAL, b);
            EXPECT_EQ(sign(keys[i].compare(keys[j])), expected) << a.toStdString() << " vs " << b.toStdString();
            const int byShortKey = sign(shortKeys[i].compare(shortKeys[j]));
            if (byShortKey != 0) {
                EXPECT_EQ(byShortKey, expected) << a.toStdString() << " vs " << b.toStdString();
            } else {
                const bool sameKind = (a.startsWith(u"dir ") == b.startsWith(u"dir "));
                EXPECT_TRUE(sameKind && names::naturalCompare(a, b) == 0) << a.toStdString() << " vs " << b.toStdString();
                ties += i != j ? 1 : 0;
            }
            EXPECT_LE(shortKeys[i].size(), keys[i].size());
        }
    }
    EXPECT_GT(ties, 0) << "the table has names that are equal in natural order";
}

TEST_F(FolderSortKeys, VirtualPlacesHaveKeysButTheDesktopHasNone)
{
    const auto computer = [&] {
        std::shared_ptr<ShellFolder> folder;
        IdListPtr list;
        ns->specialFolderLocation(CSIDL_DRIVES, list);
        ns->bind(list.get(), folder);
        return folder;
    }();
    ASSERT_TRUE(computer);
    const std::vector<IdListPtr> volumes = itemsOf(*computer);
    ASSERT_EQ(volumes.size(), 2u); // "/" and vol
    QByteArray first, second;
    ASSERT_TRUE(computer->appendSortKey(volumes[0].get(), first));
    ASSERT_TRUE(computer->appendSortKey(volumes[1].get(), second));
    const int byKey = sign(first.compare(second));
    EXPECT_NE(byKey, 0);
    EXPECT_EQ(byKey, sign(compareOrder(computer->compareIds(0, volumes[0].get(), volumes[1].get()))));
    // Lists of several items are ordered item by item: no key.
    const IdListPtr deeper = idlist::concat(volumes[1].get(), volumes[1].get());
    QByteArray none;
    EXPECT_FALSE(computer->appendSortKey(deeper.get(), none));

    // The desktop calls two roads to one folder equal: only compareIds can say so.
    const std::vector<IdListPtr> onDesktop = itemsOf(*ns->desktop());
    ASSERT_FALSE(onDesktop.empty());
    EXPECT_FALSE(ns->desktop()->appendSortKey(onDesktop[0].get(), none));
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
