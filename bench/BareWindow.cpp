#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>

// The floor for start-up: a Qt Widgets window that opens and quits when the
// event loop first runs out of work, as the program's first idle-time read does.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.show();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &application, [] { QCoreApplication::exit(0); });
    return application.exec();
}
