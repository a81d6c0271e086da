#include "support/windowfixture.h"

#include "ui/windowapp.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QRadioButton>
#include <QScopeGuard>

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

// The main window's captions drawn in the fonts the program runs with, at their fixed sizes:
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

    // The CJK font has no italic face; the label leans all the same, by about 12 degrees.
    void waitingLabelLeans()
    {
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        f.window->setWaitingVisible(true);
        auto *label = f.window->findChild<QLabel *>(QStringLiteral("WaitLab"));
        QVERIFY(label);
        // Upright strokes only, so that where the ink lies says how much it leans.
        label->setText(QStringLiteral("ｌｌｌ"));
        const QImage image = grabbed(label);
        const QColor back = label->palette().color(QPalette::Window);
        const auto isInk = [&](QRgb c) {
            return std::abs(qRed(c) - back.red()) + std::abs(qGreen(c) - back.green()) +
                       std::abs(qBlue(c) - back.blue()) >
                   150;
        };
        int top = -1;
        int bottom = -1;
        QList<double> middles(image.height(), -1);
        for (int y = 0; y < image.height(); ++y) {
            double sum = 0;
            int count = 0;
            for (int x = 0; x < image.width(); ++x)
                if (isInk(image.pixel(x, y))) {
                    sum += x;
                    ++count;
                }
            if (count == 0)
                continue;
            middles[y] = sum / count;
            if (top < 0)
                top = y;
            bottom = y;
        }
        QVERIFY(top >= 0 && bottom - top > 20);
        // Compared a little inside the strokes' ends, where the rows hold the strokes alone.
        const int high = top + (bottom - top) / 8;
        const int low = bottom - (bottom - top) / 8;
        const double lean = (middles[high] - middles[low]) / double(low - high);
        QVERIFY2(lean > 0.16 && lean < 0.27, qPrintable(QString::number(lean)));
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

    // Each window in the design's back colour, light orange, at every scale (the suite runs
    // again at QT_SCALE_FACTOR=2): looked at where no control covers it, by its bottom-left
    // corner, and over its whole face.
    void windowsWearTheBackColour_data()
    {
        QTest::addColumn<QString>("dialog"); // the menu item that opens it; empty: the main window
        QTest::newRow("main window") << QString();
        QTest::newRow("タイトルの飾り付け") << QStringLiteral("titleimage");
        QTest::newRow("階層の指定") << QStringLiteral("kaisoushitei");
        QTest::newRow("Targetの指定") << QStringLiteral("mnuTarget");
    }
    void windowsWearTheBackColour()
    {
        QFETCH(QString, dialog);
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QWidget *window = f.window.get();
        if (!dialog.isEmpty()) {
            f.action(dialog.toLatin1().constData())->trigger();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != f.window.get() && w->isVisible())
                    window = w;
            QVERIFY(window != f.window.get());
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        const QPixmap face = window->grab();
        const QImage image = face.toImage().convertToFormat(QImage::Format_RGB32);
        const qreal scale = face.devicePixelRatio();
        QCOMPARE(scale, qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                            ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                            : 1.0);
        const QPoint corner(int(3 * scale), image.height() - int(3 * scale) - 1);
        QCOMPARE(image.pixelColor(corner), QColor(255, 192, 128));
        qsizetype orange = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                orange += image.pixel(x, y) == qRgb(255, 192, 128) ? 1 : 0;
        // Controls cover the rest; the main window's preview and lists cover the most.
        const double share = double(orange) / double(image.width() * image.height());
        QVERIFY2(share > (dialog.isEmpty() ? 0.15 : 0.4), qPrintable(QString::number(share)));
    }

    // Under a dark theme (light text) the orange windows keep dark words: every label, tick
    // and caption drawn on the back colour is read against orange whatever the theme.
    void wordsOnTheBackStayDarkUnderADarkTheme_data()
    {
        QTest::addColumn<QString>("dialog"); // as above; Targetの指定 has no words on its back
        QTest::newRow("main window") << QString();
        QTest::newRow("タイトルの飾り付け") << QStringLiteral("titleimage");
        QTest::newRow("階層の指定") << QStringLiteral("kaisoushitei");
    }
    void wordsOnTheBackStayDarkUnderADarkTheme()
    {
        QFETCH(QString, dialog);
        const QPalette before = QApplication::palette();
        QPalette dark = before;
        dark.setColor(QPalette::Window, QColor(40, 40, 40));
        dark.setColor(QPalette::WindowText, QColor(238, 238, 236));
        QApplication::setPalette(dark);
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QWidget *window = f.window.get();
        if (!dialog.isEmpty()) {
            f.action(dialog.toLatin1().constData())->trigger();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != f.window.get() && w->isVisible())
                    window = w;
            QVERIFY(window != f.window.get());
        }
        int words = 0;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (!qobject_cast<QLabel *>(w) && !qobject_cast<QCheckBox *>(w) &&
                !qobject_cast<QRadioButton *>(w) && !qobject_cast<QGroupBox *>(w))
                continue;
            if (w->parentWidget()->palette().color(QPalette::Window) != QColor(255, 192, 128))
                continue;
            ++words;
            const QColor text = w->palette().color(QPalette::Active, QPalette::WindowText);
            // Dark, or the command frame's red caption.
            QVERIFY2(text.lightness() < 160, qPrintable(w->objectName() + u' ' + text.name()));
        }
        QVERIFY(words > 0);
    }

    // The folder view shows where the keyboard is: with the focus, its open folder's entry
    // has a dotted frame of the highlight's text colour, by a click or by Tab alike; without
    // it, none.
    void folderViewFramesItsEntryWhenFocused_data()
    {
        QTest::addColumn<int>("reason");
        QTest::newRow("Tab") << int(Qt::TabFocusReason);
        QTest::newRow("a click") << int(Qt::MouseFocusReason);
    }
    void folderViewFramesItsEntryWhenFocused()
    {
        QFETCH(int, reason);
        test::WindowFixture f;
        f.tree.folder(QStringLiteral("Fav/Sub"));
        f.start(f.tree.folder(QStringLiteral("Fav")));
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        auto *dir1 = f.window->findChild<QListView *>(QStringLiteral("Dir1"));
        auto *list1 = f.window->findChild<QListView *>(QStringLiteral("List1"));
        list1->setFocus();
        QTRY_VERIFY(list1->hasFocus());
        dir1->scrollTo(dir1->currentIndex());
        // The entry as far as the view shows it.
        const QRect entry =
            dir1->visualRect(dir1->currentIndex()).intersected(dir1->viewport()->rect());
        QVERIFY(entry.width() > 20 && entry.height() > 10);
        const QColor text = dir1->palette().color(QPalette::HighlightedText);
        const QColor highlight = dir1->palette().color(QPalette::Highlight);
        // The pixels of the entry's top and bottom rows, from the right end of its text on.
        const auto edge = [&] {
            const QImage image =
                dir1->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QList<QColor> pixels;
            for (int y : {entry.top(), entry.bottom()})
                for (int x = entry.right() - 10; x <= entry.right(); ++x)
                    pixels.append(image.pixelColor(x, y));
            return pixels;
        };
        const QList<QColor> unfocused = edge();
        QCOMPARE(unfocused.count(text), 0);
        QCOMPARE(unfocused.count(highlight), unfocused.size());
        dir1->setFocus(Qt::FocusReason(reason));
        QTRY_VERIFY(dir1->hasFocus());
        const QList<QColor> focused = edge();
        // Dotted: every other pixel or so.
        QVERIFY2(focused.count(text) >= focused.size() / 3,
                 qPrintable(QString::number(focused.count(text))));
    }

    void groupCaptionSitsOnItsFrame_data()
    {
        QTest::addColumn<QString>("dialog"); // the menu item that opens it; empty: the main window
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QRect>("below"); // the control just below the caption, in the frame
        QTest::newRow("作成コマンド")
            << QString() << QRect(336, 184, 113, 177) << QRect(16, 16, 81, 33); // the first button
        QTest::newRow("上位ディレクトリの設定")
            << QStringLiteral("titleimage") << QRect(16, 8, 161, 113)
            << QRect(8, 16, 65, 17); // "両サイド", over the frame
    }
    void groupCaptionSitsOnItsFrame()
    {
        QFETCH(QString, dialog);
        QFETCH(QRect, geometry);
        QFETCH(QRect, below);
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        QWidget *window = f.window.get();
        if (!dialog.isEmpty()) {
            f.action(dialog.toLatin1().constData())->trigger();
            window = QApplication::activeWindow();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != f.window.get() && w->isVisible() && w->findChild<QGroupBox *>())
                    window = w;
        }
        auto *frame = window->findChild<QGroupBox *>(QStringLiteral("Frame1"));
        QVERIFY(frame);
        QCOMPARE(frame->geometry(), geometry);
        for (QWidget *child : frame->findChildren<QWidget *>())
            child->hide(); // the frame and its caption alone
        const QString title = frame->title();
        const QImage image = grabbed(frame);
        // The same frame with a blank caption of the same width: its lines alone.
        frame->setTitle(QString(title.size(), QChar(0x3000)));
        const QImage blank = grabbed(frame);
        frame->setTitle(title);

        QImage text(image.size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                text.setPixel(x, y,
                              std::abs(qGray(image.pixel(x, y)) - qGray(blank.pixel(x, y))) > 64 ||
                                      qRed(image.pixel(x, y)) - qRed(blank.pixel(x, y)) < -64 ||
                                      qGreen(image.pixel(x, y)) - qGreen(blank.pixel(x, y)) < -64
                                  ? 0xff000000
                                  : 0xffffffff);
        const Ink caption = inkOf(text, [](QColor c) { return c.red() == 0; });
        QVERIFY(!caption.box.isEmpty());
        QCOMPARE(caption.bands.size(), 1);
        QVERIFY2(caption.box.bottom() < below.top() - 1, qPrintable(describe(caption.box)));

        const QColor back = frame->palette().color(QPalette::Window);
        const auto frameLine = [&](QColor c) {
            return std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) +
                       std::abs(c.blue() - back.blue()) >
                   30;
        };
        const Ink lines = inkOf(blank, frameLine);
        QVERIFY(!lines.bands.isEmpty());
        // The frame's top runs above that control, and around the caption, not through it.
        const int top = lines.bands.first().first;
        QVERIFY2(top < below.top(), qPrintable(QString::number(top)));
        const Ink crossing = inkOf(blank.copy(caption.box), frameLine);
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
