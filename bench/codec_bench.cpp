// Cost of the message record on the hot path: building and encoding a chat message, and
// decoding and reading one, as the sender and the analyzer do for every datagram.
#include "codec/base64.h"
#include "codec/md5.h"
#include "codec/message_record.h"
#include "codec/wire_text.h"
#include "codec/xml_record.h"

#include <benchmark/benchmark.h>

using namespace telmir;

namespace {

// Mixes Chinese, ASCII and XML markup characters, so encoding and decoding handle non-ASCII text
// and markup in a value.
const QString MessageText = QStringLiteral(
    "你好，今天下午三点开会吗？ Let's meet at 3 pm <b>&amp;</b> bring the slides.");

// Sets the same keys and values as the MessageBuilder benchmark, so the two build benchmarks can
// be compared.
QString buildChatMessage()
{
    QString text;
    setXmlValue(text, u"function", 1004);
    setXmlValue(text, u"operation", 20021);
    setXmlValue(text, u"UserSign", QStringLiteral("70350f6027bce3713f6b76473084309b"));
    setXmlValue(text, u"MsgText", MessageText);
    setXmlValue(text, u"fontname", QStringLiteral("宋体"));
    setXmlValue(text, u"fontsize", 9);
    setXmlValue(text, u"fontcolor", QStringLiteral("clBlack"));
    setXmlValue(text, u"fontstyle", QStringLiteral("0000"));
    setXmlValue(text, u"dt", QStringLiteral("2024-03-05 07:08:09"));
    return text;
}

// Each iteration builds the text and encodes it; passing the data pointer to DoNotOptimize stops
// the compiler from discarding the result.
void recordBuildEncode(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray wire = encodeWireText(buildChatMessage());
        benchmark::DoNotOptimize(wire.constData());
    }
}
BENCHMARK(recordBuildEncode)->Name("record build+encode");

void recordBuilderEncode(benchmark::State& state)
{
    for (auto _ : state) {
        const QString text = telmir::MessageBuilder(telmir::Function::Message, telmir::Operation::InstantMessage)
                                 .set(u"UserSign", QStringLiteral("70350f6027bce3713f6b76473084309b"))
                                 .set(u"MsgText", MessageText)
                                 .set(u"fontname", QStringLiteral("宋体"))
                                 .set(u"fontsize", 9)
                                 .set(u"fontcolor", QStringLiteral("clBlack"))
                                 .set(u"fontstyle", QStringLiteral("0000"))
                                 .set(u"dt", QStringLiteral("2024-03-05 07:08:09"))
                                 .text();
        const QByteArray wire = encodeWireText(text);
        benchmark::DoNotOptimize(wire.constData());
    }
}
BENCHMARK(recordBuilderEncode)->Name("record build+encode (MessageBuilder)");

// Encoding happens once, outside the timed loop. Each iteration decodes, then looks up eight keys
// with a separate getXmlValue call each. Throughput is iterations times the wire size.
void decodeParse(benchmark::State& state)
{
    const QByteArray wire = encodeWireText(buildChatMessage());
    const char16_t* keys[] = {u"function", u"operation", u"UserSign",  u"MsgText",
                              u"fontname", u"fontsize",  u"fontcolor", u"fontstyle"};
    for (auto _ : state) {
        const QString text = decodeWireText(wire);
        for (const char16_t* key : keys) {
            const QString value = getXmlValue(text, key);
            benchmark::DoNotOptimize(value.constData());
        }
    }
    state.SetBytesProcessed(state.iterations() * wire.size());
}
BENCHMARK(decodeParse)->Name("decode+parse");

// A received chat message as the analyzer and the message handler take it: wire bytes to a
// record tagged with the sender's address, then every field read.
constexpr const char16_t* ChatMessageTextKeys[] = {u"UserSign",  u"MsgText", u"fontname", u"fontcolor",
                                                   u"fontstyle", u"dt",      u"Lanip"};

// Decodes, adds Lanip the way a received record is tagged with the sender's address, then reads
// three integers and seven texts, Lanip included, each through its own getXmlValue call.
void chatMessageReadAllPerCall(benchmark::State& state)
{
    const QByteArray wire = encodeWireText(buildChatMessage());
    for (auto _ : state) {
        QString text = decodeWireText(wire);
        setXmlValue(text, u"Lanip", QStringLiteral("127.0.0.9"));
        benchmark::DoNotOptimize(getXmlValue(text, u"function").toInt());
        benchmark::DoNotOptimize(getXmlValue(text, u"operation").toInt());
        benchmark::DoNotOptimize(getXmlValue(text, u"fontsize").toInt());
        for (const char16_t* key : ChatMessageTextKeys) {
            const QString value = getXmlValue(text, key);
            benchmark::DoNotOptimize(value.constData());
        }
    }
    state.SetBytesProcessed(state.iterations() * wire.size());
}
BENCHMARK(chatMessageReadAllPerCall)->Name("chat message: decode + read all fields (text record, a parse per call)");

// Does the same work as the per-call version, but through MessageRecord::fromWire and its
// accessors, so the two results compare the access styles directly.
void chatMessageReadAllRecord(benchmark::State& state)
{
    const QByteArray wire = encodeWireText(buildChatMessage());
    for (auto _ : state) {
        telmir::MessageRecord record = telmir::MessageRecord::fromWire(wire);
        record.setText(u"Lanip", QStringLiteral("127.0.0.9"));
        benchmark::DoNotOptimize(record.function());
        benchmark::DoNotOptimize(record.operation());
        benchmark::DoNotOptimize(record.integer(u"fontsize"));
        for (const char16_t* key : ChatMessageTextKeys) {
            const QString value = record.text(key);
            benchmark::DoNotOptimize(value.constData());
        }
    }
    state.SetBytesProcessed(state.iterations() * wire.size());
}
BENCHMARK(chatMessageReadAllRecord)->Name("chat message: decode + read all fields (MessageRecord)");

// Decoding alone, with no lookups; the gap to decode+parse is the cost of reading the fields.
void wireDecode(benchmark::State& state)
{
    const QByteArray wire = encodeWireText(buildChatMessage());
    for (auto _ : state) {
        const QString text = decodeWireText(wire);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * wire.size());
}
BENCHMARK(wireDecode)->Name("wire decode");

void base64Encode(benchmark::State& state)
{
    const QByteArray bytes(1052, 'x'); // a friend-information record
    for (auto _ : state) {
        const QString text = encodeBase64(bytes);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(base64Encode)->Name("base64 encode 1052 bytes");

void md5Throughput(benchmark::State& state)
{
    // 1 MiB of a single repeated byte; only the digest's cost is measured, and DoNotOptimize keeps
    // its result.
    const QByteArray bytes(1 << 20, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(streamDigest(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(md5Throughput)->Name("md5 1 MB");

} // namespace

// Supplies main, which initialises the library and runs every benchmark registered above.
BENCHMARK_MAIN();
