// Saves presets and history through the library store until it is killed. After each save the
// store acknowledged, it prints one line, "P <id>" or "H <id>", so the parent knows what must
// survive; "ready" comes once the documents have loaded.
#include <unistd.h>

#include <QCoreApplication>

#include <QCoroTask>

#include "library/LibraryStore.h"
#include "library/Persistence.h"

using namespace lumerant;

namespace {

void say(const QByteArray &line)
{
    const QByteArray text = line + '\n';
    // One write(2) per line, unbuffered, so a kill never leaves half a line that counts.
    if (::write(STDOUT_FILENO, text.constData(), size_t(text.size())) != text.size())
        ::_exit(3);
}

QByteArray idText(const QUuid &id)
{
    return id.toByteArray(QUuid::WithoutBraces).toUpper();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    LibraryStore store{Persistence(QString::fromLocal8Bit(argv[1]))};
    QCoro::waitFor(store.loadPersistedContent());
    say("ready");
    for (qint64 index = 0;; ++index) {
        PromptPreset preset;
        preset.name = QStringLiteral("preset %1").arg(index);
        preset.prompt = QStringLiteral("prompt %1").arg(index);
        if (QCoro::waitFor(store.savePreset(preset)))
            say("P " + idText(preset.id));

        HistoryRecord record;
        record.prompt = QStringLiteral("run %1").arg(index);
        record.requestedCount = 1;
        record.successes = 1;
        record.outputPaths = QStringList{};
        record.outputFormat = ImageOutputFormat::png;
        if (QCoro::waitFor(store.addHistory(record)))
            say("H " + idText(record.id));
    }
}
