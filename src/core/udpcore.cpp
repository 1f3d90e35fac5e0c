#include "udpcore.h"

#include "codec/share.h"
#include "codec/wire_text.h"
#include "codec/xml_record.h"
#include "core/services.h"

#include <QThread>

Tudpcore* Tudpcore::Instance = nullptr;

namespace {

QString SweepProbe()
{
    QString probe;
    SetXmlValue(probe, u"function", int(fnFriend));
    SetXmlValue(probe, u"operation", 20032);
    return probe;
}

} // namespace

Tudpcore::Tudpcore() { Instance = this; }

Tudpcore::~Tudpcore()
{
    Shutdown();
    if (Instance == this)
        Instance = nullptr;
}

bool Tudpcore::Start(const TCoreOptions& options)
{
    active_ = true;
    endpoint_ = std::make_unique<TUDPBase>();
    endpoint_->OnReceive = [this](const char* buffer, std::uint16_t length, const TPeerAddress& peer) {
        DoUdpReceive(buffer, length, peer);
    };
    pacedSender_ = std::make_unique<TPacedSender>(*endpoint_);

    events_ = std::make_unique<TEvent>();
    Services.Events = events_.get();
    coreSubscription_ = events_->Subscribe(tcCore, {}, [](const TEventData&) {});
    events_->SetStatus(true);

    analyzer_ = std::make_unique<TanalyzerThread>();
    analyzer_->WriteLogEvent = [](const QString& text) { WriteLog(text); };
    analyzer_->SetStatus(true);

    if (!OpenCorePort(options))
        return false;
    AddOwnSubnet(LocalAddress);
    return true;
}

bool Tudpcore::OpenCorePort(const TCoreOptions& options)
{
    corePort_ = static_cast<quint16>(options.PortOverride > 0 ? options.PortOverride : Settings.core_port);
    if (!endpoint_->Open(options.BindAddress, corePort_))
        return false;
    UserFolderName = LocalAddress;
    return true;
}

void Tudpcore::Shutdown()
{
    if (!endpoint_ && !events_ && !analyzer_)
        return;
    if (pacedSender_) {
        pacedSender_->DropSweeps();
        pacedSender_->Flush(std::chrono::seconds(10)); // the offline announcement still leaves
    }
    active_ = false;
    if (events_) {
        events_->SetStatus(false);
        events_->Unsubscribe(coreSubscription_);
    }
    if (analyzer_)
        analyzer_->SetStatus(false);

    if (Services.Events == events_.get())
        Services.Events = nullptr;
    events_.reset();
    pacedSender_.reset();
    endpoint_.reset();
    analyzer_.reset();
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
    if (datagram.size() <= MaxDatagram)
        endpoint_->SendBuf(address, corePort_, datagram.constData(), static_cast<std::uint16_t>(datagram.size()));
    QThread::msleep(TPacedSender::SendPause.count());
}

void Tudpcore::SendToContact(const QString& record, const QString& sign)
{
    Q_UNUSED(record);
    Q_UNUSED(sign);
}

void Tudpcore::QueueDatagram(const QString& record, const QString& address, std::chrono::milliseconds extraPause,
                             bool sweep)
{
    if (!active_ || !pacedSender_)
        return;
    const QByteArray datagram = EncodeWireText(record);
    std::uint32_t destination = 0;
    if (datagram.isEmpty() || datagram.size() > MaxDatagram || !ParseIPv4(address, destination))
        return;
    pacedSender_->Queue(datagram, destination, corePort_, extraPause, sweep);
}

void Tudpcore::SendToAllContacts(const QString& record) { Q_UNUSED(record); }

void Tudpcore::AnnounceStatus(int operation) { Q_UNUSED(operation); }

void Tudpcore::SweepSubnets()
{
    for (qsizetype index = SubnetList.size() - 1; index >= 0; --index)
        SweepSubnet(SubnetList.at(index));
}

void Tudpcore::SweepSubnet(const QString& prefix)
{
    if (!active_ || !endpoint_ || !endpoint_->Active())
        return;
    const QString probe = SweepProbe();
    for (int host = 1; host <= 254; ++host) {
        const auto pause = host == 254 ? std::chrono::milliseconds(100) : std::chrono::milliseconds(0);
        QueueDatagram(probe, prefix + QLatin1Char('.') + QString::number(host), pause, true);
    }
}

bool Tudpcore::FlushOutgoing(std::chrono::milliseconds deadline)
{
    return !pacedSender_ || pacedSender_->Flush(deadline);
}
