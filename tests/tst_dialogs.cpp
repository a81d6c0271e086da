/*
 * Drives the option dialogs, the about box and the file dialogs as a user would, through menu
 * items, keys and mouse clicks, and then looks at the settings, the page text or the windows left
 * open. Most tests build a WindowFixture with a temporary "Fav" folder, trigger an action and find
 * the dialog among the visible top-level widgets. The option dialogs are modeless, so the test
 * simply goes on beside them. The real file dialogs block their caller, so a timer started
 * beforehand examines and ends them from inside.
 */
#include "support/windowfixture.h"

#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/frmabout.h"
#include "ui/frmkaisou.h"

#include "desktop/qtdialogs.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using namespace orvanta;

namespace {

// Finds a control by its object name. A missing one stops the whole run, so callers use the result
// without a null check.
template <typename T> T *child(QWidget *w, const char *name)
{
    auto *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no such control");
    return c;
}

// Lists the visible top-level windows of one dialog class. A dialog that is closed but not yet
// deleted is hidden and does not count.
template <typename Dialog> QList<Dialog *> openDialogs()
{
    QList<Dialog *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
            found.append(d);
    return found;
}

// Opens a dialog through its menu item, as the user does.
template <typename Dialog> Dialog *open(test::WindowFixture &f, const char *action)
{
    // The dialogs are modeless, so trigger() comes back with the dialog already shown and it can
    // be looked up at once.
    f.action(action)->trigger();
    const auto dialogs = openDialogs<Dialog>();
    // None means that the menu item did nothing; two would leave it open which one the test is
    // working on.
    if (dialogs.size() != 1)
        qFatal("expected one dialog");
    return dialogs.first();
}

// What seeFileDialog() noted while the dialog was up; the dialog itself is over by the time the
// caller reads this.
struct FileDialogSeen
{
    QString folder;
    QString name;
    // Starts as true so that a run in which no dialog was ever seen fails the callers' check for a
    // non-native one.
    bool native = true;
    QAbstractFileIconProvider *icons = nullptr;
};

// Shows a real file dialog of the program and looks at it before cancelling it.
FileDialogSeen seeFileDialog(bool save, const QString &currentName,
                             const std::function<void(QFileDialog *)> &meanwhile = {})
{
    FileDialogSeen seen;
    QTimer poll;
    // Runs inside the event loop of the blocking file dialog call. Each tick looks for a visible
    // QFileDialog; until one is there, nothing happens and the timer goes on.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            // Stopped first, so that no further tick comes in here should the callback below run
            // events.
            poll.stop();
            seen.folder = dialog->directory().absolutePath();
            // The name as the dialog shows it: what it would select has the extension it
            // adds to a name without one.
            const QStringList selected = dialog->selectedFiles();
            seen.name = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                edit && dialog->acceptMode() == QFileDialog::AcceptSave)
                seen.name = edit->text();
            seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            // The callback runs while the dialog is still open, so it can ask the live dialog and
            // its icon provider.
            if (meanwhile)
                meanwhile(dialog);
            seen.icons = dialog->iconProvider();
            // Ends the blocking call below. Without it the test would hang in the dialog.
            dialog->reject();
        }
    });
    // Has to be started before the call that shows the dialog, because that call returns only when
    // the dialog is over.
    poll.start(5);
    QtDialogs dialogs;
    const QString chosen =
        save ? dialogs.saveFileName(QStringLiteral("(HTML文書)|*.html;*.htm"), currentName)
             : dialogs.openFileName(QStringLiteral("HTML文書 (*.html *.htm)|*.html;*.htm"),
                                    currentName);
    // The dialog was rejected, so a name here would mean that cancelling is taken for a choice.
    if (!chosen.isEmpty())
        qFatal("a cancelled dialog gave a name");
    return seen;
}

} // namespace

class DialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // The reading of the text itself is tested on its function (tst_depthtext); this is the
    // path through the dialog.
    void depthDialogStoresTheTypedDepth()
    {
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        auto *dialog = open<frmKaisou>(f, "kaisoushitei");
        QCOMPARE(dialog->windowTitle(), QStringLiteral("階層の指定"));
        auto *text1 = child<QLineEdit>(dialog, "Text1");
        QCOMPARE(text1->text(), QStringLiteral("1"));
        text1->setText(QStringLiteral("3.5"));
        QTest::mouseClick(child<QPushButton>(dialog, "Command1"), Qt::LeftButton);
        // 3.5 lies halfway and goes to the even 4, so the text was read by the rounding rule and
        // not cut off to 3.
        QCOMPARE(int(f.ws().settings.Depth), 4);
        // Waits with the event loop running, as the dialog need not be gone the moment the click
        // returns.
        QTRY_VERIFY(openDialogs<frmKaisou>().isEmpty());
    }

    // Typed, then Enter: the dialog takes the text as its OK does, and closes.
    void enterInTheFieldIsOk_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // the depth, or the target
        QTest::newRow("depth") << QStringLiteral("kaisoushitei") << QStringLiteral("2")
                               << QStringLiteral("2");
        QTest::newRow("depth, a fraction")
            << QStringLiteral("kaisoushitei") << QStringLiteral("2.5") << QStringLiteral("2");
        QTest::newRow("target") << QStringLiteral("mnuTarget") << QStringLiteral("frame1")
                                << QStringLiteral("frame1");
        // Only "_pa" is typed; the combo box completes it to its entry "_parent", and Enter must
        // store the completed text.
        QTest::newRow("target, a list entry's start")
            << QStringLiteral("mnuTarget") << QStringLiteral("_pa") << QStringLiteral("_parent");
    }
    void enterInTheFieldIsOk()
    {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        const bool depth = item == QStringLiteral("kaisoushitei");
        QWidget *dialog = depth ? static_cast<QWidget *>(open<frmKaisou>(f, "kaisoushitei"))
                                : static_cast<QWidget *>(open<Form3>(f, "mnuTarget"));
        // The combo box is editable, so its keys go to the line edit inside it.
        QLineEdit *field = depth ? child<QLineEdit>(dialog, "Text1")
                                 : child<QComboBox>(dialog, "Combo1")->lineEdit();
        QApplication::setActiveWindow(dialog);
        // Focus and key handling depend on the window being active, so the test waits for that
        // before it types.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        field->setFocus();
        // Typing replaces the preset text; otherwise "2" would be added to the "1" already there.
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        // Read without waiting: the value must be stored by the time the key press has been
        // handled. Only the closing may come later.
        QCOMPARE(depth ? QString::number(f.ws().settings.Depth) : f.ws().settings.LinkTarget,
                 stored);
        QTRY_VERIFY(openDialogs<frmKaisou>().isEmpty() && openDialogs<Form3>().isEmpty());
    }

    void depthDialogClosedByItsFrameChangesNothing()
    {
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        // Differs from both the "1" the field shows and the "9" typed below, so a store from
        // either would be noticed.
        f.ws().settings.Depth = 5;
        auto *dialog = open<frmKaisou>(f, "kaisoushitei");
        child<QLineEdit>(dialog, "Text1")->setText(QStringLiteral("9")); // shows "1", not 5
        dialog->close();
        QCOMPARE(int(f.ws().settings.Depth), 5);
    }

    void target_data()
    {
        QTest::addColumn<QString>("typed"); // empty: choose list entry 2
        // Tells the last two rows apart: both have no typed text, but one picks a list entry and
        // the other clears the field.
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("target");
        QTest::newRow("untouched") << QStringLiteral("_blank") << false << QStringLiteral("_blank");
        QTest::newRow("typed text")
            << QStringLiteral("frame1") << false << QStringLiteral("frame1");
        // Entry 2 counts from zero, so it is the third of the four.
        QTest::newRow("list entry") << QString() << true << QStringLiteral("_top");
        QTest::newRow("empty text") << QString() << false << QString();
    }
    void target()
    {
        QFETCH(QString, typed);
        QFETCH(bool, choose);
        QFETCH(QString, target);
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        // A value that no row expects. Without it, the row with the empty target would pass even
        // if OK stored nothing.
        f.ws().settings.LinkTarget = QStringLiteral("before");
        auto *dialog = open<Form3>(f, "mnuTarget");
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Targetの指定"));
        auto *combo = child<QComboBox>(dialog, "Combo1");
        // The dialog offers "_blank" first, whatever the setting holds, and OK on the untouched
        // dialog stores just that.
        QCOMPARE(combo->currentText(), QStringLiteral("_blank"));
        QCOMPARE(combo->count(), 4);
        if (choose)
            combo->setCurrentIndex(2);
        else
            combo->setEditText(typed);
        QTest::mouseClick(child<QPushButton>(dialog, "Command1"), Qt::LeftButton);
        QCOMPARE(f.ws().settings.LinkTarget, target);
    }

    void typedMarkTakesEffectWithoutOk()
    {
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        f.ws().settings.TitleMark = QStringLiteral("★");
        auto *dialog = open<Form2>(f, "titleimage");
        QCOMPARE(dialog->windowTitle(), QStringLiteral("タイトルの飾り付け"));
        auto *mark = child<QLineEdit>(dialog, "txtImage");
        QCOMPARE(mark->text(), QStringLiteral("■")); // whatever the setting is
        // Filling the box while opening must not count as typing, or "■" would already have
        // replaced the star.
        QCOMPARE(f.ws().settings.TitleMark, QStringLiteral("★"));
        mark->selectAll();
        // Sent as key presses, since the setting has to follow what is typed while the dialog is
        // still open.
        QTest::keyClicks(mark, QStringLiteral("<i>"));
        QCOMPARE(f.ws().settings.TitleMark, QStringLiteral("<i>"));
        QTest::mouseClick(child<QCheckBox>(dialog, "chkLRMark"), Qt::LeftButton);
        QCOMPARE(f.ws().settings.BothSides, 1);
        dialog->close();
        // Closing without OK takes nothing back: mark and both sides were stored as they were
        // entered.
        QCOMPARE(f.ws().settings.TitleMark, QStringLiteral("<i>"));
        QCOMPARE(f.ws().settings.BothSides, 1);

        // Shown again, the box says "■" and both sides is ticked from the setting.
        dialog = open<Form2>(f, "titleimage");
        QCOMPARE(child<QLineEdit>(dialog, "txtImage")->text(), QStringLiteral("■"));
        QVERIFY(child<QCheckBox>(dialog, "chkLRMark")->isChecked());
        // Ticking the box from the setting must not act like a click and turn the setting off
        // again.
        QCOMPARE(f.ws().settings.BothSides, 1);
    }

    void markKindTakesEffectOnlyOnOk()
    {
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        auto *dialog = open<Form2>(f, "titleimage");
        QVERIFY(child<QRadioButton>(dialog, "optText")->isChecked());
        QTest::mouseClick(child<QRadioButton>(dialog, "optImage"), Qt::LeftButton);
        // The click changes only the button on the dialog; the mode waits for Command2, the OK of
        // this dialog.
        QVERIFY(!f.ws().settings.imageMode());
        dialog->close();
        // Closed without OK, the choice is dropped, unlike the mark and the both sides box.
        QVERIFY(!f.ws().settings.imageMode());

        dialog = open<Form2>(f, "titleimage");
        QTest::mouseClick(child<QRadioButton>(dialog, "optImage"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dialog, "Command2"), Qt::LeftButton);
        QVERIFY(f.ws().settings.imageMode());
        QTRY_VERIFY(openDialogs<Form2>().isEmpty());

        // Without a chosen image the titles get an empty source.
        f.window->Cmd_Click(0);
        // The page was just written for the folder "Fav". Its title ends the text, with an image
        // tag in front whose source is empty because no image was chosen.
        QVERIFY(f.ws().page.text().endsWith(u"<img src=''>Fav<BR><BR>\r\n\r\n"));

        dialog = open<Form2>(f, "titleimage");
        QVERIFY(child<QRadioButton>(dialog, "optImage")->isChecked());
        QTest::mouseClick(child<QRadioButton>(dialog, "optText"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dialog, "Command2"), Qt::LeftButton);
        QVERIFY(!f.ws().settings.imageMode());
        // The two flags must swap together; both set or both clear would leave the kind of mark
        // undecided.
        QVERIFY(f.ws().settings.textChoice && !f.ws().settings.imageChoice);
    }

    void imageBrowse()
    {
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        QImage red(8, 6, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString png = f.tree.path(QStringLiteral("mark.png"));
        QVERIFY(red.save(png));
        const QString text = f.tree.file(QStringLiteral("notes.txt"), "not a picture");

        auto *dialog = open<Form2>(f, "titleimage");
        auto *image1 = child<QLabel>(dialog, "Image1");
        auto *browse = child<QPushButton>(dialog, "Command1");
        // The fixture's dialogs answer from this queue: the next click on the browse button gets
        // this name without a real file dialog.
        f.dialogs.fileNames.enqueue(png);
        QTest::mouseClick(browse, Qt::LeftButton);
        QVERIFY(f.dialogs.filters.last().startsWith(u"イメージ画像|"));
        QCOMPARE(f.ws().settings.TitleImagePath, png);
        // The colour of a pixel shows that the preview holds this very picture and not just some
        // pixmap.
        QCOMPARE(image1->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));

        f.dialogs.fileNames.enqueue(text);
        QTest::mouseClick(browse, Qt::LeftButton);
        QCOMPARE(f.ws().settings.TitleImagePath, text); // taken all the same
        QVERIFY(!image1->pixmap().isNull());            // the preview stays as it was

        // Nothing is queued any more, so the click gets no name. Cancelling clears both the path
        // and the preview instead of keeping the last choice.
        QTest::mouseClick(browse, Qt::LeftButton); // cancelled
        QCOMPARE(f.ws().settings.TitleImagePath, QString());
        QVERIFY(image1->pixmap().isNull());
    }

    void aboutBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void aboutBox()
    {
        QFETCH(int, key);
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        auto *about = open<frmAbout>(f, "versioncheck");
        QCOMPARE(about->windowTitle(), QStringLiteral("Orvantaのﾊﾞｰｼﾞｮﾝ情報"));
        QCOMPARE(child<QLabel>(about, "lblVersion")->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ 4.0.0"));
        QCOMPARE(child<QLabel>(about, "Label1")->text(), QStringLiteral("Orvanta"));
        QCOMPARE(about->size(), QSize(251, 122));
        // Sent to the dialog itself, so the keys must work without first moving the focus to a
        // button.
        QTest::keyClick(about, Qt::Key(key));
        QTRY_VERIFY(openDialogs<frmAbout>().isEmpty());
    }

    void optionDialogsCloseOnEscWithoutTheirOk_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("title decoration") << QStringLiteral("titleimage");
        QTest::newRow("depth") << QStringLiteral("kaisoushitei");
        QTest::newRow("target") << QStringLiteral("mnuTarget");
    }
    void optionDialogsCloseOnEscWithoutTheirOk()
    {
        QFETCH(QString, item);
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        f.action(item.toLatin1().constData())->trigger();
        QWidget *dialog = QApplication::activeWindow();
        // Takes the visible top-level window that is not the main one, as the rows open dialogs of
        // different classes.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != f.window.get())
                dialog = w;
        QVERIFY(dialog && dialog != f.window.get());
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // What OK would have applied is left out.
        if (auto *text1 = dialog->findChild<QLineEdit *>(QStringLiteral("Text1")))
            text1->setText(QStringLiteral("7"));
        // Each dialog has only some of these controls, so a missing one is passed over here;
        // child() would stop the run.
        if (auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("Combo1")))
            combo->setEditText(QStringLiteral("frame1"));
        if (auto *image = dialog->findChild<QRadioButton *>(QStringLiteral("optImage")))
            image->setChecked(true);
        // A real key press arrives at the focused control and reaches the dialog from there; the
        // dialog itself serves when nothing has the focus.
        QWidget *focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        // Turns null if closing deletes the dialog, so the check below holds for a hidden dialog
        // as well as a deleted one.
        const QPointer<QWidget> watched(dialog);
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY(watched.isNull() || !watched->isVisible());
        // Still the starting values, so neither the 7, the "frame1" nor the image choice got
        // through.
        QCOMPARE(int(f.ws().settings.Depth), 0);
        QCOMPARE(f.ws().settings.LinkTarget, QString());
        QVERIFY(!f.ws().settings.imageMode());
    }

    void fileDialogsStartWhereTheyCanListSafely_data()
    {
        QTest::addColumn<QString>("current"); // "@" stands for the temporary folder
        QTest::addColumn<QString>("folder");  // "~" for the home folder
        QTest::addColumn<QString>("name");
        QTest::newRow("a folder that is there")
            << QStringLiteral("@/page.html") << QStringLiteral("@") << QStringLiteral("page.html");
        // With its folder gone the dialog starts in the home folder but keeps the file name.
        QTest::newRow("a folder that has gone")
            << QStringLiteral("@/gone/page.html") << QStringLiteral("~")
            << QStringLiteral("page.html");
        QTest::newRow("/proc, after a failed save")
            << QStringLiteral("/proc/kmsg") << QStringLiteral("~") << QStringLiteral("kmsg");
        // The path names a folder rather than a file, and the empty name means that none is
        // compared.
        QTest::newRow("a folder below /proc")
            << QStringLiteral("/proc/self/fd") << QStringLiteral("~") << QString();
        QTest::newRow("/sys") << QStringLiteral("/sys/kernel/x.html") << QStringLiteral("~")
                              << QStringLiteral("x.html");
        QTest::newRow("/dev") << QStringLiteral("/dev/null") << QStringLiteral("~")
                              << QStringLiteral("null");
        // The path text does not begin with /proc, so it can only be caught by following the link.
        QTest::newRow("robustness: a link into /proc")
            << QStringLiteral("@/link/page.html") << QStringLiteral("~")
            << QStringLiteral("page.html");
    }
    void fileDialogsStartWhereTheyCanListSafely()
    {
        QFETCH(QString, current);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        test::TreeBuilder tree;
        QVERIFY(QFile::link(QStringLiteral("/proc/self"), tree.path(QStringLiteral("link"))));
        // The real path, because the temporary folder may itself lie behind a link and the
        // dialog's folder is compared as text.
        const QString root = QFileInfo(tree.path(QString())).canonicalFilePath();
        current.replace(u'@', root);
        // "~" becomes the home folder; every other row expects the temporary folder.
        folder = folder == u"~" ? QFileInfo(QDir::homePath()).absoluteFilePath() : root;
        for (const bool save : {false, true}) {
            const FileDialogSeen seen = seeFileDialog(save, current);
            QCOMPARE(seen.folder, folder);
            // The name is compared for the save dialog only; for the open dialog the folder is
            // what counts.
            if (save && !name.isEmpty())
                QCOMPARE(seen.name, name);
            QVERIFY(!seen.native);
        }
    }

    void fileDialogsNeverLookIntoFiles()
    {
        // Two files told apart only by their contents: a dialog that reads files names them
        // differently.
        test::TreeBuilder tree;
        QImage dot(2, 2, QImage::Format_RGB32);
        dot.fill(Qt::blue);
        QVERIFY(dot.save(tree.path(QStringLiteral("picture.png"))));
        // QImage::save() picks the format from the extension, so the picture is saved as .png
        // first and loses its extension afterwards.
        QVERIFY(QFile::rename(tree.path(QStringLiteral("picture.png")),
                              tree.path(QStringLiteral("picture"))));
        tree.file(QStringLiteral("page"), "<!DOCTYPE html><html><body>x</body></html>\n");
        tree.file(QStringLiteral("shown.html"), "<html></html>");
        QString pictureType;
        QString pageType;
        const FileDialogSeen seen =
            seeFileDialog(false, tree.path(QStringLiteral("shown.html")), [&](QFileDialog *dialog) {
                QAbstractFileIconProvider *icons = dialog->iconProvider();
                // Leaves both types empty, which the check after the dialog turns into a failure.
                if (!icons || !dialog->testOption(QFileDialog::DontUseNativeDialog))
                    return;
                pictureType = icons->type(QFileInfo(tree.path(QStringLiteral("picture"))));
                pageType = icons->type(QFileInfo(tree.path(QStringLiteral("page"))));
                // Inside the lambda a failing check leaves only the lambda, but the test is still
                // recorded as failed.
                QVERIFY(dialog->testOption(QFileDialog::DontUseCustomDirectoryIcons));
            });
        // Two empty answers would be equal as well, so the comparison below needs this first.
        QVERIFY(!pictureType.isEmpty());
        QCOMPARE(pictureType, pageType);
        QVERIFY(!seen.native);
    }

    // Enter presses the focused button as Space does, in the main window and every dialog;
    // in a dialog's one-line field it presses the dialog's OK.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("item"); // the menu item that opens the window; empty: main
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("pressed");
        // An empty item stands for the main window: no menu item is triggered then.
        const QString main;
        const int ret = Qt::Key_Return;
        QTest::newRow("main: リストに追加する") << main << QStringLiteral("Cmd0") << ret << true;
        QTest::newRow("main: 全てやり直す, keypad Enter")
            << main << QStringLiteral("Cmd2") << int(Qt::Key_Enter) << true;
        QTest::newRow("title decoration: OK")
            << QStringLiteral("titleimage") << QStringLiteral("Command2") << ret << true;
        // This button asks for a file; the fixture's queue is empty, so it gets no name and no
        // real dialog blocks the test.
        QTest::newRow("title decoration: ..")
            << QStringLiteral("titleimage") << QStringLiteral("Command1") << ret << true;
        // Fields are no buttons themselves: the one click expected in these rows is that of the
        // dialog's OK.
        QTest::newRow("title decoration: the mark field")
            << QStringLiteral("titleimage") << QStringLiteral("txtImage") << ret << true;
        QTest::newRow("depth: OK")
            << QStringLiteral("kaisoushitei") << QStringLiteral("Command1") << ret << true;
        QTest::newRow("depth: the depth field")
            << QStringLiteral("kaisoushitei") << QStringLiteral("Text1") << ret << true;
        QTest::newRow("target: OK")
            << QStringLiteral("mnuTarget") << QStringLiteral("Command1") << ret << true;
        QTest::newRow("target: the target field")
            << QStringLiteral("mnuTarget") << QStringLiteral("Combo1") << ret << true;
        QTest::newRow("target: the target field, keypad Enter")
            << QStringLiteral("mnuTarget") << QStringLiteral("Combo1") << int(Qt::Key_Enter)
            << true;
        // The one row where Enter must press nothing, as the folder view has no OK belonging to
        // it.
        QTest::newRow("main: the folder view") << main << QStringLiteral("Dir1") << ret << false;
        QTest::newRow("about: OK")
            << QStringLiteral("versioncheck") << QStringLiteral("cmdOK") << ret << true;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, item);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(bool, pressed);
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        QWidget *window = f.window.get();
        if (!item.isEmpty()) {
            f.action(item.toLatin1().constData())->trigger();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != f.window.get())
                    window = w;
            QVERIFY(window != f.window.get());
        }
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget *target = window->findChild<QWidget *>(control);
        QVERIFY(target);
        target->setFocus();
        // The focus has to have arrived, since the key is sent to whatever holds it.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        // Every button of the window counts: a field's Enter must press none of them.
        int clicks = 0;
        for (QPushButton *b : window->findChildren<QPushButton *>())
            connect(b, &QPushButton::clicked, this, [&] { ++clicks; });
        const QPointer<QWidget> watched(window);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // Exactly one click: this catches an Enter that does nothing and also one that presses
        // both the focused button and the OK.
        QCOMPARE(clicks, pressed ? 1 : 0);
        // Looked at only when nothing was pressed, since a pressed OK may rightly have closed its
        // window.
        if (!pressed)
            QVERIFY(watched && watched->isVisible());
    }

    // The option dialogs are modeless but stay above the window they belong to.
    void dialogsStayAboveTheirWindow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("title decoration") << QStringLiteral("titleimage");
        QTest::newRow("depth") << QStringLiteral("kaisoushitei");
        QTest::newRow("target") << QStringLiteral("mnuTarget");
        QTest::newRow("about") << QStringLiteral("versioncheck");
    }
    void dialogsStayAboveTheirWindow()
    {
        QFETCH(QString, item);
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        f.action(item.toLatin1().constData())->trigger();
        QWidget *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != f.window.get())
                dialog = w;
        QVERIFY(dialog);
        // A widget has a window handle only once its native window exists, and the next check
        // reads through it.
        QVERIFY(dialog->windowHandle());
        // The transient parent is what tells the window system to keep the dialog above the main
        // window without making it modal.
        QCOMPARE(dialog->windowHandle()->transientParent(), f.window->windowHandle());
        QVERIFY(f.window->isEnabled()); // still modeless
        QVERIFY(!dialog->isModal());
        // Centred on the screen, as before.
        const QRect screen = f.window->screen()->availableGeometry();
        // Adds the horizontal and vertical distance of the two centres, so being off by 2 in each
        // direction still passes; halved sizes do not come out exactly.
        QVERIFY((dialog->geometry().center() - screen.center()).manhattanLength() <= 4);
    }

    // A save dialog adds the filter's extension to a name typed without one, and keeps any
    // other name as typed.
    void typedNamesWithoutAnExtensionGetOne_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        // Description and patterns are separated by a bar. The first pattern supplies the
        // extension, so "links1" becomes "links1.html" and not "links1.htm".
        const QString page = QStringLiteral("(HTML文書)|*.html;*.htm");
        const QString bookmarks = QStringLiteral("ブックマーク (HTML)|*.html;*.htm");
        QTest::newRow("page: no extension")
            << page << QStringLiteral("links1") << QStringLiteral("links1.html");
        QTest::newRow("page: .htm") << page << QStringLiteral("a.htm") << QStringLiteral("a.htm");
        QTest::newRow("page: another extension")
            << page << QStringLiteral("notes.txt") << QStringLiteral("notes.txt");
        // Only the last extension matters: ".bak" is one, so nothing is added.
        QTest::newRow("page: two dots")
            << page << QStringLiteral("page.html.bak") << QStringLiteral("page.html.bak");
        QTest::newRow("page: Japanese, no extension")
            << page << QStringLiteral("リンク集") << QStringLiteral("リンク集.html");
        QTest::newRow("bookmarks: no extension")
            << bookmarks << QStringLiteral("bookmarks") << QStringLiteral("bookmarks.html");
        // Capital letters count as an extension too, and the name keeps them.
        QTest::newRow("bookmarks: .HTML")
            << bookmarks << QStringLiteral("B.HTML") << QStringLiteral("B.HTML");
    }
    void typedNamesWithoutAnExtensionGetOne()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        test::TreeBuilder tree;
        const QString folder = QFileInfo(tree.path(QString())).canonicalFilePath();
        QTimer poll;
        // Types the name and accepts from within the blocking save call, so the name goes through
        // the dialog's own handling of extensions.
        connect(&poll, &QTimer::timeout, &poll, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QFileDialog *>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                poll.stop();
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                // Without the field nothing can be typed. Rejecting lets saveFileName() return, so
                // the test fails on the comparison instead of hanging.
                if (!name) {
                    dialog->reject();
                    return;
                }
                name->setText(typed);
                // Called by name because QFileDialog declares accept() as protected.
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        poll.start(5);
        QtDialogs dialogs;
        // The slash with no name behind it opens the dialog in the folder with nothing suggested.
        const QString chosen = dialogs.saveFileName(filter, folder + u'/');
        QCOMPARE(chosen, folder + u'/' + saved);
    }

    // What the help says Esc does in the option dialogs is what it does.
    void escKeepsWhatTookEffectAsTheHelpSays()
    {
        QFile help(QStringLiteral(ORVANTA_HELP_PAGE));
        QVERIFY(help.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(help.readAll());
        // The page must not say that Esc leaves all settings as they were, and must have the
        // sentence below word for word. Rewording the help therefore means changing this test too.
        QVERIFY(
            !page.contains(QStringLiteral("OK を押さずに閉じたときと同じで、設定は変わりません")));
        QVERIFY(page.contains(QStringLiteral(
            "<li>「タイトルの飾り付け」: 飾りの文字と「両サイド」は入力したとき、画像は選んだときに"
            "もう変わっているので、そのまま残ります。")));

        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        auto *dialog = open<Form2>(f, "titleimage");
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto *mark = child<QLineEdit>(dialog, "txtImage");
        mark->setFocus();
        mark->selectAll();
        // Three changes follow: the mark and both sides count at once, while the image choice
        // waits for OK. Esc must therefore keep the first two and drop the third.
        QTest::keyClicks(mark, QStringLiteral("**"));
        QTest::mouseClick(child<QCheckBox>(dialog, "chkLRMark"), Qt::LeftButton);
        QTest::mouseClick(child<QRadioButton>(dialog, "optImage"), Qt::LeftButton);
        const QPointer<QWidget> watched(dialog);
        QTest::keyClick(mark, Qt::Key_Escape);
        QTRY_VERIFY(watched.isNull() || !watched->isVisible());
        QCOMPARE(f.ws().settings.TitleMark, QStringLiteral("**"));
        QCOMPARE(f.ws().settings.BothSides, 1);
        QVERIFY(!f.ws().settings.imageMode());
    }

    void eachDialogOpensOnce()
    {
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        // Every item is triggered twice in a row while the dialogs before it stay open, so the
        // second call must find the existing dialog and not build another.
        for (const char *item : {"titleimage", "kaisoushitei", "mnuTarget", "versioncheck"}) {
            f.action(item)->trigger();
            f.action(item)->trigger();
        }
        QCOMPARE(openDialogs<Form2>().size(), 1);
        QCOMPARE(openDialogs<frmKaisou>().size(), 1);
        QCOMPARE(openDialogs<Form3>().size(), 1);
        QCOMPARE(openDialogs<frmAbout>().size(), 1);
        QVERIFY(f.window->isEnabled()); // modeless
        f.window->close();
        // Closing the main window has to take its modeless dialogs along; left behind, they would
        // stay on the screen without an owner.
        QTRY_VERIFY(openDialogs<Form2>().isEmpty() && openDialogs<frmAbout>().isEmpty());
    }
};

// Makes a full QApplication, which the widgets, the focus handling and the file dialogs need.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
