#pragma once

#include "platform/properties/PropertiesDialog.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TempTree.h"

#include <QByteArray>
#include <QFile>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace properties_test {

using platform::PropertiesDialog;
using platform::PropertiesSubject;
using Kind = platform::PropertiesSubject::Kind;

// Writes a file under its raw name (names need not be UTF-8).
inline bool writeBytes(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), content.size()) == content.size();
    return ::close(fd) == 0 && ok;
}

// A temporary tree, Russian texts and an owner window for the dialogs.
class PropertiesTest : public ::testing::Test {
protected:
    TempTree tree;
    ScopedLocale locale {ScopedLocale::russian()};
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();

    QByteArray bytes(const QString& relative = {}) const { return QFile::encodeName(tree.path(relative)); }

    PropertiesSubject subject(Kind kind, const QString& relative) const
    {
        PropertiesSubject s;
        s.kind = kind;
        s.path = bytes(relative);
        return s;
    }

    PropertiesDialog* show(const QList<PropertiesSubject>& subjects)
    {
        return platform::showProperties(owner.get(), subjects);
    }

    // Waits until the dialog's size field shows its final totals.
    static bool countDone(PropertiesDialog* dialog)
    {
        return waitUntil([dialog] { return !dialog->isCounting(); }, 60000);
    }
};

} // namespace properties_test
