#include "Doctor.h"

#include "ExitStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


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

// "<text>. To do: <remedy>". A text may end a sentence of its own, as what
// the library says does, and gets no second full stop.
QString TextAndRemedy(const CheckResult& result)
{
    if (result.Remedy.isEmpty())
        return result.Text;
    QString text = result.Text;
    if (text.endsWith(u'.'))
        text.chop(1);
    return text + QStringLiteral(". To do: ") + result.Remedy;
}

void PrintText(const std::vector<CheckResult>& results, QTextStream& out)
{
    for (const CheckResult& result : results) {
        // Failures in capitals, so that they stand out in a column of "passed".
        const QString state = result.State == CheckState::Failed ? QStringLiteral("FAILED") : StateName(result.State);
        out << state.leftJustified(8) << result.Check << ": " << TextAndRemedy(result) << '\n';
    }
}

struct Counts {
    qsizetype Failed = 0;
    qsizetype Skipped = 0;
};

Counts Count(const std::vector<CheckResult>& results)
{
    Counts counts;
    for (const CheckResult& result : results) {
        counts.Failed += result.State == CheckState::Failed;
        counts.Skipped += result.State == CheckState::Skipped;
    }
    return counts;
}

void PrintJson(const std::vector<CheckResult>& results, const Counts& counts, QTextStream& out)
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
    out << QJsonDocument(QJsonObject{{"passed", counts.Failed == 0},
                                     {"failed", counts.Failed},
                                     {"skipped", counts.Skipped},
                                     {"checks", checks}})
               .toJson(QJsonDocument::Indented);
}

}  // namespace

int Doctor(const DoctorPlaces& places, bool json, QTextStream& out, QTextStream& err)
{
    const std::vector<CheckResult> results = RunChecks(places);
    const Counts counts = Count(results);
    if (json)
        PrintJson(results, counts, out);
    else
        PrintText(results, out);
    // A check is skipped for want of what a failed one should have given, or
    // because simulated devices leave the USB alone: only failures need a word.
    if (counts.Failed != 0)
        err << "skorvalin-cli: doctor: " << counts.Failed << " failed, " << counts.Skipped << " skipped, of "
            << results.size() << " checks.\n";
    return counts.Failed == 0 ? kSucceeded : kFailed;
}

int Doctor(bool json, QTextStream& out, QTextStream& err) { return Doctor(InstalledPlaces(), json, out, err); }

}  // namespace skorvalin::cli
