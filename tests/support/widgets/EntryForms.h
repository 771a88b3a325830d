#ifndef ENTRYFORMS_H
#define ENTRYFORMS_H

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class FakeService;
class FormsDetector;
class QWebView;

// The French entry pages of tests/data/forms/entry-forms/ and what a person
// would leave in each of their fields after the program's full run, for
// the member their expected.json names (its README tells the format).
//
// The project keeps two lists beside it:
//  - entry-forms-unseen.json, the fields a person cannot see (honeypots,
//    the hidden copy of a form written twice, a step not shown): whatever
//    else happens, the run never changes one of them;
//  - entry-forms-misses.json, every field the run does not leave as a
//    person would, with what it holds then and why: "dictionary" or "rule"
//    where the analyser's dictionaries or the rules of the detection and
//    its analysis make it and stay as they are (the only causes a wrong
//    value may have), "reading" for a fault of the detection's reading
//    still open. The list only shrinks: a field that holds leaves it.
class EntryForms
{
public:
    struct Field {
        // "form 1 id=email", "frame 1 form 0 name=q", "form - id=x"
        // (outside every form): unique within its page.
        QString key;
        QJsonObject locator;
        // A key of the member, or "untouched".
        QString expect;
        bool unseen = false;
        // What the field holds, as the page left it before the run and
        // after it: its value, or "true"/"false" for a box or a radio; the
        // chosen option's place comes along for lists.
        QString before;
        int beforeIndex = -1;
        QString after;
        int afterIndex = -1;
        // What a person leaves there.
        QString wanted;
        // The purpose the run's analysis gave it.
        QString purpose;

        bool holds() const;
        // Something the page did not hold, and not what a person types.
        bool isWrong() const;
        bool isChanged() const;
        QString describe() const;
    };

    struct Page {
        QString file;
        QString probe;
        QList<Field> fields;
    };

    struct Miss {
        QString page;
        QString field;
        QString gets;
        QString cause;
        QString why;
    };

    EntryForms() = delete;

    static QList<Page> pages();
    static QList<Miss> misses();
    // The member of expected.json made into the program's profile the way
    // the service's member row is loaded.
    static void useMember();
    // Serves the folder, subfolders included, under "/forms/entry-forms/".
    static void serve(FakeService &service);
    static QUrl address(const FakeService &service, const QString &file);
    // Waits until every field of the page is there (pages build theirs by
    // script), each locator finding exactly one element; false with what
    // is missing in why.
    static bool findFields(QWebView &view, const Page &page, QString *why);
    // Reads what each field holds, before the run or after it (with the
    // purpose the run's analysis gave it).
    static void readBefore(QWebView &view, Page &page);
    static void readAfter(QWebView &view, FormsDetector &detector, Page &page);
    // Waits for the page's own proof that the way it is built is in effect
    // in this engine (a page may need a moment to lay out or reveal what it
    // builds).
    static bool probe(QWebView &view, const Page &page);
    // How the run differs from the person's and from the project's lists,
    // one line each.
    static QStringList faults(const Page &page, const QList<Miss> &misses);
    // The entries of the lists that name no field of the pages.
    static QStringList strayEntries(const QList<Page> &pages, const QList<Miss> &misses);
};

#endif // ENTRYFORMS_H
