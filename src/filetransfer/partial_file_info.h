#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace telmir {

// What a partial file ("<name>.part") holds, kept beside it in a hidden "<.name>.part.info".
// A later transfer resumes the partial file only when it comes from the same contact with the
// same size, and keeps only the bytes this record says are on disk: chunks arrive out of
// order, so the partial file's length says nothing about the holes before it.
struct PartialFileInfo {
    QString senderSign;
    std::int64_t size = 0;    // the whole file
    std::int64_t written = 0; // bytes from the start known to be written

    // The record's path for a partial file.
    static QString pathFor(const QString& partialPath);
    // Nothing when the record is missing or cannot be read.
    static std::optional<PartialFileInfo> read(const QString& partialPath);
    // Replaces the record as a whole, so a kill leaves the old one or the new one.
    bool write(const QString& partialPath) const;
    static void remove(const QString& partialPath);

    bool sameFile(const QString& sign, std::int64_t fileSize) const;
};

} // namespace telmir
