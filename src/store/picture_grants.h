#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>

namespace telmir {

class HistoryStore;

// Who may fetch which picture from this user: a picture sent in a message may be fetched by
// the contact it was sent to, and by nobody else. Kept in userFolder()/picture_grants.json,
// rewritten atomically on every change, so the grants outlive the chat and the program.
class PictureGrants {
public:
    static QString fileName(); // userFolder()/picture_grants.json

    // Reads the file. Without one, the grants are made from the history: every picture in a
    // message the user sent, to its contact. A file that cannot be read is kept aside.
    void load(const HistoryStore& chats);
    void clear(); // in memory only; the file is no longer written

    // The contact may fetch every picture named in the text (a message sent to it).
    void grantPicturesIn(const QString& sign, const QString& text);
    bool mayFetch(const QString& sign, const QString& pictureName) const;
    int count() const; // pictures with at least one contact

private:
    bool addLocked(const QString& sign, const QStringList& names); // true when something was new
    void saveLocked() const;

    mutable std::mutex mutex_;
    QHash<QString, QSet<QString>> grants_; // lower-case picture name -> lower-case signs
    QString attachedFile_;
};

} // namespace telmir
