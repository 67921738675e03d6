// watch_hotplug single [ARRIVALS]
// watch_hotplug burst usb|file [REPEATS]
// watch_hotplug soak [CYCLES]
//
// `skorvalin-cli watch --set full` end to end: the built program runs as a
// process of its own, from a folder beside a catalogue of 10,000 products,
// and this process makes its devices arrive and leave and reads its output.
// A device's latency runs from just before it arrives to the moment its
// "set to" line, written only once the byte was written and read back,
// reaches this process through the program's standard output.
//
//   single  one device at a time over emulated USB: it is plugged in, its
//           line awaited, then it is unplugged and its "unplugged" line
//           awaited. ARRIVALS arrivals (50 unless given) are timed, after a
//           few that are not.
//   burst   32 devices at once: over emulated USB, 32 plugged in one burst;
//           over the simulated bus, one device file with 32 sections renamed
//           over one without any. The time runs until the 32nd verified
//           line; all then leave at once. REPEATS bursts (20 unless given).
//   soak    one device plugged in and unplugged CYCLES times (5000 unless
//           given) over emulated USB, each line awaited; the watch process's
//           resident memory and open descriptors are read after 100 cycles
//           and at the end, and must not have grown. A growth ends with status 1.
//
// Emulated USB: this process holds the umockdev testbed and answers the
// devices' requests; it runs under umockdev's preload, and so does the program.

#include "Latencies.h"

#include "catalogue/Catalogue.h"
#include "ExecutableDirectory.h"
#include "TVRDEV.h"
#include "emulation/UsbTestbed.h"
#include "support/GeneratedInputs.h"
#include "support/TestFiles.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace skorvalin;
using namespace skorvalin::bench;
using namespace skorvalin::test;

namespace {

constexpr int kCatalogueProducts = 10'000;
constexpr int kUntimed = 3;
constexpr int kSoakFirstSample = 100;
// Far beyond any goal: a line that takes longer than this is not coming.
constexpr int kGiveUpMs = 10'000;
// Once the lines awaited have come, this much silence ends a wait for stragglers.
constexpr int kDrainMs = 500;

std::uint32_t ProductAt(int place) { return CatalogueProductId(kCatalogueProducts * (place % 32) / 32); }

std::string SerialOf(unsigned number)
{
    char serial[17];
    std::snprintf(serial, sizeof serial, "5EED%012X", number);
    return serial;
}

DeviceModel Device(unsigned number) { return {0xABCD, std::uint16_t(ProductAt(int(number))), SerialOf(number), 0x00}; }

// The devices of a device file, one section each, at device indexes 0 to count - 1.
std::string DeviceFileOf(int count)
{
    std::string text = "; devices arriving and leaving\n";
    for (int index = 0; index < count; ++index) {
        char section[160];
        std::snprintf(section, sizeof section, "[Device %d]\nProductID=0x%04X\nSerialNumber=0x%s\nSpeedMode=0x00\n\n",
                      index, unsigned(ProductAt(index)), SerialOf(unsigned(index)).c_str());
        text += section;
    }
    return text;
}

struct Line {
    std::string Text;
    Clock::time_point Read;
};

// The watch program, started in a folder of its own beside the catalogue,
// its standard output and error read as they come.
class WatchProgram {
public:
    WatchProgram(const TestFolder& folder, const std::vector<std::string>& arguments)
    {
        const auto program = folder.Path("skorvalin-cli");
        std::filesystem::copy_file(ExecutableDirectory() / "skorvalin-cli", program,
                                   std::filesystem::copy_options::overwrite_existing);
        int out[2];
        int err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe for the watch program");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<std::string> words{program.string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const int error = posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        Out = out[0];
        Err = err[0];
        if (error)
            throw std::runtime_error(std::string("cannot start the watch program: ") + std::strerror(error));
    }

    ~WatchProgram()
    {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        ::close(Out);
        ::close(Err);
    }

    WatchProgram(const WatchProgram&) = delete;
    WatchProgram& operator=(const WatchProgram&) = delete;

    pid_t Id() const { return Pid; }

    // The next line on standard output, stamped when it was read; none when
    // the program ended or the time ran out first.
    std::optional<Line> Next(int timeoutMs = kGiveUpMs)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Lines.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !Read(int(left)))
                return std::nullopt;
        }
        Line line = std::move(Lines.front());
        Lines.pop_front();
        return line;
    }

    // Until standard error has said `words`.
    bool WaitForError(const std::string& words)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kGiveUpMs);
        while (ErrText.find(words) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !Read(int(left)))
                return false;
        }
        return true;
    }

    const std::string& ErrorText() const { return ErrText; }

    // Ctrl+C, as a person ends it; the status it ends with, or -1 when it
    // had not ended a few seconds later and was killed.
    int Stop()
    {
        ::kill(Pid, SIGINT);
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(Pid, &status, WNOHANG)) == 0 && Clock::now() < deadline)
            Read(50);
        if (ended == 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, &status, 0);
            Pid = -1;
            std::fprintf(stderr, "watch_hotplug: the watch program did not end on Ctrl+C and was killed\n");
            return -1;
        }
        Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    // Takes in what either stream has, waiting at most `timeoutMs`; false
    // when both have ended or nothing came in time.
    bool Read(int timeoutMs)
    {
        pollfd streams[2] = {{OutOpen ? Out : -1, POLLIN, 0}, {ErrOpen ? Err : -1, POLLIN, 0}};
        if (!OutOpen && !ErrOpen)
            return false;
        int ready = 0;
        do
            ready = ::poll(streams, 2, timeoutMs);
        while (ready < 0 && errno == EINTR);
        if (ready <= 0)
            return false;
        const Clock::time_point now = Clock::now();
        char buffer[65536];
        if (streams[0].revents) {
            const ssize_t size = ::read(Out, buffer, sizeof buffer);
            if (size <= 0)
                OutOpen = false;
            else
                OutText.append(buffer, std::size_t(size));
            for (std::size_t end; (end = OutText.find('\n')) != std::string::npos; OutText.erase(0, end + 1))
                Lines.push_back({OutText.substr(0, end), now});
        }
        if (streams[1].revents) {
            const ssize_t size = ::read(Err, buffer, sizeof buffer);
            if (size <= 0)
                ErrOpen = false;
            else
                ErrText.append(buffer, std::size_t(size));
        }
        return true;
    }

    pid_t Pid = -1;
    int Out = -1;
    int Err = -1;
    bool OutOpen = true;
    bool ErrOpen = true;
    std::string OutText;
    std::string ErrText;
    std::deque<Line> Lines;
};

bool Verified(const std::string& line) { return line.find(": set to 0x80") != std::string::npos; }
bool Left(const std::string& line) { return line.find(": unplugged") != std::string::npos; }

// The program's lines until `count` of the kind wanted have come; the time
// the last one was read, or none when another line came or none came in time.
std::optional<Clock::time_point> AwaitLines(WatchProgram& watch, int count, bool (*wanted)(const std::string&))
{
    std::optional<Clock::time_point> last;
    for (int seen = 0; seen < count;) {
        const auto line = watch.Next();
        if (!line) {
            std::fprintf(stderr, "watch_hotplug: %d of %d lines came; the program said:\n%s\n", seen, count,
                         watch.ErrorText().c_str());
            return std::nullopt;
        }
        if (!wanted(line->Text)) {
            std::fprintf(stderr, "watch_hotplug: unexpected line: %s\n", line->Text.c_str());
            return std::nullopt;
        }
        ++seen;
        last = line->Read;
    }
    return last;
}

// After the devices of a burst have left: every line until the program falls
// silent. A burst that stopped short leaves devices that the program finds
// only as they leave, and sets or fails to set then.
void Drain(WatchProgram& watch, int left)
{
    int seen = 0;
    while (const auto line = watch.Next(seen < left ? kGiveUpMs : kDrainMs))
        seen += Left(line->Text) ? 1 : 0;
}

// A burst's verified lines: how many came before the program fell silent,
// and when the last of them came.
struct Burst {
    int Verified = 0;
    std::optional<Clock::time_point> Last;
    bool Failed = false;  // a line that says another thing
    std::string WaitingIn;  // where the silent program's main thread waits, as the kernel names it
};

// Silence this long after a line of a burst means no more are coming.
constexpr int kSilenceMs = 3000;

// The kernel function that the process's main thread waits in: poll() when
// it waits for a device event, a socket read when it waits for an answer of
// the emulated device.
std::string WaitChannel(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/wchan");
    std::string channel;
    std::getline(file, channel);
    return channel;
}

Burst AwaitBurst(WatchProgram& watch)
{
    Burst burst;
    while (burst.Verified < kMaxDevices) {
        const auto line = watch.Next(kSilenceMs);
        if (!line) {
            burst.WaitingIn = WaitChannel(watch.Id());
            break;
        }
        if (!Verified(line->Text)) {
            std::fprintf(stderr, "watch_hotplug: unexpected line: %s\n", line->Text.c_str());
            burst.Failed = true;
            break;
        }
        ++burst.Verified;
        burst.Last = line->Read;
    }
    return burst;
}

// The figures of a series of bursts: those whose 32 lines all came, and how
// far the others got.
class Bursts {
public:
    void Add(const Burst& burst, Clock::time_point start)
    {
        if (burst.Verified == kMaxDevices)
            Complete.Add(*burst.Last - start);
        else
            Stalled.push_back(std::to_string(burst.Verified) + " (waiting in " + burst.WaitingIn + ")");
    }

    void Print(const char* what) const
    {
        if (Complete.Count() > 0)
            std::printf("  %s: %s bursts\n", what, Complete.Summary().c_str());
        else
            std::printf("  %s: no burst had all its lines\n", what);
        if (Stalled.empty())
            return;
        std::printf("  %zu burst(s) stopped short, with no line for %d ms after the last; verified lines:\n",
                    Stalled.size(), kSilenceMs);
        for (const std::string& stalled : Stalled)
            std::printf("    %s\n", stalled.c_str());
    }

    bool AllComplete() const { return Stalled.empty(); }

private:
    Latencies Complete;
    std::vector<std::string> Stalled;
};

// The folder the program runs from: its catalogue, and the settings that
// name the emulated devices' vendor.
void Furnish(const TestFolder& folder)
{
    folder.Write(kCatalogueFileName, CatalogueText(kCatalogueProducts));
    folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd\nTimeoutMs=200\n");
}

// The program, once it listens: a device plugged in before would pass unseen.
std::unique_ptr<WatchProgram> StartWatch(const TestFolder& folder)
{
    auto watch = std::make_unique<WatchProgram>(folder, std::vector<std::string>{"watch", "--set", "full"});
    if (!watch->WaitForError("watching for devices")) {
        std::fprintf(stderr, "watch_hotplug: watch never started watching; it said:\n%s\n", watch->ErrorText().c_str());
        return nullptr;
    }
    return watch;
}

struct CycleTimes {
    Clock::duration Arrival;    // plugged in until its verified line
    Clock::duration Departure;  // unplugged until its line
};

// One device plugged in and unplugged again, each step until watch says so.
std::optional<CycleTimes> PlugAndUnplug(UsbTestbed& testbed, WatchProgram& watch, unsigned serial)
{
    const Clock::time_point plugged = Clock::now();
    EmulatedDevice& device = testbed.Plug(Device(serial));
    const auto verified = AwaitLines(watch, 1, Verified);
    if (!verified)
        return std::nullopt;
    const Clock::time_point unplugged = Clock::now();
    testbed.Unplug(device);
    const auto gone = AwaitLines(watch, 1, Left);
    if (!gone)
        return std::nullopt;
    return CycleTimes{*verified - plugged, *gone - unplugged};
}

int Single(int arrivals)
{
    UsbTestbed testbed;
    TestFolder folder;
    Furnish(folder);
    auto watch = StartWatch(folder);
    if (!watch)
        return 1;
    Latencies arrived;
    Latencies left;
    for (int cycle = 0; cycle < kUntimed + arrivals; ++cycle) {
        const auto times = PlugAndUnplug(testbed, *watch, unsigned(cycle));
        if (!times)
            return 1;
        if (cycle < kUntimed)
            continue;
        arrived.Add(times->Arrival);
        left.Add(times->Departure);
    }
    const int status = watch->Stop();
    std::printf("watch, emulated USB, one device at a time (catalogue of %d products):\n", kCatalogueProducts);
    std::printf("  arrival to its verified line: %s\n", arrived.Summary().c_str());
    std::printf("  departure to its line:        %s\n", left.Summary().c_str());
    return status == 0 ? 0 : 1;
}

// Each burst has a testbed and a watch program of its own: the devices are
// never unplugged, as umockdev does not always answer the requests that a
// program sends to open devices once they have left (see devices.sh).
int BurstOverUsb(int repeats)
{
    TestFolder folder;
    Furnish(folder);
    Bursts bursts;
    bool ended = true;
    for (int repeat = 0; repeat < kUntimed + repeats; ++repeat) {
        UsbTestbed testbed;
        auto watch = StartWatch(folder);
        if (!watch)
            return 1;
        const Clock::time_point plugged = Clock::now();
        for (int place = 0; place < kMaxDevices; ++place) {
            testbed.Plug(Device(unsigned(place)));
            // umockdev aborts when a uevent finds the program's socket full,
            // and that socket holds few: a hub's devices are a millisecond apart.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const Burst burst = AwaitBurst(*watch);
        if (burst.Failed)
            return 1;
        ended = watch->Stop() >= 0 && ended;
        if (repeat >= kUntimed)
            bursts.Add(burst, plugged);
    }
    std::printf("watch, emulated USB, 32 devices plugged in at once (catalogue of %d products):\n", kCatalogueProducts);
    bursts.Print("burst to the 32nd verified line");
    return ended && bursts.AllComplete() ? 0 : 1;
}

int BurstOverFile(int repeats)
{
    TestFolder folder;
    Furnish(folder);
    const auto devices = folder.Path("devices.ini");
    const auto aside = folder.Path("devices.new");
    const std::string none = DeviceFileOf(0);
    const std::string thirtyTwo = DeviceFileOf(kMaxDevices);
    folder.Write("devices.ini", none);
    setenv("TVRDEV_SIMULATE", devices.c_str(), 1);
    auto watch = StartWatch(folder);
    if (!watch)
        return 1;
    Bursts bursts;
    for (int repeat = 0; repeat < kUntimed + repeats; ++repeat) {
        folder.Write("devices.new", thirtyTwo);
        const Clock::time_point replaced = Clock::now();
        std::filesystem::rename(aside, devices);
        const Burst burst = AwaitBurst(*watch);
        if (burst.Failed)
            return 1;
        folder.Write("devices.new", none);
        std::filesystem::rename(aside, devices);
        Drain(*watch, burst.Verified);
        if (repeat >= kUntimed)
            bursts.Add(burst, replaced);
    }
    const int status = watch->Stop();
    std::printf("watch, simulated bus, one file replacement adding 32 devices (catalogue of %d products):\n",
                kCatalogueProducts);
    bursts.Print("replacement to the 32nd verified line");
    return status == 0 && bursts.AllComplete() ? 0 : 1;
}

struct Footprint {
    long ResidentKiB = -1;
    int Descriptors = -1;
};

Footprint FootprintOf(pid_t pid)
{
    Footprint footprint;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            footprint.ResidentKiB = std::atol(line.c_str() + std::strlen("VmRSS:"));
    std::error_code error;
    footprint.Descriptors = 0;
    for (std::filesystem::directory_iterator each("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && each != end; each.increment(error))
        ++footprint.Descriptors;
    if (error)
        footprint.Descriptors = -1;
    return footprint;
}

int Soak(int cycles)
{
    UsbTestbed testbed;
    TestFolder folder;
    Furnish(folder);
    auto watch = StartWatch(folder);
    if (!watch)
        return 1;
    std::printf("watch, emulated USB, a device plugged in and unplugged %d times:\n", cycles);
    std::printf("  %8s %12s %12s\n", "cycles", "VmRSS (kB)", "open fds");
    const int firstSample = std::min(kSoakFirstSample, cycles);
    Footprint first;
    Footprint half;  // a leak grows in the second half too; a warming heap does not
    Footprint last;
    Latencies arrived;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const auto times = PlugAndUnplug(testbed, *watch, unsigned(cycle));
        if (!times)
            return 1;
        arrived.Add(times->Arrival);
        if (cycle == firstSample || cycle == cycles / 2 || cycle % 1000 == 0 || cycle == cycles) {
            last = FootprintOf(watch->Id());
            if (cycle == firstSample)
                first = last;
            if (cycle == cycles / 2)
                half = last;
            std::printf("  %8d %12ld %12d\n", cycle, last.ResidentKiB, last.Descriptors);
            std::fflush(stdout);
        }
    }
    const int status = watch->Stop();
    const bool grew = last.ResidentKiB > first.ResidentKiB || last.Descriptors > first.Descriptors;
    std::printf("  arrival to its verified line over the soak: %s\n", arrived.Summary().c_str());
    std::printf("  from cycle %d to cycle %d: VmRSS %+ld kB, open fds %+d: %s\n", firstSample, cycles,
                last.ResidentKiB - first.ResidentKiB, last.Descriptors - first.Descriptors, grew ? "GREW" : "steady");
    std::printf("  from cycle %d to cycle %d: VmRSS %+ld kB, open fds %+d\n", cycles / 2, cycles,
                last.ResidentKiB - half.ResidentKiB, last.Descriptors - half.Descriptors);
    return status == 0 && !grew ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc >= 2 ? argv[1] : "";
    auto count = [&](int at, int fallback) { return argc > at ? std::atoi(argv[at]) : fallback; };
    // Devices plugged in while the program runs reach it only from a testbed
    // in a process under the preload too.
    const bool usb = mode == "single" || mode == "soak" || (mode == "burst" && argc >= 3 && argv[2] == std::string("usb"));
    if (usb && !RunUnderUmockdevPreload(argv))
        return 1;
    try {
        if (mode == "single" && argc <= 3 && count(2, 50) > 0)
            return Single(count(2, 50));
        if (mode == "burst" && argc >= 3 && argc <= 4 && count(3, 20) > 0) {
            const std::string bus = argv[2];
            if (bus == "usb")
                return BurstOverUsb(count(3, 20));
            if (bus == "file")
                return BurstOverFile(count(3, 20));
        }
        if (mode == "soak" && argc <= 3 && count(2, 5000) > 0)
            return Soak(count(2, 5000));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "watch_hotplug: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s single [ARRIVALS] | burst usb|file [REPEATS] | soak [CYCLES]\n", argv[0]);
    return 2;
}
