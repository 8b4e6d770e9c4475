#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QSplitter;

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
    explicit TMainForm(QString configPath, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The status bar's one simple panel.
    QString statusText() const;
    void setStatusText(const QString& text);

    // Settings read by FormCreate.
    bool ShowFilesOn = true;
    bool ShowHiddenOn = true;
    QString RootPath;
    QString ClubName;

    const platform::IniFile* ConfigFile() const { return m_configFile.get(); }

    void ShowHint();

private:
    void CreateComponents();
    void FormCreate();
    void ApplyPaneSettings(bool showFilesOn, bool showHiddenOn, const QString& rootPath);

    QString m_configPath;
    std::unique_ptr<platform::IniFile> m_configFile;

    QFrame* Panel1 = nullptr;     // toolbar
    QFrame* Panel2 = nullptr;     // holds the folder tree
    QSplitter* Splitter1 = nullptr;
    QWidget* ListPlace = nullptr; // the item list's place
    QLabel* StatusBarText = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
};
