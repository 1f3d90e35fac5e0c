#pragma once
// Hostile peers against one real program (console front end, a private home and port): fake
// contacts that negotiate sessions record by record on the core port (RawSwarm), their stream
// channels (a real StreamChannel where they keep the rules, a RawPeer script where they do not)
// and strangers that were never introduced. Everything is sent to loopback addresses only.
#include "codec/message_record.h"
#include "codec/protocol_numbers.h"
#include "e2e_fixture.h"
#include "store/text_list_file.h"
#include "support/raw_peer.h"
#include "support/raw_swarm.h"
#include "transport/packet_format.h"
#include "transport/stream_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QThread>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace telmir {

using namespace std::chrono_literals;

// A fake contact's channel that keeps the rules: a real StreamChannel on the contact's address.
// Objects arrive in memory.
class PartnerChannel {
public:
    explicit PartnerChannel(const QString& address)
    {
        channel.onConnected = [this](DatagramChannel&) { connected = true; };
        channel.onReceiveDone = [this](StreamChannel& sender, const QByteArray* object) {
            if (!object)
                return;
            std::lock_guard guard(lock_);
            objects_.push_back({sender.name(), *object});
        };
        channel.onData = [this](const char*, std::uint16_t, const PeerAddress&) { ++records; };
        channel.onSendDone = [this](StreamChannel&) { ++sent; };
        channel.onSendFailed = [this](StreamChannel&, const QString&) { ++failed; };
        channel.open(address, 0);
    }
    int objectCount() const
    {
        std::lock_guard guard(lock_);
        return int(objects_.size());
    }
    std::pair<QByteArray, QByteArray> object(int index) const
    {
        std::lock_guard guard(lock_);
        return objects_.at(std::size_t(index));
    }

    StreamChannel channel;
    std::atomic<bool> connected {false};
    std::atomic<int> records {0}; // data datagrams (control records)
    std::atomic<int> sent {0};    // objects the program confirmed
    std::atomic<int> failed {0};

private:
    mutable std::mutex lock_;
    std::vector<std::pair<QByteArray, QByteArray>> objects_; // name, content
};

// A stranger that was never introduced: it finds the program's stream channels by their ports
// on the program's address (an attacker on the LAN sweeps them; /proc/net/udp gives the same
// ports here without sending to anyone else) and connects to each with a channel of its own.
// It keeps what it holds: objects and control records that reach it are counted.
class Stranger {
public:
    explicit Stranger(QString address) : address_(std::move(address)) { }

    // Tries every channel port of the program not tried yet; waits up to `wait` for answers.
    // Returns how many of its channels are connected now (from every attack so far).
    int attack(const QString& programAddress, quint16 corePort, std::chrono::milliseconds wait = 3s)
    {
        for (const quint16 port : testsupport::boundUdpPorts(programAddress)) {
            if (port == corePort || tried_.contains(port))
                continue;
            tried_.append(port);
            auto channel = std::make_unique<StreamChannel>();
            channel->onConnected = [this](DatagramChannel&) { ++connected_; };
            channel->onReceiveDone = [this](StreamChannel&, const QByteArray* object) {
                ++objects_;
                if (object)
                    bytes_ += object->size();
            };
            channel->onData = [this](const char*, std::uint16_t, const PeerAddress&) { ++records_; };
            channel->open(address_, 0);
            channel->connect(programAddress, port);
            channels_.push_back(std::move(channel));
        }
        testsupport::waitFor([&] { return connected_ == int(channels_.size()); }, wait);
        return connected_;
    }
    // What an intruder does with the channels it holds.
    void sendRecord(const QByteArray& record)
    {
        for (auto& channel : channels_)
            if (channel->connected())
                channel->sendData(record.constData(), std::uint16_t(record.size()));
    }
    void sendObject(const QByteArray& content, const QByteArray& name)
    {
        for (auto& channel : channels_)
            if (channel->connected())
                channel->sendStream(content, name);
    }
    int connected() const { return connected_; }
    int objects() const { return objects_; }
    qint64 objectBytes() const { return bytes_; }
    int records() const { return records_; }
    int portsTried() const { return int(tried_.size()); }

private:
    QString address_;
    QList<quint16> tried_;
    std::vector<std::unique_ptr<StreamChannel>> channels_;
    std::atomic<int> connected_ {0};
    std::atomic<int> objects_ {0};
    std::atomic<qint64> bytes_ {0};
    std::atomic<int> records_ {0};
};

// One end of a channel played by hand on a thread of its own: the script gets every datagram
// but pings, which are answered for it, until the test stops it.
class RawScript {
public:
    explicit RawScript(const QString& address) : peer(address) { }
    ~RawScript() { stop(); }

    void run(std::function<void(RawScript&)> script)
    {
        thread_ = std::thread([this, script = std::move(script)] { script(*this); });
    }
    void stop()
    {
        stopping = true;
        if (thread_.joinable())
            thread_.join();
    }

    // ---- for the script ----
    // The next datagram from the program (pings answered meanwhile), or nothing by the deadline
    // or when stopping.
    std::optional<QByteArray> next(std::chrono::milliseconds deadline = 1s)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!stopping) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end
                                                                                    - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            QString from;
            std::uint16_t fromPort = 0;
            const auto datagram = peer.receive(std::min<std::chrono::milliseconds>(left, 100ms), &from, &fromPort);
            if (!datagram)
                continue;
            ++received;
            if (wire::typeOf(*datagram) == packet::Ping) {
                peer.sendTo(from, fromPort, wire::packet(packet::Pong));
                continue;
            }
            lastFrom = from;
            lastPort = fromPort;
            return datagram;
        }
        return std::nullopt;
    }
    // Answers pings until the test stops the script.
    void idle()
    {
        while (!stopping)
            next(200ms);
    }
    // The handshake as the side that connects.
    bool connectTo(const QString& address, quint16 port)
    {
        programAddress = address;
        programPort = port;
        for (int attempt = 0; attempt < 20 && !stopping; ++attempt) {
            send(wire::packet(packet::Connect));
            const auto end = std::chrono::steady_clock::now() + 500ms;
            while (std::chrono::steady_clock::now() < end)
                if (const auto datagram = next(100ms); datagram && wire::typeOf(*datagram) == packet::ConnectAnswer) {
                    send(wire::packet(packet::ConnectConfirm));
                    return true;
                }
        }
        return false;
    }
    // The handshake as the side that is connected to.
    bool answerConnect(std::chrono::milliseconds deadline = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end && !stopping) {
            const auto datagram = next(200ms);
            if (!datagram || wire::typeOf(*datagram) != packet::Connect)
                continue;
            programAddress = lastFrom;
            programPort = lastPort;
            send(wire::packet(packet::ConnectAnswer));
            return true;
        }
        return false;
    }
    void send(const QByteArray& datagram) { peer.sendTo(programAddress, programPort, datagram); }
    // Serves chunks of `content` to requests, but never beyond `limit` chunks; returns when
    // that many are acknowledged, when the program confirms the whole object, or when stopping.
    bool serveObject(const QByteArray& content, std::uint32_t limit)
    {
        constexpr int chunk = 984;
        const auto count = std::uint32_t((content.size() + chunk - 1) / chunk);
        std::vector<bool> acked(count, false);
        std::uint32_t ackedCount = 0;
        while (!stopping) {
            const auto datagram = next(500ms);
            if (!datagram)
                continue;
            const std::uint8_t type = wire::typeOf(*datagram);
            if (type == packet::ChunkRequest) {
                const std::uint16_t window = wire::u16At(*datagram, 3);
                const std::uint32_t start = wire::u32At(*datagram, 5);
                for (std::uint32_t i = start; i < std::min(count, start + window) && i < limit; ++i)
                    send(wire::Chunk(i, content.mid(qsizetype(i) * chunk, chunk)));
            } else if (type == packet::ChunkAck) {
                const std::uint32_t index = wire::u32At(*datagram, 3);
                if (index < count && !acked[index]) {
                    acked[index] = true;
                    if (++ackedCount >= std::min(count, limit) && limit < count)
                        return true;
                }
            } else if (type == packet::ObjectComplete) {
                send(wire::packet(packet::CompletionAck));
                return true;
            }
        }
        return false;
    }

    RawPeer peer;
    std::atomic<bool> stopping {false};
    std::atomic<int> received {0}; // datagrams from anybody, pings included
    QString programAddress;
    quint16 programPort = 0;
    QString lastFrom;
    quint16 lastPort = 0;

private:
    std::thread thread_;
};

class HostileEndToEnd : public EndToEnd {
protected:
    std::unique_ptr<RawSwarm> contacts;
    Peer* program = nullptr;

    // Starts the program and makes each fake contact (one per address) a contact of it.
    void startWithContacts(Peer& peer, const QStringList& addresses)
    {
        program = &peer;
        contacts = std::make_unique<RawSwarm>(addresses, port);
        ASSERT_EQ(contacts->error(), "");
        ASSERT_NO_FATAL_FAILURE(launch(peer));
        for (int index = 0; index < contacts->size(); ++index) {
            ASSERT_TRUE(whileReading([&] { return contacts->introduce(index, peer.address()); }))
                << "no answer to the probe from " << contacts->address(index).toStdString() << "\n"
                << tail();
            ASSERT_GE(peer.waitForOutput(QStringLiteral(" at %1 in ").arg(contacts->address(index)), 0, 60000), 0)
                << tail();
        }
    }

    // Runs `work` on a thread of its own while this thread keeps reading the program's output.
    template <class Work> auto whileReading(Work work) -> decltype(work())
    {
        auto result = std::async(std::launch::async, work);
        while (result.wait_for(5ms) != std::future_status::ready) {
            if (program)
                program->output();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return result.get();
    }
    // Waits without reading anything but the program's output.
    void pause(std::chrono::milliseconds duration)
    {
        testsupport::waitFor(
            [&] {
                program->output();
                return false;
            },
            duration);
    }

    static MessageBuilder record(Function function, Operation operation, const QString& sign)
    {
        MessageBuilder builder(function, operation);
        builder.set(u"UserSign", sign);
        return builder;
    }
    // What fake contact `index` says to the program.
    void say(int index, const MessageBuilder& builder) { contacts->send(index, builder.text(), program->address()); }
    // The n-th record of `operation` the program sent to fake contact `index`.
    std::optional<MessageRecord> heard(int index, Operation operation, std::chrono::milliseconds deadline = 30s,
                                       int nth = 0)
    {
        const std::optional<QString> text = whileReading(
            [&] { return contacts->waitForRecord(index, int(operation), deadline, nth); });
        if (!text)
            return std::nullopt;
        return MessageRecord::fromText(*text);
    }
    int heardCount(int index, Operation operation) const { return contacts->recordCount(index, int(operation)); }

    std::string tail(int characters = 4000) const
    {
        return program ? program->output().right(characters).toStdString() : std::string();
    }
    // The last line of the program's output that holds `text`, without the line end.
    QString lastLineWith(const QString& text) const
    {
        const QString out = program->output();
        const qsizetype at = out.lastIndexOf(text);
        if (at < 0)
            return {};
        const qsizetype start = out.lastIndexOf('\n', at) + 1;
        const qsizetype end = out.indexOf('\n', at);
        return out.mid(start, end < 0 ? -1 : end - start);
    }
    // The program's log, written at its exit.
    QStringList programLog() const
    {
        QStringList lines;
        loadTextList(program->Home() + QStringLiteral("/UserData/log.txt"), lines);
        return lines;
    }
    // Files under `folder`, hidden ones too, relative.
    static QStringList filesIn(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(folder).relativeFilePath(it.next()));
        files.sort();
        return files;
    }
};

} // namespace telmir
