/*
 * Has Qt accessibility present one class of top-level widget as a window, and splitter handles as
 * separators, through a factory that compares against the class name stored last.
 */
#include "WindowRole.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSplitter>
#include <QWidget>

namespace skorvalin::app {

namespace {

QString& WindowClass()
{
    static QString className;
    return className;
}

QAccessibleInterface* WindowInterface(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && qobject_cast<QSplitterHandle*>(widget))
        return new QAccessibleWidget(widget, QAccessible::Separator);
    // Null leaves the object to Qt's other accessibility factories.
    if (!widget || !widget->isWindow() || className != WindowClass())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

}  // namespace

void PresentAsWindow(const char* className)
{
    // A stored name marks the factory as installed, so later calls only replace the name.
    if (WindowClass().isEmpty())
        QAccessible::installFactory(&WindowInterface);
    WindowClass() = QLatin1String(className);
}

}  // namespace skorvalin::app
