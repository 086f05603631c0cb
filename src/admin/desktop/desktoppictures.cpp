/*
 * Draws the program's desktop pictures with QPainter instead of loading image files. paint draws
 * each Picture in 48-unit coordinates, built from shared helpers for boxes, arrows, gears, pages,
 * people, charts and other parts. desktopPixmap scales the painter to the requested size and
 * device pixel ratio on a transparent pixmap. desktopPicture puts 48 and 96 pixel renderings into
 * one QIcon so Qt can pick a size.
 */
#include "admin/desktop/desktoppictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace tarvik::admin {

namespace {

// Every picture is drawn on a 48 x 48 grid and scaled.
const QColor kTeal(27, 138, 143);
const QColor kBlue(45, 111, 182);
const QColor kGreen(58, 157, 58);
const QColor kRed(200, 68, 58);
const QColor kOrange(224, 138, 30);
const QColor kBrown(176, 122, 60);
const QColor kGrey(109, 118, 128);
const QColor kYellow(240, 196, 25);
const QColor kPaper(250, 250, 246);

QPen outline(const QColor &c, qreal width = 1.5)
{
    // Outlines use the fill colour at two thirds of its brightness (darker(150)), with round caps
    // and joins so thick strokes end smoothly.
    return QPen(c.darker(150), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A box seen slightly from above: front, lid and two planks.
void crate(QPainter &p, const QRectF &front, const QColor &c)
{
    // The lid and the side are shifted up and to the right by 30% of the front's height; for the
    // 26 x 18 front of RawIn the depth is 5.4 units.
    const qreal depth = front.height() * 0.3;
    QPolygonF lid;
    lid << front.topLeft() << front.topLeft() + QPointF(depth, -depth) << front.topRight() + QPointF(depth, -depth)
        << front.topRight();
    QPolygonF side;
    side << front.topRight() << front.topRight() + QPointF(depth, -depth) << front.bottomRight() + QPointF(depth, -depth)
         << front.bottomRight();
    p.setPen(outline(c));
    p.setBrush(c.lighter(130));
    // The lid and side are drawn before the front, so the front's outline lies on top where they
    // meet.
    p.drawPolygon(lid);
    p.setBrush(c.darker(115));
    p.drawPolygon(side);
    p.setBrush(c);
    p.drawRect(front);
    p.setPen(QPen(c.darker(140), 1));
    // A thin line across the middle of the front splits it into two planks.
    p.drawLine(QPointF(front.left(), front.center().y()), QPointF(front.right(), front.center().y()));
}

// A carton with a strip of tape.
void carton(QPainter &p, const QRectF &front)
{
    // Reuses crate in a lighter brown and adds a 4-unit tape strip centred on the front, from top
    // to bottom.
    crate(p, front, kBrown.lighter(115));
    p.setPen(Qt::NoPen);
    p.setBrush(kYellow);
    p.drawRect(QRectF(front.center().x() - 2, front.top(), 4, front.height()));
}

void arrow(QPainter &p, QPointF from, QPointF to, const QColor &c, qreal width = 5)
{
    const QLineF line(from, to);
    // The head is 1.9 times the shaft width long and 1.6 times that wide; at the default width 5
    // it is 9.5 long and 15.2 wide.
    const qreal head = width * 1.9;
    const QLineF unit = line.unitVector();
    const QPointF dir(unit.dx(), unit.dy());
    const QPointF normal(-dir.y(), dir.x());
    const QPointF base = to - dir * head;
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
    // The shaft ends half a unit inside the head, so its flat cap is covered and no gap shows at
    // the join.
    p.drawLine(from, base + dir * 0.5);
    QPolygonF tip;
    tip << to << base + normal * head * 0.8 << base - normal * head * 0.8;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(tip);
}

void gear(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    QPainterPath path;
    const int teeth = 8;
    // Sixteen steps of pi/8 each, centred on i times pi/8, alternate between the full radius (a
    // tooth) and 0.78 of it (a gap). The straight lines between them form the tooth flanks.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal r = i % 2 == 0 ? radius : radius * 0.78;
        const qreal a0 = (i - 0.5) * M_PI / teeth;
        const qreal a1 = (i + 0.5) * M_PI / teeth;
        const QPointF p0 = centre + QPointF(qCos(a0), qSin(a0)) * r;
        const QPointF p1 = centre + QPointF(qCos(a1), qSin(a1)) * r;
        if (i == 0)
            path.moveTo(p0);
        else
            path.lineTo(p0);
        path.lineTo(p1);
    }
    path.closeSubpath();
    // The hub is a circle at 32% of the radius; OddEvenFill makes it a hole instead of a filled
    // disc.
    path.addEllipse(centre, radius * 0.32, radius * 0.32);
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(outline(c, 1.2));
    p.setBrush(c);
    p.drawPath(path);
}

void page(QPainter &p, const QRectF &r, int lines = 4)
{
    // The folded corner is 28% of the width, and the ruled lines start below it.
    const qreal fold = r.width() * 0.28;
    QPolygonF sheet;
    sheet << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold) << r.bottomRight()
          << r.bottomLeft();
    p.setPen(outline(kGrey, 1.2));
    p.setBrush(kPaper);
    p.drawPolygon(sheet);
    p.setPen(QPen(kBlue.lighter(130), 1.6));
    // Lines share the height below the fold evenly. For Query's 26 x 34 sheet with 4 lines, the
    // fold is 7.28 and the step is (34 - 7.28 - 4) / 5, about 4.54. With lines = 0 none are drawn,
    // which gives a blank sheet.
    const qreal step = (r.height() - fold - 4) / (lines + 1);
    for (int i = 1; i <= lines; ++i) {
        const qreal y = r.top() + fold + i * step;
        // The last line is shortened by 30% of the width, like the end of a paragraph.
        p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4 - (i == lines ? r.width() * 0.3 : 0), y));
    }
}

void magnifier(QPainter &p, QPointF centre, qreal radius)
{
    p.setPen(QPen(kGrey.darker(130), 3.2, Qt::SolidLine, Qt::RoundCap));
    // The handle starts 0.72 r along each axis, about 1.02 r from the centre, just outside the
    // lens. It is drawn first, so the lens covers its start.
    const QPointF handle = centre + QPointF(radius * 0.72, radius * 0.72);
    p.drawLine(handle, handle + QPointF(radius * 0.85, radius * 0.85));
    p.setPen(QPen(kGrey.darker(120), 2.6));
    p.setBrush(QColor(190, 225, 245, 200));
    p.drawEllipse(centre, radius, radius);
}

void person(QPainter &p, QPointF head, qreal size, const QColor &c)
{
    p.setPen(outline(c, 1.2));
    p.setBrush(QColor(248, 214, 180));
    p.drawEllipse(head, size * 0.42, size * 0.42);
    QPainterPath body;
    // The body hangs from a point just below the head: one cubic curve over the shoulders, closed
    // by a straight line along the bottom.
    const QPointF shoulder = head + QPointF(0, size * 0.55);
    body.moveTo(shoulder + QPointF(-size * 0.85, size * 1.3));
    body.cubicTo(shoulder + QPointF(-size * 0.85, 0), shoulder + QPointF(size * 0.85, 0),
                 shoulder + QPointF(size * 0.85, size * 1.3));
    body.closeSubpath();
    p.setBrush(c);
    p.drawPath(body);
}

void bars(QPainter &p, const QRectF &r, const QList<qreal> &heights, const QList<QColor> &colours)
{
    p.setPen(QPen(kGrey, 1.6));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topLeft());
    // Each bar is w wide, with a 0.6 w gap before it and 0.4 w spare at the right. Four bars in 36
    // units give w = 36 / 6.8, about 5.29.
    const qreal w = r.width() / (heights.size() * 1.6 + 0.4);
    for (qsizetype i = 0; i < heights.size(); ++i) {
        // Heights are fractions of the rectangle's height, so 0.95 almost reaches the top.
        const qreal h = r.height() * heights[i];
        const QRectF bar(r.left() + w * (0.6 + i * 1.6), r.bottom() - h, w, h);
        // Colours repeat in turn when there are fewer colours than bars.
        p.setPen(outline(colours[i % colours.size()], 1));
        p.setBrush(colours[i % colours.size()]);
        p.drawRect(bar);
    }
}

void wheel(QPainter &p, QPointF centre, qreal r)
{
    p.setPen(outline(kGrey, 1.2));
    p.setBrush(kGrey.darker(130));
    p.drawEllipse(centre, r, r);
    p.setBrush(kPaper);
    p.drawEllipse(centre, r * 0.4, r * 0.4);
}

void cart(QPainter &p)
{
    p.setPen(QPen(kGrey.darker(130), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The polyline draws the handle and the lower frame on which the basket rests.
    p.drawPolyline(QPolygonF{QPointF(4, 9), QPointF(10, 9), QPointF(15, 32), QPointF(38, 32)});
    QPolygonF basket{QPointF(11, 14), QPointF(43, 14), QPointF(39, 28), QPointF(14.5, 28)};
    p.setPen(outline(kBlue));
    p.setBrush(kBlue.lighter(120));
    p.drawPolygon(basket);
    p.setPen(QPen(kPaper, 1.4));
    // The slats lean slightly to follow the basket's sloping sides.
    for (qreal x : {19.0, 26.0, 33.0})
        p.drawLine(QPointF(x, 15.5), QPointF(x - 0.8, 26.5));
    wheel(p, QPointF(18, 38), 3.6);
    wheel(p, QPointF(35, 38), 3.6);
}

void lorry(QPainter &p)
{
    p.setPen(outline(kOrange));
    p.setBrush(kOrange);
    p.drawRect(QRectF(3, 12, 27, 21));
    p.setBrush(kBlue);
    QPolygonF cab{QPointF(31, 18), QPointF(39, 18), QPointF(45, 26), QPointF(45, 33), QPointF(31, 33)};
    p.setPen(outline(kBlue));
    p.drawPolygon(cab);
    p.setBrush(QColor(200, 230, 250));
    p.drawPolygon(QPolygonF{QPointF(34, 20.5), QPointF(38.5, 20.5), QPointF(42, 25.5), QPointF(34, 25.5)});
    wheel(p, QPointF(11, 35), 4.5);
    wheel(p, QPointF(37, 35), 4.5);
}

void book(QPainter &p, const QColor &c)
{
    p.setPen(outline(c));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(9, 5, 30, 38), 2.5, 2.5);
    p.setBrush(kPaper);
    p.setPen(outline(kGrey, 1));
    p.drawRect(QRectF(13, 38, 26, 5));
    p.setPen(QPen(c.darker(150), 2.5));
    p.drawLine(QPointF(13, 6), QPointF(13, 38));
    p.setPen(QPen(kPaper, 1.8));
    p.drawLine(QPointF(19, 14), QPointF(33, 14));
    p.drawLine(QPointF(19, 19), QPointF(30, 19));
}

void table(QPainter &p, const QRectF &r, const QColor &head)
{
    p.setPen(outline(kGrey, 1.2));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(head);
    // The header band takes the top fifth of the table.
    p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() / 5));
    p.setPen(QPen(kGrey.lighter(140), 1));
    // Row lines start at 2/5, because the header band already marks the first fifth. Two column
    // lines split the width into thirds.
    for (int i = 2; i < 5; ++i)
        p.drawLine(QPointF(r.left(), r.top() + r.height() * i / 5), QPointF(r.right(), r.top() + r.height() * i / 5));
    for (int i = 1; i < 3; ++i)
        p.drawLine(QPointF(r.left() + r.width() * i / 3, r.top()), QPointF(r.left() + r.width() * i / 3, r.bottom()));
}

void fan(QPainter &p)
{
    p.setPen(QPen(kGrey, 2.4));
    p.drawLine(QPointF(24, 30), QPointF(24, 41));
    p.setPen(outline(kGrey));
    p.setBrush(kGrey.lighter(120));
    p.drawRoundedRect(QRectF(14, 40, 20, 5), 2, 2);
    p.setPen(QPen(kBlue, 2));
    p.setBrush(QColor(220, 236, 250));
    p.drawEllipse(QPointF(24, 18), 14, 14);
    p.setPen(outline(kTeal, 1));
    p.setBrush(kTeal);
    // Three blades sit 120 degrees apart, turned by 15 degrees; save and restore keep each
    // translation and rotation from adding to the next.
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(24, 18);
        p.rotate(i * 120 + 15);
        p.drawEllipse(QRectF(-3.5, -12, 7, 11));
        p.restore();
    }
    p.setBrush(kGrey.darker(130));
    p.drawEllipse(QPointF(24, 18), 2.5, 2.5);
}

void folder(QPainter &p, const QRectF &r, const QColor &c)
{
    // The outline rises to a tab over the left 40% of the width, then drops to a quarter of the
    // height for the rest of the top edge.
    QPolygonF shape{r.bottomLeft(), r.topLeft() + QPointF(0, 2), r.topLeft() + QPointF(r.width() * 0.4, 2),
                    r.topLeft() + QPointF(r.width() * 0.5, r.height() * 0.25), r.topRight() + QPointF(0, r.height() * 0.25),
                    r.bottomRight()};
    p.setPen(outline(c, 1.1));
    p.setBrush(c);
    p.drawPolygon(shape);
}

void shield(QPainter &p, QPointF top, qreal size, const QColor &c)
{
    QPainterPath path;
    path.moveTo(top);
    path.lineTo(top + QPointF(size * 0.5, size * 0.15));
    // Two cubic curves run from the shoulders down to the point at the full size, mirrored about
    // the top point.
    path.cubicTo(top + QPointF(size * 0.5, size * 0.7), top + QPointF(size * 0.2, size * 0.95), top + QPointF(0, size));
    path.cubicTo(top + QPointF(-size * 0.2, size * 0.95), top + QPointF(-size * 0.5, size * 0.7),
                 top + QPointF(-size * 0.5, size * 0.15));
    path.closeSubpath();
    p.setPen(outline(c));
    p.setBrush(c);
    p.drawPath(path);
    p.setPen(QPen(kPaper, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A tick drawn in paper colour across the middle of the shield.
    p.drawPolyline(QPolygonF{top + QPointF(-size * 0.2, size * 0.5), top + QPointF(-size * 0.03, size * 0.66),
                             top + QPointF(size * 0.24, size * 0.34)});
}

void paint(QPainter &p, Picture picture)
{
    // Every case draws on the same 48 x 48 grid that desktopPixmap scales to the requested size.
    switch (picture) {
    case Picture::Plan:
        p.setPen(outline(kBrown));
        p.setBrush(kBrown);
        p.drawRoundedRect(QRectF(8, 6, 32, 39), 3, 3);
        page(p, QRectF(12, 11, 24, 31), 0);
        p.setPen(outline(kGrey));
        p.setBrush(kGrey.lighter(130));
        p.drawRoundedRect(QRectF(17, 3, 14, 7), 2, 2);
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
            const qreal y = 19 + i * 7;
            p.drawPolyline(QPolygonF{QPointF(15, y), QPointF(17, y + 2), QPointF(20, y - 2)});
            p.setPen(QPen(kBlue.lighter(130), 1.8));
            p.drawLine(QPointF(23, y), QPointF(33, y));
        }
        break;
    case Picture::Launch:
        gear(p, QPointF(20, 24), 15, kGrey);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(35, 35), 10, 10);
        p.setBrush(kPaper);
        p.drawPolygon(QPolygonF{QPointF(32, 30), QPointF(40, 35), QPointF(32, 40)});
        break;
    case Picture::RawIn:
        crate(p, QRectF(8, 24, 26, 18), kTeal);
        arrow(p, QPointF(40, 2), QPointF(28, 20), kGreen);
        break;
    case Picture::RawOut:
        crate(p, QRectF(5, 24, 26, 18), kTeal);
        arrow(p, QPointF(24, 20), QPointF(43, 3), kRed);
        break;
    case Picture::Requisition:
        crate(p, QRectF(3, 28, 18, 14), kTeal);
        gear(p, QPointF(35, 31), 10, kGrey);
        arrow(p, QPointF(11, 20), QPointF(32, 7), kOrange, 4);
        break;
    case Picture::Return:
        crate(p, QRectF(27, 28, 18, 14), kTeal);
        gear(p, QPointF(13, 31), 10, kGrey);
        arrow(p, QPointF(16, 7), QPointF(37, 20), kBlue, 4);
        break;
    case Picture::ProductIn:
        carton(p, QRectF(8, 24, 26, 18));
        arrow(p, QPointF(40, 2), QPointF(28, 20), kGreen);
        break;
    case Picture::ProductOut:
        carton(p, QRectF(5, 24, 26, 18));
        arrow(p, QPointF(24, 20), QPointF(43, 3), kRed);
        break;
    case Picture::Sale:
        cart(p);
        p.setPen(Qt::NoPen);
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(38, 9), 6, 6);
        p.setPen(QPen(kBrown.darker(130), 1.6));
        // The text uses the bold 10-unit font that desktopPixmap sets before painting.
        p.drawText(QRectF(32, 3, 12, 12), Qt::AlignCenter, QStringLiteral("¥"));
        break;
    case Picture::SalesReturn:
        cart(p);
        arrow(p, QPointF(44, 8), QPointF(24, 8), kRed, 4);
        break;
    case Picture::Query:
        page(p, QRectF(6, 4, 26, 34));
        magnifier(p, QPointF(30, 28), 9);
        break;
    case Picture::Requirements:
        page(p, QRectF(4, 4, 24, 34), 0);
        for (int i = 0; i < 4; ++i) {
            p.setPen(QPen(kGreen, 1.8));
            p.drawRect(QRectF(8, 12 + i * 6.5, 3.5, 3.5));
            p.setPen(QPen(kBlue.lighter(130), 1.6));
            p.drawLine(QPointF(14, 14 + i * 6.5), QPointF(24, 14 + i * 6.5));
        }
        crate(p, QRectF(26, 31, 16, 12), kTeal);
        break;
    case Picture::Bom:
        fan(p);
        p.setPen(QPen(kGrey, 1.4, Qt::DashLine));
        p.drawLine(QPointF(34, 14), QPointF(41, 9));
        p.drawLine(QPointF(34, 24), QPointF(41, 30));
        crate(p, QRectF(38, 4, 8, 7), kOrange);
        crate(p, QRectF(38, 29, 8, 7), kOrange);
        break;
    case Picture::Stock:
        crate(p, QRectF(4, 30, 18, 14), kTeal);
        crate(p, QRectF(24, 30, 18, 14), kTeal);
        crate(p, QRectF(14, 12, 18, 14), kTeal.lighter(115));
        break;
    case Picture::ProductStock:
        carton(p, QRectF(4, 30, 18, 14));
        carton(p, QRectF(24, 30, 18, 14));
        carton(p, QRectF(14, 12, 18, 14));
        break;
    case Picture::Summary:
        bars(p, QRectF(6, 6, 36, 36), {0.45, 0.75, 0.55, 0.95}, {kBlue, kGreen, kOrange, kRed});
        break;
    case Picture::Detail:
        table(p, QRectF(5, 7, 38, 34), kBlue);
        break;
    case Picture::Ledger:
        book(p, kGreen.darker(110));
        break;
    // The braces scope the local polygon to this case, which a switch needs for a variable with an
    // initialiser.
    case Picture::Analysis: {
        p.setPen(QPen(kGrey, 1.6));
        p.drawLine(QPointF(6, 42), QPointF(44, 42));
        p.drawLine(QPointF(6, 42), QPointF(6, 6));
        // Each point of the line is drawn again below as a dot, so the line and the markers share
        // the same coordinates.
        QPolygonF line{QPointF(8, 36), QPointF(16, 26), QPointF(24, 30), QPointF(32, 16), QPointF(42, 10)};
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(line);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed.darker(120));
        for (const QPointF &pt : line)
            p.drawEllipse(pt, 2.2, 2.2);
        break;
    }
    case Picture::CustomerChart:
        bars(p, QRectF(20, 10, 24, 32), {0.5, 0.8, 0.65}, {kBlue, kGreen, kOrange});
        person(p, QPointF(11, 16), 8, kTeal);
        break;
    case Picture::Materials:
        crate(p, QRectF(4, 26, 17, 15), kTeal);
        crate(p, QRectF(24, 26, 17, 15), kOrange);
        crate(p, QRectF(14, 9, 17, 15), kBlue);
        break;
    case Picture::Products:
        fan(p);
        break;
    case Picture::Categories:
        p.setPen(QPen(kGrey, 1.6));
        p.drawLine(QPointF(11, 14), QPointF(11, 38));
        p.drawLine(QPointF(11, 25), QPointF(20, 25));
        p.drawLine(QPointF(11, 38), QPointF(20, 38));
        folder(p, QRectF(4, 4, 18, 12), kYellow.darker(105));
        folder(p, QRectF(20, 19, 20, 12), kYellow);
        folder(p, QRectF(20, 32, 20, 12), kYellow);
        break;
    case Picture::Options:
        table(p, QRectF(4, 6, 30, 32), kTeal);
        gear(p, QPointF(35, 34), 10, kGrey);
        break;
    case Picture::Customers:
        person(p, QPointF(31, 12), 8, kBlue.lighter(120));
        person(p, QPointF(17, 18), 9, kBlue);
        break;
    case Picture::Suppliers:
        lorry(p);
        break;
    case Picture::Company:
        p.setPen(outline(kBlue));
        p.setBrush(kBlue.lighter(125));
        p.drawRect(QRectF(8, 6, 22, 38));
        p.setBrush(kTeal);
        p.setPen(outline(kTeal));
        p.drawRect(QRectF(30, 18, 12, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 244, 190));
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(11 + c * 6.2, 9 + r * 6.4, 3.6, 3.8));
        p.setBrush(kBrown.darker(120));
        p.drawRect(QRectF(16, 38, 6, 6));
        break;
    case Picture::Password: {
        p.setPen(outline(kYellow.darker(115), 1.4));
        p.setBrush(kYellow);
        QPainterPath key;
        key.addEllipse(QPointF(15, 18), 10, 10);
        // The small circle becomes a hole in the key's bow through OddEvenFill.
        key.addEllipse(QPointF(12, 15), 3, 3);
        key.setFillRule(Qt::OddEvenFill);
        p.drawPath(key);
        QPolygonF blade{QPointF(22, 23), QPointF(42, 41), QPointF(38, 45), QPointF(35, 42), QPointF(33, 44),
                        QPointF(30, 41), QPointF(32, 39), QPointF(19, 27)};
        p.drawPolygon(blade);
        break;
    }
    case Picture::Roles:
        person(p, QPointF(13, 11), 7, kTeal.lighter(115));
        person(p, QPointF(24, 16), 8, kTeal);
        shield(p, QPointF(37, 22), 20, kBlue);
        break;
    case Picture::Backup:
        p.setPen(outline(kBlue));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(6, 8, 32, 32), 3, 3);
        p.setBrush(kPaper);
        p.drawRect(QRectF(12, 8, 20, 11));
        p.setBrush(kGrey.lighter(140));
        p.drawRect(QRectF(12, 27, 20, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(26, 10, 4, 7));
        p.setPen(QPen(kGreen, 3.4, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree: a 280-degree arc starting at 30 degrees,
        // leaving a gap at the upper right where the arrow head is drawn next.
        p.drawArc(QRectF(28, 26, 16, 16), 30 * 16, 280 * 16);
        arrow(p, QPointF(42.5, 31), QPointF(43.5, 26), kGreen, 3);
        break;
    case Picture::Clearing:
        p.setPen(outline(kGrey));
        p.setBrush(kGrey.lighter(125));
        p.drawPolygon(QPolygonF{QPointF(11, 14), QPointF(37, 14), QPointF(34, 44), QPointF(14, 44)});
        p.drawRoundedRect(QRectF(8, 9, 32, 5), 2, 2);
        p.drawRect(QRectF(20, 5, 8, 4));
        p.setPen(QPen(kGrey.darker(120), 1.8));
        for (qreal x : {18.0, 24.0, 30.0})
            p.drawLine(QPointF(x, 18), QPointF(x - (x - 24) * 0.1, 40));
        break;
    case Picture::Import:
        table(p, QRectF(12, 12, 32, 30), kGreen);
        arrow(p, QPointF(2, 6), QPointF(18, 20), kOrange, 4.5);
        break;
    case Picture::Logo: {
        p.setPen(Qt::NoPen);
        QLinearGradient g(0, 0, 48, 48);
        g.setColorAt(0, kTeal.lighter(125));
        g.setColorAt(1, kTeal.darker(120));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
        // A translucent white gear lies over the gradient, so the tile's colour shows through it.
        gear(p, QPointF(31, 31), 11, QColor(255, 255, 255, 90));
        p.setBrush(kPaper);
        // Two paper-coloured rectangles, a 24 x 6 bar and a 6 x 28 upright, form a T shape.
        p.drawRect(QRectF(11, 10, 24, 6));
        p.drawRect(QRectF(20, 10, 6, 28));
        break;
    }
    }
}

} // namespace

QPixmap desktopPixmap(Picture picture, int size, qreal devicePixelRatio)
{
    // The backing pixmap is in device pixels, so size 48 at ratio 2 gives 96 x 96.
    // setDevicePixelRatio brings painting back to logical units.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    // Filled transparent, so everything outside the drawn shapes shows the background behind the
    // icon.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 48-unit grid onto the logical size; at size 96 the factor is 2.
    p.scale(size / 48.0, size / 48.0);
    QFont f = p.font();
    // The pixel size is set in grid units, so the text scales with the picture.
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    paint(p, picture);
    return pm;
}

QIcon desktopPicture(Picture picture)
{
    QIcon icon;
    // Two renderings with the default device pixel ratio let QIcon choose the closer size when it
    // is drawn larger.
    icon.addPixmap(desktopPixmap(picture, 48));
    icon.addPixmap(desktopPixmap(picture, 96));
    return icon;
}

} // namespace tarvik::admin
