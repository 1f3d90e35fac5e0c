#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

namespace telmir {

// One stored message: a fixed 3983-byte record, the same bytes in MsgDb.dat. Texts are cut
// to their field's width when set.
class HistoryRecord {
public:
    static constexpr int Size = 3983;
    static constexpr int TextUnits = 1968;

    HistoryRecord() = default; // zero-filled

    // Exactly Size bytes; false (record unchanged) for any other length.
    bool setBytes(QByteArrayView bytes);
    QByteArray bytes() const;
    const char* data() const { return bytes_.data(); }
    char* data() { return bytes_.data(); }

    // Identity of the record while the program runs; meaningless in the file.
    std::uint32_t handle() const;
    void setHandle(std::uint32_t handle);
    QString userSign() const; // the other party
    void setUserSign(const QString& sign);
    QString text() const;
    void setText(const QString& text);
    bool read() const;
    void setRead(bool read);
    bool outgoing() const;
    void setOutgoing(bool outgoing);
    double timeDays() const; // days since 1899-12-30
    void setTimeDays(double days);
    QDateTime time() const;
    void setTime(const QDateTime& moment);

    // True when the sign matches this record's (ASCII letter case ignored).
    bool hasSign(const QString& sign) const;
    bool hasSignKey(QByteArrayView key) const; // key: ContactRecord::signKey

    bool operator==(const HistoryRecord&) const = default;

private:
    std::array<char, Size> bytes_ {};
};

} // namespace telmir
