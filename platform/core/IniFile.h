#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace platform {

// Raised when a profile file cannot be written.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString& fileName);
};

// Profile strings in an INI file, read and written the way profile-string
// routines do it: every read looks at the file as it is on disk (unless a
// Snapshot holds it), every
// write updates the file at once and keeps the order of its sections,
// keys and foreign lines.
//
// Each call reads the file once and looks at it line by line in its bytes,
// decoding only the names and values it needs, so a huge file costs its
// size in memory and one pass per call.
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
    int number;    // 1 for the first line
    QString name;  // the section's or key's name; the trimmed line for BrokenSection and Other
    QString value; // a key's value, as readString gives it; empty for other lines
};

namespace detail {
class IniBytes;
struct IniRawLine;
} // namespace detail

// A line of a profile file while IniFile::scan looks at it: its name and
// value are decoded only when asked for.
class IniLineView {
public:
    IniLine::Kind kind() const;
    int number() const { return m_number; }
    QString name() const;  // as IniLine's
    QString value() const; // as IniLine's
    IniLine line() const;  // all of it

private:
    friend class IniFile;
    IniLineView(const detail::IniBytes& file, const detail::IniRawLine& raw, int number)
        : m_file(file), m_raw(raw), m_number(number)
    {
    }
    const detail::IniBytes& m_file;
    const detail::IniRawLine& m_raw;
    int m_number;
};

class IniFile {
public:
    explicit IniFile(QString fileName);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // While one lives, every read of `file` looks at the bytes read when it
    // began: one reading of the file for many values, all of them from the
    // same version of it (start-up's warnings name the lines its values
    // come from). A write reads the file again. Nested ones share the first.
    class Snapshot {
    public:
        explicit Snapshot(const IniFile& file);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

    private:
        const IniFile& m_file;
        bool m_taken;
    };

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
    // The same lines handed to `visit` one at a time, in file order, none
    // kept and each decoded only as far as asked: for a file of any size
    // (a hostile one may hold millions of lines).
    void scan(const std::function<void(const IniLineView&)>& visit) const;

private:
    QStringList readLines() const;
    // The bytes reads look at: the snapshot's, or the file's as it is now.
    std::shared_ptr<const detail::IniBytes> currentBytes() const;

    QString m_fileName;
    mutable std::shared_ptr<const detail::IniBytes> m_snapshot;
};

} // namespace platform
