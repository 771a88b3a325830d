#ifndef FORMSCORPUS_H
#define FORMSCORPUS_H

#include "FormsDetector.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class DDS;
class FakeService;
class QWebElement;
class QWebView;

// The French entry pages of a folder of tests/data/forms/ (the corpus of
// whole pages, "corpus", by default; "shapes" holds small pages, one shape of
// form each), served as "/forms/<folder>/<file>", each filled by the real
// detector, the built-in analyser and the autofill with the demo member's
// profile.
//
// A page states what it expects: on every field, data-purpose (the purpose's
// name, "Undetermined" for none) and data-value (what the field holds once
// filled: a text, an option's value, "true" or "false" for boxes;
// "{random}" for the subsidiary question's number, "{age}" for the member's
// age); data-miss="reason" on a field the analyser's dictionaries or scores
// cannot get right; data-left on a field the autofill leaves to the member
// and names. In its head, "tolvi-status" names the run's end and
// "tolvi-fields" counts the fields stated, frames included (a form built
// after the load is waited for); "tolvi-settles" says that the page goes on
// changing its fields after the run may have ended (a list it empties and
// fills anew), and puts data-settled on its root element once it is done.
// Pages whose name ends with ".frame.html" are frames of another page.
class FormsCorpus
{
public:
    struct Field {
        QString name;
        int frame = 0;
        int form = -1;
        int field = -1;
        QString expectedPurpose;
        QString expectedValue;
        QString miss;
        bool left = false;
        QString purpose;
        QString value;

        bool isRight() const;
        QString describe() const;
    };

    struct Page {
        QString name;
        QString expectedStatus;
        QString status;
        QString autofillMessage;
        QList<Field> fields;

        int rightCount() const;
    };

    FormsCorpus() = delete;

    // The pages to run, by file name.
    static QStringList pages(const QString &folder = QStringLiteral("corpus"));
    // Serves the folder; "{{OTHER_ORIGIN}}" in a page becomes otherOrigin.
    static void serve(FakeService &service, const QString &otherOrigin,
                      const QString &folder = QStringLiteral("corpus"));
    // The values the demo member's profile gives the forms.
    static void useDemoMember();
    // Loads the page into the view (its detector watches the view from
    // before the load) and waits for its fields.
    static bool load(QWebView &view, const QUrl &url);
    // Waits until a page that states it goes on after the run is done.
    static bool settle(QWebView &view);
    // One whole run on the loaded page, with its status (ScriptsCrashed,
    // which the detector never gives, when it did not end).
    static FormsDetector::DetectionStatus fill(FormsDetector &detector);
    // What the page expected and what the run that ended so got.
    static Page read(QWebView &view, FormsDetector &detector, const QString &name,
                     FormsDetector::DetectionStatus status);
    // The purpose the run's analysis gave the element of that frame (its
    // place in the page model asked of the libraries the frame keeps).
    static QString purposeOf(FormsDetector &detector, const DDS &analysis, QWebElement element, int frameIndex);
    // How the run differs from what its page states, one line each: a field
    // wrong though no miss is stated, a stated miss that is right now, a
    // field left to the member that the autofill's message does not name.
    static QStringList faults(const Page &page);
};

#endif // FORMSCORPUS_H
