/*
 * Runs file operations through the real dialogs with nobody at the screen. A timer finds the open
 * modal window, notes its label texts and clicks a button by object name, while
 * runFileOperationWithDialogs blocks until the operation is over. The answerer therefore has to
 * exist before that call. Failures and delays are injected through the hook of FaultyFileSystem,
 * and the last test feeds ProgressDialog directly with made-up progress and times.
 */
#include "tests/platform/fileops/FileOpsSupport.h"
#include "tests/support/EventLoopWait.h"

#include "platform/fileops/FileOperationDialogs.h"
#include "platform/fileops/ProgressDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

using namespace fileops_test;
using platform::FileOperationKind;
using platform::FileOperationOutcome;

namespace {

// Answers every modal box that comes up by clicking the button (and the
// checkbox) of the given object names; records the texts of all labels.
class DialogAnswerer {
public:
    // Polls every 20 ms. The timer fires only while an event loop runs, which here is during the
    // blocking call, so starting it beforehand is enough. It is a member, so its connection ends
    // with the object.
    DialogAnswerer(QList<QString> buttons, bool applyToAll)
        : m_buttons(std::move(buttons)), m_applyToAll(applyToAll)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poke(); });
        m_timer.start(20);
    }
    // Each different text once, in the order first seen. A text is caught only if it is on screen
    // during a tick, so a test must keep it there well over 20 ms.
    QStringList seen;
    // Counts clicks, which lets a test show that a question came up exactly once.
    int answered = 0;

private:
    void poke()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Labels are read before any click, as the click may close the window and take its texts
        // with it.
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (!label->text().isEmpty() && !seen.contains(label->text()))
                seen.append(label->text());
        // The first listed button that exists and is enabled wins, with one click per tick. With
        // an empty list the object only records texts.
        for (const QString& name : m_buttons) {
            if (auto* button = modal->findChild<QAbstractButton*>(name); button && button->isEnabled()) {
                // The checkbox has to be set before the click, which is when the answer is given.
                // Windows without such a box give null here and are simply clicked.
                if (auto* all = modal->findChild<QCheckBox*>(QStringLiteral("applyToAll")))
                    all->setChecked(m_applyToAll);
                ++answered;
                button->click();
                // Leaves at once, because after the click the window may no longer be there to
                // search.
                return;
            }
        }
    }
    QList<QString> m_buttons;
    bool m_applyToAll;
    QTimer m_timer;
};

class Dialogs : public ::testing::Test {
protected:
    TestFolder dir;
    QByteArray src = dir.path() + "/src";
    QByteArray dst = dir.path() + "/dst";
    // Read while the fixture is constructed, which is before SetUp removes the variable.
    QByteArray savedAutoDismiss = qgetenv("ZAVEL_AUTO_DISMISS_DIALOGS");

    void SetUp() override
    {
        // The environment belongs to the whole process, so what is removed here is put back in
        // TearDown for the tests that follow.
        qunsetenv("ZAVEL_AUTO_DISMISS_DIALOGS");
        ASSERT_TRUE(makeFolder(src));
        ASSERT_TRUE(makeFolder(dst));
    }
    void TearDown() override { qputenv("ZAVEL_AUTO_DISMISS_DIALOGS", savedAutoDismiss); }
};

// Three files clash but only one click is expected: the ticked box must carry the first answer
// over to b.txt and c.txt, which is why c is the one checked.
TEST_F(Dialogs, ConflictAnsweredOnceForAllKeepsBoth)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        ASSERT_TRUE(writeFile(src + "/" + name, "new"));
        ASSERT_TRUE(writeFile(dst + "/" + name, "old"));
    }
    DialogAnswerer answerer({QStringLiteral("keepBoth")}, true);
    std::vector<Change> changes;
    platform::DialogRunOptions options;
    // Captures the local vector by reference; that works because the call below returns before the
    // vector goes out of scope.
    options.changes = [&](long e, const QByteArray& a, const QByteArray& b) { changes.emplace_back(e, a, b); };
    const auto result = platform::runFileOperationWithDialogs(
        nullptr, request(FileOperationKind::Copy, {src + "/a.txt", src + "/b.txt", src + "/c.txt"}, dst), options);
    EXPECT_EQ(result.outcome, FileOperationOutcome::Done);
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_TRUE(answerer.seen.contains(QStringLiteral("В папке назначения уже есть объект «a.txt».")));
    EXPECT_EQ(readFile(dst + "/" + QStringLiteral("c — копия.txt").toUtf8()), "new");
    EXPECT_EQ(readFile(dst + "/c.txt"), "old");
    EXPECT_EQ(changes.size(), 3u); // delivered on this thread before the call returned
}

TEST_F(Dialogs, ErrorRetryThenSucceeds)
{
    ASSERT_TRUE(writeFile(src + "/a", "a"));
    auto fs = std::make_shared<FaultyFileSystem>();
    int failures = 0;
    fs->hook = [&](const char* call, const QByteArray&) {
        // The counter is raised only for createExclusive, since && stops at the first false part.
        // The first such call gets 0 and fails with EACCES; the retry finds 1, gets 0 back from
        // the hook and goes through.
        return std::strcmp(call, "createExclusive") == 0 && failures++ == 0 ? EACCES : 0;
    };
    DialogAnswerer answerer({QStringLiteral("retry")}, false);
    platform::DialogRunOptions options;
    options.fileSystem = fs;
    const auto result = platform::runFileOperationWithDialogs(nullptr, request(FileOperationKind::Copy, {src + "/a"}, dst), options);
    EXPECT_EQ(result.outcome, FileOperationOutcome::Done);
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_TRUE(answerer.seen.contains(QStringLiteral("Не удалось скопировать «a»: отказано в доступе.")));
    EXPECT_EQ(readFile(dst + "/a"), "a");
}

TEST_F(Dialogs, SlowOperationShowsProgressAndCancelStopsIt)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(writeFile(src + "/f" + QByteArray::number(i), pattern(1000, i)));
    auto fs = std::make_shared<FaultyFileSystem>();
    fs->hook = [](const char* call, const QByteArray&) {
        if (std::strcmp(call, "createExclusive") == 0)
            QThread::msleep(50);
        return 0;
    };
    DialogAnswerer answerer({QStringLiteral("cancel")}, false);
    platform::DialogRunOptions options;
    options.fileSystem = fs;
    options.progressDelayMs = 100;
    const auto result = platform::runFileOperationWithDialogs(nullptr, request(FileOperationKind::Copy, {src}, dst), options);
    EXPECT_EQ(result.outcome, FileOperationOutcome::Cancelled);
    EXPECT_TRUE(answerer.seen.contains(QStringLiteral("Копирование")));
    EXPECT_TRUE(leftovers(dst).isEmpty());
    EXPECT_FALSE(exists(dst + "/src")) << "a cancelled folder copy is never placed";
}

TEST_F(Dialogs, FinalSyncIsShownAsFinishingWriting)
{
    ASSERT_TRUE(writeFile(src + "/a", "a"));
    auto fs = std::make_shared<FaultyFileSystem>();
    fs->hook = [](const char* call, const QByteArray&) {
        if (std::strcmp(call, "syncFileSystem") == 0)
            QThread::msleep(600);
        return 0;
    };
    // No buttons are listed, so the window is watched but the operation is left to finish by
    // itself.
    DialogAnswerer answerer({}, false);
    platform::DialogRunOptions options;
    options.fileSystem = fs;
    options.progressDelayMs = 100;
    const auto result = platform::runFileOperationWithDialogs(nullptr, request(FileOperationKind::Copy, {src + "/a"}, dst), options);
    EXPECT_EQ(result.outcome, FileOperationOutcome::Done);
    EXPECT_TRUE(answerer.seen.contains(QStringLiteral("Завершение записи…")));
}

// The window names items from the root's own name on, with where they go,
// and never the root's absolute place; while the device is flushed it shows
// no speed.
TEST(ProgressWindow, ShowsPlacesBelowTheRootAndNoSpeedWhileFlushing)
{
    platform::ProgressDialog dialog(nullptr, {});
    const QByteArray root = "/srv/club/Игры";
    // The first argument is the destination, the second a list of spellings of the root. The item
    // below lies under the second spelling, so the first entry alone must not decide.
    dialog.setPlaces(root + "/Флешка KINGSTON", {"/srv/club-link/Игры", root});
    platform::FileOperationProgress progress;
    progress.phase = platform::FileOperationPhase::Working;
    progress.currentItem = root + "/GTA V/gta5_part1.rpf";
    progress.bytesTotal = 1000;
    progress.bytesDone = 100;
    dialog.showProgress(progress, 100);
    progress.bytesDone = 600;
    // The second argument is the time, passed in so that no waiting is needed. Between 100 and
    // 1100 the byte count rises from 100 to 600, which gives the window something to work a speed
    // out of.
    dialog.showProgress(progress, 1100);
    auto* item = dialog.findChild<QLabel*>(QStringLiteral("item"));
    auto* speed = dialog.findChild<QLabel*>(QStringLiteral("speed"));
    ASSERT_TRUE(item && speed);
    // Both sides start at the root's last name, "Игры", and the item's own folders follow;
    // "/srv/club" appears nowhere.
    EXPECT_EQ(item->text(), QStringLiteral("Игры › GTA V › gta5_part1.rpf → Игры › Флешка KINGSTON"));
    EXPECT_FALSE(speed->text().isEmpty()) << "a copy under way shows its speed";

    progress.phase = platform::FileOperationPhase::Syncing;
    // The same window goes on into the flush, so the speed shown a moment ago has to be cleared,
    // not just left out at the start.
    dialog.showProgress(progress, 2100);
    EXPECT_TRUE(speed->text().isEmpty()) << speed->text().toStdString();

    // Outside the root, or without one, the whole path.
    platform::ProgressDialog plain(nullptr, {});
    // With neither destination nor root there is no arrow part and nothing to shorten, so the path
    // is shown as it is.
    plain.setPlaces({}, {});
    progress.phase = platform::FileOperationPhase::Working;
    progress.currentItem = "/home/v/a.txt";
    plain.showProgress(progress, 100);
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("item"))->text(), QStringLiteral("/home/v/a.txt"));
}

} // namespace
