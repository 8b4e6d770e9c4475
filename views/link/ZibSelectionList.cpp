#include "views/link/ZibSelectionList.h"

TZibSelectionList::TZibSelectionList(QObject* owner)
    : QObject(owner)
{
}
