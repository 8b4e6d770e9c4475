#pragma once

#include "platform/properties/FolderSizeCounter.h"
#include "platform/properties/PropertiesSubject.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

#include <sys/types.h>

class QFormLayout;
class QLabel;
class QTimer;

namespace platform {

// The "Свойства" window of one object or of several objects of one folder.
// It only reads: nothing on disk is changed. The window is a top-level,
// non-modal dialog whose parent is its owner, so it goes with the owner's
// window; it deletes itself when closed. Folder sizes are counted on a
// thread of their own and the size field follows the count every 100 ms.
class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PropertiesDialog(QWidget* owner, QList<PropertiesSubject> subjects);
    // Stops the count and waits for its thread.
    ~PropertiesDialog() override;

    // The text shown beside `caption` ("Размер:", "Тип:"); empty when there is no such field.
    QString fieldText(const QString& caption) const;
    // The captions in the order they are shown.
    QStringList captions() const;
    // Whether a folder count is still running.
    bool isCounting() const { return m_counter != nullptr; }

    void done(int result) override;

signals:
    // The size field shows the final totals.
    void countingFinished();

private:
    void describeOne(const PropertiesSubject& subject);
    void describeSeveral(const QList<PropertiesSubject>& subjects);
    void describeFileSystemObject(const PropertiesSubject& subject);
    void describeVolume(const PropertiesSubject& subject);
    void describeTrashed(const PropertiesSubject& subject);
    void describeAccess(mode_t mode, uid_t owner, gid_t group, bool folder);

    QLabel* addField(const QString& caption, const QString& text);
    // Starts counting `folders`; the size field shows their contents plus `alreadyCounted`.
    void countFolders(std::vector<QByteArray> folders, const FolderTotals& alreadyCounted);
    void showCount();

    QFormLayout* m_fields;
    std::vector<std::pair<QString, QLabel*>> m_values; // caption → value label (children of the dialog)
    QLabel* m_size = nullptr;
    QTimer* m_progressTimer = nullptr;
    FolderTotals m_alreadyCounted;
    std::unique_ptr<FolderSizeCounter> m_counter; // null when nothing is being counted
};

// Shows a new properties window for `subjects` and returns it; `owner` owns it.
PropertiesDialog* showProperties(QWidget* owner, const QList<PropertiesSubject>& subjects);

} // namespace platform
