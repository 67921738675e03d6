#include "MessageBox.h"

void ShowModalMessageBox(QWidget* parent, const MessageBoxRequest& request)
{
    QMessageBox box(request.Icon, request.Caption, request.Text, request.Buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
