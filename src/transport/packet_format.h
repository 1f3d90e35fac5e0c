#pragma once
#include <cstdint>
#include <cstring>

namespace telmir {

// The channel's packet: type (1 byte), length (unsigned 16-bit, little-endian), then length
// payload bytes; one packet per datagram, and a datagram carries exactly 3 + length bytes.
namespace packet {

enum PacketType : std::uint8_t {
    Connect = 1,
    ConnectAnswer = 2,
    ConnectConfirm = 3,
    Ping = 4,
    Pong = 5,
    ObjectHeader = 6,    // Size u64, chunkSize u16, name
    ChunkRequest = 7,    // window u16, start u32
    Chunk = 8,           // index u32, Data
    ChunkAck = 9,        // index u32
    CompletionAck = 10,  // sender: the receiver's completion was seen
    ObjectComplete = 11, // receiver: every chunk has arrived
    Data = 12,
};

constexpr unsigned HeaderBytes = 3;
// The largest IPv4 UDP payload, and so the largest packet.
constexpr unsigned MaxDatagramBytes = 65507;
constexpr unsigned MaxPayloadBytes = MaxDatagramBytes - HeaderBytes;

// Fixed payload fields of the stream packets.
constexpr unsigned ObjectHeaderFixedBytes = 10;
constexpr unsigned ChunkRequestBytes = 6;
constexpr unsigned ChunkPrefixBytes = 4;
constexpr unsigned ChunkAckBytes = 4;
// A chunk datagram (header + index + data) must fit one datagram.
constexpr unsigned MaxChunkSize = MaxDatagramBytes - HeaderBytes - ChunkPrefixBytes;

inline std::uint16_t readU16(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

inline std::uint32_t readU32(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

inline std::uint64_t readU64(const char* at)
{
    return std::uint64_t(readU32(at)) | (std::uint64_t(readU32(at + 4)) << 32);
}

inline void writeU16(char* at, std::uint16_t value)
{
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

inline void writeU32(char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void writeU64(char* at, std::uint64_t value)
{
    writeU32(at, static_cast<std::uint32_t>(value));
    writeU32(at + 4, static_cast<std::uint32_t>(value >> 32));
}

// Writes type and length; returns the header size.
inline unsigned writeHeader(char* at, std::uint8_t type, std::uint16_t length)
{
    at[0] = static_cast<char>(type);
    writeU16(at + 1, length);
    return HeaderBytes;
}

// A received packet whose length has been checked against the datagram.
struct Packet {
    std::uint8_t type = 0;
    std::uint16_t length = 0;
    const char* Payload = nullptr;
};

// Reads the header of a datagram; false for a datagram shorter than 3 bytes or whose length
// does not match the bytes that follow the header.
inline bool parsePacket(const char* datagram, std::uint16_t size, Packet& packet)
{
    if (size < HeaderBytes)
        return false;
    packet.type = static_cast<std::uint8_t>(datagram[0]);
    packet.length = readU16(datagram + 1);
    packet.Payload = datagram + HeaderBytes;
    return packet.length == size - HeaderBytes;
}

} // namespace packet

} // namespace telmir
