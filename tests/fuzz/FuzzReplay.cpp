#include "SystemFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Defined by the fuzz target that this driver is linked with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Feeds every input in the folders named on the command line through the fuzz
// target, one test per file, so that an input that once failed fails again
// here if the fault comes back. Files whose names start with a dot are not inputs.

namespace {

namespace fs = std::filesystem;

class ReplayInput : public ::testing::Test {
public:
    explicit ReplayInput(fs::path input) : Input(std::move(input)) {}

    void TestBody() override
    {
        std::string bytes;
        ASSERT_EQ(skorvalin::ReadSystemFile(Input, skorvalin::kMebibyte, bytes), 0) << Input;
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0)
            << Input;
    }

private:
    fs::path Input;
};

class NoInputs : public ::testing::Test {
public:
    explicit NoInputs(std::string why) : Why(std::move(why)) {}
    void TestBody() override { FAIL() << Why; }

private:
    std::string Why;
};

std::string TestName(const std::string& text)
{
    std::string name;
    for (const char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::vector<fs::path> InputsIn(const fs::path& folder)
{
    std::vector<fs::path> inputs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

template <class Factory>
void Register(const std::string& suite, const std::string& name, Factory factory)
{
    ::testing::RegisterTest(suite.c_str(), name.c_str(), nullptr, nullptr, __FILE__, __LINE__, factory);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path folder = argv[i];
        const std::string suite = TestName(folder.filename().string());
        if (!fs::is_directory(folder)) {
            Register(suite, "FolderExists",
                     [folder]() -> ::testing::Test* { return new NoInputs(folder.string() + " is no folder"); });
            continue;
        }
        for (const fs::path& input : InputsIn(folder)) {
            Register(suite, TestName(input.filename().string()),
                     [input]() -> ::testing::Test* { return new ReplayInput(input); });
            ++replayed;
        }
    }
    // A run that replays nothing would pass whatever the target does.
    if (replayed == 0)
        Register("Replay", "HasInputs", []() -> ::testing::Test* { return new NoInputs("no input to replay"); });
    return RUN_ALL_TESTS();
}
