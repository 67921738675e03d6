#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace skorvalin::app {

// Everything a modal message box shows. The window shows its boxes through a
// replaceable function, so that tests can see a box without anyone pressing OK.
struct MessageBoxRequest {
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
};

using MessageBoxSeam = std::function<void(QWidget* parent, const MessageBoxRequest& request)>;

// The real box: modal, with the text shown as plain text, never as markup.
void ShowModalMessageBox(QWidget* parent, const MessageBoxRequest& request);

}  // namespace skorvalin::app
