#include "support/windowfixture.h"

#include "ui/windowapp.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>

#include <functional>

using namespace orvanta;

namespace {

// The rows and columns of an image where test says a pixel is ink.
struct Ink
{
    QRect box;                    // bounding box of the ink; empty when there is none
    QList<QPair<int, int>> bands; // runs of rows holding ink: first and last row
};

Ink inkOf(const QImage &image, const std::function<bool(QColor)> &isInk)
{
    Ink ink;
    int bandStart = -1;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width(); ++x) {
            if (isInk(image.pixelColor(x, y))) {
                any = true;
                ink.box |= QRect(x, y, 1, 1);
            }
        }
        if (any && bandStart < 0)
            bandStart = y;
        if (!any && bandStart >= 0) {
            ink.bands.append({bandStart, y - 1});
            bandStart = -1;
        }
    }
    if (bandStart >= 0)
        ink.bands.append({bandStart, image.height() - 1});
    return ink;
}

QString describe(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QImage grabbed(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The main window's captions drawn in the fonts the program runs with, at the spec's sizes:
// every line whole, nothing touching a control's edge or another control.
class WindowLookTest : public QObject
{
    Q_OBJECT

private slots:
    void waitingLabelShowsBothLinesWhole()
    {
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        f.window->setWaitingVisible(true);
        auto *label = f.window->findChild<QLabel *>(QStringLiteral("WaitLab"));
        QVERIFY(label);
        QCOMPARE(label->geometry(), QRect(8, 184, 321, 137)); // 4815 x 2055 twips at 120, 2760
        QCOMPARE(label->font().pointSize(), 48);
        QVERIFY(label->font().italic());
        const QImage image = grabbed(label);
        const QColor back = label->palette().color(QPalette::Window);
        const Ink ink = inkOf(image, [&](QColor c) {
            return std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) +
                       std::abs(c.blue() - back.blue()) >
                   60;
        });
        QCOMPARE(ink.bands.size(), 2); // two lines of text, apart
        const QRect inner = image.rect().adjusted(1, 1, -1, -1);
        QVERIFY2(inner.contains(ink.box), qPrintable(describe(ink.box))); // none cut at an edge
        // Each line is a line of 48 point characters, not a sliver of one.
        const int em = QFontInfo(label->font()).pixelSize();
        for (const auto &band : ink.bands)
            QVERIFY2(band.second - band.first + 1 > em / 2,
                     qPrintable(QString::number(band.first)));
    }

    void buttonCaptionsKeepClearOfTheEdges_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("lines");
        QTest::newRow("リストに追加する") << QStringLiteral("Cmd0") << 2;
        QTest::newRow("全てリンク集に追加する") << QStringLiteral("Command1") << 2;
        QTest::newRow("確認する") << QStringLiteral("Cmd1") << 1;
        QTest::newRow("全てやり直す") << QStringLiteral("Cmd2") << 1;
    }
    void buttonCaptionsKeepClearOfTheEdges()
    {
        QFETCH(QString, button);
        QFETCH(int, lines);
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        QPushButton *b = f.button(button.toLatin1().constData());
        QCOMPARE(b->size(), QSize(81, 33)); // 1215 x 495 twips
        const QString caption = b->text();
        const QImage with = grabbed(b);
        b->setText(QString());
        const QImage without = grabbed(b);
        b->setText(caption);
        // The caption's ink: the pixels it darkens by a quarter or more (the fainter edges
        // of smoothed glyphs do not count).
        QImage diff(with.size(), QImage::Format_RGB32);
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                diff.setPixel(x, y,
                              qGray(without.pixel(x, y)) - qGray(with.pixel(x, y)) > 64
                                  ? 0xff000000
                                  : 0xffffffff);
        const Ink ink = inkOf(diff, [](QColor c) { return c.red() == 0; });
        QCOMPARE(ink.bands.size(), lines);
        // Three pixels clear of each side: the bevel and a little air.
        const QRect clear = diff.rect().adjusted(3, 3, -3, -3);
        QVERIFY2(clear.contains(ink.box), qPrintable(describe(ink.box)));
    }

    void groupCaptionSitsOnItsFrame()
    {
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        auto *frame = f.window->findChild<QGroupBox *>(QStringLiteral("Frame1"));
        QVERIFY(frame);
        QCOMPARE(frame->geometry(), QRect(336, 184, 113, 177));
        for (QWidget *child : frame->findChildren<QWidget *>())
            child->hide(); // the frame and its caption alone
        const QImage image = grabbed(frame);
        const auto red = [](QColor c) {
            return c.red() > 230 && c.green() < 130 && c.blue() < 110;
        };
        const Ink caption = inkOf(image, red);
        QVERIFY(!caption.box.isEmpty());
        QCOMPARE(caption.bands.size(), 1);
        // The first button, at 240, 240 twips in the frame, stays below the caption.
        const QRect firstButton(16, 16, 81, 33);
        QVERIFY2(caption.box.bottom() < firstButton.top() - 1, qPrintable(describe(caption.box)));
        // The frame's lines are shades of the back colour; the caption's edges blend red
        // into it, keeping its full red.
        const auto frameLine = [](QColor c) {
            return c.red() < 230 || c.green() > 200 || c.blue() > 140;
        };
        const Ink lines = inkOf(image, frameLine);
        QVERIFY(!lines.bands.isEmpty());
        // The frame's top runs above the first button, and around the caption, not through it.
        const int top = lines.bands.first().first;
        QVERIFY2(top < firstButton.top(), qPrintable(QString::number(top)));
        const Ink crossing = inkOf(image.copy(caption.box), frameLine);
        QVERIFY2(crossing.box.isEmpty(), qPrintable(describe(crossing.box)));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    WindowApp::setUpApplication(app);
    WindowLookTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowlook.moc"
