#pragma once
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <vector>

// Parts for drawing emoticons on a 96 x 96 design grid (scaled down to the shipped size).
// Faces share one head, and eyes, mouths and extras are combined per emoticon; symbols are
// filled with a soft gradient and a darker outline of their own colour.
namespace kit {

using TDraw = std::function<void(QPainter&)>;

struct TEmoticon {
    const char* name;     // shown as the picker's hint; UTF-8
    const char* shortcut; // typed as "/" + shortcut
    TDraw draw;
};

// The 96 emoticons of the base set, in list order: faces, then symbols.
std::vector<TEmoticon> FaceEmoticons();
std::vector<TEmoticon> SymbolEmoticons();

// ---- colours ----
inline const QColor Feature(0x4a, 0x2a, 0x0a);
inline const QColor MouthInside(0x8a, 0x2c, 0x16);
inline const QColor Tongue(0xf2, 0x6d, 0x8d);
inline const QColor TearBlue(0x4f, 0xb3, 0xf5);
inline const QColor HeartRed(0xe8, 0x3a, 0x4a);

// ---- shapes shared by faces and symbols ----
// Fills a shape with a top-left lit gradient of `color` and outlines it in a darker shade.
void Shape(QPainter& painter, const QPainterPath& path, const QColor& color, double outline = 4);
QPainterPath HeartPath(const QRectF& box);
QPainterPath StarPath(QPointF centre, double outer, double inner, int points = 5);
QPainterPath DropPath(QPointF tip, double size);

// ---- faces ----
enum class TSkin { Yellow, Red, Green, Purple, Pale };
void Head(QPainter& painter, TSkin skin = TSkin::Yellow);

void DotEyes(QPainter& painter, double height = 8);
void HappyEyes(QPainter& painter);  // ^ ^
void ClosedEyes(QPainter& painter); // u u, content or asleep
void LineEyes(QPainter& painter);   // - -
void WinkEyes(QPainter& painter);   // one open, one closed
void WideEyes(QPainter& painter, QPointF look = {0, 0});
void SquintEyes(QPainter& painter); // > <
void HalfEyes(QPainter& painter);   // heavy lids
void HeartEyes(QPainter& painter);
void StarEyes(QPainter& painter);
void CrossEyes(QPainter& painter); // x x
void SpiralEyes(QPainter& painter);
void Sunglasses(QPainter& painter);
void Glasses(QPainter& painter);
void ShinyEyes(QPainter& painter); // large dark eyes with big highlights
void CoinEyes(QPainter& painter);
void OddEyes(QPainter& painter); // one big, one small
enum class TBrows { Angry, Sad, Raised, Flat };
void Brows(QPainter& painter, TBrows kind);

void Smile(QPainter& painter, double depth = 14);
void Grin(QPainter& painter);  // open D mouth with teeth and tongue
void Laugh(QPainter& painter); // wide open
void Frown(QPainter& painter, double depth = 12);
void OpenMouth(QPainter& painter, double width, double height, double y = 70);
void FlatMouth(QPainter& painter, double width = 24);
void WavyMouth(QPainter& painter);
void TongueOut(QPainter& painter, bool sideways = false);
void Kiss(QPainter& painter);
void Teeth(QPainter& painter); // clenched grimace
void Smirk(QPainter& painter);
void Zipper(QPainter& painter);
void Pout(QPainter& painter);
void Mask(QPainter& painter);

void Blush(QPainter& painter);
void SweatDrop(QPainter& painter);
void Tear(QPainter& painter, bool left = true);
void TearStreams(QPainter& painter);
void Zzz(QPainter& painter);
void QuestionMark(QPainter& painter);
void AngerVein(QPainter& painter);
void Halo(QPainter& painter);
void Horns(QPainter& painter);
void Sparkle(QPainter& painter, QPointF centre, double size);
void Gloom(QPainter& painter);      // dark lines across the forehead
void ShockShade(QPainter& painter); // blue shade over the top of the head
void Headband(QPainter& painter);
void Thermometer(QPainter& painter);
void Puff(QPainter& painter); // a puff of air from the nose
void Ellipsis(QPainter& painter);
void Drool(QPainter& painter);
void SmallHeart(QPainter& painter, QPointF centre, double size);
enum class THandPose { CoverMouth, Wave, Chin, Hush };
void Hand(QPainter& painter, THandPose pose);

} // namespace kit
