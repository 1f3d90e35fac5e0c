/*
 * Sets up and tears down the engine's services and moves message records between the core UDP port
 * and the protocol handlers. start() creates the stores, the endpoint, the paced sender and the
 * event bus, then loads the program settings and the user's data. Only after those succeed does it
 * create the picture server, the analyzer and the presence watch and set active_. Incoming
 * datagrams go from the endpoint's receive callback to the analyzer; outgoing records are encoded
 * and either sent at once on the calling thread or queued on the paced sender. shutdown() undoes
 * this in an order that lets worker threads finish before the objects they use are freed.
 */
#include "core_engine.h"

#include "codec/share.h"
#include "codec/wire_text.h"
#include "codec/message_record.h"
#include "core/event_codes.h"
#include "core/friend_info_handler.h"
#include "core/file_transfer_handler.h"
#include "core/front_end.h"
#include "core/own_address_watcher.h"
#include "core/media_handler.h"
#include "core/message_handler.h"
#include "core/presence_handler.h"
#include "core/remote_handler.h"
#include "store/store_file.h"
#include "core/service_registry.h"
#include "store/history_store.h"
#include "store/contact_store.h"
#include "store/image_cache.h"
#include "store/outbox.h"
#include "store/picture_grants.h"
#include "core/picture_server.h"
#include "core/presence_watch.h"
#include "store/program_settings.h"
#include "store/settings_saver.h"
#include "store/user_settings.h"
#include "store/autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <unistd.h>

namespace telmir {

namespace {

// The FriendInfo probe that sweepSubnet builds once and then queues to every host of a prefix.
QString sweepProbe() { return telmir::MessageBuilder(telmir::Function::FriendInfo, telmir::Operation::Probe).text(); }

} // namespace

CoreEngine::CoreEngine() = default;

// shutdown() returns early when the endpoint, the bus and the analyzer are all gone, so destroying
// an engine that was already shut down, or never started, does no second teardown.
CoreEngine::~CoreEngine() { shutdown(); }

bool CoreEngine::start(const CoreOptions& options, QString* error)
{
    // Cleared first so that the notices taken below hold only what this start found.
    clearDataNotices(); // what this start finds, and what this run cannot write
    users_ = std::make_unique<ContactStore>();
    chats_ = std::make_unique<HistoryStore>();
    images_ = std::make_unique<ImageCache>();
    outbox_ = std::make_unique<Outbox>();
    grants_ = std::make_unique<PictureGrants>();
    // The registry holds plain pointers to objects the engine owns; shutdown clears each one only
    // while it still points at this engine's object.
    services.users = users_.get();
    services.chats = chats_.get();
    services.images = images_.get();
    services.core = this;
    endpoint_ = std::make_unique<UdpEndpoint>();
    // Datagrams may arrive from here on, but doUdpReceive drops them until active_ is set near the
    // end of start().
    endpoint_->onReceive = [this](const char* buffer, std::uint16_t length, const PeerAddress& peer) {
        doUdpReceive(buffer, length, peer);
    };
    // The paced sender keeps a reference to the endpoint, so shutdown frees it before the
    // endpoint.
    pacedSender_ = std::make_unique<PacedSender>(*endpoint_);

    events_ = std::make_unique<EventBus>();
    services.events = events_.get();
    // Events of class tcCore go to doCoreEvent; shutdown unsubscribes after delivering what is
    // pending.
    coreSubscription_ = events_->subscribe(tcCore, {}, [this](const Event& data) { doCoreEvent(data); });
    events_->setStatus(true);

    loadProgramSettings(QCoreApplication::applicationFilePath());
    // An unreadable program settings file stops the start before the port is opened;
    // startCompleted_ stays false, so shutdown writes nothing back.
    if (stopForUnreadableFiles(error))
        return false;
    // Also fails when the user's record cannot be created; the message names the port actually
    // chosen, which may be the --port value.
    if (!openCorePort(options)) {
        startNotices_ = takeDataNotices();
        if (error)
            *error = QStringLiteral("The core port %1 on %2 cannot be used, or the user's folder cannot be written.")
                         .arg(corePort_)
                         .arg(options.bindAddress);
        return false;
    }
    addOwnSubnet(localAddress);
    // The result is kept because an unreadable file must win: stopForUnreadableFiles replaces
    // `error` with the list of those files.
    const bool loaded = loadUserData(error);
    if (stopForUnreadableFiles(error))
        return false;
    if (!loaded) {
        startNotices_ = takeDataNotices();
        return false;
    }
    // Runs only after a successful load, so read-only folders are reported along with what the
    // load found.
    noteFoldersThatCannotBeWritten();
    startNotices_ = takeDataNotices();
    // From here on a changed setting is written at once, not only at an orderly exit.
    settingsSaver_ = std::make_unique<SettingsSaver>();
    // Datagrams are taken from now on: everything the handlers read is in place.
    // Every later copy of a picture reaches the windows that wait for it.
    images_->setPictureAdded(
        [events = events_.get()](const QString& name) { events->postToAll(evPictureArrived, {}, name); });
    pictureServer_ = std::make_unique<PictureServer>(handlerContext(), *images_, *grants_, userImagesFolder(),
                                                     bindAddress_);
    // The handlers are registered before active_ is set, so the first datagram accepted already
    // has a handler.
    startAnalyzer();
    active_ = true;
    startPresenceWatch();
    // From here on shutdown saves the user's data and the program settings.
    startCompleted_ = true;
    if (options.followAddressChanges) {
        // The watcher is the connection's context object, so resetting it in shutdown also removes
        // the connection.
        addressWatcher_ = std::make_unique<OwnAddressWatcher>();
        QObject::connect(addressWatcher_.get(), &OwnAddressWatcher::changed, addressWatcher_.get(),
                         [this] { ownAddressMayHaveChanged(); });
    }
    return true;
}

void CoreEngine::ownAddressMayHaveChanged()
{
    // Ignored before start() has finished and after shutdown has begun.
    if (!active_)
        return;
    const OwnAddressChoice choice = currentOwnAddressChoice(localHostName);
    const bool moved = choice.address != localAddress;
    // The choice is stored even when the address is unchanged; only a new address is announced.
    ownAddressChoice = choice;
    if (!moved)
        return;
    // The user's folder and sign stay those of the start until the next one.
    localAddress = choice.address;
    addOwnSubnet(localAddress);
    // The own record carries the new address, which announceStatus sends to every contact.
    users_->modify(values_.get()->ownSign, [&](ContactRecord& own) { own.setLanIp(localAddress); });
    writeLog(ownAddressText(choice));
    if (services.frontEnd)
        services.frontEnd->ownAddressChanged(choice);
    // Contacts take a sender's address from its announcement.
    announceStatus(telmir::Operation::Online);
}

bool CoreEngine::stopForUnreadableFiles(QString* error)
{
    if (!hasUnreadableData())
        return false;
    // Every pending notice is kept for the front end, but only Unreadable ones go into `error`,
    // one per line.
    startNotices_ = takeDataNotices();
    QStringList causes;
    for (const DataNotice& notice : startNotices_)
        if (notice.kind == DataNotice::Kind::Unreadable)
            causes.append(dataNoticeText(notice));
    if (error)
        *error = causes.join(QLatin1Char('\n'));
    return true;
}

void CoreEngine::noteFoldersThatCannotBeWritten()
{
    QStringList folders;
    // The three folders are compared after cleanPath, so one folder reached by two paths is tested
    // and reported once.
    for (const QString& folder : {userFolder(), userDataFolder(), QFileInfo(programSettingsFile()).absolutePath()}) {
        const QString clean = QDir::cleanPath(folder);
        // access() asks the kernel: a read-only mount counts, and root's rights too.
        if (!folders.contains(clean) && ::access(QFile::encodeName(clean).constData(), W_OK) != 0)
            folders.append(clean);
    }
    for (const QString& folder : folders)
        noteDataNotice({DataNotice::Kind::FolderReadOnly, folder, {}, 0, {}});
}

void CoreEngine::startAnalyzer()
{
    analyzer_ = std::make_unique<Analyzer>();
    analyzer_->writeLogEvent = [](const QString& text) { writeLog(text); };
    // All seven handlers share copies of one context taken after the stores were loaded.
    const HandlerContext context = handlerContext();
    analyzer_->registerHandler(telmir::Function::Presence, std::make_unique<PresenceHandler>(context));
    analyzer_->registerHandler(telmir::Function::FriendInfo, std::make_unique<FriendInfoHandler>(context));
    analyzer_->registerHandler(telmir::Function::Message, std::make_unique<MessageHandler>(context));
    analyzer_->registerHandler(telmir::Function::Assist, std::make_unique<AssistHandler>(context));
    analyzer_->registerHandler(telmir::Function::Media, std::make_unique<MediaHandler>(context));
    analyzer_->registerHandler(telmir::Function::FileTransfer, std::make_unique<FileTransferHandler>(context));
    analyzer_->registerHandler(telmir::Function::RemoteAssistance, std::make_unique<RemoteHandler>(context));
    analyzer_->setStatus(true);
}

bool CoreEngine::openCorePort(const CoreOptions& options)
{
    // A --port above zero wins over settings.core_port; the cast keeps only the low 16 bits, so
    // 70000 becomes 4464.
    corePort_ = static_cast<quint16>(options.portOverride > 0 ? options.portOverride : settings.core_port);
    bindAddress_ = options.bindAddress;
    if (!endpoint_->open(options.bindAddress, corePort_))
        return false;
    // The larger buffer is requested after the socket is open.
    endpoint_->setReceiveBufferSize(CoreReceiveBufferBytes);
    // The user's folder is named after the local address; only a Failed creation stops the start.
    userFolderName = localAddress;
    return users_->createIfMissing(userFolderName, localHostName) != ContactStore::CreateResult::Failed;
}

void CoreEngine::shutdown()
{
    addressWatcher_.reset();
    // Makes shutdown idempotent: a second call finds these three gone.
    if (!endpoint_ && !events_ && !analyzer_)
        return;
    // What is queued (the offline announcement) leaves quickly; sweeps are abandoned.
    if (pacedSender_) {
        // Sweeps are dropped and the rest hurried, then flushed for at most two seconds while
        // active_ is still true.
        pacedSender_->dropSweeps();
        pacedSender_->hurry();
        pacedSender_->flush(std::chrono::seconds(2));
    }
    active_ = false; // from here on nothing is taken in and nothing is sent
    // The callback holds a plain pointer to the event bus, which is freed further down.
    if (images_)
        images_->setPictureAdded({});
    pictureServer_.reset(); // its channels' threads end here
    if (presenceWatch_)
        presenceWatch_->stop();
    // A handler waiting for room on the bus must be able to finish its record.
    if (events_)
        events_->close();
    // Nothing new comes in: close() waits for a receive step that is handing a datagram on.
    if (endpoint_)
        endpoint_->close();
    // The analyzer's handlers may still answer (through the endpoint or the paced sender) until
    // its thread has ended, so those are freed only after it.
    analyzer_.reset();
    // Freed after the analyzer, whose handlers send through it, and before the endpoint it refers
    // to.
    pacedSender_.reset();
    endpoint_.reset();
    // What the handlers posted is handled now, before the stores are saved.
    if (events_) {
        events_->deliverAll();
        events_->setStatus(false);
        events_->unsubscribe(coreSubscription_);
    }
    settingsSaver_.reset();
    // Stores that are not attached, or a start that stopped, leave the user's files as they were.
    if (startCompleted_ && users_ && chats_ && users_->attached())
        saveUserData();

    if (services.events == events_.get())
        services.events = nullptr;
    events_.reset();
    if (services.users == users_.get())
        services.users = nullptr;
    if (services.chats == chats_.get())
        services.chats = nullptr;
    if (services.images == images_.get())
        services.images = nullptr;
    if (services.core == this)
        services.core = nullptr;
    images_.reset();
    presenceWatch_.reset();
    users_.reset(); // a change still due is written first
    chats_.reset();
    // The program settings and the autostart entry are written only after a completed start.
    if (!startCompleted_)
        return;
    saveProgramSettings();
    updateRunKey(QCoreApplication::applicationFilePath());
}

void CoreEngine::doUdpReceive(const char* buffer, std::uint16_t length, const PeerAddress& peer)
{
    if (!active_ || !analyzer_)
        return;
    try {
        // Keeps any exception from leaving the endpoint's receive callback.
        analyzer_->postDatagram(buffer, length, peer);
    } catch (...) {
        // no work item: the datagram is lost
    }
}

void CoreEngine::sendToAddress(const QString& record, const QString& address)
{
    // Sent synchronously on the calling thread, unlike queueDatagram.
    if (!active_ || !endpoint_ || !endpoint_->active())
        return;
    const QByteArray datagram = encodeWireText(record);
    // An encoded record above 65507 bytes is silently not sent, but the caller still waits the
    // pause below.
    if (datagram.size() <= MaxDatagram)
        endpoint_->sendBuf(address, corePort_, datagram.constData(), static_cast<std::uint16_t>(datagram.size()));
    // Each direct send holds the calling thread for PacedSender::SendPause, spacing direct sends
    // on the port.
    QThread::msleep(PacedSender::SendPause.count());
}

void CoreEngine::sendToContact(const QString& record, const QString& sign)
{
    ContactRecord contact;
    if (users_ && users_->get(sign, contact))
        sendToAddress(record, contact.lanIp());
}

void CoreEngine::queueDatagram(const QString& record, const QString& address, std::chrono::milliseconds extraPause,
                               bool sweep)
{
    if (!active_ || !pacedSender_)
        return;
    const QByteArray datagram = encodeWireText(record);
    std::uint32_t destination = 0;
    // Empty or oversize encodings and addresses that parseIPv4 rejects are dropped without notice.
    if (datagram.isEmpty() || datagram.size() > MaxDatagram || !parseIPv4(address, destination))
        return;
    // The sweep flag marks probes that shutdown drops instead of sending.
    pacedSender_->queue(datagram, destination, corePort_, extraPause, sweep);
}

void CoreEngine::queueToContact(const QString& record, const QString& sign)
{
    ContactRecord contact;
    if (users_ && users_->get(sign, contact))
        queueDatagram(record, contact.lanIp(), std::chrono::milliseconds(0), false);
}

void CoreEngine::sendToAllContacts(const QString& record)
{
    if (!users_)
        return;
    for (const ContactRecord& contact : users_->allRecords())
        queueDatagram(record, contact.lanIp(), std::chrono::milliseconds(0), false);
}

void CoreEngine::announceStatus(telmir::Operation operation)
{
    ContactRecord own;
    // Without an own record nothing is announced.
    if (users_ && users_->get(values_.get()->ownSign, own))
        sendToAllContacts(presenceRecord(operation, own));
}

void CoreEngine::sweepSubnets()
{
    // Walks from the last entry to the first; each subnet's last probe carries the 100 ms gap.
    for (qsizetype index = subnetList.size() - 1; index >= 0; --index)
        sweepSubnet(subnetList.at(index));
}

void CoreEngine::sweepSubnet(const QString& prefix)
{
    if (!active_ || !endpoint_ || !endpoint_->active())
        return;
    // Recorded before any probe leaves, so answers from this prefix may be admitted as new
    // contacts.
    admission_.subnetSwept(prefix); // its answers may add contacts
    const QString probe = sweepProbe();
    for (int host = 1; host <= 254; ++host) {
        // For a prefix P the hosts P.1 to P.254 are probed; only the probe to P.254 adds the 100
        // ms pause.
        const auto pause = host == 254 ? std::chrono::milliseconds(100) : std::chrono::milliseconds(0);
        queueDatagram(probe, prefix + QLatin1Char('.') + QString::number(host), pause, true);
    }
}

bool CoreEngine::flushOutgoing(std::chrono::milliseconds deadline)
{
    // True when there is no paced sender, so callers after shutdown do not wait.
    return !pacedSender_ || pacedSender_->flush(deadline);
}

} // namespace telmir
