#include "ContestErrorDialog.h"

#include "AppWebView.h"
#include "Connectivity.h"
#include "Globals.h"
#include "ToolBox.h"

#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const int kWidth = 380;
const int kHeight = 600;

} // namespace

ContestErrorDialog::ContestErrorDialog(QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , view(new AppWebView(nullptr))
{
    setWindowModality(Qt::WindowModal);
    // Centred on the parent's middle as the parent reports its place: the
    // contest page sits near the main window's corner, so this is close to
    // the middle of the screen when the main window fills it.
    if (const QWidget *owner = parentWidget()) {
        const int cx = owner->x() + owner->width() / 2;
        const int cy = owner->y() + owner->height() / 2;
        setGeometry(cx - kWidth / 2, cy - kHeight / 2, kWidth, kHeight);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // Not from inside the page's click: the window goes once that returns.
    connect(view, &AppWebView::sig_closeErrorDialog, this, &QDialog::close, Qt::QueuedConnection);
}

ContestErrorDialog::~ContestErrorDialog() = default;

void ContestErrorDialog::load(uint contestId)
{
    QUrl address(Connectivity::instance()->getURL(Connectivity::ContestErrorsChooser, QString()),
                 QUrl::TolerantMode);
    // This page takes these three items and no others.
    QUrlQuery query;
    ToolBox::addEncodedQueryItem(query, QStringLiteral("auth_key"), Globals::instance()->getAccount()->getAuthKey());
    ToolBox::addEncodedQueryItem(query, QStringLiteral("cid"), QString::number(contestId));
    ToolBox::addEncodedQueryItem(query, QStringLiteral("os_type"), Globals::osType);
    address.setQuery(query);
    view->load(address);
}
