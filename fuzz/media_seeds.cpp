// Writes seeds for media_fuzz into the folder given: media types of a few sizes, each followed
// by real frames of the encoder (a key frame and the frames after it), in the target's input
// layout. Run once after the encoder changes; the files go to fuzz/corpus/media_fuzz/.
#include "media/media_type_blob.h"
#include "media/test_pattern.h"
#include "media/video_encoder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

using namespace telmir;

namespace {

void appendPiece(QByteArray& seed, const QByteArray& piece)
{
    seed.append(char(piece.size() & 0xFF));
    seed.append(char((piece.size() >> 8) & 0xFF));
    seed.append(piece);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: media_seeds FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    struct Plan {
        int width, height, frames;
    };
    for (const Plan& plan : {Plan {32, 32, 3}, Plan {48, 32, 4}, Plan {64, 48, 2}}) {
        VideoEncoder encoder;
        QString error;
        if (!encoder.open(plan.width, plan.height, 15, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QByteArray seed;
        appendPiece(seed, writeMediaType(encoder.format()));
        for (int i = 0; i < plan.frames; ++i) {
            const QByteArray frame = encoder.encode(TestPattern::render(std::uint32_t(i), plan.width, plan.height),
                                                    i == 0);
            if (frame.size() > 0xFFFF)
                return 1;
            appendPiece(seed, frame);
        }
        QFile file(folder + QStringLiteral("/frames-%1x%2").arg(plan.width).arg(plan.height));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed) != seed.size())
            return 1;
    }
    return 0;
}
