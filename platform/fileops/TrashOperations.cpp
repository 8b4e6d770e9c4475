#include "platform/fileops/FileOperationEngine.h"

namespace platform {

// Placeholders until the Trash locations module is in.
void FileOperationEngine::trashAll()
{
    m_result.problems.append({{}, QStringLiteral("Корзина недоступна.")});
}

void FileOperationEngine::restoreAll()
{
    m_result.problems.append({{}, QStringLiteral("Корзина недоступна.")});
}

void FileOperationEngine::emptyTrash()
{
    m_result.problems.append({{}, QStringLiteral("Корзина недоступна.")});
}

} // namespace platform
