#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// Writes the generated files below one root folder and remembers every picture, so the
// contact sheet can show all of them afterwards.
class TAssetWriter {
public:
    struct TPicture {
        QString path; // relative to the root, '/' separated
        QImage image;
    };

    explicit TAssetWriter(const QString& root);

    // Encodes the picture in the format its extension names (.jpg .bmp .png .ico) and writes it.
    void SavePicture(const QString& relativePath, const QImage& image);
    // Writes bytes as they are (sounds, lists, pictures encoded by the caller).
    void SaveBytes(const QString& relativePath, const QByteArray& bytes);
    // Remembers a picture for the contact sheet that was written with SaveBytes.
    void Remember(const QString& relativePath, const QImage& image);

    // Reports a problem and makes the run end with a failure.
    void Fail(const QString& message);

    const QList<TPicture>& Pictures() const { return pictures_; }
    QString Root() const { return root_; }
    bool Failed() const { return failed_; }

private:
    QString root_;
    QList<TPicture> pictures_;
    bool failed_ = false;
};

// Encodes a picture in memory the way SavePicture would; the bytes are what a picture name
// is digested from. Encoding is deterministic for one Qt build.
QByteArray EncodePicture(const QImage& image, const QString& extension);

// A Windows icon file holding each picture as a PNG entry (largest last), which every
// reader since Windows Vista and Qt's own reader understand.
QByteArray EncodeIconFile(const QList<QImage>& sizes);

// Appends an unsigned integer little-endian, as the icon and wave headers want it.
void AppendLittleEndian16(QByteArray& bytes, quint16 value);
void AppendLittleEndian32(QByteArray& bytes, quint32 value);

// "{" + MD5 hex of the bytes + "}": the name every peer gives a picture with these bytes.
QString PictureNameOfBytes(const QByteArray& bytes);
