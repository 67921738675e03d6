#include "JsonSchema.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace skorvalin::test {

namespace {

constexpr int kPatienceMs = 30000;

// Checks the schema itself first, so that a schema that no longer means what
// it says fails every test rather than letting documents through. A fault
// under oneOf or anyOf is given by its closest branch.
constexpr char kValidator[] = R"(
import json, sys
from jsonschema import Draft202012Validator
from jsonschema.exceptions import best_match

with open(sys.argv[1], encoding="utf-8") as file:
    schema = json.load(file)
Draft202012Validator.check_schema(schema)
try:
    document = json.loads(sys.stdin.buffer.read())
except ValueError as error:
    sys.exit("not JSON: %s" % error)
faults = sorted(Draft202012Validator(schema).iter_errors(document), key=lambda fault: list(map(str, fault.absolute_path)))
for fault in faults:
    while fault.context:
        fault = best_match(fault.context)
    print("/" + "/".join(map(str, fault.absolute_path)) + ": " + fault.message[:400])
sys.exit(1 if faults else 0)
)";

}  // namespace

std::string SchemaFaults(const QByteArray& json, const char* command)
{
    const QString schema = QStringLiteral(SKORVALIN_SCHEMA_DIR "/%1.json").arg(QLatin1String(command));
    QProcess validator;
    validator.start(QStringLiteral(SKORVALIN_PYTHON3), {QStringLiteral("-c"), QString::fromLatin1(kValidator), schema});
    if (!validator.waitForStarted(kPatienceMs))
        return "the validator " SKORVALIN_PYTHON3 " did not start: " + validator.errorString().toStdString();
    validator.write(json);
    validator.closeWriteChannel();
    if (!validator.waitForFinished(kPatienceMs)) {
        validator.kill();
        validator.waitForFinished(kPatienceMs);
        return "the validator did not finish within " + std::to_string(kPatienceMs / 1000) + " seconds";
    }
    if (validator.exitStatus() == QProcess::NormalExit && validator.exitCode() == 0)
        return {};
    const std::string said = (validator.readAllStandardOutput() + validator.readAllStandardError()).toStdString();
    return said.empty() ? "the validator failed without a word" : said;
}

void ExpectMatchesSchema(const QByteArray& json, const char* command)
{
    const std::string faults = SchemaFaults(json, command);
    EXPECT_TRUE(faults.empty()) << "the " << command << " output does not match its JSON Schema:\n"
                                << faults << "in:\n" << json.toStdString();
}

}  // namespace skorvalin::test
