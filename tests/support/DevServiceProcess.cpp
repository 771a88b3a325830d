#include "DevServiceProcess.h"

#include <QRegularExpression>
#include <QTest>

DevServiceProcess::DevServiceProcess()
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_log += QString::fromUtf8(m_process.readAllStandardOutput()); });
}

DevServiceProcess::~DevServiceProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished();
}

bool DevServiceProcess::start(int timeoutMs)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(TOLVI_DEV_SERVICE), {QStringLiteral("--port"), QStringLiteral("0")});
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    static const QRegularExpression service(QStringLiteral("^Listening on http://(127\\.0\\.0\\.1:\\d+)/$"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression organiser(QStringLiteral("^Organisers' site on (http://127\\.0\\.0\\.1:\\d+/)$"),
                                              QRegularExpression::MultilineOption);
    const bool announced = QTest::qWaitFor(
        [this] { return service.match(m_log).hasMatch() && organiser.match(m_log).hasMatch(); }, timeoutMs);
    if (!announced)
        return false;
    m_host = service.match(m_log).captured(1);
    m_organiserBase = organiser.match(m_log).captured(1);
    return true;
}

QStringList DevServiceProcess::logLines() const
{
    return m_log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool DevServiceProcess::waitForLog(const QString &text, int timeoutMs)
{
    return QTest::qWaitFor([this, &text] { return m_log.contains(text); }, timeoutMs);
}
