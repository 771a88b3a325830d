/*
 * Builds a QApplication around a SingleInstance made from the identifier at construction. It
 * re-emits that instance's messages as its own, and hands the running check, sending and the
 * identifier straight to it.
 */
#include "SingleApplication.h"

#include "SingleInstance.h"

SingleApplication::SingleApplication(const QString &applicationId, int &argc, char **argv)
    : QApplication(argc, argv)
    , m_instance(std::make_unique<SingleInstance>(applicationId))
{
    // A signal-to-signal connection: each text the instance delivers comes out here unchanged.
    connect(m_instance.get(), &SingleInstance::messageReceived, this, &SingleApplication::messageReceived);
}

// The socket and the lock go while the application object still stands.
SingleApplication::~SingleApplication() = default;

bool SingleApplication::isRunning() const
{
    return m_instance->isRunning();
}

bool SingleApplication::sendMessage(const QString &message, int timeout)
{
    return m_instance->sendMessage(message, timeout);
}

QString SingleApplication::id() const
{
    return m_instance->getApplicationId();
}

const SingleInstance *SingleApplication::getSingleInstance() const
{
    return m_instance.get();
}
