#include "ApplicationSetup.h"

#include "KeyRepeatGuard.h"
#include "PageStyle.h"
#include "ToolTipStyle.h"
#include "TolviNativeEventFilter.h"
#include "TolviResources.h"
#include "ToolkitTranslation.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QLocale>
#include <QResource>

namespace {

// A font compiled in uncompressed lies in the executable as the file it was,
// for as long as the program runs: the font database reads it there rather
// than a copy inflated from the resource at every start.
int addApplicationFont(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return QFontDatabase::addApplicationFont(path);
    return QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), int(resource.size())));
}

} // namespace

ApplicationSetup::ApplicationSetup(QApplication &application)
    : m_application(application)
{
}

ApplicationSetup::~ApplicationSetup()
{
    uninstallNativeEventFilter();
}

TolviNativeEventFilter *ApplicationSetup::installNativeEventFilter()
{
    if (!m_filter) {
        m_filter = std::make_unique<TolviNativeEventFilter>();
        m_application.installNativeEventFilter(m_filter.get());
    }
    return m_filter.get();
}

void ApplicationSetup::uninstallNativeEventFilter()
{
    // Deleting the filter takes it off the application.
    if (m_filter)
        TolviNativeEventFilter::uninstall(m_filter.release());
}

void ApplicationSetup::apply(const QLocale &locale)
{
    // 9. The tooltips' look, and the style of the pages' controls, made
    // before anything can put a style sheet on the application.
    ToolTipStyle::install(m_application);
    m_pageStyle = std::make_unique<PageStyle>(m_application);

    // 10. The toolkit's own buttons and dialogs in the desktop's language.
    ToolkitTranslation::install(&m_application, locale);

    // The pictures, fonts and style sheets compiled into the program.
    TolviResources::init();

    // A key held down answers no window that its press did not reach.
    new KeyRepeatGuard(&m_application);
}

void ApplicationSetup::registerFonts(const char *function)
{
    for (const QString &name : TolviResources::getFontFiles()) {
        const QString path = TolviResources::getFontPath(name);
        if (addApplicationFont(path) < 0)
            qWarning() << "[" << function << "] Unable to load " << path << " font.";
        else
            qDebug() << "[" << function << "] " << name << " font loaded.";
    }
}
