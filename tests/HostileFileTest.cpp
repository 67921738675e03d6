#include "catalogue/Catalogue.h"
#include "simulated/SimulatedBus.h"
#include "SystemFile.h"
#include "UsbSettings.h"
#include "support/DiagnosticLog.h"
#include "support/CaseName.h"
#include "support/GeneratedInputs.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace skorvalin;
using skorvalin::test::HostileInput;

namespace skorvalin::test {

void PrintTo(const HostileInput& input, std::ostream* out) { *out << input.What; }

}  // namespace skorvalin::test

namespace {

// Each reader must still find the one valid section of a hostile file, without
// a crash. Small files show each fault; what large ones cost in time and
// memory is measured by the benchmarks (skorvalin_bench's Hostile* cases).
class HostileFile : public ::testing::TestWithParam<HostileInput> {
protected:
    std::filesystem::path Write(std::string_view validSection)
    {
        return Folder.Write("hostile.ini", GetParam().Make(validSection, test::HostileSize::Small));
    }

    test::TestFolder Folder;
};

TEST_P(HostileFile, CatalogueKeepsTheValidProduct)
{
    const auto known = LoadKnownPIDs(Write("[ABCD]\nNom=Survivor\nFirmDef=survivor.hex\n"));
    const auto survivor = std::find_if(known.begin(), known.end(), [](const auto& p) { return p.PID == 0xABCD; });
    ASSERT_NE(survivor, known.end());
    EXPECT_EQ(survivor->Name, "Survivor");
    EXPECT_EQ(survivor->Firmware, "survivor.hex");
    EXPECT_TRUE(std::none_of(known.begin(), known.end(), [](const auto& p) { return p.Name == "Impostor"; }));
}

TEST_P(HostileFile, SimulatedBusKeepsTheValidDevice)
{
    SimulatedBus bus(Write("[Device 5]\nProductID=0x1234\nSerialNumber=0x77\n"));
    EXPECT_EQ(bus.GetDevices(), 1u << 5);
    std::uint32_t pid = 0;
    std::uint64_t serialNumber = 0;
    EXPECT_EQ(bus.QueryDeviceInfo(5, &pid, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(pid, 0x1234u);
    EXPECT_EQ(bus.GetDeviceSerialNumber(5, &serialNumber), 0u);
    EXPECT_EQ(serialNumber, 0x77u);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileFile, ::testing::ValuesIn(test::HostileInputs()), test::CaseName());

// Paths that are no regular file: each reader refuses them at once, where
// reading /dev/zero would fill the memory and opening a FIFO would wait for ever.
struct SpecialFile {
    const char* What;
    std::filesystem::path (*Make)(const test::TestFolder& folder);
};

class SpecialFiles : public ::testing::TestWithParam<SpecialFile> {
protected:
    test::TestFolder Folder;
};

TEST_P(SpecialFiles, AreRefusedByEveryReader)
{
    const std::filesystem::path path = GetParam().Make(Folder);
    const LoadedCatalogue catalogue = LoadCatalogue(path);
    EXPECT_TRUE(catalogue.Products.empty());
    EXPECT_EQ(catalogue.ReadError, kNotARegularFile);

    test::DiagnosticLog messages;
    SimulatedBus bus(path, messages.Sink());
    EXPECT_EQ(bus.GetDevices(), 0u);
    EXPECT_TRUE(messages.Has(DiagnosticCause::DeviceFileUnreadable));
    EXPECT_NE(messages.Text().find(": Not a regular file; no devices are attached."), std::string::npos) << messages.Text();

    EXPECT_EQ(LoadUsbSettings(path).ReadError, kNotARegularFile);
}

INSTANTIATE_TEST_SUITE_P(Paths, SpecialFiles, ::testing::Values(
    SpecialFile{"endless device", [](const test::TestFolder&) { return std::filesystem::path("/dev/zero"); }},
    SpecialFile{"FIFO without a writer", [](const test::TestFolder& folder) {
        const auto path = folder.Path("fifo.ini");
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }},
    SpecialFile{"folder", [](const test::TestFolder& folder) {
        std::filesystem::create_directory(folder.Path("folder.ini"));
        return folder.Path("folder.ini");
    }}), test::CaseName());

// A valid section at the end of a sparse file just above a reader's limit:
// it costs no disk, but a reader without the limit would read it all.
std::filesystem::path SectionAfter(const test::TestFolder& folder, std::uint64_t size, std::string_view section)
{
    const auto path = folder.Write("large.ini", "");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const std::string text = "\n" + std::string(section);
    EXPECT_EQ(::pwrite(fd, text.data(), text.size(), off_t(size - text.size())), ssize_t(text.size()));
    ::close(fd);
    return path;
}

TEST(LargeFile, AboveItsLimitTheDeviceFileIsRefusedWithTheLimitNamed)
{
    test::TestFolder folder;
    test::DiagnosticLog messages;
    SimulatedBus bus(SectionAfter(folder, kMaxDeviceFileSize + 1, "[Device 5]\nProductID=1\n"), messages.Sink());
    EXPECT_EQ(bus.GetDevices(), 0u);
    EXPECT_NE(messages.Text().find(": Larger than the limit of 64 MiB; no devices are attached."), std::string::npos)
        << messages.Text();
}

TEST(LargeFile, AboveItsLimitTheCatalogueIsRefused)
{
    test::TestFolder folder;
    const LoadedCatalogue catalogue =
        LoadCatalogue(SectionAfter(folder, kMaxCatalogueFileSize + 1, "[ABCD]\nNom=Hidden\n"));
    EXPECT_TRUE(catalogue.Products.empty());
    EXPECT_EQ(catalogue.ReadError, kFileTooLarge);
}

}  // namespace
