/*
 * Shows a running file operation and turns attempts to close the window into a single cancel
 * request. A snapshot given to showProgress is put into words by the progresstext helpers and fed
 * to the meter, whose smoothed speed supplies the last line. setPlaces provides the destination
 * and roots for the item line, so it has to come before the snapshots that should show them. The
 * window stays open through reject() until finish() has set m_finished.
 */
#include "platform/fileops/ProgressDialog.h"

#include "platform/fileops/FileNames.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

ProgressDialog::ProgressDialog(QWidget* parent, std::function<void()> onCancel)
    : QDialog(parent)
    , m_onCancel(std::move(onCancel))
    , m_operation(new QLabel(this))
    , m_item(new QLabel(this))
    , m_bytes(new QLabel(this))
    , m_speed(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_cancel(new QPushButton(QStringLiteral("Отмена"), this))
{
    setModal(true);
    setMinimumWidth(420);
    m_operation->setObjectName(QStringLiteral("operation"));
    m_item->setObjectName(QStringLiteral("item"));
    m_bytes->setObjectName(QStringLiteral("bytes"));
    m_speed->setObjectName(QStringLiteral("speed"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // File names may contain characters that look like markup; without this the label could render
    // them as rich text.
    m_item->setTextFormat(Qt::PlainText);
    m_item->setWordWrap(true);
    // The bar counts thousandths, because byte totals can exceed the int range that QProgressBar
    // works in.
    m_bar->setRange(0, 1000);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_operation);
    layout->addWidget(m_item);
    layout->addWidget(m_bar);
    layout->addWidget(m_bytes);
    layout->addWidget(m_speed);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressDialog::reject);
}

void ProgressDialog::reject()
{
    // Until finish() is called the window stays up, so the user keeps seeing progress while the
    // operation winds down.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    if (!m_cancelRequested) {
        // Set before the callback runs, so a second Esc or click cannot ask for cancellation
        // twice.
        m_cancelRequested = true;
        m_cancel->setEnabled(false);
        m_cancel->setText(QStringLiteral("Отмена…"));
        if (m_onCancel)
            m_onCancel();
    }
}

void ProgressDialog::setPlaces(const QByteArray& destination, const QList<QByteArray>& roots)
{
    m_destination = destination;
    m_roots = roots;
}

void ProgressDialog::showProgress(const FileOperationProgress& progress, qint64 elapsedMs)
{
    const QString title = progresstext::operationTitle(progress.kind);
    setWindowTitle(title);
    m_operation->setText(progresstext::phaseText(progress));
    QString item;
    if (progress.phase != FileOperationPhase::Syncing && !progress.currentItem.isEmpty()) {
        item = progresstext::place(progress.currentItem, m_roots);
        if (!m_destination.isEmpty())
            item += QStringLiteral(" → ") + progresstext::place(m_destination, m_roots);
    }
    m_item->setText(item);
    // Sampled even when no byte total is known, so a speed is ready once one appears.
    m_meter.sample(elapsedMs, progress.bytesDone);
    if (progress.bytesTotal > 0) {
        // 1500 of 6000 bytes gives 250; the clamp covers a count that has outgrown the total.
        m_bar->setValue(int(qBound<qint64>(qint64(0), progress.bytesDone * 1000 / progress.bytesTotal, qint64(1000))));
        m_bytes->setText(QStringLiteral("%1 из %2").arg(progresstext::size(progress.bytesDone),
                                                        progresstext::size(progress.bytesTotal)));
        const QString left = progresstext::timeLeft(m_meter.secondsLeft(progress.bytesDone, progress.bytesTotal));
        m_speed->setText(m_meter.bytesPerSecond() > 0
                             ? progresstext::speed(m_meter.bytesPerSecond()) + (left.isEmpty() ? QString() : QStringLiteral(", ") + left)
                             : QString());
    } else if (progress.itemsTotal > 0) {
        m_bar->setValue(progress.itemsDone * 1000 / progress.itemsTotal);
        m_bytes->setText(QStringLiteral("%1 из %2").arg(progress.itemsDone).arg(progress.itemsTotal));
        m_speed->clear();
    }
    // The else branch brings the normal range back if work resumes after syncing.
    if (progress.phase == FileOperationPhase::Syncing) {
        m_bar->setRange(0, 0); // busy: the device decides how long this takes
        m_speed->clear();      // nothing is copied meanwhile: no speed, no time left
    } else
        m_bar->setRange(0, 1000);
}

} // namespace platform
