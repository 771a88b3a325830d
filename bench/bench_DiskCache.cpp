// The disk cache's judgement of what it stores: (a) writing one page of
// 300 KiB into a full cache (50 MiB, as the program sets it), its body read
// for the member's secrets, with 2 and with 62 of them; (b) the sweep of a
// full cache of such pages at the first login, every body read on a worker:
// the time is the whole sweep's, gui_ms what the GUI thread spent of it;
// (c) a text reply of 200 MB, its length stated or sent in chunks, read and
// dropped as it comes, through the program's access manager and cache
// (program:1) and through a bare access manager with the toolkit's own disk
// cache of the same size (program:0): peak_rss_mb is how far the peak of
// the process's resident memory rose above where it stood before the
// reply. Run: build/bench/tolvi_bench --benchmark_filter=DiskCache.

#include "BenchApplication.h"
#include "Connectivity.h"
#include "DataKeyring.h"
#include "DiskCache.h"
#include "FakeService.h"
#include "Globals.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCacheMetaData>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

#include <malloc.h>
#include <time.h>

namespace {

constexpr qint64 FullCacheBytes = 50 * 1024 * 1024;
constexpr int PageBytes = 300 * 1024;

// An organiser's entry page: text, links, a form, a script, its words drawn
// so that it packs as a real page does (about a fifth of its size).
QByteArray page(int serial)
{
    static const char *const words[] = {"Gagnez", "un", "week-end", "&agrave;", "Lyon", "pour", "deux", "personnes",
                                        "tentez", "votre", "chance", "avant", "le", "r&egrave;glement", "jeu",
                                        "concours", "gratuit", "sans", "obligation", "d'achat", "lot", "valeur",
                                        "euros", "tirage", "au", "sort", "inscription", "email", "ville", "code"};
    QByteArray html = "<!DOCTYPE html><html lang=\"fr\"><head><title>Grand jeu " + QByteArray::number(serial)
                      + "</title></head><body>";
    quint32 state = quint32(serial) * 2654435761u + 1;
    const auto draw = [&state](quint32 count) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % count;
    };
    while (html.size() < PageBytes) {
        html += "<div class=\"lot-" + QByteArray::number(draw(100000)) + "\"><p>";
        for (int word = 0; word < 30; ++word)
            html += QByteArray(words[draw(sizeof(words) / sizeof(words[0]))]) + ' ';
        html += "</p><a href=\"https://organiser.example/jeu/etape.php?lot=" + QByteArray::number(draw(1000000))
                + "&amp;ref=" + QByteArray::number(draw(1000000), 36) + "\">Participer</a><input name=\"cp\" value=\""
                + QByteArray::number(draw(99999)) + "\"><script>var lot = {\"id\": " + QByteArray::number(draw(100000))
                + ", \"titre\": \"S\\u00e9jour\"};</script></div>\n";
    }
    return html + "</body></html>";
}

QNetworkCacheMetaData metaDataOf(const QUrl &address, const QByteArray &body)
{
    QNetworkCacheMetaData metaData;
    metaData.setUrl(address);
    metaData.setSaveToDisk(true);
    metaData.setRawHeaders({{"Content-Type", "text/html; charset=utf-8"},
                            {"Content-Length", QByteArray::number(body.size())},
                            {"Cache-Control", "max-age=3600"}});
    return metaData;
}

void store(QNetworkDiskCache &cache, const QUrl &address, const QByteArray &body)
{
    QIODevice *entry = cache.prepare(metaDataOf(address, body));
    if (!entry)
        return;
    entry->write(body);
    cache.insert(entry);
}

// The member logged in, with the keyring's passwords that make up the count.
void logIn(int secrets)
{
    Account *account = Globals::instance()->getAccount();
    account->clear();
    account->setCredentials(QStringLiteral("member"), QStringLiteral("pa55w0rd!"));
    account->setIdentity(1, 2, QStringLiteral("3f9a1c0d7b2e4a6f8c1d3e5f7a9b0c2d"), 1);
    for (int manager = 0; manager < secrets - 2; ++manager) {
        const QString password = QStringLiteral("Orga%1-pw!").arg(manager * 7919, 6, 10, QLatin1Char('0'));
        account->getProfile()->getKeyrings().insert(
            uint(manager), DataKeyring(QJsonObject{{"id", manager}, {"manager_id", manager}, {"login", "m"},
                                                   {"password", password}}));
    }
}

// Settings and data away from the real home, unless a benchmark that ran
// before made the program state already.
void sandbox()
{
    static QTemporaryDir home;
    if (!Globals::getExistingInstance()) {
        for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(variable, home.path().toLocal8Bit());
    }
    benchApplication();
}

// A cache of its own, filled with pages up to its size, and the member
// logged in with as many secrets as the benchmark asks for.
struct FullCache {
    explicit FullCache(int secrets)
    {
        sandbox();
        cache.setCacheDirectory(directory.path());
        cache.setMaximumCacheSize(FullCacheBytes);
        for (; cache.cacheSize() < FullCacheBytes * 9 / 10; ++entries)
            store(cache, QUrl(QStringLiteral("https://organiser.example/jeu/%1.html").arg(entries)), page(entries));
        logIn(secrets);
    }
    ~FullCache() { Globals::instance()->getAccount()->clear(); }

    QTemporaryDir directory;
    DiskCache cache;
    int entries = 0;
};

void BM_DiskCacheInsertPage(benchmark::State &state)
{
    FullCache full(int(state.range(0)));
    const QByteArray body = page(-1);
    int serial = 0;
    for (auto _ : state)
        store(full.cache, QUrl(QStringLiteral("https://organiser.example/nouveau/%1.html").arg(++serial)), body);
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_DiskCacheInsertPage)->Arg(2)->Arg(62)->Unit(benchmark::kMillisecond);

// The time this thread ran on a core, not the time it waited.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_DiskCacheSweep(benchmark::State &state)
{
    FullCache full(int(state.range(0)));
    const QStringList secrets = Globals::getKnownSecrets();
    double guiMs = 0;
    for (auto _ : state) {
        const double before = threadCpuMs();
        QEventLoop sweeping;
        QObject::connect(&full.cache, &DiskCache::sig_swept, &sweeping, &QEventLoop::quit);
        full.cache.startSweep(secrets);
        sweeping.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        guiMs += threadCpuMs() - before;
    }
    state.counters["entries"] = full.entries;
    state.counters["gui_ms"] = benchmark::Counter(guiMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DiskCacheSweep)->Arg(2)->Arg(62)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr qint64 LargeReplyBytes = 200 * 1000 * 1000;

// A figure of the process's memory, in KiB ("VmRSS:", "VmHWM:").
long statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The peak of resident memory starts again from where it stands.
void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// The bytes of the reply, read and dropped as they come. The reply holds
// little of what it has not handed over yet, as a page's loader reads it:
// else the toolkit takes in as fast as the server sends, whoever reads.
qint64 fetch(QNetworkAccessManager &manager, const QUrl &address)
{
    QNetworkReply *reply = manager.get(QNetworkRequest(address));
    reply->setReadBufferSize(1024 * 1024);
    qint64 received = 0;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, [&received, reply] { received += reply->readAll().size(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    received += reply->readAll().size();
    delete reply;
    return received;
}

void BM_DiskCacheLargeTextReply(benchmark::State &state)
{
    const bool program = state.range(0) == 1;
    const bool chunked = state.range(1) == 1;
    sandbox();
    logIn(2);
    FakeService service;
    if (!service.start()) {
        state.SkipWithError("the fake service did not start");
        return;
    }
    service.setReply(QStringLiteral("/large.html"), FakeService::Reply::repeated(page(0), LargeReplyBytes, chunked)
                                                        .withHeader("Cache-Control", "max-age=3600"));
    QTemporaryDir directory;
    QNetworkAccessManager bare;
    auto *bareCache = new QNetworkDiskCache(&bare);
    bareCache->setCacheDirectory(directory.path());
    bareCache->setMaximumCacheSize(FullCacheBytes);
    bare.setCache(bareCache);
    QNetworkAccessManager &manager = program ? *Connectivity::instance()->getNetworkAccessManager() : bare;

    double peakMb = 0;
    int serial = 0;
    for (auto _ : state) {
        malloc_trim(0);
        resetPeak();
        const long before = statusKb("VmRSS:");
        const QUrl address(service.baseUrl() + QStringLiteral("large.html?n=%1").arg(++serial));
        if (fetch(manager, address) != LargeReplyBytes)
            state.SkipWithError("the reply came short");
        peakMb = std::max(peakMb, double(statusKb("VmHWM:") - before) / 1024);
    }
    state.counters["peak_rss_mb"] = peakMb;
    state.SetBytesProcessed(state.iterations() * LargeReplyBytes);
    Globals::instance()->getAccount()->clear();
}
BENCHMARK(BM_DiskCacheLargeTextReply)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"program", "chunked"})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
