/*
 * Decides, before the window opens, whether the program should end at once, and turns Qt's abort
 * over an unreachable display into a short error. HandleCommandLine deals with what can be told
 * from the arguments and the environment. DisplayFailureGuard covers what only Qt finds out: its
 * constructor installs HoldOrExit, which stores messages in Held until a fatal one ends the
 * process or the destructor passes them on.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace skorvalin::app {

namespace {

// Without a platform of its own choosing, Qt opens a window on X11 or Wayland,
// and aborts when neither is there.
bool HasDisplay()
{
    // A platform named in QT_QPA_PLATFORM, such as offscreen, may need no display, so it passes
    // without the other two. An empty DISPLAY counts as none.
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

constexpr char kHelp[] =
    "Usage: skorvalin [--help | --version]\n"
    "\n"
    "Opens the window that lists the maker's USB devices, shows the speed mode of\n"
    "the selected one and sets it. The devices come from the USB, or from the\n"
    "simulated device file that the environment variable TVRDEV_SIMULATE names.\n"
    "skorvalin-cli does the same from the command line.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "  -v, --version  show the version\n"
    "\n"
    "Exit status: 0 when the window was closed, 1 when there is no display to\n"
    "open it on, 2 for bad arguments.\n"
    "\n"
    "See skorvalin(1), and skorvalin-catalogue(5), TVRDEV.ini(5) and\n"
    "skorvalin-devices(5) for the files it reads.\n";

struct HeldMessage {
    // The category and text are copied, because a message is passed on long after the handler call
    // that brought it has returned.
    QtMsgType Type;
    QByteArray Category;
    QString Text;
};

// One slot for the whole program, so two guards must not stand at the same time: the second would
// overwrite the handler the first has to restore.
QtMessageHandler PreviousHandler = nullptr;
std::vector<HeldMessage>& Held()
{
    static std::vector<HeldMessage> held;
    return held;
}

void HoldOrExit(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Fatal messages are not held, since Qt aborts once the handler returns from one.
    if (type != QtFatalMsg) {
        Held().push_back({type, context.category, text});
        return;
    }
    // Qt's first message names the cause ("could not connect to display :1").
    const QString cause = (Held().empty() ? text : Held().front().Text).section(u'\n', 0, 0);
    std::fprintf(stderr, "skorvalin: no display to open the window on: %s\n", qUtf8Printable(cause));
    // Ends the process here with status 1, without running destructors or exit handlers; returning
    // would let Qt abort.
    std::_Exit(1);
}

}  // namespace

DisplayFailureGuard::DisplayFailureGuard() { PreviousHandler = qInstallMessageHandler(HoldOrExit); }

DisplayFailureGuard::~DisplayFailureGuard()
{
    // The old handler must be back before the loop, or HoldOrExit would receive the messages again
    // and hold them once more.
    qInstallMessageHandler(PreviousHandler);
    for (const HeldMessage& message : std::exchange(Held(), {}))
        qt_message_output(message.Type, QMessageLogContext(nullptr, 0, nullptr, message.Category.constData()),
                          message.Text);
}

std::optional<int> HandleCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    // Options of its own: the parser's --help-all would offer Qt's options, which the window does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("show this help"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("show the version"));
    parser.addOptions({help, version});
    // parse() reports a bad option by returning false, where process() would print and exit by
    // itself; this way the caller keeps control of the streams and the status.
    if (!parser.parse(arguments)) {
        err << "skorvalin: " << parser.errorText() << "\nTry 'skorvalin --help' for more.\n";
        return 2;
    }
    // Checked before the options, so "--help extra" ends with status 2 and prints no help.
    if (!parser.positionalArguments().isEmpty()) {
        err << "skorvalin: takes no argument '" << parser.positionalArguments().first()
            << "'\nTry 'skorvalin --help' for more.\n";
        return 2;
    }
    if (parser.isSet(help)) {
        out << kHelp;
        return 0;
    }
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    // Comes last so that --help, --version and argument errors work without a display, for example
    // over a plain remote shell.
    if (!HasDisplay()) {
        err << "skorvalin: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); start it in a "
               "desktop session, or use skorvalin-cli\n";
        return 1;
    }
    return std::nullopt;
}

}  // namespace skorvalin::app
