#ifndef PROXYDIALOG_H
#define PROXYDIALOG_H

#include <QDialog>
#include <QNetworkProxy>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// How the program reaches the network: directly, through the proxy of the
// system's Internet settings, or through a proxy given here. The choice is
// kept in the settings group "Proxy"; the proxy's password in the platform's
// credential store.
class ProxyDialog : public QDialog
{
    Q_OBJECT

public:
    // The port the dialog proposes where the stored one is unusable.
    static constexpr int DefaultPort = 9050;

    explicit ProxyDialog(QWidget *parent = nullptr);
    ~ProxyDialog() override;

    void loadSettings();
    void saveSettings();

    // The proxy that the settings describe (the system's: the one it names
    // for secure web sites).
    static QNetworkProxy getProxy();
    // Makes it the proxy of every request of the program. Outside Windows
    // the system's proxy is chosen again for each connection, as the
    // desktop's proxy variables say.
    static void installProxy();
    // Runs the dialog; only an accepted run stores the choice and installs
    // the proxy again. True when accepted.
    static bool editAndInstall();

private slots:
    void slot_checkDialog();

private:
    QWidget *buildCustomSettings();

    static QNetworkProxy getCustomProxy();

    QRadioButton *noProxyButton = nullptr;
    QRadioButton *autoProxyButton = nullptr;
    QRadioButton *customProxyButton = nullptr;
    QWidget *customSettings = nullptr;
    QComboBox *proxyTypeBox = nullptr;
    QLineEdit *proxyHostEdit = nullptr;
    QSpinBox *proxyPortBox = nullptr;
    QLineEdit *proxyUserEdit = nullptr;
    QLineEdit *proxyPasswordEdit = nullptr;
    QPushButton *okButton = nullptr;
};

#endif // PROXYDIALOG_H
