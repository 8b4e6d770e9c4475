#pragma once

#include "platform/fileops/FileOperation.h"
#include "platform/fileops/ProgressText.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace platform {

// The modal progress window of a running file operation: the operation,
// the current item, bytes done of total, speed, time left and "Отмена".
// Closing it (Esc, the window's close button) also asks to cancel; it only
// goes away when the operation has ended.
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* parent, std::function<void()> onCancel);

    // The operation's destination and the administrator's root (empty:
    // none): items are shown from the root's name on, with where they go.
    void setPlaces(const QByteArray& destination, const QList<QByteArray>& roots);
    void showProgress(const FileOperationProgress& progress, qint64 elapsedMs);
    void finish() { m_finished = true; accept(); }

    void reject() override;

private:
    std::function<void()> m_onCancel;
    ProgressMeter m_meter;
    bool m_finished = false;
    bool m_cancelRequested = false;
    QByteArray m_destination;
    QList<QByteArray> m_roots;
    QLabel* m_operation;
    QLabel* m_item;
    QLabel* m_bytes;
    QLabel* m_speed;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

} // namespace platform
