// Start-up with the club's configuration file: defaults written when it is
// missing, the exact-"1" rule, the root folder check, the caption, hints.
#include "app/MainForm.h"
#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"
#include "shell/ShellGlobals.h"
#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/TempTree.h"
#include "tests/support/Unprivileged.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>
#include <QApplication>

#include <sys/stat.h>

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// non-empty content also fails when the file is missing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects the message boxes a form shows and resets the application's
// termination request between tests.
class StartUp : public ::testing::Test {
protected:
    // The application object outlives each test. A form that was refused leaves the termination
    // request set on it, and without this reset the next test would read that request as its own
    // result.
    void SetUp() override { resetApplication(); }
    void TearDown() override { resetApplication(); }

    // Every form starts from a fresh application state.
    static void resetApplication()
    {
        auto* app = platform::Application::instance();
        // The handler is removed before the hint is emptied, so the empty hint has no handler of
        // an earlier form left to reach.
        app->setHintHandler({});
        app->setHint(QString());
        app->clearTerminationRequest();
    }

    // The whole start-up runs inside the constructor, so its result can be checked as soon as this
    // returns. A refused start still gives back a form; the outcome is read from the application's
    // termination request and from `messages`.
    std::unique_ptr<TMainForm> start(const QString& configPath, TMainForm::Session session = TMainForm::Session::Desktop)
    {
        return std::make_unique<TMainForm>(configPath, session);
    }

    // The form ended start-up before its window could appear, with one
    // error box whose text holds every piece of `expected`.
    void expectRefused(const TMainForm& form, const QStringList& expected) const
    {
        // Guards the call to back(), which is undefined on an empty vector. A failing ASSERT
        // leaves only this helper, and the calling test goes on after it.
        ASSERT_FALSE(messages.empty());
        // The last box is the refusal: a warning or a write error may come before it, as in the
        // kiosk tests that expect two boxes. The number of boxes is left to the caller to check.
        const platform::MessageBox::Request& last = messages.back();
        EXPECT_EQ(last.kind, platform::MessageBox::Kind::Error);
        for (const QString& piece : expected)
            EXPECT_TRUE(last.text.contains(piece)) << last.text.toStdString();
        EXPECT_TRUE(platform::Application::instance()->terminated());
        EXPECT_NE(platform::Application::instance()->exitCode(), 0);
        EXPECT_FALSE(form.isVisible());
    }

    // The order of these members matters. The engine is built from the world's places, and the
    // presenter's callback writes into `messages`; since members are destroyed in reverse, the
    // presenter goes before the vector it fills.
    NamespaceTree world;
    ShellEngine engine{world.places()};
    TempTree tree;
    std::vector<platform::MessageBox::Request> messages;
    // Records each request and answers Ok at once, so a box raised inside the form's constructor
    // does not hold up the test waiting for a click.
    platform::ScopedMessagePresenter presenter{[this](const platform::MessageBox::Request& r) {
        messages.push_back(r);
        return platform::MessageBox::Button::Ok;
    }};
};

TEST_F(StartUp, MissingFileIsWrittenWithTheFourDefaultsInOrder)
{
    // This is only a path and nothing creates the file, so the constructor finds none there.
    const QString config = tree.path(QStringLiteral("config.ini"));
    auto form = start(config);
    // Compared byte for byte: the order of the keys, the line feeds, the absence of a blank line
    // between the sections and the UTF-8 form of the club's name all count.
    EXPECT_EQ(readAll(config), QStringLiteral("[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=\n"
                                              "[Personalization]\nClubName=Клуб\n")
                                   .toUtf8());
    EXPECT_TRUE(form->ShowFilesOn);
    EXPECT_TRUE(form->ShowHiddenOn);
    EXPECT_TRUE(form->RootPath.isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zavel Explorer - Клуб"));
    EXPECT_FALSE(platform::Application::instance()->terminated());
    EXPECT_TRUE(messages.empty());
}

TEST_F(StartUp, PackagedFileHoldsWhatAMissingFileIsWrittenWith)
{
    const QString config = tree.path(QStringLiteral("config.ini"));
    // The form is dropped at the end of this statement; only the file it wrote is needed below.
    start(config);
    // The packaged file explains itself in comment lines first; its
    // settings are exactly the written ones, line for line.
    QList<QByteArray> packagedLines = readAll(QStringLiteral(ZAVEL_PACKAGED_CONFIG)).split('\n');
    ASSERT_FALSE(packagedLines.isEmpty());
    // This also catches a packaged file that could not be read: splitting an empty array gives a
    // list of one empty line, which passes the isEmpty check above but does not start with a
    // semicolon.
    ASSERT_TRUE(packagedLines.first().startsWith(';'));
    // Only the leading comment lines are dropped. One further down, between the settings, stays in
    // the list and makes the comparison fail.
    while (!packagedLines.isEmpty() && packagedLines.first().startsWith(';'))
        packagedLines.removeFirst();
    // split leaves an empty last element after the final line feed and join puts that line feed
    // back, so the end of the file is compared too.
    EXPECT_EQ(packagedLines.join('\n'), readAll(config));
}

TEST_F(StartUp, ExistingFileIsNeverRewrittenEvenWithKeysMissing)
{
    const QByteArray content = "; club settings\n[Security]\nShowFiles=0\n";
    const QString config = tree.file(QStringLiteral("config.ini"), content);
    auto form = start(config);
    // The missing keys get their defaults in memory only; the file keeps its three lines as they
    // were.
    EXPECT_EQ(readAll(config), content);
    EXPECT_FALSE(form->ShowFilesOn);
    EXPECT_TRUE(form->ShowHiddenOn);                                  // absent key: default "1"
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zavel Explorer - Клуб")); // absent section: default
}

struct OptionCase {
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    QByteArray value; // the text after "ShowFiles=" / "ShowHiddenObjects="
    bool on;
};

class ExactOneRule : public StartUp, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(ExactOneRule, OnlyExactlyOneSwitchesAnOptionOn)
{
    const OptionCase& c = GetParam();
    // Each option gets a file of its own that leaves the other key out, so a value that leaked
    // into the wrong option would show against that option's default.
    const QString filesConfig = tree.file(QStringLiteral("files.ini"), "[Security]\nShowFiles=" + c.value + "\n");
    EXPECT_EQ(start(filesConfig)->ShowFilesOn, c.on);
    const QString hiddenConfig =
        tree.file(QStringLiteral("hidden.ini"), "[Security]\nShowHiddenObjects=" + c.value + "\n");
    auto form = start(hiddenConfig);
    EXPECT_EQ(form->ShowHiddenOn, c.on);
    EXPECT_TRUE(form->ShowFilesOn) << "ShowHiddenObjects must not touch the files option";
}

// Blanks belong to the value, so " 1" and "1 " are both off. The "1\r" case differs: with the line
// feed added after it, the file has a CRLF line end, and the carriage return is not taken as part
// of the value.
INSTANTIATE_TEST_SUITE_P(Values, ExactOneRule,
                         ::testing::Values(OptionCase{"one", "1", true}, OptionCase{"zero", "0", false},
                                           OptionCase{"yes", "yes", false}, OptionCase{"true", "true", false},
                                           OptionCase{"empty", "", false}, OptionCase{"leadingBlank", " 1", false},
                                           OptionCase{"trailingBlank", "1 ", false},
                                           OptionCase{"leadingZero", "01", false},
                                           OptionCase{"crlfLineEnd", "1\r", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUp, ExistingRootFolderIsKeptAndStartGoesOn)
{
    const QString games = tree.folder(QStringLiteral("Игры"));
    const QString config = tree.file(QStringLiteral("config.ini"),
                                     "[Security]\nAccesedPath=" + games.toUtf8() + "\n");
    auto form = start(config);
    // The path comes back exactly as it was written, with its Cyrillic letters decoded from UTF-8
    // and no slash added.
    EXPECT_EQ(form->RootPath, games);
    EXPECT_FALSE(platform::Application::instance()->terminated());
    EXPECT_TRUE(messages.empty());
}

// DocumentApps= reaches the verbs that open documents; absent or empty, any
// application opens them, as before the key existed.
TEST_F(StartUp, DocumentAppsReachTheVerbs)
{
    struct Case {
        QByteArray lines;
        bool restricted;
    };
    const Case cases[] = {
        {"", false},
        {"DocumentApps=\n", false},
        {"documentapps=org.gnome.Evince.desktop;mousepad.desktop\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        // The engine lives through the whole loop while each round builds a new form, so a list
        // set in one round is cleared before the next.
        engine.verbEnvironment().documentApps = {};
        const QString config = tree.file(QStringLiteral("config.ini"), "[Security]\nShowFiles=1\n" + c.lines);
        auto form = start(config);
        const platform::DocumentApps& apps = engine.verbEnvironment().documentApps;
        EXPECT_EQ(apps.restricted(), c.restricted);
        // mousepad.desktop is allowed in each case, either because nothing is restricted or
        // because the third list names it. eog.desktop is in no list, so it is allowed only while
        // there is no restriction. The third case also shows that the key is matched without
        // regard to case and that the list is split at the semicolon.
        EXPECT_TRUE(apps.allows(QStringLiteral("mousepad.desktop")));
        EXPECT_EQ(apps.allows(QStringLiteral("eog.desktop")), !c.restricted);
        EXPECT_TRUE(messages.empty()) << "a known key, never warned about";
    }
}

// AllowVisitorPrograms= reaches the verbs: only exactly "1" lets programs
// the visitor could have written start; a known key, never warned about.
TEST_F(StartUp, AllowVisitorProgramsReachesTheVerbsOnlyAsExactlyOne)
{
    struct Case {
        QByteArray lines;
        bool allowed;
    };
    const Case cases[] = {
        {"", false},
        {"AllowVisitorPrograms=0\n", false},
        {"AllowVisitorPrograms=yes\n", false},
        {"AllowVisitorPrograms= 1\n", false},
        {"AllowVisitorPrograms=1\n", true},
        {"allowvisitorprograms=1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        // Starts from the opposite of the expected value, so the check passes only if start-up
        // really sets the flag. With the key absent, for example, the flag begins as true and must
        // be turned to false.
        engine.verbEnvironment().allowVisitorPrograms = !c.allowed;
        const QString config = tree.file(QStringLiteral("config.ini"), "[Security]\nShowFiles=1\n" + c.lines);
        auto form = start(config);
        EXPECT_EQ(engine.verbEnvironment().allowVisitorPrograms, c.allowed);
        EXPECT_TRUE(messages.empty()) << "a known key, never warned about";
    }
}

TEST_F(StartUp, RootThatIsASymbolicLinkToAFolderCounts)
{
    const QString games = tree.folder(QStringLiteral("games"));
    // The check has to follow the link and look at its target; a test of the entry itself would
    // find a link and no folder.
    const QString link = tree.symlink(QStringLiteral("link"), games);
    const QString config = tree.file(QStringLiteral("config.ini"), "[Security]\nAccesedPath=" + link.toUtf8() + "\n");
    auto form = start(config);
    EXPECT_FALSE(platform::Application::instance()->terminated());
}

struct MissingRootCase {
    const char* name;
    const char* relative; // inside the fixture; "" for none
    bool makeFile;
};

class MissingRoot : public StartUp, public ::testing::WithParamInterface<MissingRootCase> {};

TEST_P(MissingRoot, ShowsThePathAndEndsBeforeTheWindowAppears)
{
    const MissingRootCase& c = GetParam();
    // Something is put at this path only when makeFile is set; otherwise it stays absent. Both
    // must be refused, since the root has to exist and also be a folder.
    QString root = tree.path(QString::fromUtf8(c.relative));
    if (c.makeFile)
        tree.file(QString::fromUtf8(c.relative), "not a folder");
    // The club's name is here to be passed over: had start-up gone on after the root check, the
    // caption would read "Zavel Explorer - X" and the last check would fail.
    const QString config = tree.file(QStringLiteral("config.ini"),
                                     "[Security]\nAccesedPath=" + root.toUtf8() + "\n[Personalization]\nClubName=X\n");
    auto form = start(config);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, platform::MessageBox::Kind::Error);
    EXPECT_TRUE(messages[0].text.contains(root)) << messages[0].text.toStdString();
    EXPECT_TRUE(platform::Application::instance()->terminated());
    EXPECT_NE(platform::Application::instance()->exitCode(), 0);
    EXPECT_FALSE(form->isVisible());
    // Steps after the check do not run: the design caption stays.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zavel Explorer "));
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingRoot,
                         ::testing::Values(MissingRootCase{"noSuchFolder", "Игры/нет", false},
                                           MissingRootCase{"aFileNotAFolder", "game.exe", true},
                                           MissingRootCase{"danglingLink", "dangling", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUp, DanglingLinkAsRootIsMissing)
{
    // The link exists but its target was never made, so a check that only asked whether there is
    // an entry at the path would let it through.
    const QString link = tree.symlink(QStringLiteral("gone"), tree.path(QStringLiteral("nowhere")));
    const QString config = tree.file(QStringLiteral("config.ini"), "[Security]\nAccesedPath=" + link.toUtf8() + "\n");
    auto form = start(config);
    EXPECT_TRUE(platform::Application::instance()->terminated());
}

TEST_F(StartUp, EmptyClubNameGivesCaptionWithTrailingBlank)
{
    const QString config = tree.file(QStringLiteral("config.ini"), "[Personalization]\nClubName=\n");
    // A key that is present but empty keeps its empty value. The default name stands in only when
    // the key or its section is absent, as in ExistingFileIsNeverRewrittenEvenWithKeysMissing.
    EXPECT_EQ(start(config)->windowTitle(), QStringLiteral("Zavel Explorer - "));
}

TEST_F(StartUp, ClubNameInCp1251ReadsCorrectly)
{
    // These bytes are not valid UTF-8: 0xCA must be followed by a continuation byte and 0xEB is
    // none. The digit 1 is written as \x31 because a plain 1 after \xB9 would be read as one more
    // digit of that escape.
    const QString config = tree.file(QStringLiteral("config.ini"), "[Personalization]\r\nClubName=\xCA\xEB\xF3\xE1 \xB9\x31\r\n");
    EXPECT_EQ(start(config)->windowTitle(), QStringLiteral("Zavel Explorer - Клуб №1"));
}

TEST_F(StartUp, UnwritableLocationShowsTheWriteErrorAndKeepsDesignSettings)
{
    // The file's folder is a plain file, so no user (root included) can write there.
    const QString blocker = tree.file(QStringLiteral("blocker"), "x");
    const QString config = blocker + QStringLiteral("/config.ini");
    auto form = start(config);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Unable to write to ") + config);
    // On the desktop a failed write is reported but does not end the program; the start-up steps
    // after it are left out, so the design caption stays. The kiosk session refuses to run in the
    // same situation.
    EXPECT_FALSE(platform::Application::instance()->terminated());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zavel Explorer "));

    // Hints do not reach the status bar: the handler was never installed.
    QPushButton button;
    // The button has no parent, so the event cannot climb to the form through the chain of parent
    // widgets.
    QStatusTipEvent tip(QStringLiteral("Копировать"));
    QApplication::sendEvent(&button, &tip);
    EXPECT_TRUE(form->statusText().isEmpty());
}

TEST_F(StartUp, ReadOnlyExecutableFolderAsAnOrdinaryUser)
{
    // Root is not bound by the mode bits set below, so the test runs itself again as an ordinary
    // user and passes on that run's result. The string must repeat the names of the suite and the
    // test, and has to change with them.
    if (runningAsRoot()) {
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("StartUp.ReadOnlyExecutableFolderAsAnOrdinaryUser")), 0);
        return;
    }
    const QString folder = tree.folder(QStringLiteral("program"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    auto form = start(folder + QStringLiteral("/config.ini"));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // The checks wait until the folder's mode is restored, because a failing ASSERT returns at
    // once and would leave the folder unwritable.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Unable to write to ")));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zavel Explorer "));
}

TEST_F(StartUp, HintsReachTheStatusBarAfterStartUp)
{
    auto form = start(tree.path(QStringLiteral("config.ini")));
    QPushButton button(form.get());
    QStatusTipEvent tip(QStringLiteral("Переход на один уровень вверх"));
    QApplication::sendEvent(&button, &tip);
    EXPECT_EQ(form->statusText(), QStringLiteral("Переход на один уровень вверх"));
}

TEST_F(StartUp, WindowHasDesignSizeAndHiddenMemo)
{
    auto form = start(tree.path(QStringLiteral("config.ini")));
    EXPECT_EQ(form->size(), QSize(777, 586));
    auto* memo = form->findChild<QWidget*>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    // The form is never shown here, so isVisible() would be false for every child. isVisibleTo
    // asks whether the memo would appear once the form does.
    EXPECT_FALSE(memo->isVisibleTo(form.get()));
}

// The hidden text box that carries the root's path is no object a screen
// reader finds: nothing the window offers names the path.
TEST_F(StartUp, TheHiddenMemoIsOfferedToNoScreenReader)
{
    const QString games = tree.folder(QStringLiteral("Игры"));
    auto form = start(tree.file(QStringLiteral("config.ini"), "[Security]\nAccesedPath=" + games.toUtf8() + "\n"));
    // The window is really shown, so that the walk below meets its objects as they are when it is
    // in use.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* memo = form->findChild<QWidget*>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    // A depth-first walk with its own stack: each node taken off the end is checked and its
    // children are pushed. The interfaces belong to Qt's cache and are not deleted here.
    std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(form.get())};
    int seen = 0;
    // The limit of 2000 nodes ends the walk even if the objects lead back to one another.
    while (!pending.empty() && seen < 2000) {
        QAccessibleInterface* node = pending.back();
        pending.pop_back();
        ++seen;
        // Two separate checks: the memo itself must not be among the objects, and no object may
        // give away the path through its name, value or description.
        EXPECT_NE(node->object(), memo);
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
            EXPECT_FALSE(node->text(kind).contains(games)) << node->text(kind).toStdString();
        for (int i = 0; i < node->childCount(); ++i) {
            // child() may return null for an index within childCount(), and such a child is passed
            // over.
            if (QAccessibleInterface* child = node->child(i))
                pending.push_back(child);
        }
    }
    // Without this the test would pass on a window that offers no children at all, since the loop
    // would have found nothing to object to.
    EXPECT_GT(seen, 20); // the window's objects were walked
}

TEST_F(StartUp, AFolderGivenAsTheFileStopsTheExplorer)
{
    // Something does exist at the path, so this must not be taken for a missing file, which would
    // be answered by writing the defaults.
    const QString config = tree.folder(QStringLiteral("config.ini"));
    auto form = start(config);
    ASSERT_EQ(messages.size(), 1u);
    expectRefused(*form, {config, QStringLiteral("это папка, а не файл")});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zavel Explorer ")); // nothing after the check ran
}

TEST_F(StartUp, AFileTheVisitorCannotReadStopsTheExplorerAsAnOrdinaryUser)
{
    // Root reads every file; the visitor's account is what matters.
    if (runningAsRoot()) {
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("StartUp.AFileTheVisitorCannotReadStopsTheExplorerAsAnOrdinaryUser")), 0);
        return;
    }
    const QByteArray content = "[Security]\nAccesedPath=" + tree.folder(QStringLiteral("games")).toUtf8() + "\n";
    const QString config = tree.file(QStringLiteral("config.ini"), content);
    // Mode 0200 forbids reading but still lets the owner write. A start-up that took an unreadable
    // file for a missing one could therefore overwrite it with the defaults, and the last check
    // would show that.
    ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0200), 0);
    auto form = start(config);
    ASSERT_EQ(messages.size(), 1u);
    expectRefused(*form, {config, QStringLiteral("нет прав на чтение файла")});
    ::chmod(QFile::encodeName(config).constData(), 0600);
    // Reading works only because the mode was raised to 0600 just before; with 0200 readAll would
    // return an empty array and the comparison would fail.
    EXPECT_EQ(readAll(config), content); // never rewritten with the defaults
}

struct UnknownSettingCase {
    const char* name;
    QByteArray content; // %ROOT% stands for an existing folder
    QString warning;
};

class UnknownSetting : public StartUp, public ::testing::WithParamInterface<UnknownSettingCase> {};

// One warning box names the line, and start-up goes on with the defaults
// for it: here the root folder is not set, so every folder is reachable.
TEST_P(UnknownSetting, IsNamedAndStartUpGoesOnWithTheDefault)
{
    const UnknownSettingCase& c = GetParam();
    const QByteArray root = tree.folder(QStringLiteral("games")).toUtf8();
    // replace changes the array in place, so it works on a copy; the test's parameter is const.
    const QString config = tree.file(QStringLiteral("config.ini"), QByteArray(c.content).replace("%ROOT%", root));
    auto form = start(config);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, platform::MessageBox::Kind::Warning);
    EXPECT_TRUE(messages[0].text.contains(config)) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(c.warning)) << messages[0].text.toStdString();
    EXPECT_FALSE(platform::Application::instance()->terminated());
    // %ROOT% is a folder that exists, so an empty root shows that the value was passed over and
    // not that the folder was missing.
    EXPECT_TRUE(form->RootPath.isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zavel Explorer - Клуб"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownSetting,
    ::testing::Values(
        UnknownSettingCase{"sectionMain", "[Main]\nAccesedPath=%ROOT%\n", QStringLiteral("неизвестный раздел [Main]")},
        UnknownSettingCase{"keyAccessedPath", "[Security]\nAccessedPath=%ROOT%\n",
                           QStringLiteral("строка 2: неизвестный ключ AccessedPath в разделе [Security]")},
        UnknownSettingCase{"headerWithoutBracket", "[Security\nAccesedPath=%ROOT%\n",
                           QStringLiteral("строка 1: заголовок раздела без закрывающей скобки: [Security")},
        // The first value counts, as the INI format's readers do; the one passed over is named.
        UnknownSettingCase{"repeatedRootKeyFirstEmpty", "[Security]\nAccesedPath=\nAccesedPath=%ROOT%\n",
                           QStringLiteral("строка 3: повторный ключ AccesedPath в разделе [Security] не читается (действует строка 2)")},
        UnknownSettingCase{"rootInARepeatedSection", "[Security]\nShowFiles=1\n[security]\nAccesedPath=%ROOT%\n",
                           QStringLiteral("строка 3: повторный раздел [security] не читается (действует раздел в строке 1)")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUp, AllUnknownLinesShareOneWarningAndKnownOnesStillCount)
{
    const QByteArray root = tree.folder(QStringLiteral("games")).toUtf8();
    const QString config = tree.file(QStringLiteral("config.ini"),
                                     "[security]\nACCESEDPATH=" + root + "\nShowFile=0\n[Main]\nx=1\n");
    auto form = start(config);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("строка 3: неизвестный ключ ShowFile в разделе [security]")));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("строка 4: неизвестный раздел [Main]")));
    EXPECT_EQ(form->RootPath, QString::fromUtf8(root)); // names match without regard to case
    // ShowFile=0 is a different name from ShowFiles, so it switches nothing off and the default
    // stays.
    EXPECT_TRUE(form->ShowFilesOn);
    EXPECT_FALSE(platform::Application::instance()->terminated());
}

struct KioskCase {
    const char* name;
    QByteArray security; // the [Security] section's keys; %ROOT% is an existing folder
    bool starts;
};

class KioskSession : public StartUp, public ::testing::WithParamInterface<KioskCase> {};

TEST_P(KioskSession, RunsOnlyWithARootFolderOrAnExplicitAllowance)
{
    const KioskCase& c = GetParam();
    const QByteArray root = tree.folder(QStringLiteral("games")).toUtf8();
    const QString config =
        tree.file(QStringLiteral("config.ini"), "[Security]\n" + QByteArray(c.security).replace("%ROOT%", root));
    auto form = start(config, TMainForm::Session::Kiosk);
    if (c.starts) {
        EXPECT_TRUE(messages.empty());
        EXPECT_FALSE(platform::Application::instance()->terminated());
    } else {
        ASSERT_EQ(messages.size(), 1u);
        // The refusal names both the file to edit and the setting that would allow a start without
        // a root folder.
        expectRefused(*form, {config, QStringLiteral("AllowUnrestricted=1")});
    }
}

// The allowance follows the same rule as the other options: only exactly "1" counts, so "yes"
// leaves the session refused just as "0" does.
INSTANTIATE_TEST_SUITE_P(
    Cases, KioskSession,
    ::testing::Values(KioskCase{"withRoot", "AccesedPath=%ROOT%\n", true},
                      KioskCase{"emptyRoot", "AccesedPath=\n", false},
                      KioskCase{"noRootKey", "ShowFiles=1\n", false},
                      KioskCase{"allowedInWords", "AccesedPath=\nAllowUnrestricted=1\n", true},
                      KioskCase{"allowanceNotExactlyOne", "AccesedPath=\nAllowUnrestricted=yes\n", false},
                      KioskCase{"allowanceOff", "AllowUnrestricted=0\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUp, KioskWithAMisspeltRootKeyWarnsAndIsRefused)
{
    const QString config = tree.file(QStringLiteral("config.ini"),
                                     "[Security]\nAccessedPath=" + tree.folder(QStringLiteral("games")).toUtf8() + "\n");
    auto form = start(config, TMainForm::Session::Kiosk);
    // The misspelt key is first named in a warning; then the root, still empty because that line
    // was not understood, leads to the refusal.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, platform::MessageBox::Kind::Warning);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("AccessedPath")));
    expectRefused(*form, {config});
}

// A root folder named on a line that is not read (a repeated AccesedPath
// after an empty one, or one in a repeated [Security]) leaves the root
// empty: the kiosk session refuses, even with AllowUnrestricted=1, since
// the file does not say which the administrator meant.
TEST_F(StartUp, KioskWithARootFolderOnALineNotReadIsRefusedEvenWhenUnrestrictedIsAllowed)
{
    const QByteArray root = tree.folder(QStringLiteral("games")).toUtf8();
    for (const QByteArray& security : {QByteArray("AccesedPath=\nAccesedPath=" + root + "\n"),
                                       QByteArray("AccesedPath=\nAllowUnrestricted=1\nAccesedPath=" + root + "\n"),
                                       QByteArray("AllowUnrestricted=1\n[Security]\nAccesedPath=" + root + "\n")}) {
        SCOPED_TRACE(security.toStdString());
        // SetUp runs once for the whole test, so each round clears the state by hand. Otherwise
        // the termination request and the boxes of the round before would count for this one.
        resetApplication();
        messages.clear();
        const QString config = tree.file(QStringLiteral("config.ini"), "[Security]\n" + security);
        auto form = start(config, TMainForm::Session::Kiosk);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].kind, platform::MessageBox::Kind::Warning);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("не читается"))) << messages[0].text.toStdString();
        expectRefused(*form, {config, QStringLiteral("задана в строке"), QStringLiteral("одну строку AccesedPath"),
                              QStringLiteral("но эта строка не читается")});
    }
}

TEST_F(StartUp, KioskWithTheRootRepeatedKeepsTheFirstAndStarts)
{
    const QByteArray root = tree.folder(QStringLiteral("games")).toUtf8();
    const QString config =
        tree.file(QStringLiteral("config.ini"), "[Security]\nAccesedPath=" + root + "\nAccesedPath=/nowhere\n");
    auto form = start(config, TMainForm::Session::Kiosk);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, platform::MessageBox::Kind::Warning);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("строка 3: повторный ключ AccesedPath")));
    EXPECT_FALSE(platform::Application::instance()->terminated());
    EXPECT_EQ(form->RootPath, QString::fromUtf8(root));
}

// The kiosk has no title bar: the club's name is shown above the panes;
// the ordinary window has it in its title only.
TEST_F(StartUp, TheKioskShowsTheClubsNameInTheWindow)
{
    const QByteArray root = tree.folder(QStringLiteral("games")).toUtf8();
    const QString config = tree.file(QStringLiteral("config.ini"),
                                     "[Security]\nAccesedPath=" + root + "\n[Personalization]\nClubName=Космос\n");
    auto kiosk = start(config, TMainForm::Session::Kiosk);
    auto* title = kiosk->findChild<QLabel*>(QStringLiteral("KioskTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Zavel Explorer - Космос"));
    // The label belongs to the form, so `title` must not be used after this. The first form is
    // gone before the second starts, and the two never share the application object.
    kiosk.reset();
    auto window = start(config);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("KioskTitle")), nullptr);
}

TEST_F(StartUp, AHugeFileOfJunkIsNamedInAShortWarningAndItsSettingsStillCount)
{
    const QByteArray root = tree.folder(QStringLiteral("games")).toUtf8();
    QByteArray content = "[Security]\nAccesedPath=" + root + "\nShowFiles=0\n";
    for (int i = 0; i < 100000; ++i)
        content += "no equals sign here\n";
    content += "[Personalization]\nClubName=Hostile\n";
    const QString config = tree.file(QStringLiteral("config.ini"), content);
    auto form = start(config);
    ASSERT_EQ(messages.size(), 1u);
    // 50 of the 100000 junk lines are named one by one and the remaining 99950 are only counted,
    // so the box stays short however long the file is.
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("… и ещё строк: 99950")));
    EXPECT_LT(messages[0].text.size(), 5000);
    EXPECT_EQ(form->RootPath, QString::fromUtf8(root));
    EXPECT_FALSE(form->ShowFilesOn);
    // This key stands after all the junk, which shows that the reader goes on to the end of the
    // file and does not stop where the warning stops naming lines.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zavel Explorer - Hostile"));
}

TEST_F(StartUp, KioskWithAMissingFileWritesTheDefaultsAndIsRefused)
{
    const QString config = tree.path(QStringLiteral("config.ini"));
    auto form = start(config, TMainForm::Session::Kiosk);
    EXPECT_TRUE(QFile::exists(config));
    // The defaults just written hold an empty AccesedPath and no AllowUnrestricted, so the new
    // file is refused like an existing one with the same content. The write itself succeeds and
    // shows no box.
    ASSERT_EQ(messages.size(), 1u);
    expectRefused(*form, {config});
}

TEST_F(StartUp, KioskWhoseDefaultsCannotBeWrittenIsRefused)
{
    const QString config = tree.file(QStringLiteral("blocker"), "x") + QStringLiteral("/config.ini");
    auto form = start(config, TMainForm::Session::Kiosk);
    // The write error comes first and does not end the matter in a kiosk: the refusal follows as a
    // second box, where the desktop session shows the first one only.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Unable to write to ") + config);
    expectRefused(*form, {config});
}

TEST_F(StartUp, DesktopRunWithoutARootFolderStartsAsBefore)
{
    // An empty root like this one is refused in the kiosk session, in the emptyRoot case; only the
    // session differs here.
    const QString config = tree.file(QStringLiteral("config.ini"), "[Security]\nAccesedPath=\n");
    auto form = start(config);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(platform::Application::instance()->terminated());
}

TEST_F(StartUp, ThePackagedFileAsItIsKeepsTheKioskSessionClosed)
{
    // The test works on a copy in the temporary tree. Its settings equal the written defaults, as
    // PackagedFileHoldsWhatAMissingFileIsWrittenWith checks, so it names no root and gives no
    // allowance.
    const QString config = tree.file(QStringLiteral("config.ini"), readAll(QStringLiteral(ZAVEL_PACKAGED_CONFIG)));
    auto form = start(config, TMainForm::Session::Kiosk);
    ASSERT_EQ(messages.size(), 1u); // no warning: every line of it is understood
    expectRefused(*form, {config, QStringLiteral("AllowUnrestricted=1")});
}

} // namespace
