// Whole files as a damaged or hostile disk holds them, through the real loaders: the contact
// store, the history store, the user settings and a text list. The first byte picks the file;
// a loader must either take the file or set it aside, and never read past what it holds.
#include "codec/share.h"
#include "store/contact_store.h"
#include "store/history_store.h"
#include "store/text_list_file.h"
#include "store/user_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace telmir;

namespace {

void writeFile(const QString& path, const std::uint8_t* data, std::size_t size)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir home;
    static const bool ready = [] {
        initShare(QStringLiteral("127.0.0.1"));
        homeFolder = home.path();
        userFolderName = QStringLiteral("127.0.0.1");
        ensureFolder(userFolder());
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    // Loaders set an unreadable file aside; start each input from an empty folder.
    QDir folder(userFolder());
    for (const QString& name : folder.entryList(QDir::Files))
        folder.remove(name);

    switch (data[0] % 4) {
    case 0: {
        writeFile(ContactStore::fileName(), data + 1, size - 1);
        ContactStore users;
        users.load();
        for (const ContactRecord& record : users.allRecords())
            if (record.userSign().size() > 32 || record.nickName().size() > 32)
                __builtin_trap();
        users.clear(); // nothing is written back
        break;
    }
    case 1: {
        writeFile(HistoryStore::fileName(), data + 1, size - 1);
        HistoryStore chats;
        chats.load();
        for (const HistoryRecord& record : chats.allRecords())
            if (record.text().size() > HistoryRecord::TextUnits)
                __builtin_trap();
        chats.clear();
        break;
    }
    case 2:
        writeFile(userSettingsFile(), data + 1, size - 1);
        loadUserSettings();
        break;
    default: {
        const QString path = userFolder() + QStringLiteral("/message.txt");
        writeFile(path, data + 1, size - 1);
        QStringList list;
        loadTextList(path, list);
        break;
    }
    }
    return 0;
}
