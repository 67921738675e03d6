#pragma once

#include "DeviceWatch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

class QSocketNotifier;

namespace skorvalin::app {

// Tells the window when the maker's devices arrive or leave, on the window's
// own thread: the library's descriptors are watched with socket notifiers,
// and a burst of changes (a hub with several devices plugged in at once)
// becomes one signal after a short delay.
class DeviceChanges : public QObject {
    Q_OBJECT

public:
    // Null `watch`: nothing is followed.
    explicit DeviceChanges(std::unique_ptr<DeviceWatch> watch, QObject* parent = nullptr);
    ~DeviceChanges() override;

    bool Watching() const { return bool(Watch); }

    // Takes in what waits now, without waiting: true when a change has come
    // that the list does not show yet.
    bool ChangePending();

    // The list was just built again: what came before is in it, and is taken in now.
    void Done();

signals:
    void Changed();

private:
    void Take();
    void Coalesce();
    void FollowDescriptors();

    std::unique_ptr<DeviceWatch> Watch;
    std::map<int, QSocketNotifier*> Notifiers;
    QTimer Delay;
    QElapsedTimer SinceFirst;
    bool Pending = false;
};

}  // namespace skorvalin::app
