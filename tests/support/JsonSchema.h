#pragma once

#include <QByteArray>

#include <string>

namespace skorvalin::test {

// What the JSON Schema of a command's --json output, as the package installs
// it, finds wrong with `json`: one line per fault, naming where it is; empty
// when the document matches. `command` is list, get-speed, set-speed, doctor,
// or watch for one of its lines. The validator is python3-jsonschema, given a
// deadline; a validator that cannot run is a fault too.
std::string SchemaFaults(const QByteArray& json, const char* command);

// Fails the running test with the faults unless `json` matches.
void ExpectMatchesSchema(const QByteArray& json, const char* command);

}  // namespace skorvalin::test
