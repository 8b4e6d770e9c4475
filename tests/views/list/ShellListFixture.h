#pragma once

#include "platform/core/ViewMessage.h"
#include "tests/shell/EngineFixture.h"
#include "views/link/ShellViewMessages.h"
#include "views/link/ZibShellLink.h"
#include "views/list/ZibShellList.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <ostream>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Stands in for the other views of a link: records the messages it gets.
class RecordingView : public QWidget {
public:
    struct Message {
        unsigned number;
        QString folderPath; // of WParam with its '/', for the messages that carry a folder
    };
    std::vector<Message> messages;
    qintptr goUpAnswer = 0;

    int countOf(unsigned number) const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.number == number ? 1 : 0;
        return n;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != platform::ViewMessageEvent::eventType())
            return QWidget::event(e);
        auto& message = static_cast<platform::ViewMessageEvent&>(*e);
        QString folder;
        if (message.message() == WM_SHELLVIEW_SETFOLDER || message.message() == WM_SHELLVIEW_SELECTITEM)
            folder = PidlToPath(reinterpret_cast<PCItemIDList>(message.wParam())) + QLatin1Char('/');
        messages.push_back({message.message(), folder});
        if (message.message() == WM_SHELLVIEW_GOUP)
            message.setResult(goUpAnswer);
        return true;
    }
};

// A list over the engine's temporary world, shown off screen so that items
// are drawn (and filled) like on a real screen.
class ShellListTest : public EngineTest {
protected:
    void SetUp() override
    {
        list = std::make_unique<TZibShellList>();
        list->resize(900, 700);
    }

    QStringList captions() const
    {
        QStringList result;
        for (int i = 0; i < list->count(); ++i)
            result.append(list->item(i)->caption());
        return result;
    }

    // Draws the list once, which runs the first-shown fill of visible items.
    void draw() const { list->grab(); }

    platform::ListItem* itemNamed(const QString& caption) const
    {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->caption() == caption)
                return list->item(i);
        }
        return nullptr;
    }

    // A folder of the world with the given files ("name" or "name/" for a folder).
    QString makeFolder(const QString& relative, const QStringList& entries)
    {
        const QString folder = world.tree.folder(relative);
        for (const QString& entry : entries) {
            if (entry.endsWith(QLatin1Char('/')))
                world.tree.folder(relative + QLatin1Char('/') + entry.chopped(1));
            else
                world.tree.file(relative + QLatin1Char('/') + entry, entry.toUtf8());
        }
        return folder + QLatin1Char('/');
    }

    std::unique_ptr<TZibShellList> list;
};
