#pragma once

#include "MessageBox.h"

#include <QApplication>

#include <exception>

namespace skorvalin::app {

// The program's icon: the application's once it has one, so that it is read only once.
QIcon ProgramIcon();

// The application object. An exception that escapes an event handler is shown
// in an error box, and the program carries on with the next event.
class SkorvalinApplication : public QApplication {
    Q_OBJECT

public:
    explicit SkorvalinApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    void SetMessageBoxSeam(MessageBoxSeam seam) { ShowMessageBox = std::move(seam); }

    // Shows the escaped exception; for handlers that Qt does not call through notify().
    static void ReportEscapedException(std::exception_ptr exception);

private:
    MessageBoxSeam ShowMessageBox = ShowModalMessageBox;
};

}  // namespace skorvalin::app
