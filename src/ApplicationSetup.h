#ifndef APPLICATIONSETUP_H
#define APPLICATIONSETUP_H

#include <memory>

class PageStyle;
class QApplication;
class QLocale;
class TolviNativeEventFilter;

// What makes an application object the program's own, in the order the
// entry function gives it: the filter of the system's power broadcasts on
// its native events (start-up step 8), the tooltips' look and the style of
// the pages' controls (9), the
// toolkit's own texts in the desktop's language (10), the compiled-in
// pictures, fonts and style sheets, and the guard of held keys; then, once
// the program state has checked the network, its fonts. The tests and the
// benchmarks that build windows apart from the program set their
// application up here too, so that the windows they build look, measure
// their texts and take keys as in the program. What only a real start does
// stays in the entry function: one instance per user, the command line, the
// program state, the event loop.
//
// Lives as long as the application object, which it must not outlive.
class ApplicationSetup
{
public:
    explicit ApplicationSetup(QApplication &application);
    ~ApplicationSetup();

    ApplicationSetup(const ApplicationSetup &) = delete;
    ApplicationSetup &operator=(const ApplicationSetup &) = delete;

    // Start-up step 8, on the application's side: from now on the filter
    // sees the native events. The entry function hands it to the program
    // state besides (TolviNativeEventFilter::handOver).
    TolviNativeEventFilter *installNativeEventFilter();
    // Shutdown step 1: the program state forgets the filter, which goes.
    // The destructor does it for an application that had no shutdown.
    void uninstallNativeEventFilter();

    // Start-up steps 9 and 10, the resources and the guard of held keys.
    void apply(const QLocale &locale);

    // The compiled-in fonts, registered with the toolkit; a line of the log
    // for each, written for the function named.
    static void registerFonts(const char *function);

private:
    QApplication &m_application;
    std::unique_ptr<TolviNativeEventFilter> m_filter;
    std::unique_ptr<PageStyle> m_pageStyle;
};

#endif // APPLICATIONSETUP_H
