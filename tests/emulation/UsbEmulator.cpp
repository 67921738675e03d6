// usb-emulator COMMAND [ARGUMENT...]
//
// Runs a command with two of the maker's devices emulated on an otherwise
// empty USB, so that the program can be tried end to end without hardware.
// The devices take the first vendor ID set in the TVRDEV.ini beside this
// program, the file that the program beside it reads too.

#include "UsbTestbed.h"
#include "UsbSettings.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

extern char** environ;

using namespace skorvalin;

namespace {

int ExitCodeOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    return 128 + WTERMSIG(waitStatus);
}

volatile sig_atomic_t Command = 0;

// Asked to end, the emulator ends the command first, so that it can still
// take its testbed away.
void PassOn(int signal)
{
    if (Command > 0)
        ::kill(pid_t(Command), signal);
}

// Runs the command with umockdev's preload, which lets it see the emulated
// devices; this process answers their requests meanwhile.
int Run(char** command)
{
    test::AddUmockdevPreload();

    // Ctrl+C is for the command; this process must outlive it to clean up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);

    pid_t child = 0;
    const int error = posix_spawnp(&child, command[0], nullptr, &attributes, command, environ);
    posix_spawnattr_destroy(&attributes);
    if (error) {
        std::cerr << "usb-emulator: cannot run " << command[0] << ": " << std::strerror(error) << "\n";
        return 127;
    }
    Command = child;
    std::signal(SIGTERM, PassOn);
    std::signal(SIGHUP, PassOn);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) {
            std::cerr << "usb-emulator: lost " << command[0] << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    return ExitCodeOf(status);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: usb-emulator COMMAND [ARGUMENT...]\n"
                     "Runs COMMAND with two of the maker's devices emulated on the USB.\n";
        return 2;
    }
    const auto settingsFile = UsbSettingsPath();
    const UsbSettings settings = LoadUsbSettings(settingsFile);
    if (settings.VendorIds.empty()) {
        std::cerr << "usb-emulator: set the maker's vendor ID as VendorIDs in the [USB] section of \""
                  << settingsFile.string() << "\"; the emulated devices take the first one.\n";
        return 2;
    }
    const std::uint16_t vendorId = settings.VendorIds.front();
    test::UsbTestbed testbed;
    testbed.Plug({vendorId, 0x1234, "0000001A2B3C4D5E", 0x00});
    testbed.Plug({vendorId, 0x2001, "0123456789ABCDEF", 0x80});
    std::fprintf(stderr, "usb-emulator: devices %04x:1234 and %04x:2001 attached\n", vendorId, vendorId);
    return Run(argv + 1);
}
