#ifndef BROWSERSEAM_H
#define BROWSERSEAM_H

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands for the member's default browser while it lives: every address
// the program hands to QDesktopServices::openUrl, whatever its scheme among
// those listed, is recorded instead of opened.
class BrowserSeam : public QObject
{
    Q_OBJECT

public:
    explicit BrowserSeam(const QStringList &schemes = {QStringLiteral("http"),
                                                       QStringLiteral("https"),
                                                       QStringLiteral("file"),
                                                       QStringLiteral("ftp"),
                                                       QStringLiteral("mailto"),
                                                       QStringLiteral("javascript")});
    ~BrowserSeam() override;

    const QList<QUrl> &getOpened() const;
    void clear();

public slots:
    void open(const QUrl &url);

private:
    QStringList m_schemes;
    QList<QUrl> m_opened;
};

#endif // BROWSERSEAM_H
