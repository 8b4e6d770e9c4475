/*
 * Builds a window of caption and value rows about one or several objects, reading their details
 * from the file system during construction. One subject goes to the describing method for its
 * kind; several are summed into common rows. When folders are involved, the size row gets an
 * interim text and a counter starts on its own thread. A timer and the counter's queued end call
 * both lead to showCount on the dialog's thread, which rewrites that row and finally drops the
 * counter. So m_size must be set before countFolders runs, and a non-null m_counter marks a count
 * not yet closed.
 */
#include "platform/properties/PropertiesDialog.h"

#include "platform/paths/BytePath.h"

#include "platform/namespace/ItemInfo.h"
#include "platform/properties/PropertiesText.h"
#include "platform/volumes/MountTable.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kProgressIntervalMs = 100;

using bytepath::withoutTrailingSlash;

// The name shown for a path; the root file system's is "/".
QString lastComponent(const QByteArray& path)
{
    const QByteArray trimmed = withoutTrailingSlash(path);
    return QFile::decodeName(trimmed == "/" ? trimmed : bytepath::baseName(trimmed));
}

// The folder shown as a path's location; none for "/" and a bare name.
QString parentFolder(const QByteArray& path)
{
    const QByteArray trimmed = withoutTrailingSlash(path);
    if (trimmed == "/" || !trimmed.contains('/'))
        return {};
    return QFile::decodeName(bytepath::parentPath(trimmed));
}

QString nameOf(const PropertiesSubject& subject)
{
    return subject.displayName.isEmpty() ? lastComponent(subject.path) : subject.displayName;
}

QString locationOf(const PropertiesSubject& subject)
{
    return subject.location.isEmpty() ? parentFolder(subject.path) : subject.location;
}

// The namespace's description when the caller gave none.
QString typeOf(const PropertiesSubject& subject, const info::FileStatus& status)
{
    if (!subject.typeName.isEmpty())
        return subject.typeName;
    // The name shown decides the type here, so the name of the copy inside the trash plays no
    // part. Trashed folders go by path and status like everything else.
    if (subject.kind == PropertiesSubject::Kind::Trashed && !status.directory)
        return info::typeName(info::mimeTypeForName(QFile::encodeName(nameOf(subject)))); // typed by its original name
    return info::typeName(info::mimeTypeOf(subject.path, status));
}

// "../data/save.dat", and whether following it reaches anything.
QString linkTargetText(const QByteArray& path)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), target.data(), target.size());
    if (length < 0)
        return QStringLiteral("не удалось прочитать ссылку");
    // readlink writes no terminating zero; the returned length is the only mark of where the
    // target ends.
    target.truncate(length);
    QString text = QFile::decodeName(target);
    struct stat resolved {};
    // stat follows the link. These three errors mean that the target is missing or the links run
    // in a circle; others, such as EACCES, do not tell whether it exists, so nothing is added for
    // them.
    if (::stat(path.constData(), &resolved) != 0 && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP))
        text += QStringLiteral(" — ссылка никуда не ведёт");
    return text;
}

} // namespace

PropertiesDialog::PropertiesDialog(QWidget* owner, QList<PropertiesSubject> subjects)
    : QDialog(owner)
    , m_fields(new QFormLayout)
{
    // The dialog must be created with new, and a pointer to it is no longer valid once the window
    // has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setMinimumWidth(380);

    auto* layout = new QVBoxLayout(this);
    m_fields->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->addLayout(m_fields);
    layout->addStretch();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    // The button and the Esc key both go through reject() into done(), where the count is
    // cancelled.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // An empty list also takes the second branch and shows a count of 0.
    if (subjects.size() == 1) {
        setWindowTitle(QStringLiteral("Свойства: ") + nameOf(subjects.first()));
        describeOne(subjects.first());
    } else {
        setWindowTitle(QStringLiteral("Свойства"));
        describeSeveral(subjects);
    }
}

PropertiesDialog::~PropertiesDialog()
{
    m_counter.reset(); // joins the counting thread before any member it could reach is gone
}

// Only asks the thread to stop and does not wait, so closing stays quick; the join is left to the
// destructor.
void PropertiesDialog::done(int result)
{
    // Stop at once rather than when the deferred deletion comes round.
    if (m_counter)
        m_counter->cancel();
    QDialog::done(result);
}

// Captions are compared whole, colon included, and the first match wins. An empty result does not
// tell a missing row from a blank one.
QString PropertiesDialog::fieldText(const QString& caption) const
{
    for (const auto& [shown, value] : m_values)
        if (shown == caption)
            return value->text();
    return {};
}

QStringList PropertiesDialog::captions() const
{
    QStringList list;
    for (const auto& field : m_values)
        list << field.first;
    return list;
}

// Each row goes into the form and into m_values together, which keeps captions() in display order.
// The label is returned so that the size row can be rewritten later.
QLabel* PropertiesDialog::addField(const QString& caption, const QString& text)
{
    auto* value = new QLabel(text, this);
    value->setTextFormat(Qt::PlainText); // names are never markup
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    m_fields->addRow(caption, value);
    m_values.emplace_back(caption, value);
    return value;
}

void PropertiesDialog::describeOne(const PropertiesSubject& subject)
{
    // There is no default branch, so a compiler that checks switches can point out a Kind added
    // later.
    switch (subject.kind) {
    case PropertiesSubject::Kind::Virtual:
        addField(QStringLiteral("Имя:"), nameOf(subject));
        addField(QStringLiteral("Тип:"), subject.typeName);
        return;
    case PropertiesSubject::Kind::Volume: describeVolume(subject); return;
    case PropertiesSubject::Kind::Trashed: describeTrashed(subject); return;
    case PropertiesSubject::Kind::File:
    case PropertiesSubject::Kind::Folder:
    case PropertiesSubject::Kind::Link: describeFileSystemObject(subject); return;
    }
}

// Files, folders and shortcuts are described as the disk has them now:
// the caller's kind may be older than the object.
void PropertiesDialog::describeFileSystemObject(const PropertiesSubject& subject)
{
    addField(QStringLiteral("Имя:"), nameOf(subject));
    struct stat st {};
    // lstat describes a link itself, even one whose target is gone. On failure the rows that need
    // no disk access are still shown.
    if (::lstat(subject.path.constData(), &st) != 0) {
        addField(QStringLiteral("Тип:"), subject.typeName);
        addField(QStringLiteral("Расположение:"), locationOf(subject));
        addField(QStringLiteral("Размер:"), QStringLiteral("объект не найден"));
        return;
    }
    const info::FileStatus status = info::statusOf(subject.path);
    const bool folder = S_ISDIR(st.st_mode);
    const bool link = S_ISLNK(st.st_mode);
    addField(QStringLiteral("Тип:"), typeOf(subject, status));
    addField(QStringLiteral("Расположение:"), locationOf(subject));
    if (link)
        addField(QStringLiteral("Ссылается на:"), linkTargetText(subject.path));
    if (folder) {
        m_size = addField(QStringLiteral("Размер:"), QString());
        // Nothing is counted beforehand: a folder holding 3 files and 1 sub-folder shows 3 and 1,
        // without itself. The rows below are still added in time, since showCount needs the event
        // loop, which runs only after the constructor.
        countFolders({subject.path}, {});
    } else {
        // For a link this is the length of its target text: "../data/save.dat" gives 16 bytes.
        addField(QStringLiteral("Размер:"), propertiestext::fullSizeText(static_cast<std::uint64_t>(st.st_size)));
    }
    addField(QStringLiteral("Изменён:"), info::dateText(status.modified()));
    if (!link) // a link's own permission bits mean nothing on Linux
        describeAccess(st.st_mode, st.st_uid, st.st_gid, folder);
}

// Each group of three bits is shifted down and masked with 7, which also drops the file type and
// special bits. Mode 0750 gives 7 for the owner, 5 for the group and 0 for the others.
void PropertiesDialog::describeAccess(mode_t mode, uid_t owner, gid_t group, bool folder)
{
    using namespace propertiestext;
    addField(QStringLiteral("Права:"), permissionString(mode));
    addField(QStringLiteral("Владелец:"),
             QStringLiteral("%1 (%2)").arg(userName(owner), accessWords((mode >> 6) & 7, folder)));
    addField(QStringLiteral("Группа:"),
             QStringLiteral("%1 (%2)").arg(groupName(group), accessWords((mode >> 3) & 7, folder)));
    addField(QStringLiteral("Остальные:"), accessWords(mode & 7, folder));
}

void PropertiesDialog::describeVolume(const PropertiesSubject& subject)
{
    using propertiestext::fullSizeText;
    addField(QStringLiteral("Имя:"), nameOf(subject));
    addField(QStringLiteral("Тип:"), subject.typeName);
    addField(QStringLiteral("Точка монтирования:"), QFile::decodeName(subject.path));
    const MountTable mounts = MountTable::read();
    // When the table gives no entry, these two rows are left out and the space rows still follow.
    if (const MountEntry* mount = mounts.mountOf(withoutTrailingSlash(subject.path))) {
        addField(QStringLiteral("Устройство:"), QFile::decodeName(mount->source));
        addField(QStringLiteral("Файловая система:"), QString::fromLocal8Bit(mount->fsType));
    }
    struct statvfs space {};
    if (::statvfs(subject.path.constData(), &space) != 0) {
        addField(QStringLiteral("Ёмкость:"), QStringLiteral("нет данных"));
        return;
    }
    // statvfs counts its blocks in units of f_frsize, not f_bsize. The 64-bit type keeps the
    // products below from being computed in a narrower one.
    const std::uint64_t block = space.f_frsize;
    addField(QStringLiteral("Ёмкость:"), fullSizeText(space.f_blocks * block));
    // f_bfree includes blocks reserved for the system, f_bavail does not, so used and free need
    // not add up to the capacity. With 1000 blocks, 300 free and 250 available, the rows stand for
    // 700 and 250.
    addField(QStringLiteral("Занято:"), fullSizeText((space.f_blocks - space.f_bfree) * block));
    addField(QStringLiteral("Свободно:"), fullSizeText(space.f_bavail * block)); // what the user may still write
}

void PropertiesDialog::describeTrashed(const PropertiesSubject& subject)
{
    const info::FileStatus status = info::statusOf(subject.path);
    addField(QStringLiteral("Имя:"), nameOf(subject));
    addField(QStringLiteral("Тип:"), typeOf(subject, status));
    // Taken straight from the subject: the fallback in locationOf would show the folder of the
    // trashed copy instead.
    addField(QStringLiteral("Исходное расположение:"), subject.location);
    const QString deleted = subject.deletionDate.isEmpty() ? info::dateText(info::trashDeletionDate(subject.path))
                                                           : subject.deletionDate;
    if (!deleted.isEmpty())
        addField(QStringLiteral("Дата удаления:"), deleted);
    if (!status.exists) {
        addField(QStringLiteral("Размер:"), QStringLiteral("объект не найден"));
    } else if (status.directory) {
        m_size = addField(QStringLiteral("Размер:"), QString());
        countFolders({subject.path}, {});
    } else {
        addField(QStringLiteral("Размер:"), propertiestext::fullSizeText(status.size));
    }
}

void PropertiesDialog::describeSeveral(const QList<PropertiesSubject>& subjects)
{
    addField(QStringLiteral("Объектов:"), QString::number(subjects.size()));
    if (subjects.isEmpty())
        return;

    QString type = subjects.first().typeName;
    // One difference is enough: A, A, B gives the mixed text. An empty type beside a named one
    // also counts as different; if all are empty, the row is left out.
    for (const PropertiesSubject& subject : subjects)
        if (subject.typeName != type)
            type = QStringLiteral("Разные типы");
    if (!type.isEmpty())
        addField(QStringLiteral("Тип:"), type);
    // The first subject speaks for all, as the selection comes from one folder.
    addField(QStringLiteral("Расположение:"), locationOf(subjects.first()));

    // Files (and shortcuts, as themselves) are summed here; folders count
    // as one each and their contents on the counting thread.
    FolderTotals selected;
    std::vector<QByteArray> folders;
    bool anyOnDisk = false;
    for (const PropertiesSubject& subject : subjects) {
        // These are included in the number of objects above but add nothing to the size.
        if (subject.path.isEmpty() || subject.kind == PropertiesSubject::Kind::Virtual
            || subject.kind == PropertiesSubject::Kind::Volume)
            continue;
        const info::FileStatus status = info::statusOf(subject.path);
        if (!status.exists)
            continue;
        anyOnDisk = true;
        if (status.directory) {
            // The counter leaves out its roots, so each selected folder is added here. A 10-byte
            // file selected with a folder of 2 files starts as 1 file and 1 folder and ends as 3
            // files and 1 folder.
            ++selected.folders;
            folders.push_back(subject.path);
        } else {
            ++selected.files;
            selected.bytes += status.size;
        }
    }
    if (!anyOnDisk)
        return;
    // Final when only files were selected; otherwise countFolders replaces it at once with the
    // interim text.
    m_size = addField(QStringLiteral("Размер:"), propertiestext::totalsText(selected));
    if (!folders.empty())
        countFolders(std::move(folders), selected);
}

void PropertiesDialog::countFolders(std::vector<QByteArray> folders, const FolderTotals& alreadyCounted)
{
    m_alreadyCounted = alreadyCounted;
    m_size->setText(propertiestext::countingText(alreadyCounted));
    m_progressTimer = new QTimer(this);
    connect(m_progressTimer, &QTimer::timeout, this, &PropertiesDialog::showCount);
    m_progressTimer->start(kProgressIntervalMs);
    // The end is reported at once rather than at the next tick. The queued
    // call runs on this thread; the destructor joins the thread first, and
    // Qt drops calls queued for an object that is gone.
    m_counter = std::make_unique<FolderSizeCounter>(std::move(folders), [this] {
        // Runs on the counting thread, which must not touch widgets, so it only posts the call.
        QMetaObject::invokeMethod(this, &PropertiesDialog::showCount, Qt::QueuedConnection);
    });
}

void PropertiesDialog::showCount()
{
    // A tick and the queued end call can both arrive after the last entry. The first closes the
    // count and the second stops here, so countingFinished is emitted once.
    if (!m_counter)
        return;
    // Starts from a fresh copy each time, because the counter reports running sums, not
    // increments.
    FolderTotals totals = m_alreadyCounted;
    // The flag is asked before the totals are read. In the other order, sums read just before the
    // end could be shown as final.
    if (!m_counter->isFinished()) {
        totals += m_counter->totals();
        m_size->setText(propertiestext::countingText(totals));
        return;
    }
    totals += m_counter->totals();
    // The thread has at most its callback left to run, so this join is short. It comes before the
    // signal so that slots find isCounting() false.
    m_counter.reset();
    m_progressTimer->stop();
    m_size->setText(propertiestext::totalsText(totals));
    emit countingFinished();
}

PropertiesDialog* showProperties(QWidget* owner, const QList<PropertiesSubject>& subjects)
{
    auto* dialog = new PropertiesDialog(owner, subjects); // owned by `owner`, deletes itself when closed
    dialog->show();
    return dialog;
}

} // namespace platform
