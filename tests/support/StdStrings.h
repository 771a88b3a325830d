#ifndef STDSTRINGS_H
#define STDSTRINGS_H

#include <QMetaType>
#include <QtTest>

#include <string>

// std::string as a QTest data column, printed readably on a mismatch.
Q_DECLARE_METATYPE(std::string)

namespace QTest {

template<>
inline char *toString(const std::string &text)
{
    return QTest::toString(QString::fromStdString(text));
}

} // namespace QTest

#endif // STDSTRINGS_H
