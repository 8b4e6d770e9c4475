/*
 * Decides whether a file command may run and words the refusal in Russian when it may not.
 * Commands on objects are looked up by verb in one table, which supplies the title, the verb forms
 * and the attribute the object must allow. Pasting and creating a folder are judged by the
 * attributes of the target folder instead. An empty string from any of these checks means that it
 * found no reason to refuse.
 */
#include "views/common/CommandRefusal.h"

#include "platform/clipboard/FileMimeData.h"
#include "shell/ShellScout.h"

namespace panes {

namespace {

struct CommandWords {
    const char* verb;
    const char* title;      // the message box's
    const char* perfective; // "Нельзя удалить …"
    const char* ongoing;    // "Нечего удалять …"
    unsigned attribute;     // what the object must allow, 0: nothing asked
};

// Paste asks for no attribute because it depends on the target folder, so ObjectRefusal lets it
// through.
constexpr CommandWords kCommands[] = {
    {"cut", "Вырезание", "вырезать", "вырезать", platform::SFGAO_CANMOVE},
    {"copy", "Копирование", "копировать", "копировать", platform::SFGAO_CANCOPY},
    {"paste", "Вставка", "вставить", "вставлять", 0},
    {"delete", "Удаление", "удалить", "удалять", platform::SFGAO_CANDELETE},
    {"rename", "Переименование", "переименовать", "переименовывать", platform::SFGAO_CANRENAME},
};

// The result points into the static table and stays valid; it is null for an unknown verb, so each
// caller needs a fallback.
const CommandWords* WordsOf(const QString& Verb)
{
    for (const CommandWords& words : kCommands) {
        if (IsVerb(Verb, words.verb))
            return &words;
    }
    return nullptr;
}

QString Capitalized(QString Text)
{
    // Indexing an empty QString is invalid. A name in quotes keeps its case, as « has no capital;
    // "выбранные объекты (3)" becomes "Выбранные объекты (3)".
    if (!Text.isEmpty())
        Text[0] = Text[0].toUpper();
    return Text;
}

} // namespace

bool IsFileCommand(const QString& Verb)
{
    return WordsOf(Verb) != nullptr;
}

QString CommandTitle(const QString& Verb)
{
    const CommandWords* words = WordsOf(Verb);
    return words ? QString::fromUtf8(words->title) : QString();
}

QString NothingSelected(const QString& Verb)
{
    const CommandWords* words = WordsOf(Verb);
    return QStringLiteral("Нечего %1: ничего не выбрано.").arg(QString::fromUtf8(words ? words->ongoing : "делать"));
}

QString NothingToPaste()
{
    const platform::filemime::Contents clip = platform::fileclipboard::contents();
    if (clip.hasFiles() || !clip.others.isEmpty())
        return {}; // the paste itself tells of entries it cannot take
    return QStringLiteral("Нечего вставлять: в буфере обмена нет файлов или папок.");
}

QString SelectionName(const QString& FirstName, int Count)
{
    // With a Count of 3 the result is "выбранные объекты (3)" and FirstName is ignored.
    if (Count > 1)
        return QStringLiteral("выбранные объекты (%1)").arg(Count);
    return QStringLiteral("«%1»").arg(FirstName);
}

QString CannotApply(const QString& Verb, const QString& What, const QString& Reason)
{
    const CommandWords* words = WordsOf(Verb);
    // One arg() call fills all the places at once, so a "%1" inside a file name stays as it is;
    // chained calls would replace it.
    return QStringLiteral("Нельзя %1 %2: %3.").arg(QString::fromUtf8(words ? words->perfective : "выполнить"), What, Reason);
}

QString ReadOnlyFolderReason()
{
    return QStringLiteral("папка защищена от изменений");
}

QString TopFolderReason()
{
    return QStringLiteral("это верхняя папка дерева");
}

QString ViewOnlyPaneReason()
{
    return QStringLiteral("здесь файлы можно только просматривать");
}

QString ObjectRefusal(TShellScout& Engine, const QString& Verb, const QString& What)
{
    const CommandWords* words = WordsOf(Verb);
    // An unknown verb also gets the empty answer, which therefore does not prove that the command
    // exists.
    if (!words || !words->attribute)
        return {};
    if (Engine.GetAttributes(words->attribute) & words->attribute)
        return {};
    // An object of a folder with a path lacks it only when the account may
    // not write there; a place of Computer or an object of the Trash never has it.
    if (!Engine.Folder().isEmpty())
        return CannotApply(Verb, What, ReadOnlyFolderReason());
    return QStringLiteral("%1 нельзя %2.").arg(Capitalized(What), QString::fromUtf8(words->perfective));
}

// Must hold every bit TargetReason reads: a bit not asked for would look unset, and a read-only
// folder could pass as writable.
unsigned TargetAttributesMask()
{
    return platform::SFGAO_DROPTARGET | platform::SFGAO_READONLY | platform::SFGAO_FILESYSTEM;
}

namespace {

// The reason a folder of those attributes takes no new objects; empty when it does.
QString TargetReason(unsigned Attributes)
{
    // Tested first, so a read-only folder is refused even when it is a drop target.
    if (Attributes & platform::SFGAO_READONLY)
        return ReadOnlyFolderReason();
    if (!(Attributes & (platform::SFGAO_DROPTARGET | platform::SFGAO_FILESYSTEM)))
        return QStringLiteral("это не папка с файлами"); // Computer, the Trash, Network
    return {};
}

} // namespace

// Attributes of 0 and the name "Сеть" give "Нельзя вставить в «Сеть»: это не папка с файлами."
QString PasteTargetRefusal(unsigned Attributes, const QString& Name)
{
    const QString reason = TargetReason(Attributes);
    return reason.isEmpty() ? QString() : QStringLiteral("Нельзя вставить в «%1»: %2.").arg(Name, reason);
}

QString NewFolderRefusal(unsigned Attributes, const QString& Name)
{
    const QString reason = TargetReason(Attributes);
    return reason.isEmpty() ? QString() : QStringLiteral("Нельзя создать папку в «%1»: %2.").arg(Name, reason);
}

} // namespace panes
