#ifndef REFERRERPOLICYREPLY_H
#define REFERRERPOLICYREPLY_H

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>

// A service page loaded with the member's key in its address hands that
// address to whatever it leads to: as the Referer of what it loads, and as
// the referrer ("document.referrer") of the documents it opens, frames of
// other sites included. Trimming the header is not enough, and the engine
// ignores a referrer policy sent as a response header; it honours one only
// when the document states it. So the document states it: this reply stands
// between the engine and the network and writes
// <meta name="referrer" content="origin"> into an HTML document as it
// arrives, before anything in it can load or open another page. Everything
// else (headers, attributes, errors, progress) passes through unchanged.
//
// The inner reply goes with this one.
class ReferrerPolicyReply : public QNetworkReply
{
    Q_OBJECT

public:
    // The statement written into the document.
    static const QByteArray PolicyElement;

    explicit ReferrerPolicyReply(QNetworkReply *reply, QObject *parent = nullptr);
    ~ReferrerPolicyReply() override;

    // Where in a document beginning with head the statement goes: after a
    // byte-order mark, blanks, comments and the doctype, so that the
    // document keeps its rendering mode; -1 while head is too short to tell
    // and more may come (complete false).
    static int insertionPoint(const QByteArray &head, bool complete);

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override;
    void setReadBufferSize(qint64 size) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    void sslConfigurationImplementation(QSslConfiguration &configuration) const override;

private slots:
    void slot_metaDataChanged();
    void slot_readyRead();
    void slot_finished();

private:
    // Moves what arrived to the readable buffer, the statement written in
    // once its place is known. False while it waits for more of the head.
    bool takeIncoming(bool complete);
    // Ends this reply as the inner one ended (or with code), announcing it.
    void end(NetworkError code);
    void relaySignals();

    QPointer<QNetworkReply> m_reply;
    QByteArray m_incoming; // arrived, not yet readable: the head still undecided
    QByteArray m_buffer;   // readable
    bool m_rewrite = false;
    bool m_written = false;
};

#endif // REFERRERPOLICYREPLY_H
