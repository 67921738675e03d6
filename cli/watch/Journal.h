#pragma once

#include "JournalWords.h"

#include <QJsonObject>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace skorvalin::cli {

// True when `descriptor` is the stream that systemd connected to the journal
// for this process: JOURNAL_STREAM then holds that stream's "device:inode".
// A descriptor redirected elsewhere, by a shell or a pipe, does not match,
// even when the variable is inherited.
bool StreamIsJournal(int descriptor);

// The fields of one watch event's journal entry, "NAME=value" each, from the
// event's object as `watch --json` prints it and its human line: MESSAGE,
// PRIORITY and MESSAGE_ID by kind of event, SYSLOG_IDENTIFIER, then the
// event's own values as SKORVALIN_* fields, each as the JSON gives it. A
// value that is null or missing gives no field, so that a query on a field
// finds only the entries that know it.
std::vector<std::string> JournalFields(const QJsonObject& event, const QString& message);

// Sends one watch event as one journal entry with those fields. 0, or the
// errno of the failed send.
int SendToJournal(const QJsonObject& event, const QString& message);

}  // namespace skorvalin::cli
