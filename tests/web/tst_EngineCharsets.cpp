#include "TolviGuiTest.h"

#include "EngineCharsets.h"

#include <QSignalSpy>
#include <QTextCodec>
#include <QWebFrame>
#include <QWebPage>

// The sets of one byte a character that the disk cache reads a body in are
// the ones the engine shows a page in: each of them, and no other set the
// toolkit knows.
class TestEngineCharsets : public QObject
{
    Q_OBJECT

private slots:
    void everySetTheEngineReadsIsListed_data();
    void everySetTheEngineReadsIsListed();
};

namespace {

// Whether the codec reads one byte a character, and writes letters beyond
// ASCII: its letters of the upper half of its bytes, else nothing.
QString upperLetters(QTextCodec *codec)
{
    QString letters;
    for (int byte = 0; byte < 256; ++byte) {
        const QString character = codec->toUnicode(QByteArray(1, char(byte)));
        if (character.size() != 1)
            return QString();
        if (byte >= 0x80 && character.at(0).isLetter())
            letters += character;
    }
    return letters;
}

bool isListed(QTextCodec *codec)
{
    for (const QString &name : EngineCharsets::singleByteNames()) {
        if (QTextCodec::codecForName(name.toLatin1()) == codec)
            return true;
    }
    return false;
}

// What the engine shows of a page in the codec's set that says so.
QString shown(QWebPage &page, QTextCodec *codec, const QString &text)
{
    const QByteArray body = codec->fromUnicode(QStringLiteral("<p>") + text + QStringLiteral("</p>"));
    QSignalSpy loaded(&page, &QWebPage::loadFinished);
    page.mainFrame()->setContent(body, QStringLiteral("text/html; charset=") + QString::fromLatin1(codec->name()));
    if (loaded.isEmpty() && !loaded.wait(TestWaits::EventMs))
        return QString();
    return page.mainFrame()->toPlainText().trimmed();
}

} // namespace

void TestEngineCharsets::everySetTheEngineReadsIsListed_data()
{
    QTest::addColumn<QByteArray>("name");

    // One the toolkit reads but does not list, and the engine does not read.
    QList<QByteArray> names = QTextCodec::availableCodecs();
    names << QByteArray("ISO-8859-16");
    QList<QTextCodec *> codecs;
    for (const QByteArray &name : qAsConst(names)) {
        QTextCodec *const codec = QTextCodec::codecForName(name);
        if (codec && !codecs.contains(codec))
            codecs.append(codec);
    }
    for (const QString &name : EngineCharsets::singleByteNames()) {
        QTextCodec *const codec = QTextCodec::codecForName(name.toLatin1());
        QVERIFY2(codec, qPrintable(name));
        if (!codecs.contains(codec))
            codecs.append(codec);
    }
    for (QTextCodec *codec : qAsConst(codecs)) {
        if (!upperLetters(codec).isEmpty())
            QTest::newRow(codec->name().constData()) << codec->name();
    }
}

void TestEngineCharsets::everySetTheEngineReadsIsListed()
{
    QFETCH(QByteArray, name);

    QTextCodec *const codec = QTextCodec::codecForName(name);
    const QString letters = upperLetters(codec);
    QWebPage page;
    QCOMPARE(shown(page, codec, letters) == letters, isListed(codec));
}

TOLVI_TEST_GUI_MAIN(TestEngineCharsets)
#include "tst_EngineCharsets.moc"
