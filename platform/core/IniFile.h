#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace platform {

// Raised when a profile file cannot be written.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString& fileName);
};

// Profile strings in an INI file, read and written the way profile-string
// routines do it: every read looks at the file as it is on disk, every
// write updates the file at once and keeps the order of its sections,
// keys and foreign lines.
//
// Reading rules: section and key names match without regard to case; the
// first matching section and the first matching key win; key names are
// trimmed, values are not (only the line end is cut); lines without '='
// and comment lines (';' or '#') are skipped; a missing file, section or
// key gives the default. Text is UTF-8, or CP1251 when it is not valid
// UTF-8. Writing always stores UTF-8 with '\n' line ends.
// One line of a profile file as the reading rules see it.
struct IniLine {
    enum class Kind {
        Blank,
        Comment,
        Section,       // "[name]"; anything after the ']' is ignored
        BrokenSection, // starts with '[' but has no ']': no section starts here
        Key,           // "key=value"
        Other,         // any other text: skipped
    };
    Kind kind;
    int number;   // 1 for the first line
    QString name; // the section's or key's name; the trimmed line for BrokenSection and Other
};

class IniFile {
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Throws IniWriteError when the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);

    bool sectionExists(const QString& section) const;
    QStringList readSection(const QString& section) const; // the section's key names, in file order

    // Every line of the file, classified by the reading rules above, so a
    // caller can tell which lines mean nothing to it. Empty for a file that
    // cannot be read.
    QList<IniLine> outline() const;

private:
    QStringList readLines() const;

    QString m_fileName;
};

} // namespace platform
