// window_hotplug usb|file [ARRIVALS]
//
// How long the window takes to show a device that is plugged in: from just
// before the device arrives to the moment the device list's model gains its
// 32nd row, with 31 devices attached already and a catalogue of 10,000
// products. Then the device leaves, and the time until the list is back to
// 31 rows is taken too. ARRIVALS (50 unless given) arrivals are timed, after
// a few that are not, so that the first use of each code path is not counted.
//
//   usb   the window on the USB backend through the real libusb, over
//         devices emulated with umockdev; a device arrives when it is plugged
//         into the emulated bus, and leaves when it is unplugged.
//   file  the window on the simulated bus; a device arrives when a device
//         file with its section is renamed over the one without it, as an
//         editor saves it, and leaves with the opposite replacement.
//
// The window runs offscreen, in this process, with its own event loop: the
// time is read inside the loop, when the row is inserted, never by polling.

#include "Latencies.h"

#include "DeviceChanges.h"
#include "DeviceDiagnostics.h"
#include "DeviceWatch.h"
#include "MainWindow.h"
#include "simulated/SimulatedBus.h"
#include "SkorvalinApplication.h"
#include "usb/UsbBus.h"
#include "emulation/UsbTestbed.h"
#include "support/ForwardingLibrary.h"
#include "support/GeneratedInputs.h"
#include "support/TestFiles.h"

#include <QAbstractItemModel>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using namespace skorvalin;
using namespace skorvalin::app;
using namespace skorvalin::bench;
using namespace skorvalin::test;

namespace {

constexpr int kCatalogueProducts = 10'000;
constexpr int kAttachedAtStart = kMaxDevices - 1;
constexpr int kUntimedArrivals = 3;
// Far beyond any goal: a change that takes longer than this was lost.
constexpr int kGiveUpMs = 5000;
// After each change the window is left alone this long, for its idle-time
// read and anything else that the change set off, before the next one.
constexpr int kSettleMs = 60;

// The device at each of the 32 places, as bench_inputs makes them: products
// spread over the catalogue, serial numbers of their own.
std::uint32_t ProductAt(int place) { return CatalogueProductId(kCatalogueProducts * place / kMaxDevices); }

// Where the devices come and go.
class Bus {
public:
    virtual ~Bus() = default;
    virtual DeviceLibrary& Library() = 0;
    virtual void Arrive() = 0;
    virtual void Leave() = 0;
};

class EmulatedUsb final : public Bus {
public:
    explicit EmulatedUsb(const TestFolder& folder)
    {
        for (int place = 0; place < kAttachedAtStart; ++place)
            Testbed.Plug(Model(place));
        // The settings file names the emulated devices' vendor; the backend opens after they are there.
        Usb = std::make_unique<UsbBus>(folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd\nTimeoutMs=200\n"));
    }

    ~EmulatedUsb() override { Usb.reset(); }  // libusb ends before the testbed goes

    DeviceLibrary& Library() override { return *Usb; }
    void Arrive() override { Arrived = &Testbed.Plug(Model(kAttachedAtStart)); }
    void Leave() override { Testbed.Unplug(*Arrived); }

private:
    static DeviceModel Model(int place)
    {
        char serial[17];
        std::snprintf(serial, sizeof serial, "5EED0000%08X", unsigned(place));
        return {0xABCD, std::uint16_t(ProductAt(place)), std::string(serial), 0x00};
    }

    UsbTestbed Testbed;  // before the backend and after it
    std::unique_ptr<UsbBus> Usb;
    EmulatedDevice* Arrived = nullptr;
};

class DeviceFile final : public Bus {
public:
    explicit DeviceFile(const TestFolder& folder) : Folder(folder)
    {
        const std::string all = DeviceFileText(kCatalogueProducts);
        const std::string last = "[Device " + std::to_string(kAttachedAtStart) + "]";
        const auto at = all.find(last);
        if (at == std::string::npos)
            throw std::runtime_error("the generated device file has no " + last);
        Without = all.substr(0, at);
        With = all;
        Replace(Without);
        Simulated = std::make_unique<SimulatedBus>(Folder.Path("devices.ini"));
    }

    DeviceLibrary& Library() override { return *Simulated; }
    void Arrive() override { Replace(With); }
    void Leave() override { Replace(Without); }

private:
    // Written aside, then renamed over the device file at once.
    void Replace(const std::string& devices)
    {
        Folder.Write("devices.new", devices);
        std::filesystem::rename(Folder.Path("devices.new"), Folder.Path("devices.ini"));
    }

    const TestFolder& Folder;
    std::string With;
    std::string Without;
    std::unique_ptr<SimulatedBus> Simulated;
};

// Where a change's time goes: until the window starts its redetection (the
// event reaching the window, and the window's delay that gathers a burst of
// events), in the device library's calls, and in the window's own work.
class TimedLibrary final : public ForwardingLibrary {
public:
    using ForwardingLibrary::ForwardingLibrary;

    struct Tally {
        std::optional<Clock::time_point> Redetection;  // the first ClearDevices
        Clock::duration InLibrary{};
        int Calls = 0;
        Clock::duration InSerialNumbers{};  // of which
        int SerialNumbers = 0;
    };
    Tally Since;  // since it was last emptied

private:
    template <class Call>
    auto Timed(Call call) -> decltype(call())
    {
        const Clock::time_point start = Clock::now();
        auto result = call();
        Since.InLibrary += Clock::now() - start;
        ++Since.Calls;
        return result;
    }

public:
    std::uint32_t GetDevices() override
    {
        return Timed([&] { return Inner.GetDevices(); });
    }
    StatusCode QueryDeviceInfo(int deviceIndex, std::uint32_t* productId, std::uint32_t* textSize, char* text,
                               void* reserved1, void* reserved2) override
    {
        return Timed([&] { return Inner.QueryDeviceInfo(deviceIndex, productId, textSize, text, reserved1, reserved2); });
    }
    StatusCode ClearDevices() override
    {
        if (!Since.Redetection)
            Since.Redetection = Clock::now();
        return Timed([&] { return Inner.ClearDevices(); });
    }
    StatusCode GetDeviceSerialNumber(int deviceIndex, std::uint64_t* serialNumber) override
    {
        const Clock::duration before = Since.InLibrary;
        const StatusCode status = Timed([&] { return Inner.GetDeviceSerialNumber(deviceIndex, serialNumber); });
        Since.InSerialNumbers += Since.InLibrary - before;
        ++Since.SerialNumbers;
        return status;
    }
    StatusCode GenericVendorRead(int deviceIndex, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                 std::uint32_t* dataSize, std::uint8_t* data) override
    {
        return Timed([&] { return Inner.GenericVendorRead(deviceIndex, request, value, index, dataSize, data); });
    }
    StatusCode GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                  std::uint32_t dataSize, const std::uint8_t* data) override
    {
        return Timed([&] { return Inner.GenericVendorWrite(deviceIndex, request, value, index, dataSize, data); });
    }
};

// Runs the window's event loop until `rows` rows are in the list, or the time runs out.
class RowWatch {
public:
    explicit RowWatch(QAbstractItemModel& model) : Model(model)
    {
        QObject::connect(&Model, &QAbstractItemModel::rowsInserted, &Loop, [this] {
            if (!Reached && Model.rowCount() == Wanted) {
                Reached = Clock::now();
                if (AtReached)
                    AtReached();
                Loop.quit();
            }
        });
        QObject::connect(&Model, &QAbstractItemModel::modelReset, &Loop, [this] { ++Rebuilds; });
    }

    // The time at which the list held `rows` rows after `change`; none when it never did.
    std::optional<Clock::time_point> After(const std::function<void()>& change, int rows)
    {
        Wanted = rows;
        Reached.reset();
        change();
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &Loop, &QEventLoop::quit);
        giveUp.start(kGiveUpMs);
        if (!Reached)
            Loop.exec();
        return Reached;
    }

    int Rebuilds = 0;
    std::function<void()> AtReached;

private:
    QAbstractItemModel& Model;
    QEventLoop Loop;
    int Wanted = 0;
    std::optional<Clock::time_point> Reached;
};

// Lets the event loop run, waiting as the window does, for `ms` milliseconds.
void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int Run(const std::string& mode, int arrivals)
{
    TestFolder folder;
    const auto catalogue = folder.Write(kCatalogueFileName, CatalogueText(kCatalogueProducts));
    std::unique_ptr<Bus> bus;
    if (mode == "usb")
        bus = std::make_unique<EmulatedUsb>(folder);
    else
        bus = std::make_unique<DeviceFile>(folder);
    DeviceDiagnostics diagnostics;
    auto changes = WatchDeviceChanges(bus->Library(), diagnostics.Sink());
    if (!changes) {
        std::fprintf(stderr, "window_hotplug: the devices' changes cannot be watched\n");
        return 1;
    }
    TimedLibrary timed(bus->Library());
    auto form = std::make_unique<MainWindow>(timed, catalogue, &diagnostics, std::move(changes));
    form->show();
    RunFor(200);
    auto* list = form->findChild<QListWidget*>(QStringLiteral("DeviceList"));
    if (!list || list->count() != kAttachedAtStart) {
        std::fprintf(stderr, "window_hotplug: the window lists %d devices at start, not %d\n",
                     list ? list->count() : -1, kAttachedAtStart);
        return 1;
    }

    RowWatch rows(*list->model());
    Latencies arrived;
    Latencies left;
    Latencies untilRedetection;
    Latencies inLibrary;
    Latencies inWindow;
    Latencies inSerialNumbers;
    int calls = 0;
    int serialNumbers = 0;
    // What the library was asked until the list was whole again.
    TimedLibrary::Tally untilShown;
    rows.AtReached = [&] { untilShown = timed.Since; };
    int rebuilds = 0;
    // A change made, until the list has `lines` lines and nothing more is pending.
    const auto change = [&](const char* what, int cycle, void (Bus::*move)(), int lines,
                            Clock::time_point& started) -> std::optional<Clock::time_point> {
        const auto done = rows.After([&] { started = Clock::now(); ((*bus).*move)(); }, lines);
        RunFor(kSettleMs);
        if (!done || list->count() != lines) {
            std::fprintf(stderr, "window_hotplug: %s %d: the list holds %d lines, not %d\n", what, cycle,
                         list->count(), lines);
            return std::nullopt;
        }
        return done;
    };
    for (int cycle = 0; cycle < kUntimedArrivals + arrivals; ++cycle) {
        const int rebuildsBefore = rows.Rebuilds;
        Clock::time_point plugged;
        timed.Since = {};
        const auto shown = change("arrival", cycle, &Bus::Arrive, kMaxDevices, plugged);
        if (!shown)
            return 1;
        const TimedLibrary::Tally arrival = untilShown;
        Clock::time_point unplugged;
        const auto gone = change("departure", cycle, &Bus::Leave, kAttachedAtStart, unplugged);
        if (!gone)
            return 1;
        if (cycle < kUntimedArrivals)
            continue;
        arrived.Add(*shown - plugged);
        if (arrival.Redetection) {
            untilRedetection.Add(*arrival.Redetection - plugged);
            inLibrary.Add(arrival.InLibrary);
            inWindow.Add(*shown - *arrival.Redetection - arrival.InLibrary);
            inSerialNumbers.Add(arrival.InSerialNumbers);
        }
        calls += arrival.Calls;
        serialNumbers += arrival.SerialNumbers;
        left.Add(*gone - unplugged);
        rebuilds += rows.Rebuilds - rebuildsBefore;
    }
    form.reset();

    const char* over = mode == "usb" ? "emulated USB" : "the simulated bus";
    std::printf("Window, %s, %d devices attached and one arriving (catalogue of %d products):\n", over,
                kAttachedAtStart, kCatalogueProducts);
    std::printf("  arrival to its line in the list:  %s\n", arrived.Summary().c_str());
    std::printf("    until the redetection starts:  %s\n", untilRedetection.Summary().c_str());
    std::printf("    in the device library's calls: %s (%.0f calls each)\n", inLibrary.Summary().c_str(),
                double(calls) / double(arrivals));
    std::printf("      of which serial numbers:     %s (%.0f calls each)\n", inSerialNumbers.Summary().c_str(),
                double(serialNumbers) / double(arrivals));
    std::printf("    in the window's own work:      %s\n", inWindow.Summary().c_str());
    std::printf("  departure to the list without it: %s\n", left.Summary().c_str());
    std::printf("  list rebuilds per arrival and departure: %.2f\n", double(rebuilds) / double(2 * arrivals));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc >= 2 ? argv[1] : "";
    const int arrivals = argc >= 3 ? std::atoi(argv[2]) : 50;
    if ((mode != "usb" && mode != "file") || argc > 3 || arrivals <= 0) {
        std::fprintf(stderr, "usage: %s usb|file [ARRIVALS]\n", argv[0]);
        return 2;
    }
    // libusb must see the emulated /sys and /dev from its very first scan.
    if (mode == "usb" && !RunUnderUmockdevPreload(argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int applicationArgc = 1;
    SkorvalinApplication application(applicationArgc, argv);
    return Run(mode, arrivals);
}
