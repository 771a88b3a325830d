#ifndef TESTFILES_H
#define TESTFILES_H

#include <QByteArray>
#include <QString>

// Whole-file reads and writes for the fixtures of tests.
class TestFiles
{
public:
    // The file's content, or an empty array when it cannot be read.
    static QByteArray read(const QString &path);
    // True when the file now holds exactly data.
    static bool write(const QString &path, const QByteArray &data);
};

#endif // TESTFILES_H
