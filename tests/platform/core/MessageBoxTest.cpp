/*
 * Tests how message text is broken up for display and in what form it reaches its receivers. A
 * table runs platform::withBreakableRuns() over short, long and awkward texts, compares the result
 * with the expected string and checks that nothing but breaks was added. A separate test sends one
 * long message through MessageBox::error() twice, first to a presenter and then to stderr, and
 * expects it unbroken both times.
 */
#include "platform/core/MessageBox.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

constexpr QChar kBreak(0x200B);

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct WrapCase {
    // Becomes part of the test's name through the lambda that ends the table, so it must be unique
    // and hold only letters, digits or underscores.
    const char* name;
    QString text;
    // Longest run left whole, counted in visible characters: an emoji of two UTF-16 units counts
    // as one.
    int maxRun;
    QString expected;
};

class BreakableRuns : public ::testing::TestWithParam<WrapCase> { };

TEST_P(BreakableRuns, BreaksOnlyRunsLongerThanTheLimit)
{
    const WrapCase& c = GetParam();
    const QString shown = platform::withBreakableRuns(c.text, c.maxRun);
    EXPECT_EQ(shown, c.expected) << qPrintable(shown);
    QString withoutBreaks = shown;
    // Breaks are removed from both sides because the input may already hold some, as in
    // ExistingBreakStartsAnewRun.
    withoutBreaks.remove(kBreak);
    QString original = c.text;
    original.remove(kBreak);
    EXPECT_EQ(withoutBreaks, original) << "only zero-width spaces are added";
}

const QString kCyrillicName = repeated(QStringLiteral("файл"), 75); // 300 letters, no spaces
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x8E\xAE");        // outside the BMP: two UTF-16 units
const QString kAccented = QString::fromUtf8("e\xCC\x81");            // e + combining acute: one character

// In the long-name case the opening quote counts towards the run: the quote and 39 letters make
// the first 40, six pieces of 40 letters follow up to letter 279, and the last 21 letters with the
// closing quote make 22, which needs no break.
INSTANTIATE_TEST_SUITE_P(Table, BreakableRuns, ::testing::Values(
    WrapCase{"Empty", {}, 4, {}},
    WrapCase{"ShortWordsStayAsTheyAre", QStringLiteral("Не удалось скопировать «a.txt»: отказано в доступе."), 12,
             QStringLiteral("Не удалось скопировать «a.txt»: отказано в доступе.")},
    WrapCase{"ExactlyTheLimit", QStringLiteral("abcd"), 4, QStringLiteral("abcd")},
    WrapCase{"OneOverTheLimit", QStringLiteral("abcde"), 4, QStringLiteral("abcd") + kBreak + QStringLiteral("e")},
    WrapCase{"EveryLimitInALongRun", QStringLiteral("abcdefghij"), 4,
             QStringLiteral("abcd") + kBreak + QStringLiteral("efgh") + kBreak + QStringLiteral("ij")},
    WrapCase{"SpacesAndLineEndsStartAnewRun", QStringLiteral("abc defg\nhijkl"), 4,
             QStringLiteral("abc defg\nhijk") + kBreak + QStringLiteral("l")},
    WrapCase{"ExistingBreakStartsAnewRun", QStringLiteral("abcd") + kBreak + QStringLiteral("efgh"), 4,
             QStringLiteral("abcd") + kBreak + QStringLiteral("efgh")},
    WrapCase{"LongNameKeepsItsClosingQuote",
             QStringLiteral("Файл «") + kCyrillicName + QStringLiteral("» не найден."), 40,
             QStringLiteral("Файл «") + kCyrillicName.left(39) + kBreak + kCyrillicName.mid(39, 40) + kBreak
                 + kCyrillicName.mid(79, 40) + kBreak + kCyrillicName.mid(119, 40) + kBreak
                 + kCyrillicName.mid(159, 40) + kBreak + kCyrillicName.mid(199, 40) + kBreak
                 + kCyrillicName.mid(239, 40) + kBreak + kCyrillicName.mid(279) + QStringLiteral("» не найден.")},
    WrapCase{"SurrogatePairsAreNeverSplit", repeated(kEmoji, 5), 2,
             repeated(kEmoji, 2) + kBreak + repeated(kEmoji, 2) + kBreak + kEmoji},
    WrapCase{"CombiningMarksStayWithTheirLetter", repeated(kAccented, 3), 2,
             repeated(kAccented, 2) + kBreak + kAccented}),
    [](const auto& info) { return std::string(info.param.name); });

// Presenters and scripted runs get the text exactly as given: only the
// dialog on the screen shows the breaks.
TEST(MessageBoxText, PresentersAndScriptedRunsGetTheTextAsGiven)
{
    const QString text = QStringLiteral("Файл «") + kCyrillicName + QStringLiteral("» не найден.");
    QString presented;
    {
        // Lives only in this block, so the second error() call below no longer reaches it.
        platform::ScopedMessagePresenter presenter([&](const platform::MessageBox::Request& request) {
            presented = request.text;
            return platform::MessageBox::Button::Ok;
        });
        platform::MessageBox::error(nullptr, QStringLiteral("Ошибка"), text);
    }
    EXPECT_EQ(presented, text);

    // Null means the variable was unset, empty that it was set to nothing. The two are restored
    // differently below, so later tests in this process find the environment as it was.
    const QByteArray previous = qgetenv("ZAVEL_AUTO_DISMISS_DIALOGS");
    qputenv("ZAVEL_AUTO_DISMISS_DIALOGS", "1");
    ::testing::internal::CaptureStderr();
    platform::MessageBox::error(nullptr, QStringLiteral("Ошибка"), text);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    if (previous.isNull())
        qunsetenv("ZAVEL_AUTO_DISMISS_DIALOGS");
    else
        qputenv("ZAVEL_AUTO_DISMISS_DIALOGS", previous);
    EXPECT_EQ(QString::fromLocal8Bit(printed), QStringLiteral("[error] Ошибка: ") + text + QLatin1Char('\n'));
}

} // namespace
