/*
 * Each request is read, checked against the blacklist and the grants, then handed to a per-contact
 * PictureDownloader kept in servers_ by lower-case sign. A channel's idle timer restarts on every
 * served request; when it fires, retire removes the entry and defers its destruction to the event
 * loop.
 */
#include "picture_server.h"

#include "codec/message_record.h"
#include "codec/share.h"
#include "core/handler_values.h"
#include "core/picture_requests.h"
#include "store/contact_store.h"
#include "store/picture_downloader.h"
#include "store/picture_grants.h"

namespace telmir {

PictureServer::PictureServer(const HandlerContext& context, ImageCache& cache, PictureGrants& grants,
                             QString imagesFolder, QString bindAddress, QObject* parent)
    : QObject(parent), context_(context), cache_(cache), grants_(grants), imagesFolder_(std::move(imagesFolder)),
      bindAddress_(std::move(bindAddress))
{ }

PictureServer::~PictureServer() = default;

bool PictureServer::allowed(const QString& sign, const QString& name) const
{
    ContactRecord own;
    const QString mine = context_.values.get()->ownSign;
    // Any name matching the own record's picture id, ignoring case, passes without a grant; an
    // empty own sign or id falls through to the grants.
    if (!mine.isEmpty() && context_.users.get(mine, own) && !own.pictureId().isEmpty()
        && own.pictureId().compare(name, Qt::CaseInsensitive) == 0)
        return true; // the avatar: every contact may show it
    return grants_.mayFetch(sign, name);
}

void PictureServer::serve(const QString& recordText)
{
    const MessageRecord record = MessageRecord::fromText(recordText);
    const QString sign = record.text(u"UserSign");
    ContactRecord contact;
    const std::optional<PictureRequest> request = readPictureRequest(context_, recordText);
    // The sign is looked up again here for its group; requests from the blacklist group are
    // dropped without a log entry.
    if (!request || !context_.users.get(sign, contact)
        || contact.groupName().compare(blacklistGroupName, Qt::CaseInsensitive) == 0)
        return;
    if (!allowed(contact.userSign(), request->name)) {
        writeLog(QStringLiteral("%1 asked for the picture %2, which was never sent to it; not served")
                     .arg(contact.userSign(), request->name));
        return;
    }
    Server* server = serverFor(contact.userSign(), request->address);
    if (!server)
        return;
    server->idle->start();
    server->channel->serve(request->name, request->address, request->port);
}

PictureServer::Server* PictureServer::serverFor(const QString& sign, const QString& address)
{
    const QString key = sign.toLower();
    // A known contact asking from the same stored address reuses its channel; a new address
    // retires the old one first, which also frees its slot for the count below.
    if (const auto found = servers_.find(key); found != servers_.end()) {
        if ((*found)->address == address)
            return found->get();
        retire(key); // the contact moved: a channel that expects the new address
    }
    if (servers_.size() >= MaxServers) {
        writeLog(QStringLiteral("A picture request of %1 waits: %2 contacts are being served already")
                     .arg(sign)
                     .arg(MaxServers));
        return nullptr;
    }
    auto server = std::make_shared<Server>();
    server->address = address;
    server->channel = std::make_unique<PictureDownloader>(cache_, imagesFolder_, bindAddress_);
    // A channel that could not open is dropped here and the request goes unanswered.
    if (!server->channel->isOpen())
        return nullptr;
    server->channel->bind(address);
    server->idle = std::make_unique<QTimer>();
    server->idle->setSingleShot(true);
    server->idle->setInterval(IdleMs);
    connect(server->idle.get(), &QTimer::timeout, this, [this, key] { retire(key); });
    servers_.insert(key, server);
    return server.get();
}

void PictureServer::retire(const QString& key)
{
    const std::shared_ptr<Server> server = servers_.take(key);
    if (!server)
        return;
    server->idle->stop();
    // Not inside the timer's own signal: the channel's threads are joined a moment later.
    QTimer::singleShot(0, this, [server] {});
}

} // namespace telmir
