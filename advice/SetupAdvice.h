#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>

namespace skorvalin {

// What to do about each part of the set-up that is found wanting, for doctor's
// "To do:" and setup-access's refusals: one clause each, without a capital or
// a final full stop, so that it can follow whatever leads up to it.

// No usable vendor ID: "set the maker's vendor IDs as VendorIDs in the [USB]
// section of ...".
QString VendorIdsAdvice(const std::filesystem::path& settingsFile);
// The settings file is missing.
QString MissingSettingsAdvice();
// A file that the programs read cannot be read.
QString ReadableFileAdvice(const std::filesystem::path& file);
// Values of the settings file cannot be used.
QString SettingsValuesAdvice();
// With no vendor ID set, the rule still gives access to some.
QString StaleRuleAdvice(const std::filesystem::path& rule);
// The system's USB cannot be used here.
QString UsbUnreachableAdvice();
// The simulated device file lists no device.
QString DescribeDeviceAdvice(const std::filesystem::path& deviceFile);
// No device with the vendor IDs is attached.
QString PlugInAdvice();
// More of the maker's devices are attached than there are device indices.
QString TooManyDevicesAdvice();
// The simulated device file has sections or keys that are ignored.
QString DeviceFileAdvice();
// The user at the machine may not use a USB device.
QString UserAccessAdvice();
// A device failed a request that it should answer.
QString ReplugAdvice();
// A device's serial number cannot be read.
QString SerialNumberAdvice();
// The catalogue is missing.
QString MissingCatalogueAdvice();
// The catalogue holds no product.
QString EmptyCatalogueAdvice();
// The catalogue's text is in an encoding that is not read.
QString CatalogueEncodingAdvice();
// The catalogue does not know an attached product.
QString UnknownProductAdvice(std::uint32_t productId, const std::filesystem::path& catalogue);
// The watch service's account does not exist.
QString ServiceAccountAdvice();
// The watch service's account, and group, may not use a device.
QString ServiceAccessAdvice(const QString& group);

}  // namespace skorvalin
