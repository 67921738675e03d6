/*
 * Runs the set-up checks, prints their results as lines or as one JSON object, and turns them into
 * an exit status. Doctor has the complete list from RunChecks before it prints anything, and both
 * printers only read it. The shorter Doctor fills in the installed places and hands over to the
 * other.
 */
#include "Doctor.h"

#include "ExitStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace skorvalin::cli {

namespace {

QString StateName(CheckState state)
{
    switch (state) {
    case CheckState::Passed:
        return QStringLiteral("passed");
    case CheckState::Failed:
        return QStringLiteral("failed");
    case CheckState::Skipped:
        return QStringLiteral("skipped");
    }
    return {};
}

void PrintText(const std::vector<CheckResult>& results, QTextStream& out)
{
    for (const CheckResult& result : results) {
        // Failures in capitals, so that they stand out in a column of "passed".
        const QString state = result.State == CheckState::Failed ? QStringLiteral("FAILED") : StateName(result.State);
        // Padding to 8 leaves two spaces after "passed" and one after "skipped", so the check
        // names start in one column.
        out << state.leftJustified(8) << result.Check << ": " << result.Text;
        if (!result.Remedy.isEmpty())
            out << ". To do: " << result.Remedy;
        out << '\n';
    }
}

void PrintJson(const std::vector<CheckResult>& results, bool passed, QTextStream& out)
{
    QJsonArray checks;
    for (const CheckResult& result : results) {
        QJsonObject check{{"check", result.Check}, {"state", StateName(result.State)}, {"text", result.Text}};
        if (!result.Device.isEmpty())
            check.insert("device", result.Device);
        if (!result.Remedy.isEmpty())
            check.insert("remedy", result.Remedy);
        checks.append(check);
    }
    out << QJsonDocument(QJsonObject{{"passed", passed}, {"checks", checks}}).toJson(QJsonDocument::Indented);
}

}  // namespace

int Doctor(const DoctorPlaces& places, bool json, QTextStream& out, QTextStream& err)
{
    const std::vector<CheckResult> results = RunChecks(places);
    // Skipped checks count as well: one failed and one skipped among nine give "2 of 9", and a
    // single skipped one is enough for kFailed.
    const auto failed = std::count_if(results.begin(), results.end(),
                                      [](const CheckResult& result) { return result.State != CheckState::Passed; });
    if (json)
        PrintJson(results, failed == 0, out);
    else
        PrintText(results, out);
    // Goes to err in both formats, so that out holds nothing but the JSON.
    if (failed != 0)
        err << "skorvalin-cli: doctor: " << failed << " of " << results.size() << " checks did not pass.\n";
    return failed == 0 ? kSucceeded : kFailed;
}

int Doctor(bool json, QTextStream& out, QTextStream& err) { return Doctor(InstalledPlaces(), json, out, err); }

}  // namespace skorvalin::cli
