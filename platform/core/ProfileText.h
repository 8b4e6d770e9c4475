#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Decodes the text of a profile (INI) file: a UTF-8 byte-order mark is
// dropped; text that is valid UTF-8 is read as UTF-8; anything else is
// read as the Cyrillic Windows code page (CP1251), which older club
// configuration files were saved in.
QString decodeProfileText(const QByteArray& bytes);

// CP1251 to Unicode, byte by byte (0x98, undefined in CP1251, maps to U+FFFD).
QString decodeCp1251(const QByteArray& bytes);

} // namespace platform
