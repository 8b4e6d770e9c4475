#pragma once

#include <QLocale>

// Makes `locale` the default locale (the "user's locale" of texts and
// type names) for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_previous); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    static QLocale russian() { return QLocale(QLocale::Russian, QLocale::Russia); }

private:
    QLocale m_previous;
};
