/*
 * Checks a command's JSON against its schema and returns the faults as text. SchemaFaults first
 * asks a validator listening on a local socket, which saves starting Python for each document, and
 * starts one of its own when no answer comes. An empty string means a match throughout, so every
 * failure to validate must carry some text.
 */
#include "JsonSchema.h"

#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

namespace skorvalin::test {

namespace {

constexpr int kPatienceMs = 30000;

QString SchemaPath(const char* command)
{
    return QStringLiteral(SKORVALIN_SCHEMA_DIR "/%1.json").arg(QLatin1String(command));
}

// The answer of the validator that the test run keeps listening (the ctest
// fixture json_validator), or nothing where none answers, as when a test
// program is run by hand.
std::optional<std::string> AskListeningValidator(const QByteArray& json, const QString& schema)
{
    QLocalSocket validator;
    validator.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    validator.connectToServer(QStringLiteral(SKORVALIN_VALIDATOR_SOCKET));
    if (!validator.waitForConnected(kPatienceMs))
        return std::nullopt;
    // The request is the schema's path on one line, the document's size in bytes on the next, then
    // the document itself, which may contain line breaks.
    validator.write(schema.toUtf8() + '\n' + QByteArray::number(json.size()) + '\n' + json);
    QByteArray answer;
    // Reads until the validator closes the connection or stays silent for the whole patience; an
    // answer may come in several pieces.
    while (validator.waitForReadyRead(kPatienceMs))
        answer += validator.readAll();
    answer += validator.readAll();
    if (answer == "ok\n")
        return std::string();
    // Drops the 7 characters of "faults\n" and keeps the messages.
    if (answer.startsWith("faults\n"))
        return answer.mid(7).toStdString();
    // One that stopped while asked, being idle for long, gave no answer.
    if (answer.isEmpty())
        return std::nullopt;
    return "the listening validator answered: " + answer.left(400).toStdString();
}

std::string RunValidator(const QByteArray& json, const QString& schema)
{
    QProcess validator;
    validator.start(QStringLiteral(SKORVALIN_PYTHON3), {QStringLiteral(SKORVALIN_VALIDATOR), schema});
    if (!validator.waitForStarted(kPatienceMs))
        return "the validator " SKORVALIN_PYTHON3 " did not start: " + validator.errorString().toStdString();
    validator.write(json);
    // Gives the validator the end of its input; one that reads to the end would otherwise wait
    // until the deadline.
    validator.closeWriteChannel();
    if (!validator.waitForFinished(kPatienceMs)) {
        validator.kill();
        validator.waitForFinished(kPatienceMs);
        return "the validator did not finish within " + std::to_string(kPatienceMs / 1000) + " seconds";
    }
    if (validator.exitStatus() == QProcess::NormalExit && validator.exitCode() == 0)
        return {};
    const std::string messages = (validator.readAllStandardOutput() + validator.readAllStandardError()).toStdString();
    // Without this text, a silent failure would return an empty string and pass for a match.
    return messages.empty() ? "the validator failed without a word" : messages;
}

}  // namespace

std::string SchemaFaults(const QByteArray& json, const char* command)
{
    const QString schema = SchemaPath(command);
    // Tests whether there was an answer, not whether it has text: an empty answer is a match and
    // must not start a second validator.
    if (auto answer = AskListeningValidator(json, schema))
        return *answer;
    return RunValidator(json, schema);
}

void ExpectMatchesSchema(const QByteArray& json, const char* command)
{
    const std::string faults = SchemaFaults(json, command);
    EXPECT_TRUE(faults.empty()) << "the " << command << " output does not match its JSON Schema:\n"
                                << faults << "in:\n" << json.toStdString();
}

}  // namespace skorvalin::test
