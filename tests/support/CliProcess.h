#pragma once

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QStringList>

#include <optional>
#include <string>

namespace skorvalin::test {

struct CliResult {
    int Exit = -1;  // -1 when the program did not end by itself
    std::string Out;
    std::string Err;
};

// A copy of the built skorvalin-cli in a folder of its own, beside a catalogue,
// so that it reads the files that the test puts there; the folder is in
// `parent`.
class CliCopy {
public:
    explicit CliCopy(std::string_view catalogue, const std::filesystem::path& parent = ProgramsFolder());

    const TestFolder& Folder() const { return Files; }
    std::filesystem::path Executable() const { return Files.Path("skorvalin-cli"); }

    // Starts the program with these variables added to the environment. The
    // variables that choose its devices or its output are the test's alone,
    // and the program ends with the test program, however that ends. As
    // another user when `user` is given (by root, through setpriv).
    void Start(QProcess& process, const QStringList& arguments, const QProcessEnvironment& extra = {},
               std::optional<UserIds> user = std::nullopt) const;
    // The same, through another path to the program, such as a link to it.
    void StartAs(const std::filesystem::path& program, QProcess& process, const QStringList& arguments,
                 const QProcessEnvironment& extra = {}, std::optional<UserIds> user = std::nullopt) const;
    CliResult Run(const QStringList& arguments, const QProcessEnvironment& extra = {},
                  std::optional<UserIds> user = std::nullopt) const;

private:
    TestFolder Files;
};

// The next line the program writes on `channel`, without its line break, as
// soon as it is written; none when the program ends or 30 seconds pass first.
std::optional<std::string> NextLine(QProcess& process, QProcess::ProcessChannel channel);

// Waits for the program to end and collects what it wrote.
CliResult Finish(QProcess& process);

}  // namespace skorvalin::test
