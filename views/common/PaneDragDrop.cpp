#include "views/common/PaneDragDrop.h"

#include <QDateTime>

unsigned DragButtonFlag(int Button)
{
    switch (Button) {
    case 1: return platform::MK_RBUTTON;
    case 2: return platform::MK_MBUTTON;
    default: return platform::MK_LBUTTON;
    }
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
