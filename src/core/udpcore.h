#pragma once
#include "core/analyzer.h"
#include "core/core_sender.h"
#include "core/event_bus.h"
#include "core/paced_sender.h"
#include "transport/udp_base.h"

#include <QString>
#include <atomic>
#include <memory>

struct TCoreOptions {
    QString BindAddress = QStringLiteral("0.0.0.0"); // --address binds just that address
    int PortOverride = 0;                             // --port
};

// The core engine: creates the process-wide services, owns the core port and is the single
// path by which message records leave and enter the machine on it.
class Tudpcore : public TCoreSender {
public:
    static constexpr int MaxDatagram = 65507;

    Tudpcore();
    ~Tudpcore() override;

    // Start-up in its fixed order; false when the core port (or the first-run store) cannot
    // be set up: the program must then end with its start-up failure message.
    bool Start(const TCoreOptions& options = {});
    // Shutdown in its fixed order; idempotent.
    void Shutdown();
    bool Active() const { return active_; }

    void SendToAddress(const QString& record, const QString& address) override;
    void SendToContact(const QString& record, const QString& sign) override;
    // Queued and paced off the calling thread, in store order.
    void SendToAllContacts(const QString& record);
    void AnnounceStatus(int operation);
    // Probes every prefix of the subnet list, last entry first, 100 ms between subnets.
    void SweepSubnets();
    void SweepSubnet(const QString& prefix);
    // Waits until queued broadcasts and sweeps have left (at most `deadline`).
    bool FlushOutgoing(std::chrono::milliseconds deadline);

    TEvent& Events() { return *events_; }
    TanalyzerThread& Analyzer() { return *analyzer_; }
    TUDPBase& Endpoint() { return *endpoint_; }
    quint16 CorePort() const { return corePort_; }

    // The process-wide engine, set while it exists.
    static Tudpcore* Instance;

private:
    void DoUdpReceive(const char* buffer, std::uint16_t length, const TPeerAddress& peer);
    bool OpenCorePort(const TCoreOptions& options);
    void QueueDatagram(const QString& record, const QString& address, std::chrono::milliseconds extraPause,
                       bool sweep);

    std::atomic<bool> active_{false};
    quint16 corePort_ = 6810;
    std::unique_ptr<TUDPBase> endpoint_;
    std::unique_ptr<TEvent> events_;
    TSubscriptionHandle coreSubscription_;
    std::unique_ptr<TanalyzerThread> analyzer_;
    std::unique_ptr<TPacedSender> pacedSender_;
};
