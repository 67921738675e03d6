#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The yardsticks for start-up: Qt Widgets windows that open and quit when the
// event loop first runs out of work, as the program's first idle-time read
// does, and print "ready" there. Without arguments the window is empty, the floor of any window. With
// "same LINES" it shows what the program's window shows at start-up, built
// from plain Qt widgets at the same size (855 x 152 inside the frame, scaled
// to the font as the program scales it): the device lines of the file LINES
// (as `startup_probe --lines` prints them) with the first selected, an empty
// log below them in a vertical splitter, and two buttons.
namespace {

// Sizes as the program gives them: designed for a font 13 pixels high and
// scaled to the font in use, the window bounded by the screen.
void ShowSameContent(QWidget& window, const QStringList& lines)
{
    const double scale = QFontMetrics(window.font()).height() / 13.0;
    const auto scaled = [scale](int designPixels) { return qRound(designPixels * scale); };

    auto* devices = new QListWidget;
    devices->addItems(lines);
    devices->setCurrentRow(0);
    devices->setFixedWidth(scaled(321));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("Set FULL SPEED ONLY")));
    buttons->addWidget(new QPushButton(QStringLiteral("&Redetect")));
    buttons->addStretch();
    auto* panel = new QWidget;
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(devices);
    panelLayout->addLayout(buttons);
    panelLayout->addStretch();

    // The device area above the log, which keeps its height.
    auto* log = new QListWidget;
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(panel);
    splitter->addWidget(log);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    panel->setMinimumHeight(scaled(30));
    log->setMinimumHeight(scaled(30));
    splitter->setSizes({scaled(116), scaled(33)});
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    const QSize frame(871 - 855, 191 - 152);
    window.resize(QSize(scaled(855), scaled(152)).boundedTo(window.screen()->availableGeometry().size() - frame));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    if (argc == 3 && std::strcmp(argv[1], "same") == 0) {
        QFile lines(QString::fromLocal8Bit(argv[2]));
        if (!lines.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "bare_window: cannot read %s\n", argv[2]);
            return 1;
        }
        ShowSameContent(window, QString::fromUtf8(lines.readAll()).split(u'\n', Qt::SkipEmptyParts));
    }
    window.show();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &application, [] { QCoreApplication::exit(0); });
    const int status = application.exec();
    // Start-up ends here (bench/until-ready.py); tearing the window down is
    // no part of it.
    std::puts("ready");
    std::fflush(stdout);
    std::_Exit(status);
}
