/*
 * Builds a Qt message box from the request and blocks until the user closes it.
 */
#include "MessageBox.h"

namespace skorvalin::app {

void ShowModalMessageBox(QWidget* parent, const MessageBoxRequest& request)
{
    QMessageBox box(request.Icon, request.Caption, request.Text, request.Buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace skorvalin::app
