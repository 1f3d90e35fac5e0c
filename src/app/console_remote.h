#pragma once
#include "core/event_bus.h"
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
class ScreenSource;
class X11InputInjector;

// Remote assistance in the console: asking for help (this display is shared), answering a
// request, and, as the assistant, saving the remote screen and sending keys and clicks.
// Sessions are keyed by the contact's sign, one per contact.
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

private:
    struct Entry {
        std::unique_ptr<RemoteSession> session;
        SubscriptionHandle subscription;
        RemotePicture picture;
        int updates = 0;
    };

    void request(const QString& sign);
    void open(const QString& sign, bool requester);
    void close(const QString& sign);
    // The session a command means: the named contact's, or the only (newest) one.
    Entry* pick(const QStringList& arguments, bool assistantOnly);
    QString name(const QString& sign) const;
    void typeKeys(RemoteSession& session, const QString& keys);

    CoreEngine& core_;
    FindContact findContact_;
    std::map<QString, Entry> sessions_;
    QString newest_;
    std::unique_ptr<ScreenSource> source_;
    std::unique_ptr<X11InputInjector> injector_;
    SubscriptionHandle allSubscription_;
};

} // namespace telmir
