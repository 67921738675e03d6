/*
 * Writes a line of text into Calls for each device call, then passes the same arguments to Inner
 * and returns its result unchanged. The line is added before the call goes on, so a call that
 * Inner fails is still noted, and it tells what was asked, not what came back. CallsTo selects by
 * how a line begins, so tests depend on the exact text built here.
 */
#include "RecordingLibrary.h"

#include <cstdio>

namespace skorvalin::test {

namespace {

std::string Hex(unsigned value)
{
    // Upper case without prefix or padding: 171 gives "AB" and 0 gives "0".
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

}  // namespace

std::vector<std::string> RecordingLibrary::CallsTo(const std::string& prefix) const
{
    std::vector<std::string> matching;
    // Keeps the order of the calls. The match is on bare text, so "GenericVendorRead(1" also finds
    // device 10; end the number with its comma to avoid that.
    for (const auto& call : Calls)
        if (call.starts_with(prefix))
            matching.push_back(call);
    return matching;
}

std::uint32_t RecordingLibrary::GetDevices()
{
    Calls.push_back("GetDevices");
    return Inner.GetDevices();
}

StatusCode RecordingLibrary::QueryDeviceInfo(int deviceIndex, std::uint32_t* productId, std::uint32_t* textSize,
                                             char* text, void* reserved1, void* reserved2)
{
    Calls.push_back("QueryDeviceInfo(" + std::to_string(deviceIndex) + (textSize ? ",text)" : ")"));
    return Inner.QueryDeviceInfo(deviceIndex, productId, textSize, text, reserved1, reserved2);
}

StatusCode RecordingLibrary::ClearDevices()
{
    Calls.push_back("ClearDevices");
    return Inner.ClearDevices();
}

StatusCode RecordingLibrary::GetDeviceSerialNumber(int deviceIndex, std::uint64_t* serialNumber)
{
    Calls.push_back("GetDeviceSerialNumber(" + std::to_string(deviceIndex) + ")");
    return Inner.GetDeviceSerialNumber(deviceIndex, serialNumber);
}

StatusCode RecordingLibrary::GenericVendorRead(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                               std::uint16_t index, std::uint32_t* dataSize, std::uint8_t* data)
{
    // The size is read before Inner gets the pointer and could change it, so `dataSize` must not
    // be null.
    Calls.push_back("GenericVendorRead(" + std::to_string(deviceIndex) + "," + Hex(request) + ","
                    + std::to_string(value) + "," + std::to_string(index) + "," + std::to_string(*dataSize) + ")");
    return Inner.GenericVendorRead(deviceIndex, request, value, index, dataSize, data);
}

StatusCode RecordingLibrary::GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                                std::uint16_t index, std::uint32_t dataSize,
                                                const std::uint8_t* data)
{
    std::string bytes;
    // Bytes 1 and 171 become "1 AB"; with a size of 0 the loop never touches `data` and the note
    // ends in "[])".
    for (std::uint32_t i = 0; i < dataSize; ++i)
        bytes += (i ? " " : "") + Hex(data[i]);
    Calls.push_back("GenericVendorWrite(" + std::to_string(deviceIndex) + "," + Hex(request) + ","
                    + std::to_string(value) + "," + std::to_string(index) + ",[" + bytes + "])");
    return Inner.GenericVendorWrite(deviceIndex, request, value, index, dataSize, data);
}

}  // namespace skorvalin::test
