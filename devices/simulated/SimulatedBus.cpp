/*
 * Answers device requests from a text file instead of hardware. Load fills Slots from that file,
 * at construction and again in ClearDevices, and the mask, device info and serial number come from
 * this snapshot. Vendor reads and writes look in the snapshot first, then go through CurrentDevice
 * to the file itself, so they follow edits to the speed mode and the read and write switches.
 * FileBytes is overwritten even by const methods, so calls on one object must not overlap.
 */
#include "simulated/SimulatedBus.h"

#include "simulated/DeviceFileWatch.h"

#include "SpeedModeProtocol.h"
#include "SystemFile.h"
#include "Text.h"

#include <cerrno>

namespace skorvalin {

namespace {

// The device firmware knows one request; it stalls on anything else.
bool IsSpeedModeRequest(std::uint8_t request, std::uint16_t value, std::uint16_t index)
{
    return request == kSpeedModeRequest && value == kSpeedModeValue && index == kSpeedModeIndex;
}

}  // namespace

SimulatedBus::SimulatedBus(std::filesystem::path deviceFile, DiagnosticSink diagnostics)
    : DeviceFile(std::move(deviceFile)), Diagnostics(std::move(diagnostics))
{
    // Reported before the scan, so that any complaint about the file's contents follows the notice
    // that the devices are simulated.
    Report(DiagnosticCause::Simulated, "The devices are simulated from \"" + DeviceFile.string()
                                           + "\" (TVRDEV_SIMULATE), not found on the USB.");
    Load();
}

void SimulatedBus::Report(DiagnosticCause cause, std::string text) const
{
    if (Diagnostics)
        Diagnostics({cause, DeviceFile, std::move(text)});
}

void SimulatedBus::Load()
{
    // Emptied first, so a failed read leaves a bus without devices rather than the previous list.
    Slots = {};
    int error = ReadEditedFile(DeviceFile, kMaxDeviceFileSize, FileBytes);
    DeviceFileContents contents;
    // A file can be read and still be unusable: ReadError then takes the same path as a failed
    // read.
    if (!error) {
        contents = ReadDeviceFile(FileBytes);
        error = contents.ReadError;
    }
    if (error) {
        Report(DiagnosticCause::DeviceFileUnreadable,
               "Cannot read the simulated device file \"" + DeviceFile.string()
                   + "\": " + FileErrorText(error, kMaxDeviceFileSize) + "; no devices are attached.");
        return;
    }
    Slots = contents.Devices;
    for (const std::string& ignored : contents.Ignored)
        Report(DiagnosticCause::DeviceFileIgnored, Concat("\"", DeviceFile.string(), "\": ignored ", ignored, "."));
    if (contents.MoreIgnored)
        Report(DiagnosticCause::DeviceFileIgnored,
               Concat("\"", DeviceFile.string(), "\": ", MoreItems(contents.MoreIgnored), " ignored."));
}

const SimulatedDevice* SimulatedBus::Find(int deviceIndex) const
{
    // The range check must come before the indexing. The pointer returned leads into Slots, so it
    // must not be kept across a Load.
    if (deviceIndex < 0 || deviceIndex >= kMaxDevices || !Slots[deviceIndex])
        return nullptr;
    return &*Slots[deviceIndex];
}

// The index must have passed Find already, since the slot is dereferenced here without a check.
// `device` is set only on success.
StatusCode SimulatedBus::CurrentDevice(int deviceIndex, SimulatedDevice& device) const
{
    if (const int error = ReadEditedFile(DeviceFile, kMaxDeviceFileSize, FileBytes))
        return StatusCode(error);
    auto current = DeviceInFile(FileBytes, deviceIndex);
    // Taken out of the file, as a device is unplugged; or another device put
    // in its place, which real hardware cannot do without an unplug first.
    if (!current || !current->SameDeviceAs(*Slots[std::size_t(deviceIndex)]))
        return ENODEV;
    device = *current;
    return 0;
}

std::uint32_t SimulatedBus::GetDevices()
{
    std::uint32_t mask = 0;
    // Bit n stands for index n: devices at 0 and 3 give 1 | 8 = 9. The one is unsigned before the
    // shift so that index 31 stays clear of a sign bit.
    for (int index = 0; index < kMaxDevices; ++index)
        if (Slots[index])
            mask |= std::uint32_t(1) << index;
    return mask;
}

StatusCode SimulatedBus::QueryDeviceInfo(int deviceIndex, std::uint32_t* productId,
                                         std::uint32_t* textSize, char* text, void*, void*)
{
    const SimulatedDevice* device = Find(deviceIndex);
    if (!device)
        return ENODEV;
    if (!productId)
        return EINVAL;
    // This switch comes from the last scan, so turning it on in the file has no effect until
    // ClearDevices, unlike FailRead and FailWrite.
    if (device->FailQueryDeviceInfo)
        return device->FailQueryDeviceInfo;
    *productId = device->ProductId;
    StoreDescription("Simulated device " + std::to_string(deviceIndex), textSize, text);
    return 0;
}

StatusCode SimulatedBus::ClearDevices()
{
    // An unreadable file still gives 0 here; it shows only as a diagnostic and an empty device
    // mask.
    Load();
    return 0;
}

StatusCode SimulatedBus::GetDeviceSerialNumber(int deviceIndex, std::uint64_t* serialNumber)
{
    const SimulatedDevice* device = Find(deviceIndex);
    if (!device)
        return ENODEV;
    if (!serialNumber)
        return EINVAL;
    if (device->FailSerialNumber)
        return device->FailSerialNumber;
    // A device without a serial number is still listed, and only this query tells.
    if (!device->SerialNumber)
        return ENODATA;
    *serialNumber = *device->SerialNumber;
    return 0;
}

StatusCode SimulatedBus::GenericVendorRead(int deviceIndex, std::uint8_t request,
                                           std::uint16_t value, std::uint16_t index,
                                           std::uint32_t* dataSize, std::uint8_t* data)
{
    if (!Find(deviceIndex))
        return ENODEV;
    // A null buffer passes when the size is 0, but such a read then ends in EPIPE below, unless a
    // fault code comes first.
    if (!dataSize || (*dataSize > 0 && !data))
        return EINVAL;
    SimulatedDevice device;
    if (const StatusCode status = CurrentDevice(deviceIndex, device))
        return status;
    if (device.FailRead)
        return device.FailRead;
    // A larger buffer is accepted: with room for 4 bytes, one is stored and the size becomes 1.
    if (!IsSpeedModeRequest(request, value, index) || *dataSize < 1)
        return EPIPE;
    data[0] = device.SpeedMode;
    *dataSize = 1;
    return 0;
}

StatusCode SimulatedBus::GenericVendorWrite(int deviceIndex, std::uint8_t request,
                                            std::uint16_t value, std::uint16_t index,
                                            std::uint32_t dataSize, const std::uint8_t* data)
{
    if (!Find(deviceIndex))
        return ENODEV;
    if (dataSize > 0 && !data)
        return EINVAL;
    SimulatedDevice device;
    if (const StatusCode status = CurrentDevice(deviceIndex, device))
        return status;
    if (device.FailWrite)
        return device.FailWrite;
    // Exactly one byte, where a read takes any size from 1 up. With the null check above, this
    // makes data[0] valid below.
    if (!IsSpeedModeRequest(request, value, index) || dataSize != 1)
        return EPIPE;
    if (device.IgnoreWrite)
        return 0;  // acknowledged, and forgotten
    // Under the lock the file is read again: what changed since is kept.
    return StatusCode(EditSystemFile(DeviceFile, kMaxDeviceFileSize, [&](std::string& bytes) {
        // The device may have been replaced since the check above.
        const auto now = DeviceInFile(bytes, deviceIndex);
        if (!now || !now->SameDeviceAs(*Slots[std::size_t(deviceIndex)]))
            return ENODEV;
        // The value goes in as text: a byte of 10 is written as 0x0A.
        return int(SetSpeedModeInFile(bytes, deviceIndex, data[0]));
    }));
}

std::unique_ptr<DeviceWatch> SimulatedBus::WatchChanges(StatusCode& status)
{
    // Slots is the baseline, so an edit made between the last scan and this call still counts once
    // the watch next sees the file touched.
    return WatchDeviceFile(DeviceFile, Slots, status);
}

}  // namespace skorvalin
