// Sends one watch event to the journal through the CLI's own code, for
// check-journal.sh to read back from a real journald:
//   journal-send MESSAGE JSON
// JSON is the event's object as `skorvalin-cli watch --json` prints it.

#include "Journal.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: journal-send MESSAGE JSON\n", stderr);
        return 2;
    }
    QJsonParseError error;
    const QJsonDocument event = QJsonDocument::fromJson(argv[2], &error);
    if (!event.isObject()) {
        std::fprintf(stderr, "journal-send: not a JSON object: %s\n", qPrintable(error.errorString()));
        return 2;
    }
    if (const int failed = skorvalin::cli::SendToJournal(event.object(), QString::fromUtf8(argv[1]))) {
        std::fprintf(stderr, "journal-send: %s\n", std::strerror(failed));
        return 1;
    }
    return 0;
}
