/*
 * Turns a speed reading into button visibility, and queues each acknowledged write until ReadBack
 * drains the queue.
 */
#include "SpeedButtons.h"

#include <algorithm>
#include <utility>

namespace skorvalin::app {

SpeedButtons SpeedButtonsFor(const SpeedModeReading& reading)
{
    if (reading.Status != 0)
        return {};
    // A reading equal to neither constant makes both comparisons true, so both buttons show.
    return {reading.SpeedMode != kFullSpeedOnly, reading.SpeedMode != kNormalOperation};
}

SpeedModeChange SpeedModeChanges::Click(DeviceLibrary& library, int deviceIndex, int tag, StatusCode firstError)
{
    SpeedModeChange change;
    // The write goes out even when firstError is set; that only decides what follows.
    change.Setting = WriteSetting(library, deviceIndex, SpeedModeOfTag(tag));
    change.ShowLoadFailed = firstError != 0 || change.Setting.WriteStatus != 0;
    change.AttachRefresh = !change.ShowLoadFailed;
    if (change.AttachRefresh) {
        // Only the device's latest byte is worth reading back.
        std::erase_if(Pending, [deviceIndex](const SpeedModeSetting& each) { return each.DeviceIndex == deviceIndex; });
        Pending.push_back(change.Setting);
    }
    return change;
}

std::vector<SpeedModeSetting> SpeedModeChanges::ReadBack(DeviceLibrary& library)
{
    // Emptied before the reads, so an entry is handed out once, whatever its read-back gives.
    std::vector<SpeedModeSetting> done = std::exchange(Pending, {});
    for (SpeedModeSetting& setting : done)
        ReadBackSetting(library, setting);
    return done;
}

}  // namespace skorvalin::app
