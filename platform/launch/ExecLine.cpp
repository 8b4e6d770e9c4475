/*
 * Parses the Exec value of a desktop entry into arguments and builds from them the argument list
 * that a program is started with. One left-to-right pass turns the text into arguments made of
 * pieces, either literal text or a mark for where the file goes, and a single malformed spot
 * rejects the whole line. The split happens before any file name is put in, so spaces or quotes in
 * a path can't create further arguments. Both callers of the parser work on those pieces: one
 * keeps only the text, the other replaces the marks with the path or its URL.
 */
#include "platform/launch/ExecLine.h"

#include "platform/launch/ProcessStart.h"

#include <QFile>
#include <QUrl>

namespace platform {

bool ExecArgument::hasFileCode() const
{
    for (const ExecPiece& piece : pieces) {
        if (piece.kind != ExecPiece::Text)
            return true;
    }
    return false;
}

QString ExecArgument::literalText() const
{
    QString text;
    for (const ExecPiece& piece : pieces) {
        if (piece.kind == ExecPiece::Text)
            text += piece.text;
    }
    return text;
}

namespace {

// Double quote, backslash, percent, space and tab are not listed because run() handles them before
// it asks here.
bool isReservedOutsideQuotes(QChar c)
{
    switch (c.unicode()) {
    case '\'': case '>': case '<': case '~': case '|': case '&': case ';':
    case '$': case '*': case '?': case '#': case '(': case ')': case '`':
    case '\n': case '\r':
        return true;
    default:
        return false;
    }
}

bool isDroppedFieldCode(QChar c)
{
    switch (c.unicode()) {
    case 'd': case 'D': case 'n': case 'N': case 'i': case 'c': case 'k': case 'v': case 'm':
        return true;
    default:
        return false;
    }
}

// Good for one run(): the finished arguments and the one being built stay in the members. It keeps
// a reference to the Exec string, which must outlive it.
class Tokeniser {
public:
    explicit Tokeniser(const QString& exec) : m_exec(exec) {}

    std::optional<QList<ExecArgument>> run()
    {
        bool quoted = false;
        for (qsizetype i = 0; i < m_exec.size(); ++i) {
            const QChar c = m_exec.at(i);
            if (quoted) {
                if (c == u'"') {
                    quoted = false;
                } else if (c == u'\\') {
                    if (i + 1 == m_exec.size())
                        return std::nullopt;
                    const QChar next = m_exec.at(i + 1);
                    // Inside quotes \$ gives "$" and skips both characters. For \n only the
                    // backslash is added here, and the "n" goes through the loop as usual.
                    if (next == u'"' || next == u'`' || next == u'$' || next == u'\\') {
                        appendText(next);
                        ++i;
                    } else {
                        appendText(c);
                    }
                } else if (c == u'%') {
                    if (!fieldCode(i, true))
                        return std::nullopt;
                    ++i;
                } else {
                    appendText(c);
                }
                continue;
            }
            if (c == u' ' || c == u'\t') {
                finishArgument();
            } else if (c == u'"') {
                quoted = true;
                // An opening quote alone makes an argument, so `prog ""` yields two arguments, the
                // second one empty.
                m_started = true;
                m_current.literal = true;
            } else if (c == u'\\') {
                if (i + 1 == m_exec.size())
                    return std::nullopt;
                appendText(m_exec.at(i + 1));
                ++i;
            } else if (c == u'%') {
                if (!fieldCode(i, false))
                    return std::nullopt;
                ++i;
            } else if (isReservedOutsideQuotes(c)) {
                return std::nullopt;
            } else {
                appendText(c);
            }
        }
        if (quoted)
            return std::nullopt;
        finishArgument();
        if (m_arguments.isEmpty())
            return std::nullopt;
        // finishArgument() has dropped empty candidates by now, so the first argument is the
        // program. It must be fixed text: a line starting with %f would otherwise run the document
        // itself.
        const ExecArgument& program = m_arguments.first();
        if (program.hasFileCode() || program.literalText().isEmpty())
            return std::nullopt;
        return m_arguments;
    }

private:
    void appendText(QChar c)
    {
        m_started = true;
        m_current.literal = true;
        // Neighbouring characters share one Text piece. `--in=%f.bak` becomes the text "--in=", a
        // FilePath piece and the text ".bak".
        if (m_current.pieces.isEmpty() || m_current.pieces.last().kind != ExecPiece::Text)
            m_current.pieces.append(ExecPiece{ExecPiece::Text, {}});
        m_current.pieces.last().text.append(c);
    }

    // The field code whose '%' is at `i`; false when malformed.
    bool fieldCode(qsizetype i, bool quoted)
    {
        if (i + 1 == m_exec.size())
            return false;
        const QChar code = m_exec.at(i + 1);
        if (code == u'%') {
            appendText(u'%');
            return true;
        }
        m_started = true;
        // Tested before the quote check, so a dropped code is accepted inside quotes while a file
        // code there is malformed. The caller skips the code letter in either case.
        if (isDroppedFieldCode(code))
            return true;
        if (quoted)
            return false;
        if (code == u'f' || code == u'F') {
            m_current.pieces.append(ExecPiece{ExecPiece::FilePath, {}});
            return true;
        }
        if (code == u'u' || code == u'U') {
            m_current.pieces.append(ExecPiece{ExecPiece::FileUrl, {}});
            return true;
        }
        return false;
    }

    void finishArgument()
    {
        // `%i` alone sets m_started but adds neither literal text nor a file code, so no argument
        // results. `--icon=%i` stays as "--icon=".
        if (m_started && (m_current.literal || m_current.hasFileCode()))
            m_arguments.append(m_current);
        m_current = ExecArgument{};
        m_started = false;
    }

    const QString& m_exec;
    QList<ExecArgument> m_arguments;
    ExecArgument m_current;
    bool m_started = false;
};

} // namespace

std::optional<QList<ExecArgument>> parseExecLine(const QString& exec)
{
    return Tokeniser(exec).run();
}

std::optional<QStringList> splitExecLine(const QString& exec)
{
    const auto arguments = parseExecLine(exec);
    if (!arguments)
        return std::nullopt;
    QStringList out;
    for (const ExecArgument& argument : *arguments) {
        const QString text = argument.literalText();
        // An argument that is just `%f` vanishes here, while `--open=%f` is kept as "--open=".
        if (argument.literal || !text.isEmpty())
            out << text;
    }
    return out;
}

std::optional<QList<QByteArray>> execArgumentsForFile(const QString& exec, const QByteArray& absolutePath)
{
    const auto arguments = parseExecLine(exec);
    if (!arguments)
        return std::nullopt;
    QList<QByteArray> out;
    bool placed = false;
    for (const ExecArgument& argument : *arguments) {
        QByteArray bytes;
        for (const ExecPiece& piece : argument.pieces) {
            switch (piece.kind) {
            case ExecPiece::Text:
                bytes += piece.text.toUtf8();
                break;
            case ExecPiece::FilePath:
                // The path goes in as raw bytes, so a name that isn't valid text in the locale's
                // encoding still reaches the program unchanged.
                bytes += absolutePath;
                placed = true;
                break;
            case ExecPiece::FileUrl:
                bytes += fileUrl(absolutePath);
                placed = true;
                break;
            }
        }
        out << bytes;
    }
    // A line such as `viewer --new` becomes viewer, --new, path. With several file codes the path
    // is put in at each of them and nothing is appended.
    if (!placed)
        out << absolutePath;
    return out;
}

QByteArray fileUrl(const QByteArray& absolutePath)
{
    if (survivesQString(absolutePath))
        return QUrl::fromLocalFile(QFile::decodeName(absolutePath)).toEncoded();
    return QByteArrayLiteral("file://") + absolutePath.toPercentEncoding("/");
}

} // namespace platform
