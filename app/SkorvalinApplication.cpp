#include "SkorvalinApplication.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace skorvalin::app {

QIcon ProgramIcon()
{
    if (const QIcon shared = QGuiApplication::windowIcon(); !shared.isNull())
        return shared;
    // Read as PNG and nothing else: left to detect the format, the reader loads
    // every image-format plugin to ask each whether the file is its own.
    QImageReader reader(QStringLiteral(":/skorvalin/skorvalin.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

SkorvalinApplication::SkorvalinApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setWindowIcon(ProgramIcon());
    // Lets desktops match the window to its menu entry and icon.
    setDesktopFileName(QStringLiteral("org.skorvalin.Skorvalin"));
}

bool SkorvalinApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportEscapedException(std::current_exception());
        return false;
    }
}

void SkorvalinApplication::ReportEscapedException(std::exception_ptr exception)
{
    MessageBoxRequest request{applicationName(), QStringLiteral("An unexpected error occurred."),
                              QMessageBox::Critical, QMessageBox::Ok};
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        request.Text = QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    auto* application = qobject_cast<SkorvalinApplication*>(instance());
    const MessageBoxSeam& show = application ? application->ShowMessageBox : MessageBoxSeam(ShowModalMessageBox);
    show(activeWindow(), request);
}

}  // namespace skorvalin::app
