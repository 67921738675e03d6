#pragma once

#include <QListWidget>
#include <QString>

namespace skorvalin::app {

// The device list box. While it has no line it paints a short message in its
// viewport saying why; the message is no line, so the list still has no lines
// and no selection. Screen readers get the message as the list's description,
// followed by any notes, which are also its tooltip.
class DeviceListBox : public QListWidget {
public:
    explicit DeviceListBox(int itemHeight, QWidget* parent = nullptr);
    ~DeviceListBox() override;

    void SetPlaceholder(const QString& text);
    const QString& Placeholder() const { return PlaceholderText; }

    // What a person should know about the list as a whole, such as a catalogue that cannot be read.
    void SetNotes(const QString& notes);

    // When the list was last built and why, after the notes; screen readers are told.
    void SetRebuilt(const QString& rebuilt);

    QStringList Lines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateDescription();

    void UpdateToolTip();

    QString PlaceholderText;
    QString Notes;
    QString Rebuilt;
};

}  // namespace skorvalin::app
