#include "UsbTestbed.h"

#include <umockdev.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace skorvalin::test {

namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    char digits[3];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// A device in umockdev's record format. Sysfs values end in a newline, as
// the kernel's do; libusb complains about values without one.
std::string DeviceRecord(const EmulatedDevice& device, const std::string& sysName, const std::string& node)
{
    const std::string address = std::to_string(device.Address());
    return "P: /devices/usb1/" + sysName + "\n"
           "N: " + node.substr(std::strlen("/dev/")) + "\n"
           "E: SUBSYSTEM=usb\n"
           "E: DEVTYPE=usb_device\n"
           "E: DEVNAME=" + node + "\n"
           "E: BUSNUM=001\n"
           "E: DEVNUM=" + address + "\n"
           "A: busnum=1\\n\n"
           "A: devnum=" + address + "\\n\n"
           "A: speed=480\\n\n"
           "A: bConfigurationValue=1\\n\n"
           "H: descriptors=" + Hex(device.Descriptors()) + "\n";
}

// USB addresses are 7 bits wide, and the root hub has the first.
constexpr int kFirstAddress = 2;
constexpr int kLastAddress = 127;

std::string NodeOf(int address)
{
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", address);
    return node;
}

std::string TakeMessage(GError* error)
{
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

}  // namespace

UsbTestbed::UsbTestbed() : Testbed(umockdev_testbed_new()) {}

UsbTestbed::~UsbTestbed()
{
    // Stops umockdev's worker thread before the handlers' devices go.
    g_object_unref(Testbed);
}

int UsbTestbed::TakeAddress()
{
    for (int tries = kLastAddress - kFirstAddress + 1; tries > 0; --tries) {
        const int address = NextAddress;
        NextAddress = address == kLastAddress ? kFirstAddress : address + 1;
        bool inUse = false;
        for (std::size_t i = 0; i < Devices.size() && !inUse; ++i)
            inUse = Devices[i]->Address() == address && !SysPaths[i].empty();
        if (!inUse)
            return address;
    }
    throw std::runtime_error("no free address on the emulated bus");
}

EmulatedDevice& UsbTestbed::Plug(const DeviceModel& model)
{
    const int address = TakeAddress();
    auto device = std::make_unique<EmulatedDevice>(model, address);
    const std::string node = NodeOf(address);
    const std::string sysName = "1-" + std::to_string(address - 1);
    GError* error = nullptr;
    // The handler is in place before the device appears, so that an "add"
    // event can never be answered by a node without it.
    if (!umockdev_testbed_attach_ioctl(Testbed, node.c_str(), device->Handler(), &error))
        throw std::runtime_error("cannot emulate " + node + ": " + TakeMessage(error));
    if (!umockdev_testbed_add_from_string(Testbed, DeviceRecord(*device, sysName, node).c_str(), &error))
        throw std::runtime_error("cannot add " + node + ": " + TakeMessage(error));
    Devices.push_back(std::move(device));
    SysPaths.push_back("/sys/devices/usb1/" + sysName);
    return *Devices.back();
}

void UsbTestbed::Unplug(EmulatedDevice& device)
{
    device.SetFault(DeviceFault::Unplugged);
    for (std::size_t i = 0; i < Devices.size(); ++i)
        if (Devices[i].get() == &device && !SysPaths[i].empty()) {
            // As the kernel does it: the node goes first, then the event is
            // sent, then the device leaves sysfs. The node takes no new
            // connection, so that another device can have it; those already
            // open still reach this device's handler. Its file must go too:
            // umockdev removes the node only of a device whose sysfs entry
            // has a "dev" attribute, which these have not, and a program that
            // opened the file left behind, before it heard of the removal,
            // would get an ordinary file, on which every request fails with
            // ENOTTY, which libusb reports as an I/O error, not ENODEV.
            const std::string node = NodeOf(device.Address());
            umockdev_testbed_detach_ioctl(Testbed, node.c_str(), nullptr);
            gchar* root = umockdev_testbed_get_root_dir(Testbed);
            const std::string file = root + node;
            g_free(root);
            if (::unlink(file.c_str()) != 0 && errno != ENOENT)
                throw std::runtime_error("cannot remove " + file + ": " + std::strerror(errno));
            umockdev_testbed_uevent(Testbed, SysPaths[i].c_str(), "remove");
            umockdev_testbed_remove_device(Testbed, SysPaths[i].c_str());
            SysPaths[i].clear();
        }
}

void AddUmockdevPreload()
{
    const char* preloaded = std::getenv("LD_PRELOAD");
    std::string preload = kUmockdevPreload;
    if (preloaded && *preloaded)
        preload += std::string(":") + preloaded;
    setenv("LD_PRELOAD", preload.c_str(), 1);
}

namespace {

constexpr char kTestbedsFolderPrefix[] = "skorvalin-testbeds-";

// The folders of earlier runs whose keeper is gone: killed by a signal that no
// process can catch, the folder was left behind.
void RemoveAbandonedTestbeds(const std::filesystem::path& temporary)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporary, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kTestbedsFolderPrefix))
            continue;
        const char* digits = name.c_str() + std::strlen(kTestbedsFolderPrefix);
        char* end = nullptr;
        const long keeper = std::strtol(digits, &end, 10);
        struct stat status {};
        if (end == digits || *end || keeper <= 0 || ::lstat(entry.path().c_str(), &status) != 0
            || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
            continue;
        if (::kill(pid_t(keeper), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), error);
    }
}

volatile sig_atomic_t Tests = 0;

void PassOn(int signal)
{
    if (Tests > 0)
        ::kill(pid_t(Tests), signal);
}

[[noreturn]] void EndAs(int waitStatus)
{
    if (WIFSIGNALED(waitStatus)) {
        std::signal(WTERMSIG(waitStatus), SIG_DFL);
        std::raise(WTERMSIG(waitStatus));
    }
    std::exit(WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1);
}

}  // namespace

bool RunUnderUmockdevPreload(char** argv)
{
    const char* preloaded = std::getenv("LD_PRELOAD");
    if (preloaded && std::strstr(preloaded, kUmockdevPreload))
        return true;
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (!error)
        RemoveAbandonedTestbeds(temporary);
    const std::filesystem::path testbeds = temporary / (kTestbedsFolderPrefix + std::to_string(::getpid()));
    std::filesystem::remove_all(testbeds, error);
    const bool kept = !temporary.empty() && std::filesystem::create_directory(testbeds, error);
    const pid_t keeper = ::getpid();
    const pid_t tests = kept ? ::fork() : 0;
    if (tests == 0) {
        if (kept) {
            // The keeper's end, however it ends, is this process's.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != keeper)
                std::_Exit(1);
            ::setenv("TMPDIR", testbeds.c_str(), 1);
        }
        AddUmockdevPreload();
        execv("/proc/self/exe", argv);
        std::cerr << "cannot start " << argv[0] << " again with " << kUmockdevPreload << ": "
                  << std::strerror(errno) << "\n";
        if (kept)
            std::_Exit(1);
        return false;
    }
    if (tests < 0) {
        std::cerr << "cannot start " << argv[0] << " again: " << std::strerror(errno) << "\n";
        std::filesystem::remove_all(testbeds, error);
        return false;
    }
    Tests = tests;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, PassOn);
    int status = 0;
    while (::waitpid(tests, &status, 0) < 0)
        if (errno != EINTR) {
            status = 1 << 8;
            break;
        }
    std::filesystem::remove_all(testbeds, error);
    EndAs(status);
}

}  // namespace skorvalin::test
