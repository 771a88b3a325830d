#ifndef FORMPAGES_H
#define FORMPAGES_H

#include "TestWaits.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QVariant>

class FakeService;
class QWebFrame;
class QWebView;

// The entry pages of tests/data/forms/pages/, served as "/forms/<file>", and
// what the forms tests do with them in a real view.
class FormPages
{
public:
    FormPages() = delete;

    // "{{OTHER_ORIGIN}}" in a page becomes otherOrigin ("http://127.0.0.1:PORT/").
    // Another folder of tests/data/forms/ may be served under another prefix.
    // The scripts of the folder ("*.js") are served beside its pages.
    static void serve(FakeService &service, const QString &otherOrigin = QString(),
                      const QString &folder = QStringLiteral("pages"), const QString &prefix = QStringLiteral("/forms/"));
    // Loads the address and waits until the page and its frames finished.
    static bool load(QWebView &view, const QUrl &url, int timeoutMs = TestWaits::EventMs);
    // Evaluates in the frame of that place in the walk (null: nothing).
    static QVariant evaluate(QWebView &view, int frameIndex, const QString &script);
    // What the frame's fields hold, read by the page's own script: each
    // field under its id (its name without one), boxes and radios as
    // booleans, the others as text.
    static QJsonObject fieldStates(QWebView &view, int frameIndex);
    // Cached rules for the first field of the pages' entry form ("prenom"),
    // which wait that long after focusing it before typing: a run from them
    // stays in the autofill until the page or the test ends it.
    static QString waitingCache(int delayAfterFocus);
    // Script that makes "theirs", the page's own object under a library's
    // name: every member a page could guess the library has, each call
    // noted in window.taken.
    static QString pageObjectFor(const QString &name);
};

#endif // FORMPAGES_H
