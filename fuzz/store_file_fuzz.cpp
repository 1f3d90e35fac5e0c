// Whole files as a damaged or hostile disk holds them, through the real loaders: the contact
// store, the history store, the user settings and a text list. The first byte picks the file;
// a loader must either take the file or set it aside, and never read past what it holds.
// The files live on tmpfs and the stores are made once: a load replaces everything a store
// holds, and a store made per input would start and join its saving thread each time.
#include "codec/share.h"
#include "scratch_folder.h"
#include "store/contact_store.h"
#include "store/history_store.h"
#include "store/text_list_file.h"
#include "store/user_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

using namespace telmir;

namespace {

void writeFile(const QString& path, const std::uint8_t* data, std::size_t size)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        __builtin_trap();
    if (::write(file, data, size) != ssize_t(size))
        __builtin_trap();
    ::close(file);
}

// Without QDir: listing a folder through it costs more than the loaders themselves.
void emptyFolder(const char* path)
{
    DIR* folder = ::opendir(path);
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder))
        if (entry->d_type == DT_REG)
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    ::closedir(folder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir home(scratchFolderTemplate(QStringLiteral("store-fuzz")));
    static const bool ready = [] {
        initShare(QStringLiteral("127.0.0.1"));
        homeFolder = home.path();
        userFolderName = QStringLiteral("127.0.0.1");
        ensureFolder(userFolder());
        return true;
    }();
    (void)ready;
    static ContactStore users;
    static HistoryStore chats;
    if (size < 1)
        return 0;
    // Loaders set an unreadable file aside; start each input from an empty folder.
    static const QByteArray folderPath = QFile::encodeName(userFolder());
    emptyFolder(folderPath.constData());

    switch (data[0] % 4) {
    case 0: {
        writeFile(ContactStore::fileName(), data + 1, size - 1);
        users.load();
        for (const ContactRecord& record : users.allRecords())
            if (record.userSign().size() > 32 || record.nickName().size() > 32)
                __builtin_trap();
        users.clear(); // nothing is written back
        break;
    }
    case 1: {
        writeFile(HistoryStore::fileName(), data + 1, size - 1);
        chats.load();
        for (const HistoryRecord& record : chats.allRecords())
            if (record.text().size() > HistoryRecord::TextUnits)
                __builtin_trap();
        chats.clear();
        break;
    }
    case 2:
        writeFile(userSettingsFile(), data + 1, size - 1);
        settings = Settings(); // the defaults, not what the last input left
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
