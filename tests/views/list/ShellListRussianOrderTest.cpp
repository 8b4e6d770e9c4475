// The list's order of names beside the order a Russian reader gets from
// the system: `ls` in the ru_RU.UTF-8 locale (glibc's collation), over the
// same files. The rules where the two agree by design:
// - letters without regard to case, Latin before Cyrillic, "ё" filed with
//   "е" (a name with "ё" stands where its "е" form stands);
// - numbers by value: "file2" before "file10". `ls` compares digits as
//   text (file10 first), and `ls -v`, which compares them by value, orders
//   the letters by their bytes, not the locale's rules (every capital
//   before every small letter). So `ls` sorts twins of the names whose
//   numbers are written to one width ("file02", "file10"), where text
//   order is value order, and their order maps back to the real names.
// Where they differ by design, the names are left out: glibc ignores
// punctuation at first sight ("_b" between "a" and "c"), the list orders
// it before letters as Qt's and ICU's collation do in KDE's file manager;
// names equal but for case stand by their bytes in the list (capital
// first), small first in glibc; the list puts folders before files.
#include "tests/views/list/ShellListFixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <clocale>
#include <locale.h>

namespace {

const char* const kRussian = "ru_RU.UTF-8";

bool russianLocaleExists()
{
    const locale_t russian = ::newlocale(LC_COLLATE_MASK, kRussian, locale_t(nullptr));
    if (russian == locale_t(nullptr))
        return false;
    ::freelocale(russian);
    return true;
}

// `ls -1` of a folder in the Russian locale, one name a line.
QStringList lsInRussian(const QString& folder)
{
    QProcess ls;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(kRussian));
    ls.setProcessEnvironment(environment);
    ls.start(QStringLiteral("ls"), {QStringLiteral("-1"), folder});
    if (!ls.waitForFinished(60000) || ls.exitCode() != 0)
        return {QStringLiteral("ls failed: ") + QString::fromLocal8Bit(ls.readAllStandardError())};
    return QString::fromUtf8(ls.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The name with every run of digits written to `width` places.
QString withWideNumbers(const QString& name, int width)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    QString result;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& match : digits.globalMatch(name)) {
        result += name.mid(from, match.capturedStart() - from);
        result += match.captured().rightJustified(width, QLatin1Char('0'));
        from = match.capturedEnd();
    }
    return result + name.mid(from);
}

class ShellListRussianOrder : public ShellListTest {
protected:
    void SetUp() override
    {
        if (!russianLocaleExists())
            GTEST_SKIP() << "the locale " << kRussian << " is not generated (scripts/setup-deps.sh makes it: "
                         << "the package locales, then locale-gen)";
        ShellListTest::SetUp();
    }

    // The list's names in the details view, without the parent-folder item.
    QStringList listOrder(const QString& folder)
    {
        list->SetViewStyle(vsReport);
        list->SetPath(folder);
        draw();
        return captions();
    }
};

TEST_F(ShellListRussianOrder, LettersAsLsOrdersThem)
{
    const QStringList names = {
        QStringLiteral("еда"),     QStringLiteral("Ель"),    QStringLiteral("Жук"),   QStringLiteral("яблоко"),
        QStringLiteral("Ёж"),      QStringLiteral("ёлка"),   QStringLiteral("елка"),  QStringLiteral("Ежевика"),
        QStringLiteral("ёжик"),    QStringLiteral("Яма"),    QStringLiteral("Щука"),  QStringLiteral("шар"),
        QStringLiteral("Эхо"),     QStringLiteral("юла"),    QStringLiteral("abc"),   QStringLiteral("Abd"),
        QStringLiteral("zeta"),    QStringLiteral("Zebra"),  QStringLiteral("Ёлочка"), QStringLiteral("ель.txt"),
    };
    const QString folder = makeFolder(QStringLiteral("home/буквы"), names);

    const QStringList ours = listOrder(folder);
    const QStringList system = lsInRussian(folder);
    ASSERT_EQ(system.size(), names.size()) << system.join(u' ').toStdString();
    EXPECT_EQ(ours, system);
    // The reader's order, written out: ё with е, case ignored.
    EXPECT_EQ(ours.mid(0, 7), (QStringList{QStringLiteral("abc"), QStringLiteral("Abd"), QStringLiteral("Zebra"),
                                           QStringLiteral("zeta"), QStringLiteral("еда"), QStringLiteral("Ёж"),
                                           QStringLiteral("Ежевика")}));
}

TEST_F(ShellListRussianOrder, NumbersByValueAsLsOrdersThemWrittenToOneWidth)
{
    const QStringList names = {
        QStringLiteral("file2"),      QStringLiteral("file10"),     QStringLiteral("File1"),
        QStringLiteral("file100"),    QStringLiteral("ёлка 2"),     QStringLiteral("ёлка 10"),
        QStringLiteral("Ёлка 3 шар"), QStringLiteral("глава 9"),    QStringLiteral("Глава 11"),
        QStringLiteral("глава 9 а"),  QStringLiteral("еда"),        QStringLiteral("Ель"),
        QStringLiteral("Жук"),        QStringLiteral("яблоко"),     QStringLiteral("Ёж"),
        QStringLiteral("ёлка"),       QStringLiteral("2 дня"),      QStringLiteral("10 дней"),
        QStringLiteral("фото 7"),     QStringLiteral("Фото 1024"),
    };
    const QString folder = makeFolder(QStringLiteral("home/числа"), names);
    QStringList wide;
    for (const QString& name : names)
        wide << withWideNumbers(name, 4);
    const QString twins = makeFolder(QStringLiteral("home/числа-ровно"), wide);

    QStringList expected;
    for (const QString& twin : lsInRussian(twins)) {
        const qsizetype at = wide.indexOf(twin);
        expected << (at >= 0 ? names[at] : QStringLiteral("ls listed an unknown name: ") + twin);
    }
    ASSERT_EQ(expected.size(), names.size());
    const QStringList ours = listOrder(folder);
    EXPECT_EQ(ours, expected);
    EXPECT_LT(ours.indexOf(QStringLiteral("file2")), ours.indexOf(QStringLiteral("file10")));
    EXPECT_LT(ours.indexOf(QStringLiteral("2 дня")), ours.indexOf(QStringLiteral("10 дней")));

    // Plain `ls` reads the digits as text, which is where the list differs.
    const QStringList text = lsInRussian(folder);
    EXPECT_LT(text.indexOf(QStringLiteral("file10")), text.indexOf(QStringLiteral("file2")))
        << "ls now orders numbers by value; the rule above may be simpler";
}

} // namespace
