#pragma once

#include "platform/fileops/FileOperation.h"

class QWidget;

namespace platform {

// "Объект уже существует": Заменить / Пропустить / Оставить оба / Отмена,
// with "Применить ко всем". Folders are merged without asking, so this
// only comes for files, links and a file meeting a folder.
class ConflictDialog {
public:
    static ConflictAnswer ask(QWidget* parent, const FileConflict& conflict);
};

// An error: Повторить / Пропустить / Отмена, with "Применить ко всем" for skipping.
class ErrorDialog {
public:
    static ErrorAnswer ask(QWidget* parent, const FileOperationError& error);
};

} // namespace platform
