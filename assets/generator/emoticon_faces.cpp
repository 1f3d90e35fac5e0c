// The faces of the base emoticon set. Shortcuts are short pinyin abbreviations; none may be
// the beginning of another, or typing the longer one would turn into the shorter one.
#include "emoticon_kit.h"

namespace kit {
namespace {

// A translucent bubble of radius 9 at (60, 60) with a white glint. save and restore keep its pen
// and brush away from later parts.
void SnotBubble(QPainter& painter)
{
    painter.save();
    painter.setPen(QPen(QColor(0x4f, 0xb3, 0xf5), 2.5));
    painter.setBrush(QColor(0xcf, 0xea, 0xff, 170));
    painter.drawEllipse(QPointF(60, 60), 9, 9);
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawPoint(QPointF(57, 57));
    painter.restore();
}

} // namespace

// Each entry pairs a name and a typed shortcut with a function that draws the face in the kit's
// shared coordinates. Parts are painted in call order, so later parts cover earlier ones.
std::vector<TEmoticon> FaceEmoticons()
{
    // In this list no shortcut repeats or begins another. A new one must keep that: "k", for
    // example, would begin "kx", "kuk", "kun" and others.
    return {
        {"微笑", "wx",
         [](QPainter& p) {
             // Head always comes first here, so the features paint over the face.
             Head(p);
             DotEyes(p);
             Smile(p);
         }},
        {"开心", "kx",
         [](QPainter& p) {
             Head(p);
             HappyEyes(p);
             // Grin is a closed mouth with white teeth and a tongue inside, clipped to its
             // outline.
             Grin(p);
         }},
        {"大笑", "dx",
         [](QPainter& p) {
             Head(p);
             HappyEyes(p);
             // Laugh is a larger version of Grin, 56 wide.
             Laugh(p);
         }},
        {"笑哭", "xk",
         [](QPainter& p) {
             Head(p);
             HappyEyes(p);
             Laugh(p);
             // true puts the drop under the left eye and false under the right. They are drawn
             // last so they lie over the laugh.
             Tear(p, true);
             Tear(p, false);
         }},
        {"憨笑", "hanx",
         [](QPainter& p) {
             Head(p);
             // A vertical radius of 6 against a width of 5.5 gives slightly taller dots.
             DotEyes(p, 6);
             Grin(p);
             Blush(p);
         }},
        {"眨眼", "zy",
         [](QPainter& p) {
             Head(p);
             WinkEyes(p);
             Smile(p);
         }},
        {"调皮", "tp",
         [](QPainter& p) {
             Head(p);
             WinkEyes(p);
             // true shifts the tongue 8 pixels right, to x 47 to 65.
             TongueOut(p, true);
         }},
        {"吐舌", "tus",
         [](QPainter& p) {
             Head(p);
             DotEyes(p);
             TongueOut(p);
         }},
        {"酷", "kuk",
         [](QPainter& p) {
             Head(p);
             // The lenses cover both eye positions, so no eyes are drawn.
             Sunglasses(p);
             Smirk(p);
         }},
        {"色", "se",
         [](QPainter& p) {
             Head(p);
             Grin(p);
             // Hearts 22x20 centred on the eye points take the place of the eyes.
             HeartEyes(p);
         }},
        {"亲亲", "qq",
         [](QPainter& p) {
             Head(p);
             ClosedEyes(p);
             Blush(p);
             Kiss(p);
             // A 16-pixel heart centred at (74, 74) fills x 66 to 82 and is 14.72 high.
             SmallHeart(p, {74, 74}, 16);
         }},
        {"飞吻", "fw",
         [](QPainter& p) {
             Head(p);
             WinkEyes(p);
             Kiss(p);
             // Two hearts of falling size trail up and to the right of the face.
             SmallHeart(p, {78, 26}, 18);
             SmallHeart(p, {88, 48}, 12);
         }},
        {"害羞", "hx",
         [](QPainter& p) {
             Head(p);
             ClosedEyes(p);
             Blush(p);
             // Depth 7 puts the curve's control point at y 62 + 11.2 = 73.2.
             Smile(p, 7);
         }},
        {"得意", "dy",
         [](QPainter& p) {
             Head(p);
             ClosedEyes(p);
             Smirk(p);
             // A four-point sparkle with outer radius 12 and inner radius 3.6, above the right
             // eye.
             Sparkle(p, {80, 16}, 12);
         }},
        {"惊讶", "jy",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Raised);
             WideEyes(p);
             // A 16x20 ellipse centred at y 72 spans y 62 to 82.
             OpenMouth(p, 16, 20, 72);
         }},
        {"惊恐", "jk",
         [](QPainter& p) {
             Head(p);
             // The shade is drawn before the brows and eyes, so it lies under the features.
             ShockShade(p);
             Brows(p, TBrows::Sad);
             WideEyes(p);
             // A 22x28 ellipse gives a larger open mouth than the 16x20 one above.
             OpenMouth(p, 22, 28, 72);
         }},
        {"发呆", "fd",
         [](QPainter& p) {
             Head(p);
             // Dots only 4 high give a flattened, blank look.
             DotEyes(p, 4);
             // Width 16 runs the line from x 40 to 56 at y 70.
             FlatMouth(p, 16);
         }},
        {"难过", "ng",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Sad);
             DotEyes(p);
             Frown(p);
         }},
        {"流泪", "ll",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Sad);
             DotEyes(p);
             Frown(p);
             // A single tear, drawn after the frown.
             Tear(p);
         }},
        {"大哭", "dk",
         [](QPainter& p) {
             Head(p);
             SquintEyes(p);
             // The streams run from y 46 to 90 over the mouth's sides. Drawn last, they stay on
             // top.
             OpenMouth(p, 30, 20, 72);
             TearStreams(p);
         }},
        {"委屈", "wq",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Sad);
             ShinyEyes(p);
             WavyMouth(p);
         }},
        {"生气", "sq",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Angry);
             DotEyes(p);
             Frown(p);
             AngerVein(p);
         }},
        {"发怒", "fn",
         [](QPainter& p) {
             // The red palette replaces the usual yellow skin, rim and highlight.
             Head(p, TSkin::Red);
             Brows(p, TBrows::Angry);
             DotEyes(p);
             Teeth(p);
         }},
        {"鄙视", "bs",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Flat);
             // Pupils shifted 5 right and 2 down.
             WideEyes(p, {5, 2});
             Pout(p);
         }},
        {"白眼", "by",
         [](QPainter& p) {
             Head(p);
             // Pupils pushed 6 up, near the top of the whites.
             WideEyes(p, {0, -6});
             FlatMouth(p);
         }},
        {"疑问", "yw",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Raised);
             DotEyes(p);
             FlatMouth(p, 14);
             QuestionMark(p);
         }},
        {"思考", "sk",
         [](QPainter& p) {
             Head(p);
             // Pupils up and to the left.
             WideEyes(p, {-4, -5});
             FlatMouth(p, 14);
             // The hand is drawn after the mouth so it overlaps the chin.
             Hand(p, THandPose::Chin);
         }},
        {"晕", "yun",
         [](QPainter& p) {
             Head(p);
             SpiralEyes(p);
             WavyMouth(p);
         }},
        {"睡觉", "sj",
         [](QPainter& p) {
             Head(p);
             ClosedEyes(p);
             // A 10x10 mouth, much smaller than the open mouths used elsewhere.
             OpenMouth(p, 10, 10, 72);
             Zzz(p);
         }},
        {"困", "kun",
         [](QPainter& p) {
             Head(p);
             HalfEyes(p);
             FlatMouth(p, 14);
             // The bubble overlaps the mouth line's right end.
             SnotBubble(p);
         }},
        {"哈欠", "hq",
         [](QPainter& p) {
             Head(p);
             ClosedEyes(p);
             OpenMouth(p, 22, 26, 72);
             // One tear under the right eye.
             Tear(p, false);
         }},
        {"流汗", "lh",
         [](QPainter& p) {
             Head(p);
             DotEyes(p);
             FlatMouth(p);
             SweatDrop(p);
         }},
        {"冷汗", "lengh",
         [](QPainter& p) {
             Head(p);
             // The shock shade again, here combined with teeth and a sweat drop.
             ShockShade(p);
             WideEyes(p);
             Teeth(p);
             SweatDrop(p);
         }},
        {"尴尬", "gg",
         [](QPainter& p) {
             Head(p);
             HappyEyes(p);
             Teeth(p);
             Blush(p);
             SweatDrop(p);
         }},
        {"偷笑", "tx",
         [](QPainter& p) {
             Head(p);
             HappyEyes(p);
             Blush(p);
             // The hand stands in for a mouth: it is drawn around (48, 72).
             Hand(p, THandPose::CoverMouth);
         }},
        {"坏笑", "huaix",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Angry);
             DotEyes(p);
             Grin(p);
         }},
        {"阴险", "yx",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Angry);
             HalfEyes(p);
             Smirk(p);
         }},
        {"恶魔", "em",
         [](QPainter& p) {
             // The horns start inside the head circle, at y 14 to 24, so Head is drawn after them
             // and covers their bases.
             Horns(p);
             Head(p, TSkin::Purple);
             Brows(p, TBrows::Angry);
             DotEyes(p);
             Grin(p);
         }},
        {"天使", "tians",
         [](QPainter& p) {
             Head(p);
             // The halo's ellipse spans y 2 to 14, crossing the head's top edge, so it has to come
             // after Head.
             Halo(p);
             ClosedEyes(p);
             Smile(p);
             Blush(p);
         }},
        {"闭嘴", "bz",
         [](QPainter& p) {
             Head(p);
             DotEyes(p);
             // The zipper takes the place of a mouth.
             Zipper(p);
         }},
        {"嘘", "xu",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Raised);
             DotEyes(p);
             // One finger across the lips, centred at (50, 70).
             Hand(p, THandPose::Hush);
         }},
        {"书呆子", "sdz",
         [](QPainter& p) {
             Head(p);
             // Glasses draws its own pupils inside the rims.
             Glasses(p);
             // Depth 10 puts the control point at y 78, a deeper curve than depth 7.
             Smile(p, 10);
         }},
        {"生病", "sb",
         [](QPainter& p) {
             // Pale skin palette.
             Head(p, TSkin::Pale);
             Brows(p, TBrows::Sad);
             DotEyes(p, 6);
             FlatMouth(p, 14);
             // The thermometer is drawn last, over the mouth line.
             Thermometer(p);
         }},
        {"恶心", "ex",
         [](QPainter& p) {
             // Green skin palette.
             Head(p, TSkin::Green);
             SquintEyes(p);
             WavyMouth(p);
         }},
        {"口罩", "kz",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Flat);
             DotEyes(p);
             // The mask covers x 22 to 74 and y 54 to 84, in place of a mouth.
             Mask(p);
         }},
        {"馋", "chan",
         [](QPainter& p) {
             Head(p);
             HappyEyes(p);
             TongueOut(p);
             // A drop whose tip is at (62, 68), next to the tongue.
             Drool(p);
         }},
        {"无语", "wy",
         [](QPainter& p) {
             Head(p);
             LineEyes(p);
             FlatMouth(p);
             // Three dots along y 10 at the upper right.
             Ellipsis(p);
         }},
        {"震惊", "zhenj",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Raised);
             WideEyes(p);
             // A 30x30 mouth, the largest open mouth in the set.
             OpenMouth(p, 30, 30, 72);
         }},
        {"加油", "jiay",
         [](QPainter& p) {
             Head(p);
             // The band is drawn before the brows, whose ends reach up to y 25 over it.
             Headband(p);
             Brows(p, TBrows::Angry);
             DotEyes(p);
             Grin(p);
         }},
        {"可怜", "kl",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Sad);
             ShinyEyes(p);
             Pout(p);
         }},
        {"可爱", "ka",
         [](QPainter& p) {
             Head(p);
             ShinyEyes(p);
             Blush(p);
             Smile(p, 7);
         }},
        {"撇嘴", "pz",
         [](QPainter& p) {
             Head(p);
             DotEyes(p);
             Pout(p);
         }},
        {"抓狂", "zk",
         [](QPainter& p) {
             Head(p);
             SquintEyes(p);
             Teeth(p);
             AngerVein(p);
         }},
        {"再见", "zaij",
         [](QPainter& p) {
             Head(p);
             HappyEyes(p);
             Smile(p);
             // A waving hand at the right side of the face.
             Hand(p, THandPose::Wave);
         }},
        {"衰", "shuai",
         [](QPainter& p) {
             Head(p);
             // Gloom lines are drawn before the brows, so the brows stay on top.
             Gloom(p);
             Brows(p, TBrows::Sad);
             HalfEyes(p);
             // Depth 6 puts the control point at y 76 - 9.6 = 66.4.
             Frown(p, 6);
         }},
        {"财迷", "cm",
         [](QPainter& p) {
             Head(p);
             // Coins with inner rings replace the eyes.
             CoinEyes(p);
             Grin(p);
         }},
        {"星星眼", "xxy",
         [](QPainter& p) {
             Head(p);
             Laugh(p);
             // Stars drawn after the mouth.
             StarEyes(p);
         }},
        {"哼", "heng",
         [](QPainter& p) {
             Head(p);
             Brows(p, TBrows::Angry);
             ClosedEyes(p);
             Pout(p);
             // The puff sits at the right cheek, outside the mouth.
             Puff(p);
         }},
        {"鬼脸", "gl",
         [](QPainter& p) {
             Head(p);
             // One large rolling eye and one small dot.
             OddEyes(p);
             TongueOut(p, true);
         }},
    };
}

} // namespace kit
