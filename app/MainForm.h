#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QToolButton;
class RootGuard;
class TZibShellLink;
class TZibShellList;
class TZibShellTree;
class TZibFileOperation;

namespace platform {
class IniFile;
}

// The program's only window: toolbar panel on top, folder tree on the
// left, item list on the right, status bar at the bottom. Construction
// builds the components and then runs FormCreate, which reads the club's
// configuration file and applies it.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // How the explorer was started. The kiosk session is the visitors'
    // only program, so it never runs without a root folder unless the
    // administrator allowed that in so many words (AllowUnrestricted=1).
    enum class Session { Desktop, Kiosk };

    explicit TMainForm(QString configPath, QWidget* parent = nullptr);
    TMainForm(QString configPath, Session session, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The status bar's one simple panel.
    QString statusText() const;
    void setStatusText(const QString& text);

    // Settings read by FormCreate.
    bool ShowFilesOn = true;
    bool ShowHiddenOn = true;
    QString RootPath;
    QString ClubName;
    bool AllowUnrestrictedOn = false; // the kiosk session may run without a root folder
    // A line of [Security] naming a root folder that is not read (a repeated
    // AccesedPath or its section met again), 0 for none; see ConfigReport.
    int IgnoredRootLine = 0;

    const platform::IniFile* ConfigFile() const { return m_configFile.get(); }

    void ShowHint();
    void About();
    void Exit1Click();
    void LargeIconsButtonClick(QObject* Sender);
    // Thumbnails on; the list goes to large icons by itself.
    void TumbnailsButtonCick(QObject* Sender);
    void ShellListSelectItem();
    // The link's OnChange while a root folder is configured: brings the
    // list back to the root whenever it shows a folder outside it. The list
    // itself refuses such folders (its RootFolder), so this finds it inside
    // unless the two panes' roots part.
    void KeepListInRoot();
    // Whether the root folder found at start is still in its place (always
    // without a root); when not, says so and the command is not run.
    bool RootAvailable();
    // Null without a root folder.
    RootGuard* RootWatch() const { return m_rootGuard; }

    // File commands of the toolbar and the popup menu.
    void ParentButtonClick();
    void CutButtonClick();
    void CopyButtonClick();
    void PasteButtonClick();
    void DeleteButtonClick();
    void RenameButtonClick();
    void NewFolderButtonClick();
    void UndoClick();

    // The panes and the link that keeps them in step.
    TZibShellLink* ZibShellLink = nullptr;
    TZibShellTree* ShellTree = nullptr;
    TZibShellList* ShellList = nullptr;
    // A file operation described by properties; no command uses it.
    TZibFileOperation* ZibFileOperation1 = nullptr;

    // Toolbar buttons, left to right.
    QToolButton* LargeIconsButton = nullptr;
    QToolButton* SmallIconsButton = nullptr;
    QToolButton* IconListButton = nullptr;
    QToolButton* DetailsButton = nullptr;
    QToolButton* TumbnailsButton = nullptr;
    QToolButton* ParentButton = nullptr;
    QToolButton* CutButton = nullptr;
    QToolButton* CopyButton = nullptr;
    QToolButton* PasteButton = nullptr;
    QToolButton* DeleteButton = nullptr;
    QToolButton* NewFolderButton = nullptr;
    QToolButton* RenameButton = nullptr;
    QButtonGroup* ViewButtons = nullptr; // exactly one down

    // Main menu and the popup menu both panes share.
    QMenu* File1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* N1 = nullptr;
    QAction* N2 = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* UndoItem = nullptr; // "Отменить": the window's last operation, while there is one
    QAction* MenuItem1 = nullptr;
    QAction* MenuItem2 = nullptr;
    QAction* N3 = nullptr;
    QAction* N5 = nullptr;
    QAction* N9 = nullptr;
    QMenu* N8 = nullptr;
    QAction* N6 = nullptr;

private:
    void CreateComponents();
    void CreateToolbar();
    void CreateMenus();
    // Builds the panes and the link with the design settings; both panes
    // are still loading and have read nothing.
    void CreatePanes();
    // End of loading, after the configuration was applied to the panes:
    // the first folders they read are those it allows.
    void LoadPanes();
    void ConnectFileCommands();
    // The file commands' buttons and popup-menu items are enabled only
    // where their command can apply to the focused pane's selection (all
    // of them while the root is lost: a click says why). Looked at once
    // the events of the moment have passed: a selection, the focus, the
    // folder or the clipboard changed.
    void ScheduleCommandStates();
    void UpdateCommandStates();
    // A press on a file command's button brings a pending look at the
    // states forward: the click acts on the selection of this moment.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Runs Command in the list when it has the focus, then in the tree when
    // it has; nothing when neither has.
    void CommandToFocusedPane(const QString& Command);
    void FormCreate();
    // Shows why the explorer cannot start and asks the application to end
    // with a non-zero status before the window appears.
    void RefuseToStart(const QString& reason);
    void WarnAboutUnknownSettings();
    // False when the root folder could not be made the tree's top-level
    // node (it went since FormCreate looked): start-up is then refused.
    bool ApplyPaneSettings(bool showFilesOn, bool showHiddenOn, const QString& rootPath);
    void RefuseMissingRoot();
    // While the root is lost both panes give way to a notice; when it is
    // back they show it afresh.
    void ShowRootLost(bool lost);
    // Pushes down the view button of the style the list shows.
    void ShowListStyle();

    QString m_configPath;
    Session m_session = Session::Desktop;
    std::unique_ptr<platform::IniFile> m_configFile;

    QFrame* Panel1 = nullptr;     // toolbar
    QFrame* Panel2 = nullptr;     // holds the folder tree
    QSplitter* Splitter1 = nullptr;
    QWidget* ListPlace = nullptr; // holds the item list
    bool FKeepingRoot = false;
    RootGuard* m_rootGuard = nullptr;
    QLabel* m_treeRootLost = nullptr;
    QLabel* m_listRootLost = nullptr;
    QLabel* StatusBarText = nullptr;
    QTimer* m_commandStates = nullptr; // single shot: UpdateCommandStates
    QPlainTextEdit* Memo1 = nullptr;
};
