#ifndef SINGLEAPPLICATION_H
#define SINGLEAPPLICATION_H

#include <QApplication>
#include <QString>

#include <memory>

class SingleInstance;

// The program's application object, one instance at a time (our own, in
// place of the QtSingleApplication component, which has no Qt 5 package):
// isRunning() tells whether another instance of the same identifier runs for
// this user, sendMessage() hands it a text and is true only once it
// acknowledged the text, and the running instance emits messageReceived().
// No activation window: the running instance raises its own windows. How
// the instances find and talk to each other: SingleInstance. What makes it
// the program's own application besides: ApplicationSetup.
class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    SingleApplication(const QString &applicationId, int &argc, char **argv);
    ~SingleApplication() override;

    bool isRunning() const;
    bool sendMessage(const QString &message, int timeout = 5000);
    QString id() const;

    const SingleInstance *getSingleInstance() const;

signals:
    void messageReceived(const QString &message);

private:
    std::unique_ptr<SingleInstance> m_instance;
};

#endif // SINGLEAPPLICATION_H
