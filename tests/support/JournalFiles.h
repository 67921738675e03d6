#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Journal files made as a collecting machine makes them: entries in the
// journal's export format, written into a journal file by
// systemd-journal-remote (Debian package systemd-journal-remote). For the
// tests and the benchmarks.

namespace skorvalin::test {

// One entry in export format: its time (microseconds since the epoch), then
// its "NAME=value" fields; a value with a line break in it is written in the
// format's binary form.
std::string ExportEntry(std::uint64_t time, const std::vector<std::string>& fields);

// Writes the export text in `exportFile` into the journal file `journal`,
// whose name ends in ".journal"; systemd-journal-remote may add files beside
// it, named after it, when one grows large. Empty when done; otherwise what
// went wrong. Gives up after `patienceMs`.
std::string WriteJournalFile(const std::filesystem::path& journal, const std::filesystem::path& exportFile,
                             int patienceMs = 60000);

}  // namespace skorvalin::test
