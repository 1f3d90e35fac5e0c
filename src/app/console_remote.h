#pragma once
#include "remote/remote_picture.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace telmir {

class ContactRecord;
class CoreEngine;
class RemoteSession;
class RemoteSessions;

// Remote assistance in the console: asking for help (this display is shared), answering a
// request, and, as the assistant, saving the remote screen and sending keys and clicks.
class ConsoleRemote : public QObject {
    Q_OBJECT
public:
    using Run = std::function<void(const QStringList& arguments, const QString& rest)>;
    using AddCommand = std::function<void(const QString& name, const QString& arguments, const QString& help, Run run)>;
    using FindContact = std::function<bool(const QString& name, ContactRecord& contact)>;

    ConsoleRemote(CoreEngine& core, const AddCommand& addCommand, FindContact findContact);
    ~ConsoleRemote() override;

    // A contact asked this user for assistance.
    void offered(const QString& sign);
    // Whether /accept, /refuse or /stop with these arguments is for a remote-assistance session.
    bool takes(const QStringList& arguments) const;
    // The contacts of the sessions that are open (waiting or running).
    const QStringList& sessionSigns() const { return open_; }

private:
    // What the assistant has seen of the remote screen.
    struct View {
        RemotePicture picture;
        int updates = 0;
    };

    void opened(RemoteSession& session);
    // The session a command means: the named contact's, or the only (newest) one.
    RemoteSession* pick(const QStringList& arguments, bool assistantOnly);
    QString name(const QString& sign) const;
    void typeKeys(RemoteSession& session, const QString& keys);

    CoreEngine& core_;
    FindContact findContact_;
    std::unique_ptr<RemoteSessions> sessions_;
    std::map<QString, View> views_;
    QString newest_;
    QStringList open_;
};

} // namespace telmir
