// Datagrams per second from the core port through the analyzer to a protocol handler.
// A sender keeps a bounded number of datagrams in flight so the figure is the rate the
// receive thread, the queue and the analyzer sustain, not the rate the kernel drops at.
#include "codec/share.h"
#include "codec/wire_text.h"
#include "codec/message_record.h"
#include "core/analyzer.h"
#include "transport/udp_endpoint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace telmir;

namespace {

// A handler that does what a cheap real one does: read the sign and a field.
class CountingModel : public ProtocolHandler {
public:
    std::atomic<long> handled {0};

protected:
    bool analyzeOperation(int, const telmir::MessageRecord& record) override
    {
        if (!record.text(u"UserSign").isEmpty() && !record.text(u"Status").isEmpty())
            ++handled;
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const long total = argc > 1 ? std::atol(argv[1]) : 200000;
    // The core port asks for a 64 KB socket buffer, which holds only a few dozen small
    // datagrams (the kernel counts its overhead per datagram).
    constexpr long InFlight = 24;

    Analyzer analyzer;
    auto model = std::make_unique<CountingModel>();
    CountingModel& counter = *model;
    analyzer.registerHandler(telmir::Function::Presence, std::move(model));
    analyzer.setStatus(true);

    UdpEndpoint receiver, sender;
    receiver.onReceive = [&](const char* buffer, std::uint16_t length, const PeerAddress& peer) {
        analyzer.postDatagram(buffer, length, peer);
    };
    if (!receiver.open("127.0.0.1", 0) || !sender.open("127.0.0.1", 0)) {
        std::fprintf(stderr, "core_throughput: cannot open loopback sockets\n");
        return 1;
    }

    const QByteArray datagram = encodeWireText(
        telmir::MessageBuilder(telmir::Function::Presence, telmir::Operation::StatusChange)
            .set(u"UserSign", "0123456789abcdef0123456789abcdef")
            .set(u"Status", 1)
            .set(u"Lastdt", "2024-01-02 03:04:05")
            .text());

    QElapsedTimer clock;
    clock.start();
    long sent = 0;
    long lastHandled = -1;
    qint64 lastProgress = 0;
    // A datagram the kernel dropped never arrives: count it as lost after a quiet 200 ms.
    long lost = 0;
    while (counter.handled + lost < total) {
        while (sent < total && sent - counter.handled - lost < InFlight) {
            sender.sendBuf("127.0.0.1", receiver.localPort(), datagram.constData(), std::uint16_t(datagram.size()));
            ++sent;
        }
        if (counter.handled != lastHandled) {
            lastHandled = counter.handled;
            lastProgress = clock.elapsed();
        } else if (clock.elapsed() - lastProgress > 200) {
            lost = sent - counter.handled;
            lastProgress = clock.elapsed();
        }
        std::this_thread::yield();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("core_throughput datagrams=%ld lost=%ld bytes_each=%lld seconds=%.3f datagrams_per_second=%.0f\n",
                total, lost, static_cast<long long>(datagram.size()), seconds, counter.handled / seconds);
    return 0;
}
