#include "TolviTest.h"

#include "BuiltinAnalyzer.h"
#include "DDS.h"
#include "FieldPurpose.h"
#include "StdStrings.h"
#include "StderrCapture.h"

#include <QFile>

namespace {

// "17=14;18=1" as purpose and score pairs, or "a=b;c=d" as texts.
std::map<std::string, std::string> pairs(const QString &text)
{
    std::map<std::string, std::string> map;
    for (const QString &pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int equals = pair.indexOf(QLatin1Char('='));
        map[pair.left(equals).toStdString()] = pair.mid(equals + 1).toStdString();
    }
    return map;
}

QString scores(const DDSField &field)
{
    QStringList list;
    for (const auto &entry : field.getDetections())
        list << QStringLiteral("%1=%2").arg(entry.first).arg(entry.second.getScore());
    return list.join(QLatin1Char(';'));
}

std::string readFixture(const QString &name)
{
    QFile file(QStringLiteral(TOLVI_TEST_DATA_DIR "/forms/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll().toStdString();
}

const DDSField *findField(const DDS &dds, const std::string &id)
{
    for (const DDSFrame &frame : dds.getFrames()) {
        for (const DDSForm &form : frame.getForms()) {
            for (const DDSField &field : form.getFields()) {
                if (field.getIdAttribute() == id)
                    return &field;
            }
        }
    }
    return nullptr;
}

} // namespace

class TestBuiltinAnalyzer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keywordScores_data();
    void keywordScores();
    void optionCount_data();
    void optionCount();
    void normalizeOptionText_data();
    void normalizeOptionText();
    void linking_data();
    void linking();

    void refusals_data();
    void refusals();
    void entryPage_data();
    void entryPage();
    void skippedKeepTheirDetections();

private:
    DDS m_entryPage;
};

void TestBuiltinAnalyzer::initTestCase()
{
    BuiltinAnalyzer::init();
    QCOMPARE(BuiltinAnalyzer::getDictionaries().size(), size_t(18));
    QCOMPARE(BuiltinAnalyzer::getDictionaries().at(FieldPurpose::Useless).size(), size_t(17));
    BuiltinAnalyzer::init();
    QCOMPARE(BuiltinAnalyzer::getDictionaries().size(), size_t(18));

    std::string analysed;
    QVERIFY(BuiltinAnalyzer().analyse(readFixture("entry-page.json"), analysed));
    QVERIFY(m_entryPage.fromJSON(analysed));
}

void TestBuiltinAnalyzer::keywordScores_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("probable");
    QTest::addColumn<QString>("expected");

    QTest::newRow("E-mail") << "E-mail" << false << "17=14";
    QTest::newRow("Pr\xc3\xa9nom, folded") << "Pr\xc3\xa9nom" << false << "1=16;2=2;10=1;12=1;18=1";
    QTest::newRow("PR\xc3\x89NOM, capital not folded") << "PR\xc3\x89NOM" << false << "1=1;2=2;10=1;12=1;18=1";
    QTest::newRow("Nom") << "Nom" << true << "1=3;2=6;10=1;12=1;18=1";
    QTest::newRow("n\xc2\xb0 de rue") << "n\xc2\xb0 de rue" << false << "10=3;11=2;12=1;18=1";
    QTest::newRow("euro sign folded") << "\xe2\x82\xac-mail" << false << "17=14";
    QTest::newRow("nothing known") << "Votre avis" << true << QString();
}

void TestBuiltinAnalyzer::keywordScores()
{
    QFETCH(QString, text);
    QFETCH(bool, probable);
    QFETCH(QString, expected);

    DDSField field(0);
    field.setType(FieldType::TEXT);
    if (probable)
        field.addProbableAssociatedText(text.toStdString());
    else
        field.addAssociatedText(text.toStdString());
    BuiltinAnalyzer().scoreField(field);
    QCOMPARE(scores(field), expected);

    // Scoring again adds to the same detections.
    BuiltinAnalyzer().scoreField(field);
    for (const auto &entry : field.getDetections())
        QCOMPARE(entry.second.getScore() % 2, 0);
}

void TestBuiltinAnalyzer::optionCount_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("numbers");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1") << 1 << 0 << QString();
    QTest::newRow("2") << 2 << 0 << "4=10";
    QTest::newRow("3") << 3 << 0 << "4=10";
    QTest::newRow("4") << 4 << 0 << "4=10";
    QTest::newRow("5") << 5 << 0 << QString();
    QTest::newRow("11") << 11 << 0 << QString();
    QTest::newRow("12") << 12 << 0 << "7=10";
    QTest::newRow("14") << 14 << 0 << "7=10";
    QTest::newRow("15") << 15 << 0 << QString();
    QTest::newRow("26") << 26 << 0 << QString();
    QTest::newRow("27") << 27 << 27 << "6=10";
    QTest::newRow("31") << 31 << 31 << "6=10";
    QTest::newRow("33") << 33 << 0 << "6=10";
    QTest::newRow("34") << 34 << 34 << QString();
    QTest::newRow("35") << 35 << 35 << QString();
    QTest::newRow("100, 80 years") << 100 << 80 << "8=10";
    QTest::newRow("36, 28 years") << 36 << 28 << "8=10";
    QTest::newRow("36, 27 years: not more than three in four") << 36 << 27 << "16=5";
    QTest::newRow("200 countries") << 200 << 0 << "16=5";
}

void TestBuiltinAnalyzer::optionCount()
{
    QFETCH(int, options);
    QFETCH(int, numbers);
    QFETCH(QString, expected);

    DDSField field(0);
    field.setType(FieldType::SELECT);
    for (int i = 0; i < options; ++i) {
        // Key "k1" shows that option texts are counted, not keys.
        const std::string key = "k" + std::to_string(i);
        field.setValue(key, i < numbers ? std::to_string(1900 + i) : "Pays " + std::to_string(i));
    }
    BuiltinAnalyzer().scoreField(field);
    QCOMPARE(scores(field), expected);

    // Only lists are counted.
    DDSField radio(0);
    radio.setType(FieldType::RADIO);
    radio.setValue("0", "x");
    radio.setValue("1", "y");
    BuiltinAnalyzer().scoreField(radio);
    QVERIFY(radio.getDetections().empty());
}

void TestBuiltinAnalyzer::normalizeOptionText_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("expected");

    QTest::newRow("stars, dots, blanks") << std::string(" *Mme. ") << std::string("mme");
    QTest::newRow("dots inside") << std::string("M.L.L.E") << std::string("mlle");
    QTest::newRow("accents kept, capitals not lowered") << std::string("F\xc3\x89VR.")
                                                        << std::string("f\xc3\x89vr");
    QTest::newRow("only blanks") << std::string(" \t") << std::string(" \t");
    QTest::newRow("empty") << std::string() << std::string();
}

void TestBuiltinAnalyzer::normalizeOptionText()
{
    QFETCH(std::string, text);
    QFETCH(std::string, expected);

    QCOMPARE(BuiltinAnalyzer::normalizeOptionText(text), expected);
}

void TestBuiltinAnalyzer::linking_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QString>("links");

    const int select = int(FieldType::SELECT);
    QString days;
    QString dayLinks;
    for (int day = 1; day <= 31; ++day) {
        days += QStringLiteral("d%1=%1;").arg(day);
        dayLinks += QStringLiteral("%1=d%2;").arg(day, 2, 10, QLatin1Char('0')).arg(day);
    }

    QTest::newRow("civility list") << select << "1=Madame;2=Monsieur" << QString() << 4 << "0=1;1=2";
    QTest::newRow("civility radio, own value")
        << int(FieldType::RADIO) << "0=F" << "Madame" << 4 << "0=F";
    QTest::newRow("civility radio without own value, by text position")
        << int(FieldType::RADIO) << "0=" << "Civilit\xc3\xa9;M." << 4 << "1=1";
    QTest::newRow("later match replaces") << select << "a=Monsieur;b=M.;c=Mlle" << QString() << 4
                                          << "0=c;1=b";
    QTest::newRow("days") << select << days << QString() << 6 << dayLinks;
    QTest::newRow("months, abbreviated") << select << "1=Janv.;2=F\xc3\xa9vr.;3=*MARS*" << QString() << 7
                                         << "01=1;02=2;03=3";
    QTest::newRow("months, numbers") << select << "x=1;y=09;z=13" << QString() << 7 << "01=x;09=y";
    QTest::newRow("years, every text") << select << "0=Ann\xc3\xa9" "e;1=1980" << QString() << 8
                                       << "1980=1;Ann\xc3\xa9" "e=0";
    QTest::newRow("countries") << select << "BE=Belgi\xc3\xab;FR=France ;LU=Lux.;NL=Pays-Bas"
                               << QString() << 16 << "be=BE;fr=FR;lu=LU";
    QTest::newRow("no word list for e-mail") << select << "1=a@b.be" << QString() << 17 << QString();
}

void TestBuiltinAnalyzer::linking()
{
    QFETCH(int, type);
    QFETCH(QString, values);
    QFETCH(QString, texts);
    QFETCH(int, purpose);
    QFETCH(QString, links);

    DDSField field(0);
    field.setType(static_cast<FieldType>(type));
    for (const auto &value : pairs(values))
        field.setValue(value.first, value.second);
    for (const QString &text : texts.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        field.addAssociatedText(text.toStdString());
    // A detection the texts would not give, so that linking alone is seen.
    field.addDetection(purpose, 1);
    BuiltinAnalyzer().analyseField(field);
    QCOMPARE(field.getDetection(purpose).getLinks(), pairs(links));
}

void TestBuiltinAnalyzer::refusals_data()
{
    QTest::addColumn<std::string>("json");

    QTest::newRow("no frames") << std::string("{\"frames\":[]}");
    QTest::newRow("unreadable") << std::string("{\"frames\":");
    QTest::newRow("empty") << std::string();
}

void TestBuiltinAnalyzer::refusals()
{
    QFETCH(std::string, json);

    StderrCapture errors;
    std::string analysis = "previous";
    QVERIFY(!BuiltinAnalyzer().analyse(json, analysis));
    QCOMPARE(analysis, std::string("previous"));
}

void TestBuiltinAnalyzer::entryPage_data()
{
    QTest::addColumn<std::string>("id");
    QTest::addColumn<int>("best");
    // Links that must be there, and how many there are in all.
    QTest::addColumn<QString>("links");
    QTest::addColumn<int>("linkCount");

    using P = FieldPurpose;
    const struct {
        const char *id;
        int best;
        const char *links;
        int linkCount;
    } table[] = {
        {"civ-mme", P::Sexe, "0=Mme", 1},
        {"civ-m", P::Sexe, "1=M", 1},
        {"prenom", P::FirstName, "", 0},
        {"nom", P::LastName, "", 0},
        {"email", P::Email, "", 0},
        {"adresse", P::AddressRoad, "", 0},
        {"cp", P::PostalCode, "", 0},
        {"ville", P::City, "", 0},
        {"tel", P::Phone, "", 0},
        {"jour", P::BirthDay, "01=1;05=5;10=10;31=31", 32},
        {"mois", P::BirthMonth, "01=1;02=2;08=8;12=12", 12},
        {"annee", P::BirthYear, "1920=1920;1980=1980;2010=2010", 92},
        {"pays", P::Country, "be=BE;fr=FR;lu=LU;ch=CH;ca=CA", 5},
        {"reglement", P::Useless, "", 0},
        {"question", P::Random, "", 0},
        {"participer", 0, "", 0},
        {"q", 0, "", 0},
        {"pub-email", 0, "", 0},
    };
    for (const auto &row : table)
        QTest::newRow(row.id) << std::string(row.id) << row.best << row.links << row.linkCount;
}

void TestBuiltinAnalyzer::entryPage()
{
    QFETCH(std::string, id);
    QFETCH(int, best);
    QFETCH(QString, links);
    QFETCH(int, linkCount);

    const DDSField *field = findField(m_entryPage, id);
    QVERIFY(field);
    QCOMPARE(FieldPurpose::toString(field->getBestPurpose()), FieldPurpose::toString(best));
    const Detection::Links found = field->getDetection(best).getLinks();
    for (const auto &link : pairs(links)) {
        QVERIFY2(found.count(link.first), link.first.c_str());
        QCOMPARE(found.at(link.first), link.second);
    }
    QCOMPARE(int(found.size()), linkCount);
}

void TestBuiltinAnalyzer::skippedKeepTheirDetections()
{
    // The honeypot (its attributes unread) came with one detection, the
    // others with none.
    const DDSField &honeypot = m_entryPage.getFrames().at(0).getForms().at(1).getFields().at(15);
    QVERIFY(honeypot.isSkippable());
    QCOMPARE(honeypot.getDetections().size(), size_t(1));
    QCOMPARE(honeypot.getDetection(FieldPurpose::Useless).getScore(), 3);
    for (const char *id : {"q", "pub-email"}) {
        const DDSField *field = findField(m_entryPage, id);
        QVERIFY(field);
        QVERIFY(field->getDetections().empty());
    }
    QCOMPARE(m_entryPage.getMainUrl(), std::string("http://127.0.0.1:8080/concours/grand-jeu-ete"));
}

TOLVI_TEST_MAIN(TestBuiltinAnalyzer)
#include "tst_BuiltinAnalyzer.moc"
