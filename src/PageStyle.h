#ifndef PAGESTYLE_H
#define PAGESTYLE_H

#include <memory>

class QApplication;
class QStyle;
class QWebPage;
class QWidget;

// The style the engine draws every page's controls with (text boxes, lists,
// buttons, their frames): the desktop's, never a style sheet's, whatever
// sheets the application or a view's parents carry.
//
// A widget's style is a style sheet's as soon as the application or one of
// the widget's parents carries a sheet, whatever style it was given, and
// that style reads the widget a control is painted on without checking it
// is there: the engine paints a page's text boxes onto images with none (an
// element under a CSS filter, a page rendered to a picture), and the
// program dies. The engine takes a page's style from the page's view once,
// when the page lays out its first control, and keeps it for the page's
// life. So each page of the program has a control laid out where it is made,
// its view a widget of this class's that no sheet reaches: made with the
// application before any sheet, never shown, never put in a window.
class PageStyle
{
public:
    // Before any style sheet: the application's setup. The style goes with
    // the application, as the engine's pages keep it to the end.
    explicit PageStyle(QApplication &application);
    ~PageStyle();

    PageStyle(const PageStyle &) = delete;
    PageStyle &operator=(const PageStyle &) = delete;

    // The page, just made, takes the style before anything shows it; a
    // view given to it afterwards takes the widget's place. Nothing where no
    // setup made a style (a bare application).
    static void give(QWebPage &page);

private:
    void lend(QWebPage &page) const;

    static PageStyle *s_made;

    QStyle *m_style;
    std::unique_ptr<QWidget> m_holder;
};

#endif // PAGESTYLE_H
