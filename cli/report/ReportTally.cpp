#include "ReportTally.h"

#include <algorithm>
#include <tuple>

namespace skorvalin::cli {

namespace {

constexpr std::uint8_t kNoSetting = 0;
constexpr std::uint8_t kSetting = 1;

std::uint8_t SettingOf(SettingOutcome outcome)
{
    if (outcome == SettingOutcome::Set)
        return kSetting;
    return std::uint8_t(2 + (std::find(kFailures.begin(), kFailures.end(), outcome) - kFailures.begin()));
}

void Count(DeviceCounts& counts, std::uint8_t setting, bool left)
{
    ++counts.Devices;
    if (setting == kSetting)
        ++counts.Set;
    else if (setting != kNoSetting)
        ++counts.NotSet[setting - 2];
    counts.Left += left;
}

// Host names as people number them: station-2 before station-10. Runs of
// digits compare by their value, the rest byte by byte.
bool BeforeInNumberOrder(std::string_view a, std::string_view b)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::size_t endA = std::find_if_not(a.begin() + i, a.end(), isDigit) - a.begin();
            const std::size_t endB = std::find_if_not(b.begin() + j, b.end(), isDigit) - b.begin();
            std::string_view numberA = a.substr(i, endA - i);
            std::string_view numberB = b.substr(j, endB - j);
            numberA.remove_prefix(std::min(numberA.find_first_not_of('0'), numberA.size()));
            numberB.remove_prefix(std::min(numberB.find_first_not_of('0'), numberB.size()));
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (numberA != numberB)
                return numberA < numberB;
            i = endA;
            j = endB;
        } else if (a[i] != b[j]) {
            return a[i] < b[j];
        } else {
            ++i;
            ++j;
        }
    }
    // The shorter first, then the one with fewer leading zeros, so that no two names are equal.
    return a.size() - i != b.size() - j ? a.size() - i < b.size() - j : a < b;
}

// Products by ID, those without one last.
std::uint64_t ProductKey(std::optional<std::uint32_t> productId)
{
    return productId ? std::uint64_t(*productId) : std::uint64_t(1) << 32;
}

}  // namespace

std::size_t ReportTally::KeyHash::operator()(const DeviceKey& key) const
{
    // Serial numbers of one batch differ in their low digits; the product
    // and the flags are mixed into the high ones.
    std::uint64_t mixed = key.Serial ^ (std::uint64_t(key.Product) << 29 | std::uint64_t(key.Known) << 61);
    mixed ^= mixed >> 33;
    mixed *= 0xff51afd7ed558ccdULL;
    mixed ^= mixed >> 33;
    return std::size_t(mixed);
}

std::uint32_t ReportTally::Intern(std::string_view text)
{
    if (const auto known = TextIndex.find(text); known != TextIndex.end())
        return known->second;
    Texts.emplace_back(text);
    const auto index = std::uint32_t(Texts.size() - 1);
    TextIndex.emplace(Texts.back(), index);
    return index;
}

ReportTally::Standing& ReportTally::At(DeviceState& device, std::uint32_t station)
{
    if (device.AtFirstStation.Station == station)
        return device.AtFirstStation;
    for (Standing& other : device.AtOtherStations)
        if (other.Station == station)
            return other;
    return device.AtOtherStations.emplace_back(Standing{station});
}

bool ReportTally::Take(Standing& standing, const JournalRecord& record, std::uint32_t station)
{
    if (record.Event == RecordEvent::Left) {
        standing.Left = true;
        // A device only seen leaving is known by that record.
        if (standing.Setting != kNoSetting || record.Time < standing.Time)
            return false;
    } else if (standing.Setting != kNoSetting && record.Time < standing.Time) {
        return false;
    } else {
        standing.Setting = SettingOf(record.Outcome);
    }
    standing.Station = station;
    standing.Time = record.Time;
    return true;
}

void ReportTally::Add(const JournalRecord& record)
{
    if (Texts[LastStation] != record.Station)
        LastStation = Intern(record.Station);
    const std::uint32_t station = LastStation;

    DeviceKey key;
    key.Known = std::uint8_t((record.SerialNumber ? kSerialKnown : 0) | (record.ProductId ? kProductKnown : 0));
    key.Serial = record.SerialNumber ? *record.SerialNumber : Anonymous++;
    key.Product = record.ProductId.value_or(0);
    if (record.ProductName)
        ProductNames[ProductKey(record.ProductId)] = Intern(*record.ProductName);

    const auto [entry, added] = States.try_emplace(key);
    DeviceState& device = entry->second;
    if (added)
        device.AtFirstStation.Station = station;
    Take(At(device, station), record, station);
    if (Take(device.Overall, record, station) && record.Event != RecordEvent::Left) {
        device.Event = record.Event;
        device.ErrorCode = record.ErrorCode;
        device.ErrorText = record.Event == RecordEvent::Failed ? Intern(record.ErrorText) : 0;
    }
    ++Records;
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
    std::map<std::uint64_t, DeviceCounts> products;
    std::map<std::string_view, DeviceCounts, decltype(&BeforeInNumberOrder)> stations(&BeforeInNumberOrder);
    for (const auto& [key, device] : States) {
        Count(summary.Total, device.Overall.Setting, device.Overall.Left);
        Count(products[key.Known & kProductKnown ? key.Product : ProductKey(std::nullopt)], device.Overall.Setting,
              device.Overall.Left);
        Count(stations[Texts[device.AtFirstStation.Station]], device.AtFirstStation.Setting,
              device.AtFirstStation.Left);
        for (const Standing& other : device.AtOtherStations)
            Count(stations[Texts[other.Station]], other.Setting, other.Left);
    }
    for (const auto& [station, counts] : stations)
        summary.Stations.push_back({std::string(station), counts});
    for (const auto& [product, counts] : products) {
        ProductCounts row;
        if (product != ProductKey(std::nullopt))
            row.ProductId = std::uint32_t(product);
        if (const auto name = ProductNames.find(product); name != ProductNames.end())
            row.ProductName = Texts[name->second];
        row.Counts = counts;
        summary.Products.push_back(std::move(row));
    }
    return summary;
}

DeviceRecord ReportTally::RecordOf(const DeviceKey& key, const DeviceState& state) const
{
    DeviceRecord record;
    if (key.Known & kSerialKnown)
        record.SerialNumber = key.Serial;
    if (key.Known & kProductKnown)
        record.ProductId = key.Product;
    if (const auto name = ProductNames.find(ProductKey(record.ProductId)); name != ProductNames.end())
        record.ProductName = Texts[name->second];
    record.Station = Texts[state.Overall.Station];
    record.Time = state.Overall.Time;
    record.Event = state.Overall.Setting == kNoSetting ? RecordEvent::Left : state.Event;
    if (state.Overall.Setting >= 2)
        record.Outcome = kFailures[state.Overall.Setting - 2];
    record.ErrorCode = state.ErrorCode;
    record.ErrorText = Texts[state.ErrorText];
    return record;
}

std::vector<DeviceRecord> ReportTally::Devices(bool notSetOnly) const
{
    std::vector<DeviceRecord> devices;
    for (const auto& [key, state] : States)
        if (!notSetOnly || state.Overall.Setting >= 2)
            devices.push_back(RecordOf(key, state));
    std::sort(devices.begin(), devices.end(), [](const DeviceRecord& a, const DeviceRecord& b) {
        return std::tie(a.Time, a.SerialNumber, a.ProductId, a.Station) < std::tie(b.Time, b.SerialNumber, b.ProductId, b.Station);
    });
    return devices;
}

}  // namespace skorvalin::cli
