#include "SkorvalinApplication.h"

#include <QIcon>

SkorvalinApplication::SkorvalinApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setWindowIcon(QIcon(QStringLiteral(":/skorvalin/skorvalin.png")));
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
