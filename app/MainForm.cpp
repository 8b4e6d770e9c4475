#include "app/MainForm.h"

#include "app/ConfigCheck.h"
#include "app/RootGuard.h"

#include "platform/core/Application.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBox.h"
#include "platform/fileops/FileNames.h"
#include "platform/launch/DocumentApps.h"
#include "platform/paths/RootHandle.h"
#include "shell/PathHelpers.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellScout.h"
#include "views/list/ZibShellList.h"
#include "views/link/ZibShellLink.h"
#include "views/tree/ZibShellTree.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

const QString kSecurity = QStringLiteral("Security");
const QString kPersonalization = QStringLiteral("Personalization");
const QString kShowFiles = QStringLiteral("ShowFiles");
const QString kShowHiddenObjects = QStringLiteral("ShowHiddenObjects");
const QString kAccesedPath = QStringLiteral("AccesedPath");
const QString kAllowUnrestricted = QStringLiteral("AllowUnrestricted");
const QString kDocumentApps = QStringLiteral("DocumentApps");
const QString kAllowVisitorPrograms = QStringLiteral("AllowVisitorPrograms");
const QString kClubName = QStringLiteral("ClubName");
const QString kDefaultClubName = QStringLiteral("Клуб");

constexpr int kFormWidth = 777;
constexpr int kFormHeight = 586;

} // namespace

TMainForm::TMainForm(QString configPath, QWidget* parent)
    : TMainForm(std::move(configPath), Session::Desktop, parent)
{
}

TMainForm::TMainForm(QString configPath, Session session, QWidget* parent)
    : QMainWindow(parent)
    , m_configPath(std::move(configPath))
    , m_session(session)
{
    // The panes are built loading: nothing is read until the configuration
    // has been applied to them, so a root folder is the first and only
    // folder they ever show, whatever the order of the window's events.
    CreateComponents();
    // An exception from the creation handler goes to the application's
    // handler; the window is still created with its design settings.
    try {
        FormCreate();
    } catch (const std::exception& error) {
        if (auto* app = platform::Application::instance())
            app->showException(error);
    }

    // Checked here, after FormCreate however it ended: when it stopped
    // half-way (the defaults could not be written) no root folder was read
    // and the kiosk session is refused too.
    auto* app = platform::Application::instance();
    const bool stopping = app && app->terminated();
    if (m_session == Session::Kiosk && !stopping && RootPath.isEmpty() && IgnoredRootLine > 0) {
        // The administrator named a root folder on a line that is not read:
        // whatever AllowUnrestricted says, the file does not say which they meant.
        RefuseToStart(QStringLiteral("В настройках папка для посетителей (AccesedPath в разделе [Security]) "
                                     "задана в строке %1, но эта строка не читается: действуют первый раздел "
                                     "[Security] и первая строка AccesedPath в нём, а там папки нет:\n%2\n\n"
                                     "Сеанс клуба так не запускается. Администратор оставляет один раздел "
                                     "[Security] и в нём одну строку AccesedPath.\n\n"
                                     "Программа будет закрыта.")
                          .arg(IgnoredRootLine)
                          .arg(m_configPath));
    } else if (m_session == Session::Kiosk && !stopping && RootPath.isEmpty() && !AllowUnrestrictedOn) {
        RefuseToStart(QStringLiteral("В настройках не задана папка для посетителей (AccesedPath в разделе [Security]):\n%1\n\n"
                                     "Сеанс клуба без неё не запускается. Если посетителям действительно можно "
                                     "открывать все папки, администратор пишет там же AllowUnrestricted=1.\n\n"
                                     "Программа будет закрыта.")
                          .arg(m_configPath));
    }
    // A refused start shows no window, and its panes read nothing.
    if (!(app && app->terminated()))
        LoadPanes();
}

void TMainForm::RefuseToStart(const QString& reason)
{
    // Also on standard error: the session's journal keeps what the
    // visitors' screen showed only for a moment.
    std::fprintf(stderr, "zavel-explorer: %s\n", qPrintable(QString(reason).replace(u'\n', u' ')));
    platform::MessageBox::error(this, QStringLiteral("Zavel Explorer"), reason);
    if (auto* app = platform::Application::instance())
        app->terminate(1);
}

void TMainForm::WarnAboutUnknownSettings()
{
    const ConfigReport report = checkConfig(*m_configFile);
    IgnoredRootLine = report.ignoredRootLine;
    if (report.warnings.isEmpty())
        return;
    for (const QString& warning : report.warnings)
        std::fprintf(stderr, "zavel-explorer: %s: %s\n", qPrintable(m_configPath), qPrintable(warning));
    platform::MessageBox::warning(
        this, QStringLiteral("Zavel Explorer"),
        QStringLiteral("В файле настроек %1 есть строки, которые программа не понимает или не читает; "
                       "вместо них действуют значения по умолчанию, а у повторов — первое значение:\n\n%2")
            .arg(m_configPath, report.warnings.join(u'\n')));
}

TMainForm::~TMainForm()
{
    // The panes outlive this destructor's body (QWidget deletes them
    // afterwards) and may still report a selection; nothing of this window
    // may answer then.
    for (QObject* pane : {static_cast<QObject*>(ShellList), static_cast<QObject*>(ShellTree)}) {
        if (pane)
            disconnect(pane, nullptr, this, nullptr);
    }
    // The link outlives it too: the panes going may still tell it of a folder.
    if (ZibShellLink)
        ZibShellLink->OnChange = nullptr;
    if (m_rootGuard)
        disconnect(m_rootGuard, nullptr, this, nullptr);
    // The focus and the clipboard move on as the panes go.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    if (ShellList)
        ShellList->OnPopulated = nullptr;
    m_commandStates = nullptr;
    if (auto* app = platform::Application::instance())
        app->setHintHandler({});
}

void TMainForm::CreateComponents()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Zavel Explorer "));
    // The design size, unless the screen's free area is smaller (a small
    // screen, or a large scale factor: at 2 a 1920 x 1080 screen is 960 x
    // 540): then as much of it as leaves room for the window's frame, so
    // that the menu and the status bar stay on the screen.
    QSize size(kFormWidth, kFormHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        constexpr int kFrameRoom = 48; // a title bar and borders
        if (size.width() > available.width() || size.height() > available.height())
            size = size.boundedTo(available.size() - QSize(kFrameRoom / 3, kFrameRoom));
        resize(size);
        move(available.center() - rect().center());
        // Never above or left of the free area, where the title bar would be lost.
        move(std::max(pos().x(), available.left()), std::max(pos().y(), available.top() + kFrameRoom * 2 / 3));
    } else {
        resize(size);
    }

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel1 = new QFrame(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(30);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    column->addWidget(Panel1);
    CreateToolbar();

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    column->addWidget(Splitter1, 1);

    Panel2 = new QFrame(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::NoFrame);
    auto* treeLayout = new QVBoxLayout(Panel2);
    treeLayout->setContentsMargins(0, 0, 0, 0);

    ListPlace = new QWidget(Splitter1);
    ListPlace->setObjectName(QStringLiteral("ListPlace"));
    auto* listLayout = new QVBoxLayout(ListPlace);
    listLayout->setContentsMargins(0, 0, 0, 0);

    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(ListPlace);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({217, kFormWidth - 217});

    StatusBarText = new QLabel(this);
    StatusBarText->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(StatusBarText, 1);
    statusBar()->setSizeGripEnabled(true);

    Memo1 = new QPlainTextEdit(central);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedSize(145, 69);
    Memo1->setPlainText(QStringLiteral("Memo1"));
    // A window of its own that is never shown: screen readers list the
    // hidden children of a window too, and this one holds the root's path.
    Memo1->setWindowFlag(Qt::Window);
    Memo1->setVisible(false);

    setCentralWidget(central);
    CreateMenus();
    CreatePanes();
}

QString TMainForm::statusText() const
{
    return StatusBarText->text();
}

void TMainForm::setStatusText(const QString& text)
{
    StatusBarText->setText(text);
}

void TMainForm::FormCreate()
{
    // 1. The configuration file: beside the executable, the installed one
    // or the one named on the command line (configFilePath chose it).
    m_configFile = std::make_unique<platform::IniFile>(m_configPath);

    // 2. A file that is there but cannot be read stops the explorer: read
    // as empty it would lift the root folder restriction without a word.
    if (const QString fault = configFileFault(m_configPath); !fault.isEmpty()) {
        RefuseToStart(QStringLiteral("Файл настроек не удаётся прочитать: %1\n%2\n\nПрограмма будет закрыта.")
                          .arg(fault, m_configPath));
        return;
    }

    // 3. A missing file is written with the default values, in this order.
    if (!QFileInfo::exists(m_configPath)) {
        m_configFile->writeString(kSecurity, kShowFiles, QStringLiteral("1"));
        m_configFile->writeString(kSecurity, kShowHiddenObjects, QStringLiteral("1"));
        m_configFile->writeString(kSecurity, kAccesedPath, QString());
        m_configFile->writeString(kPersonalization, kClubName, kDefaultClubName);
    }

    // From here on the file is read once: a huge one costs one reading, and
    // the warning names the lines the values below come from.
    const platform::IniFile::Snapshot reading(*m_configFile);

    // 4. Lines the explorer does not understand are named, and it goes on
    // with the defaults for them, as profile strings do.
    WarnAboutUnknownSettings();

    // 5. Only exactly "1" switches an option on: no trimming, no other spellings.
    ShowFilesOn = m_configFile->readString(kSecurity, kShowFiles, QStringLiteral("1")) == QLatin1String("1");
    ShowHiddenOn = m_configFile->readString(kSecurity, kShowHiddenObjects, QStringLiteral("1")) == QLatin1String("1");
    AllowUnrestrictedOn = m_configFile->readString(kSecurity, kAllowUnrestricted, QString()) == QLatin1String("1");
    // The applications documents open with: the administrator's list, or any;
    // and whether programs the visitor could have written may start.
    if (ShellEngine* engine = ShellEngine::current()) {
        engine->verbEnvironment().documentApps =
            platform::DocumentApps::fromSetting(m_configFile->readString(kSecurity, kDocumentApps, QString()));
        engine->verbEnvironment().allowVisitorPrograms =
            m_configFile->readString(kSecurity, kAllowVisitorPrograms, QString()) == QLatin1String("1");
    }

    // 6. The root folder passes through the hidden memo; its first line counts.
    Memo1->setPlainText(m_configFile->readString(kSecurity, kAccesedPath, QString()));
    RootPath = Memo1->toPlainText().isEmpty() ? QString() : Memo1->document()->firstBlock().text();

    // 7. A root that does not exist cannot be enforced: stop before any of
    // the namespace is shown.
    if (!RootPath.isEmpty() && !FolderExists(RootPath)) {
        RefuseMissingRoot();
        return;
    }

    // 8. The panes (still loading: they show what this allows from the start).
    if (!ApplyPaneSettings(ShowFilesOn, ShowHiddenOn, RootPath))
        return;

    // 9. The caption.
    ClubName = m_configFile->readString(kPersonalization, kClubName, kDefaultClubName);
    setWindowTitle(QStringLiteral("Zavel Explorer - ") + ClubName);
    // The kiosk has no title bar: the club's name is shown in a line of its
    // own above the panes.
    if (m_session == Session::Kiosk) {
        auto* title = new QLabel(windowTitle(), centralWidget());
        title->setObjectName(QStringLiteral("KioskTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setMargin(4);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        if (auto* column = qobject_cast<QVBoxLayout*>(centralWidget()->layout()))
            column->insertWidget(0, title);
    }

    // 10. Hints reach the status bar from now on.
    if (auto* app = platform::Application::instance())
        app->setHintHandler([this] { ShowHint(); });
}

void TMainForm::RefuseMissingRoot()
{
    RefuseToStart(QStringLiteral("Папка, заданная администратором в настройках (AccesedPath), не найдена:\n%1\n\n"
                                 "Программа будет закрыта.")
                      .arg(RootPath));
}

bool TMainForm::ApplyPaneSettings(bool showFilesOn, bool showHiddenOn, const QString& rootPath)
{
    const auto files = ShowOption(soShowFiles);
    const auto hidden = ShowOption(soShowHidden);
    ShellTree->SetShowOptions(showFilesOn ? (ShellTree->ShowOptions() | files)
                                          : TZibShellShowOptions(ShellTree->ShowOptions() & ~files));
    ShellList->SetShowOptions(showHiddenOn ? (ShellList->ShowOptions() | hidden)
                                           : TZibShellShowOptions(ShellList->ShowOptions() & ~hidden));
    if (!rootPath.isEmpty()) {
        // Pastes and drops take nothing from outside the root (see RootEdge),
        // and nothing runs while another folder stands in its place.
        const QByteArray rootBytes = QFile::encodeName(rootPath);
        // The folder is held open first and pinned as held, so every later
        // access reaches the very folder the pin watches.
        const std::shared_ptr<const platform::RootHandle> handle = platform::RootHandle::open(rootBytes);
        const platform::RootPin pin = handle ? platform::RootPin::of(*handle) : platform::RootPin::take(rootBytes);
        if (ShellEngine* engine = ShellEngine::current()) {
            engine->verbEnvironment().allowedRoot = platform::filenames::resolvedPath(rootBytes);
            engine->verbEnvironment().rootPin = pin;
            engine->verbEnvironment().rootHandle = handle;
            engine->shellNamespace()->setRootHandle(handle);
            ShellList->SetRootHandle(handle);
        }
        m_rootGuard = new RootGuard(pin, this);
        connect(m_rootGuard, &RootGuard::lost, this, [this] { ShowRootLost(true); });
        connect(m_rootGuard, &RootGuard::returned, this, [this] { ShowRootLost(false); });
        // A folder gone since FormCreate looked leaves the tree at the
        // desktop: that is never shown.
        try {
            ShellTree->SetRootedAtFileSystemFolder(rootPath);
        } catch (const EShellScoutError&) {
        }
        if (ShellTree->RootedAt() != SF_FILESYSTEMFOLDER) {
            RefuseMissingRoot();
            return false;
        }
        // The list is confined to the folder the tree is rooted at, in the
        // engine's spelling of it (a root given as a link is where it leads).
        ShellList->SetRootFolder(AddBackslash(ShellTree->GetNodePath(ShellTree->firstNode())));
        ZibShellLink->OnChange = [this](TZibShellLink*) { KeepListInRoot(); };
    }
    return true;
}

void TMainForm::KeepListInRoot()
{
    if (FKeepingRoot)
        return;
    const QString root = AddBackslash(ShellTree->GetNodePath(ShellTree->firstNode()));
    if (root.isEmpty())
        return;
    // Case-sensitive, as the file system is; the root ends in '/', so a
    // prefix match is a match of whole path components.
    const QString shown = ShellList->Path();
    if (shown == root || shown.startsWith(root))
        return;
    FKeepingRoot = true;
    const auto clear = qScopeGuard([this] { FKeepingRoot = false; });
    ShellList->SetPath(root);
}

bool TMainForm::RootAvailable()
{
    if (!m_rootGuard || m_rootGuard->check())
        return true;
    platform::MessageBox::error(this, QStringLiteral("Папка недоступна"), m_rootGuard->pin().unavailableMessage());
    return false;
}

void TMainForm::ShowRootLost(bool lost)
{
    if (!m_treeRootLost) {
        const auto notice = [](QWidget* place, const QString& text) {
            auto* label = new QLabel(text, place);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignCenter);
            label->setMargin(12);
            place->layout()->addWidget(label);
            return label;
        };
        // The narrow tree says it in short; the list gives the whole reason.
        m_treeRootLost = notice(Panel2, QStringLiteral("Папка недоступна."));
        m_treeRootLost->setObjectName(QStringLiteral("TreeRootLost"));
        m_listRootLost = notice(ListPlace, m_rootGuard->pin().unavailableMessage());
        m_listRootLost->setObjectName(QStringLiteral("ListRootLost"));
    }
    // The panes hide what they showed: it may no longer be what lies at the
    // root's path, and nothing in them can be used until the folder is back.
    ShellTree->setVisible(!lost);
    ShellList->setVisible(!lost);
    m_treeRootLost->setVisible(lost);
    m_listRootLost->setVisible(lost);
    ScheduleCommandStates();
    if (lost) {
        setStatusText(QStringLiteral("Папка недоступна."));
        return;
    }
    // Read afresh from the top: whatever was announced while the folder
    // was away (its rename, say) is not what the panes must show.
    ShellTree->SetRootedAtFileSystemFolder(RootPath);
    ShellList->SetPath(ShellList->RootFolder());
    setStatusText(QString());
}

void TMainForm::LargeIconsButtonClick(QObject* Sender)
{
    ShellList->SetThumbnails(false);
    ShellList->SetViewStyle(static_cast<TViewStyle>(Sender->property("Tag").toInt()));
    ShowListStyle();
}

void TMainForm::TumbnailsButtonCick(QObject*)
{
    ShellList->SetThumbnails(true);
    ShowListStyle();
}

void TMainForm::ShowListStyle()
{
    // Thumbnails are drawn in the icon style but have a button of their own.
    QToolButton* down = TumbnailsButton;
    if (!ShellList->Thumbnails()) {
        switch (ShellList->ViewStyle()) {
        case vsIcon: down = LargeIconsButton; break;
        case vsSmallIcon: down = SmallIconsButton; break;
        case vsList: down = IconListButton; break;
        case vsReport: down = DetailsButton; break;
        }
    }
    down->setChecked(true);
}

void TMainForm::ShellListSelectItem()
{
    setStatusText(QString::number(ShellList->selectedCount()) + QStringLiteral(" объект(ов) выделен(о)."));
}

void TMainForm::About()
{
    platform::MessageBox::information(
        this, QStringLiteral("О программе"),
        QStringLiteral("Zavel Explorer " ZAVEL_VERSION "\n\n"
                       "Проводник для компьютеров клуба: посетитель видит только папку, "
                       "которую открыл ему администратор.\n\n"
                       "Авторы: команда разработчиков Zavel Explorer."));
}

void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::ShowHint()
{
    if (auto* app = platform::Application::instance())
        setStatusText(app->hint());
}
