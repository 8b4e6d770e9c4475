#pragma once

#include "platform/properties/FolderSizeCounter.h"

#include <QString>

#include <cstdint>
#include <sys/types.h>

// Russian texts of the properties dialog.
namespace platform::propertiestext {

// "500 байт"; from 1 КБ on the exact count and the short form:
// "1 572 864 байта (1,5 МБ)".
QString fullSizeText(std::uint64_t bytes);
// While counting: "Подсчёт… 1234 объекта, 5,6 МБ".
QString countingText(const FolderTotals& totals);
// When done: "1 572 864 байта (1,5 МБ), файлов: 12, папок: 3", and
// "; некоторые папки недоступны" when some could not be read.
QString totalsText(const FolderTotals& totals);

// The permission bits as `ls -l` shows them: "rwxr-xr-x", with s/S and t/T
// for set-user-ID, set-group-ID and the sticky bit.
QString permissionString(mode_t mode);
// One class's bits (0–7) in words: "чтение, запись", "нет доступа". For a
// folder the words say what the bits allow there ("просмотр", "изменение", "вход").
QString accessWords(unsigned bits, bool folder);

// The user's and the group's name, or the number when the system knows none.
QString userName(uid_t uid);
QString groupName(gid_t gid);

} // namespace platform::propertiestext
