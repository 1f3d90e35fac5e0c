/*
 * Runs the core. Start creates the stores, event bus and UDP endpoint and publishes them through
 * Services. It then opens the core port and loads user data before starting the analyzer, which
 * takes received datagrams and dispatches them by function number to the registered models.
 * Outgoing records are encoded and either sent at once, with a pause on the calling thread, or
 * queued on the paced sender, which marks subnet sweeps. Shutdown takes everything down in
 * reverse, draining queued sends and posted events before the stores are saved and released.
 */
#include "udpcore.h"

#include "codec/share.h"
#include "codec/wire_text.h"
#include "codec/message_record.h"
#include "core/event_codes.h"
#include "core/friend_model.h"
#include "core/front_end.h"
#include "core/message_model.h"
#include "core/presence_model.h"
#include "store/store_file.h"
#include "core/services.h"
#include "store/chat_store.h"
#include "store/contact_store.h"
#include "store/image_cache.h"
#include "store/program_settings.h"
#include "store/user_settings.h"
#include "store/autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

namespace {

QString SweepProbe()
{
    // Every host of a sweep gets this same friend-information probe.
    return telmir::MessageBuilder(telmir::Function::FriendInfo, telmir::Operation::Probe).text();
}

} // namespace

Tudpcore::Tudpcore() = default;

Tudpcore::~Tudpcore() { Shutdown(); }

bool Tudpcore::Start(const TCoreOptions& options, QString* error)
{
    users_ = std::make_unique<Tuser>();
    chats_ = std::make_unique<Tchat>();
    images_ = std::make_unique<TImageOle>();
    Services.Users = users_.get();
    Services.Chats = chats_.get();
    Services.Images = images_.get();
    Services.Core = this;
    endpoint_ = std::make_unique<TUDPBase>();
    // Set before the port opens; DoUdpReceive drops anything that arrives before active_ is set.
    endpoint_->OnReceive = [this](const char* buffer, std::uint16_t length, const TPeerAddress& peer) {
        DoUdpReceive(buffer, length, peer);
    };
    pacedSender_ = std::make_unique<TPacedSender>(*endpoint_);

    events_ = std::make_unique<TEvent>();
    Services.Events = events_.get();
    coreSubscription_ = events_->Subscribe(tcCore, {}, [this](const TEventData& data) { DoCoreEvent(data); });
    events_->SetStatus(true);

    LoadProgramSettings(QCoreApplication::applicationFilePath());
    if (!OpenCorePort(options)) {
        if (error)
            *error = QStringLiteral("The core port %1 on %2 cannot be used, or the user's folder cannot be written.")
                         .arg(corePort_)
                         .arg(options.BindAddress);
        // Returns without undoing anything; the destructor's Shutdown releases what was built.
        return false;
    }
    AddOwnSubnet(LocalAddress);
    if (!LoadUserData(error))
        return false;
    // Datagrams are taken from now on: everything the handlers read is in place.
    StartAnalyzer();
    // Until here DoUdpReceive, SendToAddress and QueueDatagram refuse all traffic.
    active_ = true;
    return true;
}

void Tudpcore::StartAnalyzer()
{
    analyzer_ = std::make_unique<TanalyzerThread>();
    analyzer_->WriteLogEvent = [](const QString& text) { WriteLog(text); };
    const TModelContext context = Context();
    // The four models share one context, each registered under its function number.
    analyzer_->RegisterModel(telmir::Function::Presence, std::make_unique<TSystemModel>(context));
    analyzer_->RegisterModel(telmir::Function::FriendInfo, std::make_unique<TFirendModel>(context));
    analyzer_->RegisterModel(telmir::Function::Message, std::make_unique<TMessageModel>(context));
    analyzer_->RegisterModel(telmir::Function::Assist, std::make_unique<TAssistModel>(context));
    analyzer_->SetStatus(true);
}

bool Tudpcore::OpenCorePort(const TCoreOptions& options)
{
    // A positive override wins; 0 or less falls back to the stored core_port setting.
    corePort_ = static_cast<quint16>(options.PortOverride > 0 ? options.PortOverride : Settings.core_port);
    if (!endpoint_->Open(options.BindAddress, corePort_))
        return false;
    endpoint_->SetReceiveBufferSize(CoreReceiveBufferBytes);
    UserFolderName = LocalAddress;
    // The port counts as usable only when the user's folder exists or could be created.
    return users_->CreateIfMissing(UserFolderName, LocalHostName) != Tuser::TCreateResult::Failed;
}

void Tudpcore::Shutdown()
{
    // A second call, after everything was reset, does nothing.
    if (!endpoint_ && !events_ && !analyzer_)
        return;
    // What is queued (the offline announcement) leaves quickly; sweeps are abandoned.
    if (pacedSender_) {
        // Sweeps are dropped first, so the Flush given two seconds is spent on what remains, such
        // as the offline announcement.
        pacedSender_->DropSweeps();
        pacedSender_->Hurry();
        pacedSender_->Flush(std::chrono::seconds(2));
    }
    active_ = false; // from here on nothing is taken in and nothing is sent
    // A handler waiting for room on the bus must be able to finish its record.
    if (events_)
        events_->Close();
    // The receive thread and the analyzer end before anything they use goes away.
    pacedSender_.reset();
    endpoint_.reset();
    analyzer_.reset();
    // What the handlers posted is handled now, before the stores are saved.
    if (events_) {
        events_->DeliverAll();
        events_->SetStatus(false);
        events_->Unsubscribe(coreSubscription_);
    }
    if (users_ && chats_ && users_->Attached())
        SaveUserData();

    // Each slot is cleared only if it still points at this core's object, so a service set
    // elsewhere is left alone.
    if (Services.Events == events_.get())
        Services.Events = nullptr;
    events_.reset();
    if (Services.Users == users_.get())
        Services.Users = nullptr;
    if (Services.Chats == chats_.get())
        Services.Chats = nullptr;
    if (Services.Images == images_.get())
        Services.Images = nullptr;
    if (Services.Core == this)
        Services.Core = nullptr;
    images_.reset();
    users_.reset(); // a change still due is written first
    chats_.reset();
    SaveProgramSettings();
    UpdateRunKey(QCoreApplication::applicationFilePath());
}

void Tudpcore::DoUdpReceive(const char* buffer, std::uint16_t length, const TPeerAddress& peer)
{
    if (!active_ || !analyzer_)
        return;
    try {
        analyzer_->PostDatagram(buffer, length, peer);
    } catch (...) {
        // no work item: the datagram is lost
    }
}

void Tudpcore::SendToAddress(const QString& record, const QString& address)
{
    if (!active_ || !endpoint_ || !endpoint_->Active())
        return;
    const QByteArray datagram = EncodeWireText(record);
    // An oversized record is not sent, yet the pause still runs, blocking the calling thread.
    if (datagram.size() <= MaxDatagram)
        endpoint_->SendBuf(address, corePort_, datagram.constData(), static_cast<std::uint16_t>(datagram.size()));
    QThread::msleep(TPacedSender::SendPause.count());
}

void Tudpcore::SendToContact(const QString& record, const QString& sign)
{
    TContactRecord contact;
    // An unknown sign sends nothing.
    if (users_ && users_->Get(sign, contact))
        SendToAddress(record, contact.LanIp());
}

void Tudpcore::QueueDatagram(const QString& record, const QString& address, std::chrono::milliseconds extraPause,
                             bool sweep)
{
    if (!active_ || !pacedSender_)
        return;
    const QByteArray datagram = EncodeWireText(record);
    std::uint32_t destination = 0;
    // Empty, oversized and non-IPv4 destinations are dropped without a report.
    if (datagram.isEmpty() || datagram.size() > MaxDatagram || !ParseIPv4(address, destination))
        return;
    pacedSender_->Queue(datagram, destination, corePort_, extraPause, sweep);
}

void Tudpcore::SendToAllContacts(const QString& record)
{
    if (!users_)
        return;
    for (const TContactRecord& contact : users_->AllRecords())
        QueueDatagram(record, contact.LanIp(), std::chrono::milliseconds(0), false);
}

void Tudpcore::AnnounceStatus(telmir::Operation operation)
{
    TContactRecord own;
    // Nothing is sent when the own record is not in the store.
    if (users_ && users_->Get(values_.Get()->OwnSign, own))
        SendToAllContacts(PresenceRecord(operation, own));
}

void Tudpcore::SweepSubnets()
{
    // Subnets are swept from the last in SubnetList to the first.
    for (qsizetype index = SubnetList.size() - 1; index >= 0; --index)
        SweepSubnet(SubnetList.at(index));
}

void Tudpcore::SweepSubnet(const QString& prefix)
{
    if (!active_ || !endpoint_ || !endpoint_->Active())
        return;
    admission_.SubnetSwept(prefix); // its answers may add contacts
    const QString probe = SweepProbe();
    // For prefix P this queues P.1 through P.254, 254 datagrams marked as sweep; only the last
    // adds a 100 ms pause.
    for (int host = 1; host <= 254; ++host) {
        const auto pause = host == 254 ? std::chrono::milliseconds(100) : std::chrono::milliseconds(0);
        QueueDatagram(probe, prefix + QLatin1Char('.') + QString::number(host), pause, true);
    }
}

bool Tudpcore::FlushOutgoing(std::chrono::milliseconds deadline)
{
    // True when there is no paced sender to wait for.
    return !pacedSender_ || pacedSender_->Flush(deadline);
}
