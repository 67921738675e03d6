/*
 * Sets the speed mode of devices as they are plugged in and records each event. Run scans once,
 * then sleeps in poll until the device watch or the stop descriptor wakes it. Each Scan compares
 * the devices found with those of the scan before, prints the ones that left and passes the new
 * ones to Handle. Every record goes through Print, which also sets the OutputLost that makes Done
 * end the loop.
 */
#include "Watch.h"

#include "AccessAdvice.h"
#include "Journal.h"
#include "JournalWords.h"
#include "Json.h"
#include "Output.h"
#include "ResultLine.h"
#include "SpeedMode.h"
#include "SystemErrorText.h"
#include "Text.h"

#include <QDateTime>
#include <QJsonDocument>

#include <poll.h>

#include <cerrno>

namespace skorvalin::cli {

Watch::Watch(DeviceLibrary& library, DeviceWatch& changes, std::vector<TKnownPIDData> known,
             DiagnosticPrinter& diagnostics, QTextStream& out, QTextStream& err, WatchOptions options)
    : Library(library), Changes(changes), Known(std::move(known)), Diagnostics(diagnostics), Out(out), Err(err),
      Options(options)
{
}

// Handled includes the failures, so with a count of 3, two devices set and one failed end the
// watch.
bool Watch::Done() const { return OutputLost || (Options.Count && Handled >= *Options.Count); }

ExitStatus Watch::Run(int stop)
{
    Changes.TakeChanges();  // what happened before the first scan is in it
    // With NewOnly the devices already attached are only remembered, as the base for later
    // comparisons.
    Scan(!Options.NewOnly);
    if (!Done()) {
        Err << "skorvalin-cli: watching for devices to set to " << SpeedModeText(Options.SpeedMode)
            << "; Ctrl+C ends\n";
        Err.flush();
    }
    while (!Done()) {
        // Built anew each round from the descriptors that Changes gives at that moment. The stop
        // descriptor goes in last, which is what lets waiting.back() find it below.
        std::vector<pollfd> waiting;
        for (const int descriptor : Changes.Descriptors())
            waiting.push_back({descriptor, POLLIN, 0});
        if (stop >= 0)
            waiting.push_back({stop, POLLIN, 0});
        if (::poll(waiting.data(), nfds_t(waiting.size()), -1) < 0) {
            // A caught stop signal also interrupts poll. Going round again is enough, since its
            // byte is in the pipe and the next poll returns at once.
            if (errno == EINTR)
                continue;
            // Watch cannot go on; a service should show it as failed.
            Err << "skorvalin-cli: waiting for devices failed: " << FailureText(StatusCode(errno)) << '\n';
            PrintSummary();
            return kCannotWatch;
        }
        // Looked at before the changes, so that no further device is touched once a stop has been
        // asked for.
        if (stop >= 0 && waiting.back().revents)
            break;
        if (Changes.TakeChanges())
            Scan(true);
    }
    PrintSummary();
    return Failed || OutputLost ? kFailed : kSucceeded;
}

void Watch::PrintSummary()
{
    Print({{"event", QString::fromUtf8(WordsOf(WatchEvent::Summary).Word)}, {"handled", Handled}, {"failed", Failed}},
          QStringLiteral("watch: %1 device(s) handled, %2 failed").arg(Handled).arg(Failed));
}

void Watch::Scan(bool handleNew)
{
    Diagnostics.BeginScan();
    ForgetDevices(Library);
    std::vector<ListedDevice> devices = DetectDevices(Library, Known);
    std::vector<DeviceIdentity> identities;
    for (ListedDevice& device : devices) {
        // Every device's serial number, so that devices of an unknown product are told apart as well.
        EnsureSerial(Library, device);
        identities.push_back(IdentityOf(Library, device));
    }
    // Left holds indexes into the previous scan and Arrived into the new one. Present and
    // PresentIdentities may therefore be replaced only after both loops.
    const DeviceTurnover turnover = CompareScans(PresentIdentities, identities);
    for (const std::size_t gone : turnover.Left) {
        QJsonObject object = DeviceJson(Present[gone]);
        object["event"] = QString::fromUtf8(WordsOf(WatchEvent::Left).Word);
        Print(object, DeviceLabel(Present[gone]) + QStringLiteral(": unplugged"));
    }
    // Done is asked before each device, so a count of 1 with two arrivals sets only the first. The
    // second is still remembered as present.
    for (const std::size_t arrived : turnover.Arrived)
        if (handleNew && !Done())
            Handle(devices[arrived]);
    Present = std::move(devices);
    PresentIdentities = std::move(identities);
}

// A device that fails is counted and reported but not retried here; it comes back only when a
// later scan lists it as arrived.
void Watch::Handle(ListedDevice& device)
{
    const SpeedModeSetting setting = SetSpeedMode(Library, device.Entry.DeviceIndex, Options.SpeedMode);
    ++Handled;
    if (!setting.Succeeded())
        ++Failed;
    QJsonObject object = DeviceJson(device);
    object["event"] = QString::fromUtf8(WordsOf(setting.Succeeded() ? WatchEvent::Set : WatchEvent::Failed).Word);
    AddSettingJson(object, setting);
    Print(object, DeviceLabel(device) + QStringLiteral(": ") + SettingText(setting));
    if (IsAccessDenied(setting.FailedStatus())) {
        // After the line it explains, and naming its device, since a log may hold many.
        Err << "skorvalin-cli: " << Echo(DeviceLabel(device)) << ": " << AccessAdvice(Diagnostics.Messages()) << '\n';
        Err.flush();
    }
}

void Watch::Print(QJsonObject object, const QString& text)
{
    // The journal keeps its own time for each entry.
    if (Options.Journal && !JournalFailed)
        if (const int error = SendToJournal(object, text)) {
            // Stays set for the rest of the run, so the journal is tried no more and this message
            // appears once.
            JournalFailed = true;
            Err << "skorvalin-cli: cannot write to the journal: " << FailureText(StatusCode(error))
                << "; the events go to standard output only\n";
            Err.flush();
        }
    // After a journal failure the lines are printed even when they were not asked for, beginning
    // with the event that could not be sent.
    if (!Options.Lines && !JournalFailed)
        return;
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QString record;
    if (Options.Json) {
        // Added after the journal has had the object, and to this function's own copy, so the
        // caller's object stays unchanged.
        object["time"] = time;
        record = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n';
    } else {
        record = time + u' ' + text + u'\n';
    }
    // A device set with no record is a record lost: no other device is
    // touched, and every record left goes to standard error.
    if (!WriteRecord(Out, Err, record, OutputLost ? u"" : u"watch stops: "))
        OutputLost = true;
}

}  // namespace skorvalin::cli
