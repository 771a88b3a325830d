#ifndef TESTSANDBOX_H
#define TESTSANDBOX_H

#include <QString>
#include <QTemporaryDir>

// Points HOME and the XDG locations of the process (the runtime directory
// too) at a private temporary directory, so that settings, data, caches and
// sockets of a test never reach the real home directory, and so that child
// processes share them. Must be built before the application object.
class TestSandbox
{
public:
    TestSandbox();
    ~TestSandbox();

    TestSandbox(const TestSandbox &) = delete;
    TestSandbox &operator=(const TestSandbox &) = delete;

    bool isValid() const;
    QString getRoot() const;

    // Empties the sandbox (settings store included) between test cases.
    void reset() const;

    // The sandbox of the running test executable, when one was built.
    static TestSandbox *current();

private:
    void createLocations() const;

    QTemporaryDir m_root;
    static TestSandbox *s_current;
};

#endif // TESTSANDBOX_H
