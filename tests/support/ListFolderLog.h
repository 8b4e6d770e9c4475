#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

// What the item lists read and keep out while one of these lives, as their
// "zavel.list" log says it: "shows /path/" for each folder read (a place
// without a path as "shows «Компьютер»"), "keeps out …" for each folder
// refused. Other messages go where they went before. One at a time.
class ListFolderLog {
public:
    ListFolderLog()
    {
        s_current = this;
        QLoggingCategory::setFilterRules(QStringLiteral("zavel.list.debug=true"));
        m_previous = qInstallMessageHandler(&ListFolderLog::record);
    }
    ~ListFolderLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_current = nullptr;
    }
    ListFolderLog(const ListFolderLog&) = delete;
    ListFolderLog& operator=(const ListFolderLog&) = delete;

    // The folders read, in order.
    QStringList shown() const { return withPrefix(QStringLiteral("shows ")); }
    QStringList keptOut() const { return withPrefix(QStringLiteral("keeps out ")); }
    void clear() { m_messages.clear(); }

    // The folders read that do not lie at or below `root` (with its '/').
    QStringList shownOutside(const QString& root) const
    {
        QStringList outside;
        for (const QString& folder : shown()) {
            if (!folder.startsWith(root))
                outside << folder;
        }
        return outside;
    }

private:
    QStringList withPrefix(const QString& prefix) const
    {
        QStringList out;
        for (const QString& message : m_messages) {
            if (message.startsWith(prefix))
                out << message.mid(prefix.size());
        }
        return out;
    }

    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (s_current && context.category && std::strcmp(context.category, "zavel.list") == 0) {
            s_current->m_messages << text;
            return;
        }
        const QtMessageHandler previous = s_current ? s_current->m_previous : nullptr;
        if (previous)
            previous(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }

    inline static ListFolderLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};
