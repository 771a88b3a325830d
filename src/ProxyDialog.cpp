/*
 * Edits and applies the program's network proxy choice, kept under the local settings' "Proxy"
 * keys, with the password reached through its own accessor. The constructor builds the widgets,
 * loadSettings fills them from the stored keys, saveSettings writes them back, and
 * slot_checkDialog keeps OK and the custom fields in step with the chosen option. The static
 * getProxy, getCustomProxy and installProxy read the stored keys directly, not the widgets, so
 * they follow only what an accepted run saved. editAndInstall chains these: it runs the dialog,
 * saves on accept, then installs.
 */
#include "ProxyDialog.h"

#include "Globals.h"
#include "SystemProxy.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The keys of the settings group "Proxy", written out in full: the proxy
// password is reached through its own accessor, which names its full key.
const char KeyAutoProxy[] = "Proxy/AutoProxy";
const char KeyCustomProxy[] = "Proxy/CustomProxy";
const char KeyProxyType[] = "Proxy/ProxyType";
const char KeyProxyHost[] = "Proxy/ProxyHost";
const char KeyProxyPort[] = "Proxy/ProxyPort";
const char KeyProxyAuthUser[] = "Proxy/ProxyAuthUser";

// Pixels of space between the three choices.
const int ChoiceSpacing = 15;

LocalSettings *settings()
{
    return Globals::instance()->getLocalSettings();
}

// Every key goes through the program's local settings; a missing key yields the fallback, an
// invalid QVariant unless one is given.
QVariant read(const char *key, const QVariant &fallback = QVariant())
{
    return settings()->value(QLatin1String(key), fallback);
}

// The stored type as the toolkit's value; anything but SOCKS 5 is HTTP.
QNetworkProxy::ProxyType storedType()
{
    // A missing or unreadable value converts to 0, which is not SOCKS 5, so it reads as HTTP, as
    // does any other stored type.
    return read(KeyProxyType).toInt() == QNetworkProxy::Socks5Proxy ? QNetworkProxy::Socks5Proxy
                                                                     : QNetworkProxy::HttpProxy;
}

// The stored port when it is one, else the one the dialog proposes.
int storedPort()
{
    // A stored "abc" fails conversion, and a stored 0 or 70000 is out of range; both give
    // DefaultPort.
    bool ok = false;
    const int port = read(KeyProxyPort).toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : ProxyDialog::DefaultPort;
}

} // namespace

ProxyDialog::ProxyDialog(QWidget *parent)
    : QDialog(parent),
      noProxyButton(new QRadioButton(tr("Ne pas utiliser de serveur Proxy"), this)),
      autoProxyButton(new QRadioButton(tr("Détecter automatiquement les paramètres proxy"), this)),
      customProxyButton(new QRadioButton(tr("Définir des paramètres Proxy personnalisés"), this))
{
    // Built first because it creates proxyHostEdit and the other fields that the connections below
    // and loadSettings use.
    customSettings = buildCustomSettings();
    noProxyButton->setObjectName(QStringLiteral("noProxyButton"));
    autoProxyButton->setObjectName(QStringLiteral("autoProxyButton"));
    customProxyButton->setObjectName(QStringLiteral("customProxyButton"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, this);
    // Kept so that slot_checkDialog can enable or disable OK.
    okButton = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(noProxyButton);
    layout->addSpacing(ChoiceSpacing);
    layout->addWidget(autoProxyButton);
    layout->addSpacing(ChoiceSpacing);
    layout->addWidget(customProxyButton);
    layout->addWidget(customSettings);
    layout->addWidget(buttons);

    // Connected before loadSettings, so the slot already runs while the stored values are filled
    // in; the explicit call afterwards covers a loaded state that emitted no signal, such as a
    // host that stays empty.
    connect(proxyHostEdit, &QLineEdit::textChanged, this, &ProxyDialog::slot_checkDialog);
    for (QRadioButton *button : {noProxyButton, autoProxyButton, customProxyButton})
        connect(button, &QRadioButton::toggled, this, &ProxyDialog::slot_checkDialog);

    loadSettings();
    slot_checkDialog();
}

ProxyDialog::~ProxyDialog() = default;

QWidget *ProxyDialog::buildCustomSettings()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("customSettings"));

    proxyTypeBox = new QComboBox(box);
    proxyTypeBox->setObjectName(QStringLiteral("proxyTypeBox"));
    proxyTypeBox->addItem(tr("Http"), int(QNetworkProxy::HttpProxy));
    proxyTypeBox->addItem(tr("Sock5"), int(QNetworkProxy::Socks5Proxy));

    proxyHostEdit = new QLineEdit(box);
    proxyHostEdit->setObjectName(QStringLiteral("proxyHostEdit"));

    proxyPortBox = new QSpinBox(box);
    proxyPortBox->setObjectName(QStringLiteral("proxyPortBox"));
    proxyPortBox->setRange(1, 65535);

    proxyUserEdit = new QLineEdit(box);
    proxyUserEdit->setObjectName(QStringLiteral("proxyUserEdit"));

    proxyPasswordEdit = new QLineEdit(box);
    proxyPasswordEdit->setObjectName(QStringLiteral("proxyPasswordEdit"));
    proxyPasswordEdit->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout(box);
    form->addRow(tr("Type de proxy"), proxyTypeBox);
    form->addRow(tr("Adresse IP"), proxyHostEdit);
    form->addRow(tr("Port"), proxyPortBox);
    form->addRow(tr("Nom d'utilisateur"), proxyUserEdit);
    form->addRow(tr("Mot de passe"), proxyPasswordEdit);
    return box;
}

void ProxyDialog::loadSettings()
{
    // The buttons share the dialog as parent, so they are exclusive: when both flags are stored
    // true, custom is checked last and stays checked; with neither, the no-proxy choice is set.
    if (read(KeyAutoProxy, false).toBool())
        autoProxyButton->setChecked(true);
    if (read(KeyCustomProxy, false).toBool())
        customProxyButton->setChecked(true);
    if (!autoProxyButton->isChecked() && !customProxyButton->isChecked())
        noProxyButton->setChecked(true);

    // findData gives -1 for a type that is not listed; qMax turns that into index 0, HTTP.
    proxyTypeBox->setCurrentIndex(qMax(0, proxyTypeBox->findData(int(storedType()))));
    proxyHostEdit->setText(read(KeyProxyHost).toString());
    proxyPortBox->setValue(storedPort());
    proxyUserEdit->setText(read(KeyProxyAuthUser).toString());
    proxyPasswordEdit->setText(settings()->getProxyPassword());
}

void ProxyDialog::saveSettings()
{
    LocalSettings *store = settings();
    store->setValue(QLatin1String(KeyAutoProxy), autoProxyButton->isChecked());
    store->setValue(QLatin1String(KeyCustomProxy), customProxyButton->isChecked());
    // The type is the combo's item data, an int of QNetworkProxy::ProxyType, which storedType
    // reads back.
    store->setValue(QLatin1String(KeyProxyType), proxyTypeBox->currentData().toInt());
    // Host, user and password are stored trimmed, matching the trimmed text that slot_checkDialog
    // and getCustomProxy compare.
    store->setValue(QLatin1String(KeyProxyHost), proxyHostEdit->text().trimmed());
    store->setValue(QLatin1String(KeyProxyPort), proxyPortBox->value());
    store->setValue(QLatin1String(KeyProxyAuthUser), proxyUserEdit->text().trimmed());
    store->setProxyPassword(proxyPasswordEdit->text().trimmed());
}

void ProxyDialog::slot_checkDialog()
{
    const bool custom = customProxyButton->isChecked();
    // OK is off only for a custom proxy with a blank host: "  " trims to empty and disables it,
    // while the other two choices always allow it.
    okButton->setEnabled(!custom || !proxyHostEdit->text().trimmed().isEmpty());
    customSettings->setEnabled(custom);
}

QNetworkProxy ProxyDialog::getProxy()
{
    // Reads the stored keys, not a dialog, and tests auto before custom, so auto wins when both
    // are set.
    if (read(KeyAutoProxy, false).toBool())
        return SystemProxy::getProxy();
    if (read(KeyCustomProxy, false).toBool())
        return getCustomProxy();
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

QNetworkProxy ProxyDialog::getCustomProxy()
{
    const QString host = read(KeyProxyHost).toString().trimmed();
    // A custom choice with no stored host means a direct connection.
    if (host.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // storedPort always lies within 1..65535, so the cast to quint16 keeps it whole.
    QNetworkProxy proxy(storedType(), host, static_cast<quint16>(storedPort()));
    const QString user = read(KeyProxyAuthUser).toString();
    // Without a user name no credentials are set, even when a password is stored.
    if (!user.isEmpty()) {
        proxy.setUser(user);
        proxy.setPassword(settings()->getProxyPassword());
    }
    return proxy;
}

void ProxyDialog::installProxy()
{
#ifndef Q_OS_WIN
    // The desktop names a proxy per protocol, and hosts reached directly:
    // the system's choice is made for each connection.
    if (read(KeyAutoProxy, false).toBool()) {
        // The toolkit takes the factory and asks it for a proxy per request instead of using one
        // fixed proxy.
        QNetworkProxyFactory::setApplicationProxyFactory(new SystemProxy);
        return;
    }
#endif
    // On Windows the auto choice also lands here, as a single proxy fetched from SystemProxy at
    // this moment.
    QNetworkProxy::setApplicationProxy(getProxy());
}

bool ProxyDialog::editAndInstall()
{
    // A fresh dialog with no parent; a cancelled run leaves the stored keys and the installed
    // proxy as they were.
    ProxyDialog dialog;
    dialog.loadSettings();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.saveSettings();
    installProxy();
    return true;
}
