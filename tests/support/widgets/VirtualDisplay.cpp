#include "VirtualDisplay.h"

#include <QGuiApplication>
#include <QMap>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// How long a window of the test's own waits for its frame before it is
// mapped again.
const int ProbeMs = 500;

// One connection to the display for one question.
using Connection = std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)>;

Connection openConnection(const QString &display)
{
    Connection connection(xcb_connect(qPrintable(display), nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        connection.reset();
    return connection;
}

template<typename Reply>
std::unique_ptr<Reply, void (*)(void *)> owned(Reply *reply)
{
    return std::unique_ptr<Reply, void (*)(void *)>(reply, std::free);
}

// Where the window's corner lies on the screen; null when the server cannot
// tell.
auto screenCorner(xcb_connection_t *x, xcb_window_t window, xcb_window_t root)
{
    return owned(xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, window, root, 0, 0), nullptr));
}

} // namespace

VirtualDisplay::~VirtualDisplay()
{
    stop(m_windowManager);
    stop(m_tray);
    stop(m_server);
}

void VirtualDisplay::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

bool VirtualDisplay::start(int timeoutMs)
{
    // The server picks a free display and writes its number out. It must
    // not reset when its last client leaves: the test's own short
    // connections come and go, and a helper connecting during a reset is
    // turned away.
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_server.waitForStarted(timeoutMs))
        return false;
    QByteArray number;
    const bool named = QTest::qWaitFor(
        [this, &number] {
            m_server.waitForReadyRead(20);
            number += m_server.readAllStandardOutput();
            return number.endsWith('\n') || m_server.state() == QProcess::NotRunning;
        },
        timeoutMs);
    bool isNumber = false;
    number.trimmed().toUInt(&isNumber);
    if (!named || !isNumber)
        return false;
    m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return QTest::qWaitFor([this] { return bool(openConnection(m_name)); }, timeoutMs);
}

bool VirtualDisplay::useOwnDisplay()
{
    m_name = qEnvironmentVariable("DISPLAY");
    return QGuiApplication::platformName() == QLatin1String("xcb") && !m_name.isEmpty();
}

bool VirtualDisplay::startTray(int timeoutMs)
{
    // A tray owns the selection "_NET_SYSTEM_TRAY_S<screen>".
    return startHelper(m_tray, QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                        QStringLiteral("--height"), QStringLiteral("24")},
                       [this] { return hasOwner("_NET_SYSTEM_TRAY_S0"); }, timeoutMs);
}

bool VirtualDisplay::startWindowManager(int timeoutMs)
{
    return startHelper(m_windowManager, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")},
                       [this] { return redirectsWindows(); }, timeoutMs)
           && framesWindows(timeoutMs);
}

bool VirtualDisplay::startHelper(QProcess &process, const QString &program, const QStringList &arguments,
                                 const std::function<bool()> &ready, int timeoutMs)
{
    process.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A helper that gave up (it found no display, or another one in its
    // place) ends the wait.
    return process.waitForStarted(timeoutMs)
           && QTest::qWaitFor([&process, &ready] { return ready() || process.state() == QProcess::NotRunning; },
                              timeoutMs)
           && ready();
}

// A window manager takes the windows that clients map, to frame them, as the
// only client that may. (It owns the selection "WM_S<screen>" earlier, while
// a window mapped would still escape it.) Read from the screen's root, not
// asked for: a probe that took the windows itself, even for a moment, would
// turn the window manager away as a rival.
bool VirtualDisplay::redirectsWindows() const
{
    const Connection connection = openConnection(m_name);
    if (!connection)
        return false;
    xcb_connection_t *const x = connection.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const auto attributes = owned(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, root), nullptr));
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
}

bool VirtualDisplay::hasOwner(const QByteArray &selection) const
{
    const Connection connection = openConnection(m_name);
    if (!connection)
        return false;
    const auto atom = owned(xcb_intern_atom_reply(
        connection.get(), xcb_intern_atom(connection.get(), 0, uint16_t(selection.size()), selection.constData()),
        nullptr));
    if (!atom)
        return false;
    const auto owner = owned(xcb_get_selection_owner_reply(
        connection.get(), xcb_get_selection_owner(connection.get(), atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

// Taking windows is not framing them yet: a window mapped while the window
// manager still starts may be lost to it. A window of the test's own is
// mapped afresh until one is framed.
bool VirtualDisplay::framesWindows(int timeoutMs) const
{
    const Connection connection = openConnection(m_name);
    if (!connection)
        return false;
    xcb_connection_t *const x = connection.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const auto framed = [x, root](xcb_window_t window) {
        const auto tree = owned(xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr));
        return tree && tree->parent != root;
    };
    const auto mapFramed = [x, root, &framed] {
        const xcb_window_t window = xcb_generate_id(x);
        xcb_create_window(x, XCB_COPY_FROM_PARENT, window, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(x, window);
        xcb_flush(x);
        const bool done = QTest::qWaitFor([&framed, window] { return framed(window); }, ProbeMs);
        xcb_destroy_window(x, window);
        xcb_flush(x);
        return done;
    };
    return QTest::qWaitFor(mapFramed, timeoutMs);
}

QProcessEnvironment VirtualDisplay::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_name);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No GL driver for the windows, as with-xvfb: nothing here draws with
    // GL, and leak detection would count what a software driver leaks.
    base.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Without a session bus, the toolkit's accessibility bridge would have
    // D-Bus launch one for the display, which could outlive the test.
    if (!base.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
        base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    return base;
}

bool VirtualDisplay::xdotool(const QStringList &arguments, QString *output) const
{
    return runClient(QStringLiteral("xdotool"), arguments, output);
}

bool VirtualDisplay::runClient(const QString &program, const QStringList &arguments, QString *output) const
{
    QProcess process;
    process.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    process.start(program, arguments);
    if (!process.waitForFinished(TestWaits::EventMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

QList<quint32> VirtualDisplay::findWindows(const QString &className) const
{
    QString output;
    QList<quint32> windows;
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                  QLatin1Char('^') + className + QLatin1Char('$')},
                 &output))
        return windows;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        windows << line.trimmed().toUInt();
    return windows;
}

QRect VirtualDisplay::getGeometry(quint32 window) const
{
    QString output;
    if (!xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)}, &output))
        return QRect();
    QMap<QString, int> values;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

// A window manager puts each window it frames into a window of its own, a
// child of the screen's root; the bar is the part of the frame above the
// window.
QRect VirtualDisplay::getTitleBar(quint32 window) const
{
    const Connection connection = openConnection(m_name);
    if (!connection)
        return QRect();
    xcb_connection_t *const x = connection.get();
    xcb_window_t frame = window;
    xcb_window_t root = XCB_NONE;
    for (;;) {
        const auto tree = owned(xcb_query_tree_reply(x, xcb_query_tree(x, frame), nullptr));
        if (!tree)
            return QRect();
        root = tree->root;
        if (tree->parent == root)
            break;
        frame = tree->parent;
    }
    const auto place = owned(xcb_get_geometry_reply(x, xcb_get_geometry(x, frame), nullptr));
    const auto origin = screenCorner(x, window, root);
    if (frame == window || !place || !origin)
        return QRect();
    return QRect(place->x, place->y, place->width + 2 * place->border_width, origin->dst_y - place->y);
}

bool VirtualDisplay::click(quint32 window, const QPoint &point, int button) const
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                    QString::number(point.x()), QString::number(point.y()), QStringLiteral("click"),
                    QString::number(button)});
}

bool VirtualDisplay::clickAt(const QPoint &point, int button, int times) const
{
    // Well within a double click's time between the clicks.
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times),
                    QStringLiteral("--delay"), QStringLiteral("60"), QString::number(button)});
}

bool VirtualDisplay::setKeyRepeat(int delayMs, int rate) const
{
    if (rate == 0)
        return runClient(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("off")});
    return runClient(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("on"), QStringLiteral("r"),
                                              QStringLiteral("rate"), QString::number(delayMs), QString::number(rate)});
}

bool VirtualDisplay::sendKey(quint32 window, quint32 keysym, bool press, quint32 time) const
{
    const Connection connection = openConnection(m_name);
    if (!connection)
        return false;
    xcb_connection_t *const x = connection.get();
    const xcb_setup_t *setup = xcb_get_setup(x);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto mapping = owned(xcb_get_keyboard_mapping_reply(
        x, xcb_get_keyboard_mapping(x, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping)
        return false;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    const int perCode = std::max(1, int(mapping->keysyms_per_keycode));
    const xcb_keysym_t *found = std::find(keysyms, keysyms + length, keysym);
    if (found == keysyms + length)
        return false;
    xcb_key_press_event_t event = {};
    event.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = xcb_keycode_t(setup->min_keycode + (found - keysyms) / perCode);
    event.time = time;
    event.root = xcb_setup_roots_iterator(setup).data->root;
    event.event = window;
    event.same_screen = 1;
    // With no event mask, to the client that made the window.
    const auto error = owned(xcb_request_check(
        x, xcb_send_event_checked(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event))));
    return !error;
}

// Through the server's test extension, as the keyboard: an event sent to a
// window would never repeat.
bool VirtualDisplay::keyDown(const QString &key) const
{
    return xdotool({QStringLiteral("keydown"), key});
}

bool VirtualDisplay::keyUp(const QString &key) const
{
    return xdotool({QStringLiteral("keyup"), key});
}

QImage VirtualDisplay::grab() const
{
    const Connection connection = openConnection(m_name);
    if (!connection)
        return QImage();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    const auto image = owned(xcb_get_image_reply(
        connection.get(),
        xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, ~0u),
        nullptr));
    // A 24-bit screen comes as 32 bits a pixel, blue first.
    const int bytes = image ? xcb_get_image_data_length(image.get()) : 0;
    if (!image || bytes != screen->width_in_pixels * screen->height_in_pixels * 4)
        return QImage();
    return QImage(xcb_get_image_data(image.get()), screen->width_in_pixels, screen->height_in_pixels,
                  screen->width_in_pixels * 4, QImage::Format_RGB32)
        .copy();
}

QImage VirtualDisplay::grabFramed(quint32 window, int timeoutMs) const
{
    QImage screen;
    QImage last;
    QImage framed;
    const bool settled = QTest::qWaitFor(
        [&] {
            const QRect bar = getTitleBar(window);
            if (bar.isEmpty())
                return false;
            const QRect frame = bar | getGeometry(window);
            screen = grab();
            last = std::exchange(framed, screen.copy(frame));
            return !screen.isNull() && framed == last;
        },
        timeoutMs);
    return settled ? screen : QImage();
}

QPoint VirtualDisplay::getPlace(quint32 window) const
{
    const Connection connection = openConnection(m_name);
    if (!connection)
        return QPoint();
    xcb_connection_t *const x = connection.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const auto origin = screenCorner(x, window, root);
    return origin ? QPoint(origin->dst_x, origin->dst_y) : QPoint();
}
