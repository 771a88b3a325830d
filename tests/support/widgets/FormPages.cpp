/*
 * Helpers that forms tests share around a QWebView. serve puts a data folder's pages and scripts
 * on a FakeService, load and evaluate drive the view and its frames, and fieldStates reads fields
 * through evaluate. waitingCache and pageObjectFor only build text for a test to pass on.
 */
#include "FormPages.h"

#include "DDS.h"
#include "FakeService.h"
#include "FieldPurpose.h"
#include "FrameWalk.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWebView>

void FormPages::serve(FakeService &service, const QString &otherOrigin, const QString &folder, const QString &prefix)
{
    const QDir directory(QStringLiteral(TOLVI_TEST_DATA_DIR "/forms/") + folder);
    // A file that cannot be opened is skipped, and the rest of the folder is still served.
    for (const QString &name : directory.entryList({QStringLiteral("*.html"), QStringLiteral("*.js")}, QDir::Files)) {
        QFile file(directory.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray page = file.readAll();
        page.replace("{{OTHER_ORIGIN}}", otherOrigin.toUtf8());
        const bool script = name.endsWith(QLatin1String(".js"));
        // Each file is served at the prefix plus its own name with status 200, so "a.js" in the
        // default folder answers "/forms/a.js" with a JavaScript type.
        service.setReply(prefix + name, FakeService::Reply::text(page, 200, script ? "text/javascript; charset=utf-8"
                                                                                   : "text/html; charset=utf-8"));
    }
}

bool FormPages::load(QWebView &view, const QUrl &url, int timeoutMs)
{
    // The spy is created before the load starts, so a loadFinished that fires quickly is still
    // recorded. Success also needs that signal's own bool argument to be true.
    QSignalSpy finished(&view, &QWebView::loadFinished);
    view.load(url);
    return finished.wait(timeoutMs) && finished.first().first().toBool();
}

QVariant FormPages::evaluate(QWebView &view, int frameIndex, const QString &script)
{
    // QList::value gives a null frame for an index outside the walk, and a null frame turns into
    // an invalid QVariant.
    QWebFrame *frame = FrameWalk::frames(view.page()).value(frameIndex);
    return frame ? frame->evaluateJavaScript(script) : QVariant();
}

QJsonObject FormPages::fieldStates(QWebView &view, int frameIndex)
{
    static const QString script = QStringLiteral(
        "(function () {"
        "  var states = {};"
        "  var fields = document.querySelectorAll('input, select, textarea');"
        "  for (var i = 0; i < fields.length; ++i) {"
        "    var field = fields[i];"
        "    var boolean = field.type === 'checkbox' || field.type === 'radio';"
        "    states[field.id || field.name] = boolean ? field.checked : field.value;"
        "  }"
        "  return JSON.stringify(states);"
        "})()");
    // Fields that share a key keep only the last one's state, so a radio group without ids reports
    // only its last radio. Text that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(evaluate(view, frameIndex, script).toString().toUtf8()).object();
}

QString FormPages::waitingCache(int delayAfterFocus)
{
    DDS dds(0);
    DDSField &field = dds.addFrame(0).addForm(0).addField(0);
    field.setType(FieldType::TEXT);
    field.setNameAttribute("prenom");
    field.addDetection(FieldPurpose::FirstName, 10);
    field.setDelayAfterFocus(delayAfterFocus);
    return QString::fromStdString(dds.toJSON(false));
}

QString FormPages::pageObjectFor(const QString &name)
{
    // Each listed key becomes a function that pushes "name.key" onto the page's taken array, so
    // under "X" a call to theirs.log() pushes "X.log".
    return QStringLiteral("var name = '%1';"
                          "var theirs = { library: name };"
                          "['execute', 'describe', 'document', 'forms', 'locate', 'isField', 'fieldType', 'attribute',"
                          " 'answersOf', 'visibilityChecker', 'shownBoxReader', 'whenSettled', 'checker', 'callHost',"
                          " 'resume', 'log', 'error', 'detectionStarted', 'detectionEnded', 'simulationStarted',"
                          " 'simulationEnded', 'newForm', 'addField', 'interrupt', 'stop'].forEach(function (key) {"
                          "  theirs[key] = function () { taken.push(name + '.' + key); };"
                          "});")
        .arg(name);
}
