/*
 * Keeps one park per application, found as its direct child or made on the first call. wait() runs
 * a local event loop until sig_released quits it. It compares the release count taken before the
 * loop with the count after, to tell a release from a loop that ended for another reason.
 */
#include "ScriptPark.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>

ScriptPark *ScriptPark::of(QCoreApplication *application)
{
    if (auto *park = application->findChild<ScriptPark *>(QString(), Qt::FindDirectChildrenOnly))
        return park;
    return new ScriptPark(application);
}

ScriptPark::ScriptPark(QCoreApplication *application)
    : QObject(application)
{
}

void ScriptPark::wait(bool newcomer)
{
    if (newcomer) {
        qWarning() << "[" << Q_FUNC_INFO << "] A page's script the program stopped goes on asking for boxes: it "
                                            "waits until the program's end.";
        emit sig_newcomer();
    }
    const int releases = m_releases;
    ++m_waiting;
    QEventLoop loop;
    connect(this, &ScriptPark::sig_released, &loop, &QEventLoop::quit);
    loop.exec();
    --m_waiting;
    // An unchanged count means no release ended the loop. For example, if the count was 2 before
    // and is still 2, m_end runs, provided one was set.
    if (m_releases != releases || !m_end)
        return;
    qDebug() << "[" << Q_FUNC_INFO << "] The program ends while a page's script waits: it ends from here.";
    m_end();
}

bool ScriptPark::isWaiting() const
{
    return m_waiting > 0;
}

void ScriptPark::setEnd(std::function<void()> end)
{
    m_end = std::move(end);
}

void ScriptPark::release()
{
    ++m_releases;
    emit sig_released();
}
