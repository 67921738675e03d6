#include "Catalogue.h"
#include "SimulatedBus.h"
#include "support/CaseName.h"
#include "support/GeneratedInputs.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace skorvalin;
using skorvalin::test::HostileInput;

namespace skorvalin::test {

void PrintTo(const HostileInput& input, std::ostream* out) { *out << input.What; }

}  // namespace skorvalin::test

namespace {

// Each reader must still find the one valid section of a hostile file, without
// a crash. How much memory each takes per byte is measured by the benchmarks.
class HostileFile : public ::testing::TestWithParam<HostileInput> {
protected:
    std::filesystem::path Write(std::string_view validSection)
    {
        return Folder.Write("hostile.ini", GetParam().Make(validSection));
    }

    test::TestFolder Folder;
};

TEST_P(HostileFile, CatalogueKeepsTheValidProduct)
{
    const auto known = LoadKnownPIDs(Write("[ABCD]\nNom=Survivor\nFirmDef=survivor.hex\n"));
    const auto survivor = std::find_if(known.begin(), known.end(), [](const auto& p) { return p.PID == 0xABCD; });
    ASSERT_NE(survivor, known.end());
    EXPECT_EQ(survivor->Name(), "Survivor");
    EXPECT_EQ(survivor->Firmware(), "survivor.hex");
    EXPECT_TRUE(std::none_of(known.begin(), known.end(), [](const auto& p) { return p.Name() == "Impostor"; }));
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

}  // namespace
