#ifndef VIRTUALDISPLAY_H
#define VIRTUALDISPLAY_H

#include "TestWaits.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

#include <functional>

// A throw-away X server (Xvfb) on a display of its own and, on demand, a
// system tray (trayer) and a window manager (openbox) on it, for what the
// headless platform lacks: a program run there (environment()) gets a real
// window system. Windows are found and clicked through xdotool, as a
// member's pointer would. What it started stops with the object.
//
//     VirtualDisplay display;
//     QVERIFY(display.start());
//     QVERIFY(display.startTray());
//     process.setProcessEnvironment(display.environment(QProcessEnvironment::systemEnvironment()));
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();

    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // True once the server answers on a free display.
    bool start(int timeoutMs = TestWaits::EventMs);
    // The X server that this process shows its windows on (with-xvfb)
    // instead; false when it has none.
    bool useOwnDisplay();
    // True once the tray owns the display's system tray.
    bool startTray(int timeoutMs = TestWaits::EventMs);
    // True once the window manager manages the display's windows: frames,
    // and the frame's extents on each window.
    bool startWindowManager(int timeoutMs = TestWaits::EventMs);

    // base, pointed at this display, with the toolkit on its X11 platform
    // and without its GL integration.
    QProcessEnvironment environment(QProcessEnvironment base) const;

    // The visible windows whose class (WM_CLASS) is className, exactly.
    QList<quint32> findWindows(const QString &className) const;
    // The window's place on the screen; empty when it cannot be read.
    QRect getGeometry(quint32 window) const;
    // The place on the screen of the bar that the window manager put over
    // the window, in its frame; empty where it put none.
    QRect getTitleBar(quint32 window) const;
    // Where the window's own area lies on the screen, as the server has it
    // (the toolkit may keep a place it read while the window manager was
    // still placing the window); null when it cannot be read.
    QPoint getPlace(quint32 window) const;
    // A press and release of a mouse button (1 left, 3 right) at a point of
    // the window.
    bool click(quint32 window, const QPoint &point, int button) const;
    // The same at a point of the screen, times times in a row (3: a
    // triple click).
    bool clickAt(const QPoint &point, int button, int times = 1) const;
    // The server's own auto-repeat of held keys (xset): its first repeat
    // after delayMs, then rate repeats a second; a rate of 0 turns it off.
    bool setKeyRepeat(int delayMs, int rate) const;
    // A key (an X key name: "Return", "a", "BackSpace") pressed, then let go,
    // on the keyboard: to the window that has the focus, which the server
    // repeats it into while it is held.
    bool keyDown(const QString &key) const;
    bool keyUp(const QString &key) const;
    // A press or a release of the key that types keysym (0xff0d: Return),
    // sent to the window as the server sends its own, at the server time
    // given (no later than the server's clock: a client takes the times of
    // events as the server's).
    bool sendKey(quint32 window, quint32 keysym, bool press, quint32 time) const;
    // What the screen shows.
    QImage grab() const;
    // The same once the window manager framed the window and the window
    // stands still on it (two looks in a row alike); null when it did not.
    QImage grabFramed(quint32 window, int timeoutMs = TestWaits::EventMs) const;

private:
    // Whether a client owns the selection: the tray, the window manager.
    bool hasOwner(const QByteArray &selection) const;
    bool redirectsWindows() const;
    bool framesWindows(int timeoutMs) const;
    bool startHelper(QProcess &process, const QString &program, const QStringList &arguments,
                     const std::function<bool()> &ready, int timeoutMs);
    bool xdotool(const QStringList &arguments, QString *output = nullptr) const;
    // A client program of the display's, run to its end; true when it succeeded.
    bool runClient(const QString &program, const QStringList &arguments, QString *output = nullptr) const;
    static void stop(QProcess &process);

    QProcess m_server;
    QProcess m_tray;
    QProcess m_windowManager;
    QString m_name;
};

#endif // VIRTUALDISPLAY_H
