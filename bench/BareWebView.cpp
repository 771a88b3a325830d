// The baseline of the start-up benchmark: a program that shows a window
// holding nothing but the engine's view, the least any program built on the
// engine does before its first window shows.

#include <QApplication>
#include <QWebView>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWebView view;
    view.resize(480, 560);
    view.show();
    return QApplication::exec();
}
