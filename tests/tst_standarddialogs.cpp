/*
 * Opens the program's real message, input and file dialogs through QtDialogs and checks their
 * captions, texts, buttons, filters, parents and position. A dialog call blocks until its dialog
 * closes, so a test first arms whenShown with a check and then makes the call. The check runs
 * inside the dialog's own event loop and leaves what it saw in locals of the test, which are
 * compared once the call has returned. main sets the environment before it makes the application,
 * since locale and settings folder must be in place by then.
 */
#include "support/treebuilder.h"

#include "desktop/qtdialogs.h"
#include "favorites/bookmarks/bookmarksource.h"
#include "platform/buildinfo.h"
#include "platform/systemerror.h"
#include "ui/form2.h"
#include "ui/windowapp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QListView>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>

using namespace orvanta;

namespace {

// Runs check on the modal dialog that the call opens, then closes it.
template <typename Dialog> void whenShown(std::function<void(Dialog *)> check)
{
    // A zero timer fires once an event loop runs again, and here that is the loop of the modal
    // dialog. So whenShown has to come before the call that opens the dialog. The check is moved
    // into the timer's function because whenShown returns before it runs; whatever the check holds
    // by reference must live until the dialog call is over.
    QTimer::singleShot(0, [check = std::move(check)] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        // A modal window of another type is closed without running the check, so the blocked call
        // returns and the test can fail instead of hanging.
        if (!dialog) {
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        // A failed QCOMPARE or QVERIFY inside the check returns from the check alone, so the lines
        // below still close the dialog.
        check(dialog);
        // A check may have closed the dialog itself by a click or accept(). A second reject()
        // would then overwrite its result before the blocked call reads it.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Sorted, because a message box orders its buttons by role and style, which the tests don't want
// to depend on.
QStringList buttonTexts(QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts.append(b->text());
    texts.sort();
    return texts;
}

} // namespace

// The program's real message, input and file dialogs: plain, in Japanese, showing the
// program's own filter descriptions.
class StandardDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // The window's messages carry the program's reasons in Japanese under any locale.
    void reasonsAreJapanese()
    {
        QCOMPARE(systemErrorText(EACCES), QStringLiteral("アクセスが拒否されました"));
        // The folder doesn't exist, so the reason in brackets has to come from a real failed read,
        // with the path put before it.
        QCOMPARE(
            BookmarkSource::read(QStringLiteral("/nonexistent/bookmarks.html")).error,
            QStringLiteral("読めません: /nonexistent/bookmarks.html (ファイルまたはフォルダーが"
                           "ありません)"));
    }

    void messageBoxesArePlainAndJapanese_data()
    {
        // kind chooses the QtDialogs method, press is the text of the button to click, and answer
        // is the call's result written as a word. A plain message gives no result, so its answer
        // is empty.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("answer");
        QTest::newRow("message") << QStringLiteral("message") << QStringList{QStringLiteral("OK")}
                                 << QStringLiteral("OK") << QString();
        // The mnemonic marks such as (&N) belong to the button's text, so the rows must spell them
        // out, both here and in press.
        const QStringList yesNo{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")};
        QTest::newRow("yes or no, yes") << QStringLiteral("yesNo") << yesNo
                                        << QStringLiteral("はい(&Y)") << QStringLiteral("yes");
        QTest::newRow("yes or no, no") << QStringLiteral("yesNo") << yesNo
                                       << QStringLiteral("いいえ(&N)") << QStringLiteral("no");
        const QStringList yesNoCancel{QStringLiteral("いいえ(&N)"), QStringLiteral("キャンセル"),
                                      QStringLiteral("はい(&Y)")};
        // This row and the next tell cancel from no, which a test for yes alone would take for the
        // same answer.
        QTest::newRow("yes, no or cancel, cancel")
            << QStringLiteral("yesNoCancel") << yesNoCancel << QStringLiteral("キャンセル")
            << QStringLiteral("cancel");
        QTest::newRow("yes, no or cancel, no")
            << QStringLiteral("yesNoCancel") << yesNoCancel << QStringLiteral("いいえ(&N)")
            << QStringLiteral("no");
    }
    void messageBoxesArePlainAndJapanese()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, buttons);
        QFETCH(QString, press);
        QFETCH(QString, answer);
        QWidget owner;
        owner.show();
        QtDialogs dialogs(&owner);
        // Set by the check, so that the test can tell a box that passed from a box that was not
        // found.
        bool seen = false;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            seen = true;
            QCOMPARE(box->windowTitle(), buildinfo::appTitle());
            QCOMPARE(box->text(), QStringLiteral("本文"));
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            // icon() also gives NoIcon when a custom picture has been set, so the picture needs
            // its own test.
            QVERIFY(box->iconPixmap().isNull());
            // Some styles put icons on standard buttons by themselves, so a plain box has to be
            // checked button by button.
            for (QAbstractButton *b : box->buttons())
                QVERIFY(b->icon().isNull());
            // Sorted in the same way as buttonTexts(), so a row may list its buttons in any order.
            QStringList expected = buttons;
            expected.sort();
            QCOMPARE(buttonTexts(box), expected);
            // The click ends the box, so whenShown finds it hidden and leaves the answer alone. If
            // no text matches press, the box is rejected instead.
            for (QAbstractButton *b : box->buttons())
                if (b->text() == press)
                    b->click();
        });
        // Stays empty for the plain message, which matches that row's empty answer.
        QString got;
        if (kind == u"message") {
            dialogs.message(QStringLiteral("本文"));
        } else if (kind == u"yesNo") {
            got = dialogs.askYesNo(QStringLiteral("本文")) ? QStringLiteral("yes")
                                                           : QStringLiteral("no");
        } else {
            // Any value other than Yes or No is counted as cancel.
            const Dialogs::Answer a = dialogs.askYesNoCancel(QStringLiteral("本文"));
            got = a == Dialogs::Answer::Yes  ? QStringLiteral("yes")
                  : a == Dialogs::Answer::No ? QStringLiteral("no")
                                             : QStringLiteral("cancel");
        }
        // Without this the message row would pass with no box at all, as its expected answer is
        // empty too.
        QVERIFY(seen);
        QCOMPARE(got, answer);
    }

    // Each filter's description is shown once, as the program gives it, and its patterns
    // still choose the files listed.
    void fileDialogsShowTheDescriptions_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("listed");
        const QStringList pages{QStringLiteral("a.html"), QStringLiteral("b.htm")};
        // The description stands before the bar and the patterns after it, parted by semicolons.
        // This description already names its patterns in brackets, so adding them again would show
        // them twice.
        QTest::newRow("open") << false << QStringLiteral("HTML文書 (*.html *.htm)|*.html;*.htm")
                              << QStringLiteral("開く") << QStringLiteral("HTML文書 (*.html *.htm)")
                              << pages;
        // Qt's own name filters hold their patterns in brackets, so a description that is itself
        // in brackets must not be taken for patterns.
        QTest::newRow("save") << true << QStringLiteral("(HTML文書)|*.html;*.htm")
                              << QStringLiteral("名前を付けて保存") << QStringLiteral("(HTML文書)")
                              << pages;
        // The upper-case d.JPG must be listed too. The expected names have to be in sorted order,
        // because the names found are sorted before they are compared and these are not.
        QTest::newRow("image browse")
            << false << Form2::imageFilter() << QStringLiteral("開く")
            << QStringLiteral("イメージ画像")
            << QStringList{QStringLiteral("c.png"),  QStringLiteral("d.JPG"),
                           QStringLiteral("e.jpeg"), QStringLiteral("f.gif"),
                           QStringLiteral("g.bmp"),  QStringLiteral("h.svg"),
                           QStringLiteral("i.webp")};
    }
    void fileDialogsShowTheDescriptions()
    {
        QFETCH(bool, save);
        QFETCH(QString, filter);
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QFETCH(QStringList, listed);
        test::TreeBuilder tree;
        const QString folder = tree.folder(QStringLiteral("files"));
        // The last two names must be missing from the list in every row. page.html.bak would show
        // up if a pattern matched the middle of a name rather than its end.
        for (const char *name : {"a.html", "b.htm", "c.png", "d.JPG", "e.jpeg", "f.gif", "g.bmp",
                                 "h.svg", "i.webp", "notes.txt", "page.html.bak"})
            tree.file(QStringLiteral("files/") + QString::fromLatin1(name), "x");

        QWidget owner;
        owner.show();
        QtDialogs dialogs(&owner);
        bool seen = false;
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            seen = true;
            QCOMPARE(dialog->windowTitle(), title);
            // fileTypeCombo and listView are object names inside Qt's own file dialog. A native
            // dialog of the platform would have no such children, and the test would fail here.
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            QStringList items;
            for (int i = 0; i < types->count(); ++i)
                items.append(types->itemText(i));
            // Compares the whole list, so a second entry such as one for all files would fail as
            // well.
            QCOMPARE(items, QStringList{shown});
            auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
            QVERIFY(list);
            const auto names = [list] {
                QStringList found;
                // The model covers more of the file system than one folder, so rows are counted
                // under the index the view shows.
                const QModelIndex root = list->rootIndex();
                for (int r = 0; r < list->model()->rowCount(root); ++r)
                    found.append(list->model()->index(r, 0, root).data().toString());
                found.sort();
                return found;
            };
            // Qt reads the folder in the background, so the list may be empty or partly filled at
            // first. The macro keeps events running and compares again for up to ten seconds.
            QTRY_COMPARE_WITH_TIMEOUT(names(), listed, 10000);
        });
        // The path ends in a slash, so it names a folder and proposes no file name. Both calls
        // return once whenShown has rejected the dialog.
        const QString chosen = save ? dialogs.saveFileName(filter, folder + QStringLiteral("/"))
                                    : dialogs.openFileName(filter, folder + QStringLiteral("/"));
        QVERIFY(seen);
        QCOMPARE(chosen, QString()); // closed without a choice
    }

    // Closing a file dialog returns to the window that asked for it, not to the main window.
    void fileDialogBelongsToTheAskingWindow()
    {
        QWidget main;
        main.show();
        QWidget asking;
        asking.show();
        QApplication::setActiveWindow(&asking);
        // Activation can arrive as a later event, and the parent expected below depends on it, so
        // wait for it.
        QTRY_COMPARE(QApplication::activeWindow(), &asking);
        // Made for main while asking is active, so the two possible parents differ and the result
        // shows which one was taken.
        QtDialogs dialogs(&main);
        QWidget *parent = nullptr;
        // The parent is read while the dialog is open, as the dialog may be gone after the call.
        // It starts as null, so a check that didn't run fails the comparison.
        whenShown<QFileDialog>([&](QFileDialog *dialog) { parent = dialog->parentWidget(); });
        dialogs.openFileName(Form2::imageFilter(), QString());
        QCOMPARE(parent, &asking);
    }

    // Dialogs owned by a window come over that window, whichever window is active: a results
    // window's box stays in front of it, not of the main window.
    void ownedDialogsBelongToTheirOwner()
    {
        QWidget main;
        main.show();
        // Qt::Window makes it a window of its own although it has a parent. Being declared after
        // main, it is destroyed first and leaves main's children, so main doesn't try to delete
        // it.
        QWidget results(&main, Qt::Window);
        results.show();
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        QtDialogs dialogs(&main);
        // Three windows now compete: main was given to dialogs, other is active, and results is
        // the owner. Only the owner may come out as the parent.
        const std::unique_ptr<Dialogs> owned = dialogs.ownedBy(&results);
        QWidget *boxParent = nullptr;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            boxParent = box->parentWidget();
            box->accept();
        });
        owned->message(QStringLiteral("本文"));
        QCOMPARE(boxParent, &results);
        QWidget *fileParent = nullptr;
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            fileParent = dialog->parentWidget();
            dialog->reject();
        });
        owned->saveFileName(QStringLiteral("CSV文書|*.csv"), QString());
        QCOMPARE(fileParent, &results);
    }

    // Asked before the main window shows (at the first start: where the Favorites are), a
    // dialog comes in the middle of the screen, not over the place of the hidden window, the
    // screen's top left corner.
    void askedBeforeTheWindowShowsInTheMiddle_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("message") << QStringLiteral("message");
        QTest::newRow("question") << QStringLiteral("yesNo");
        QTest::newRow("input") << QStringLiteral("input");
        QTest::newRow("file") << QStringLiteral("file");
    }
    void askedBeforeTheWindowShowsInTheMiddle()
    {
        QFETCH(QString, kind);
        QWidget main; // made and placed, not shown yet
        // A dialog centred on this hidden window would have its middle near 229,197. On a screen
        // of 1920 by 1080 the middle is 959,539, far outside the tolerance below.
        main.setGeometry(0, 0, 459, 395);
        QtDialogs dialogs(&main);
        QPoint centre;
        // Starts as main rather than null, so the last comparison can't pass when the check didn't
        // run.
        QWidget *parent = &main;
        // QDialog is the common base of the message, input and file dialogs, so one check serves
        // all four rows.
        whenShown<QDialog>([&](QDialog *dialog) {
            centre = dialog->frameGeometry().center();
            parent = dialog->parentWidget();
        });
        if (kind == u"message")
            dialogs.message(QStringLiteral("本文"));
        else if (kind == u"yesNo")
            dialogs.askYesNo(QStringLiteral("本文"));
        else if (kind == u"input")
            dialogs.inputText(QStringLiteral("本文"), QStringLiteral("題"), QString());
        else
            dialogs.openFileName(Form2::imageFilter(), QString());
        const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
        // The distance is the sum of both directions: 5 across and 3 down still passes, 5 and 4
        // does not.
        QVERIFY2((centre - middle).manhattanLength() <= 8,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
        QCOMPARE(parent, nullptr);
    }

    // The box that asks for the Favorites folder shows its whole caption and room for a path.
    void inputBoxFitsItsCaption()
    {
        QWidget owner;
        owner.show();
        QtDialogs dialogs(&owner);
        const QString title = QStringLiteral("パスがみつかりません。");
        int width = 0;
        int needed = 0;
        whenShown<QInputDialog>([&](QInputDialog *box) {
            QCOMPARE(box->windowTitle(), title);
            // A copy, so making it bold for the measurement leaves the box's own font unchanged.
            QFont bold = box->font();
            bold.setBold(true);
            // The frame's icon and its three buttons take about two lines' height each.
            needed = QFontMetrics(bold).horizontalAdvance(title) + 6 * box->fontMetrics().height();
            width = box->width();
            auto *edit = box->findChild<QLineEdit *>();
            QVERIFY(edit);
            // The path mixes Japanese and ASCII characters, and the call has to return it
            // unchanged.
            edit->setText(QStringLiteral("/home/利用者/Favorites"));
            box->accept();
        });
        const auto answer = dialogs.inputText(
            QStringLiteral("IEのお気に入りのパスを指定してください"), title, QString());
        // Both numbers start at 0, so the width test alone would pass if the check had not run.
        QVERIFY(needed > 0);
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
        QCOMPARE(answer, std::optional<QString>(QStringLiteral("/home/利用者/Favorites")));
    }
};

int main(int argc, char *argv[])
{
    // Japanese whatever the locale: the test runs under the plain C one.
    qputenv("LC_ALL", "C");
    // LC_ALL takes precedence over LANG; setting both leaves no trace of the caller's language in
    // either.
    qputenv("LANG", "C");
    // Qt's file dialog remembers its folders in the user's settings: a folder of the test's own.
    QTemporaryDir settings;
    // settings is declared before app, so its folder is removed after the application has gone.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    // Written out instead of using QTEST_MAIN, which would leave no place for the environment
    // before the application is made or for the program's own setup after it.
    QApplication app(argc, argv);
    WindowApp::setUpApplication(app);
    StandardDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_standarddialogs.moc"
