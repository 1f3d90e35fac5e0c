#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

// One stored message: a fixed 3983-byte record, the same bytes in MsgDb.dat. Texts are cut
// to their field's width when set.
class TChatRecord {
public:
    static constexpr int Size = 3983;
    static constexpr int TextUnits = 1968;

    TChatRecord() = default; // zero-filled

    // Exactly Size bytes; false (record unchanged) for any other length.
    bool SetBytes(QByteArrayView bytes);
    QByteArray Bytes() const;
    const char* Data() const { return bytes_.data(); }
    char* Data() { return bytes_.data(); }

    // Identity of the record while the program runs; meaningless in the file.
    std::uint32_t Handle() const;
    void SetHandle(std::uint32_t handle);
    QString UserSign() const; // the other party
    void SetUserSign(const QString& sign);
    QString Text() const;
    void SetText(const QString& text);
    bool Read() const;
    void SetRead(bool read);
    bool Outgoing() const;
    void SetOutgoing(bool outgoing);
    double TimeDays() const; // days since 1899-12-30
    void SetTimeDays(double days);
    QDateTime Time() const;
    void SetTime(const QDateTime& moment);

    // True when the sign matches this record's (ASCII letter case ignored).
    bool HasSign(const QString& sign) const;
    bool HasSignKey(QByteArrayView key) const; // key: TContactRecord::SignKey

    bool operator==(const TChatRecord&) const = default;

private:
    std::array<char, Size> bytes_{};
};
