#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

// The floor for start-up: a Qt Widgets window that opens and quits when the
// event loop first runs out of work, as the program's first idle-time read does.
// With the argument "text" it also shows one line of text, which any window
// with text pays for: loading the font configuration and a font. With "list"
// it holds a list with one line and a button, the yardstick of the start-up goal.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    if (argc > 1 && std::strcmp(argv[1], "text") == 0)
        (new QVBoxLayout(&window))->addWidget(new QLabel(QStringLiteral("Skorvalin")));
    if (argc > 1 && std::strcmp(argv[1], "list") == 0) {
        auto* layout = new QVBoxLayout(&window);
        auto* list = new QListWidget;
        list->addItem(QStringLiteral("Skorvalin"));
        layout->addWidget(list);
        layout->addWidget(new QPushButton(QStringLiteral("&Redetect")));
    }
    window.show();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &application, [] { QCoreApplication::exit(0); });
    return application.exec();
}
