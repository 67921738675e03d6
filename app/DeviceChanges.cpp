#include "DeviceChanges.h"

#include <QSocketNotifier>

#include <algorithm>
#include <chrono>

namespace skorvalin::app {

namespace {

using namespace std::chrono_literals;

// The events of one burst come within milliseconds of each other; a change
// that keeps coming is shown at the latest after the longest delay.
constexpr auto kQuiet = 15ms;
constexpr auto kLongest = 100ms;

}  // namespace

DeviceChanges::DeviceChanges(std::unique_ptr<DeviceWatch> watch, QObject* parent)
    : QObject(parent), Watch(std::move(watch))
{
    Delay.setSingleShot(true);
    connect(&Delay, &QTimer::timeout, this, &DeviceChanges::Changed);
    if (!Watch)
        return;
    Watch->OnDescriptorsChanged([this] { FollowDescriptors(); });
    FollowDescriptors();
}

// The notifiers go before the watch whose descriptors they watch.
DeviceChanges::~DeviceChanges()
{
    for (const auto& [descriptor, notifier] : Notifiers)
        delete notifier;
    Notifiers.clear();
}

void DeviceChanges::FollowDescriptors()
{
    const std::vector<int> now = Watch->Descriptors();
    for (auto each = Notifiers.begin(); each != Notifiers.end();) {
        if (std::find(now.begin(), now.end(), each->first) != now.end()) {
            ++each;
            continue;
        }
        // Its descriptor is about to be closed: off at once, gone once its signal cannot be running.
        each->second->setEnabled(false);
        each->second->deleteLater();
        each = Notifiers.erase(each);
    }
    for (const int descriptor : now)
        if (!Notifiers.contains(descriptor)) {
            auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, &DeviceChanges::Take);
            Notifiers[descriptor] = notifier;
        }
}

void DeviceChanges::Take()
{
    if (Watch->TakeChanges())
        Coalesce();
}

void DeviceChanges::Coalesce()
{
    if (!Pending || !Delay.isActive())
        SinceFirst.start();
    Pending = true;
    const auto waited = std::chrono::milliseconds(SinceFirst.elapsed());
    Delay.start(std::clamp(kLongest - waited, 0ms, kQuiet));
}

bool DeviceChanges::ChangePending()
{
    if (Watch && Watch->TakeChanges())
        Coalesce();
    return Pending;
}

void DeviceChanges::Done()
{
    if (Watch)
        Watch->TakeChanges();
    Pending = false;
    Delay.stop();
}

}  // namespace skorvalin::app
