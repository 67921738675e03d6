/*
 * Folds device records into one standing per device in all and one per station, then derives the
 * summary and device lists from them. Add hands each record to Take twice, once for the station
 * and once for the device overall; Count later turns a standing into counters. Times are compared,
 * so records need not come in time order. Summary and Devices change nothing and can be called
 * after any Add.
 */
#include "ReportTally.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <tuple>

namespace skorvalin::cli {

// True when the record is now the one that the standing is known by. A setting outranks a leaving
// whatever their times: left at 10, then set at 5, gives Set at 5 with Left still true. Of two
// settings with equal times, the one added later wins.
bool ReportTally::Take(Standing& standing, const JournalRecord& record)
{
    if (record.Event == WatchEvent::Left) {
        standing.Left = true;
        // A device only seen leaving is known by that record.
        if (standing.Setting || record.Time < standing.Time)
            return false;
    } else if (standing.Setting && record.Time < standing.Time) {
        return false;
    } else {
        standing.Setting = record.Outcome;
    }
    standing.Time = record.Time;
    return true;
}

void ReportTally::Count(DeviceCounts& counts, const Standing& standing)
{
    ++counts.Devices;
    // Without a setting the device counts in neither Set nor NotSet. kFailures must hold every
    // outcome but Set, or the index would run past the counters.
    if (standing.Setting == SettingOutcome::Set)
        ++counts.Set;
    else if (standing.Setting)
        ++counts.NotSet[std::size_t(std::find(kFailures.begin(), kFailures.end(), *standing.Setting) - kFailures.begin())];
    counts.Left += standing.Left;
}

void ReportTally::Add(const JournalRecord& record)
{
    // A record without a serial number cannot be matched to another, so each gets a fresh number:
    // three of them count as three devices.
    const DeviceKey key{record.ProductId, record.SerialNumber, record.SerialNumber ? 0 : Anonymous++};
    if (record.ProductName)
        ProductNames[record.ProductId].assign(*record.ProductName);
    Device& device = Known[key];
    auto station = std::find_if(device.AtStations.begin(), device.AtStations.end(),
                                [&](const auto& each) { return each.first == record.Station; });
    if (station == device.AtStations.end())
        station = device.AtStations.insert(station, {std::string(record.Station), Standing{}});
    Take(station->second, record);
    if (Take(device.Overall, record)) {
        // Kept as an index because a later insert may move the elements; new stations go at the
        // end, so it stays right.
        device.Station = std::size_t(station - device.AtStations.begin());
        if (record.Event != WatchEvent::Left) {
            device.ErrorCode = record.ErrorCode;
            device.ErrorText.assign(record.ErrorText);
        }
    }
    ++Records;
    // The first record sets both bounds.
    First = std::min(First.value_or(record.Time), record.Time);
    Last = std::max(Last.value_or(record.Time), record.Time);
}

ReportSummary ReportTally::Summary() const
{
    ReportSummary summary;
    summary.Records = Records;
    summary.Unreadable = Unreadable;
    summary.First = First;
    summary.Last = Last;
    std::map<std::string, DeviceCounts> stations;
    // Products by ID, those without one last.
    const auto productOrder = [](const std::optional<std::uint32_t>& a, const std::optional<std::uint32_t>& b) {
        // 5 comes before 7, and either before none; two without an ID are equal and share a row.
        // The order built into std::optional would put none first.
        return a && b ? *a < *b : a.has_value() > b.has_value();
    };
    std::map<std::optional<std::uint32_t>, DeviceCounts, decltype(productOrder)> products(productOrder);
    for (const auto& [key, device] : Known) {
        Count(summary.Total, device.Overall);
        Count(products[key.ProductId], device.Overall);
        for (const auto& [station, standing] : device.AtStations)
            Count(stations[station], standing);
    }
    for (const auto& [station, counts] : stations)
        summary.Stations.push_back({station, counts});
    // Host names as people number them: station-2 before station-10.
    QCollator collator{QLocale(QLocale::English)};
    collator.setNumericMode(true);
    // Stable, so names that the collator finds equal keep the map's order.
    std::stable_sort(summary.Stations.begin(), summary.Stations.end(), [&](const StationCounts& a, const StationCounts& b) {
        return collator.compare(QString::fromStdString(a.Station), QString::fromStdString(b.Station)) < 0;
    });
    for (const auto& [product, counts] : products) {
        const auto name = ProductNames.find(product);
        summary.Products.push_back(
            {product, name == ProductNames.end() ? std::nullopt : std::optional(name->second), counts});
    }
    return summary;
}

DeviceRecord ReportTally::RecordOf(const DeviceKey& key, const Device& device) const
{
    DeviceRecord record;
    record.SerialNumber = key.SerialNumber;
    record.ProductId = key.ProductId;
    if (const auto name = ProductNames.find(key.ProductId); name != ProductNames.end())
        record.ProductName = name->second;
    record.Station = device.AtStations[device.Station].first;
    record.Time = device.Overall.Time;
    // Derived from the setting, so a device set and then unplugged is still Set; Left means that
    // no setting was read.
    record.Event = !device.Overall.Setting                          ? WatchEvent::Left
                   : *device.Overall.Setting == SettingOutcome::Set ? WatchEvent::Set
                                                                    : WatchEvent::Failed;
    record.Outcome = device.Overall.Setting.value_or(SettingOutcome::Set);
    if (record.Event == WatchEvent::Failed) {
        record.ErrorCode = device.ErrorCode;
        record.ErrorText = device.ErrorText;
    }
    return record;
}

std::vector<DeviceRecord> ReportTally::Devices(bool notSetOnly) const
{
    std::vector<DeviceRecord> devices;
    // A device only seen leaving is not among those not set.
    for (const auto& [key, device] : Known)
        if (!notSetOnly || (device.Overall.Setting && *device.Overall.Setting != SettingOutcome::Set))
            devices.push_back(RecordOf(key, device));
    // The further keys settle equal times, as std::sort does not keep the order of equals.
    std::sort(devices.begin(), devices.end(), [](const DeviceRecord& a, const DeviceRecord& b) {
        return std::tie(a.Time, a.SerialNumber, a.ProductId, a.Station) < std::tie(b.Time, b.SerialNumber, b.ProductId, b.Station);
    });
    return devices;
}

}  // namespace skorvalin::cli
