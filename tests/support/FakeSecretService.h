#ifndef FAKESECRETSERVICE_H
#define FAKESECRETSERVICE_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// A desktop secret service of our own, on the test's private session bus and
// in the test's process, so that a test decides when the keyring answers: a
// keyring that first asks the member for a password answers a write with a
// prompt, and the write lands only once the test, as the member, answers it
// (however late, whether or not the program still waits). A locked keyring
// answers as gnome-keyring does: it finds its entries as locked, asks for a
// prompt to unlock them, refuses to create an item until it is unlocked, and
// a dismissed prompt leaves it locked. The answers to one method can be held
// back, so that a call ends after those that came later. It speaks just
// enough of the protocol for the credential store of the program.
//
// Every call is recorded, so that a test can tell that the keyring was asked
// nothing. Lives on the GUI thread: the bus hands the calls to it there.
class FakeSecretService
{
public:
    struct Item {
        QMap<QString, QString> attributes;
        QByteArray secret;
    };

    FakeSecretService();
    ~FakeSecretService();

    FakeSecretService(const FakeSecretService &) = delete;
    FakeSecretService &operator=(const FakeSecretService &) = delete;

    // Takes the service's name on the session bus; false when another owns it.
    bool start();

    // Forgets every item, prompt and call; unlocked, writes without prompt.
    void reset();

    // An unlocked keyring answers every write with a prompt of its own, and
    // stores it once the member answers.
    void setWritesPrompt(bool prompt);
    // Every write is answered with an error, as by a keyring that cannot
    // keep anything.
    void setRefusesWrites(bool refuses);
    void setLocked(bool locked);
    bool isLocked() const;

    // The member answers every prompt that the client has shown: what waited
    // for it is carried out, whether the client still waits or not.
    void answerPrompts();
    // The member dismisses every prompt that the client has shown: nothing
    // that waited for it is done.
    void dismissPrompts();
    int getShownPromptsCount() const;

    // Calls of the method ("Interface.Method") wait, unanswered, until
    // released; then each is answered as the keyring stands.
    void holdCalls(const QString &method);
    void releaseCalls();

    QList<Item> getItems() const;
    // The methods called, as "Interface.Method", in order.
    QStringList getCalls() const;

private:
    class BusObject;
    std::unique_ptr<BusObject> m_object;
};

#endif // FAKESECRETSERVICE_H
