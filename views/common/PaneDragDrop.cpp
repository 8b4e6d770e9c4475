#include "views/common/PaneDragDrop.h"

#include "platform/core/Application.h"

#include <QDateTime>

unsigned DragButtonFlag(int Button)
{
    switch (Button) {
    case 1: return platform::MK_RBUTTON;
    case 2: return platform::MK_MBUTTON;
    default: return platform::MK_LBUTTON;
    }
}

int DragButtonNumber(Qt::MouseButton Button)
{
    return Button == Qt::RightButton ? 1 : Button == Qt::MiddleButton ? 2 : 0;
}

void ShowDropHint(unsigned Effect, const QString& FolderName)
{
    auto* application = platform::Application::instance();
    if (!application)
        return;
    QString hint;
    if (!FolderName.isEmpty()) {
        if (Effect & platform::DROPEFFECT_MOVE)
            hint = QStringLiteral("Переместить в «%1»").arg(FolderName);
        else if (Effect & platform::DROPEFFECT_COPY)
            hint = QStringLiteral("Копировать в «%1»").arg(FolderName);
        else if (Effect & platform::DROPEFFECT_LINK)
            hint = QStringLiteral("Создать ярлык в «%1»").arg(FolderName);
    }
    if (application->hint() != hint)
        application->setHint(hint);
}

void ClearDropHint()
{
    ShowDropHint(platform::DROPEFFECT_NONE, QString());
    platform::DragSource::showOutsideEffect();
}

qint64 DragTickCount()
{
    return QDateTime::currentMSecsSinceEpoch();
}

TZibShellOperations DragDropOperations(TZibShellOperation First, unsigned Effect)
{
    TZibShellOperations operations = Operation(First);
    if (Effect == platform::DROPEFFECT_COPY)
        operations |= Operation(sopCopy);
    if (Effect == platform::DROPEFFECT_MOVE)
        operations |= Operation(sopMove) | (First == sopDrag ? Operation(sopRemove) : 0);
    return operations;
}
