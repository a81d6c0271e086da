// The cleanup in the main window: the TOOL menu's items, the look that runs under the command
// guard while the window keeps turning, the results windows, their keep rules, and what their
// buttons change (through the one fix runner, into the trash), each change asked before and
// said after by the results window itself.
#include "support/iconfixtures.h"
#include "support/windowfixture.h"

#include "favorites/keptfacts.h"

#include "ui/cleanuptool.h"
#include "ui/duplicatewindow.h"
#include "ui/emptyfolderwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDirIterator>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <ctime>
#include <utime.h>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Every file and folder below root, folders with "/".
QStringList treeOf(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.append(QDir(root).relativeFilePath(path) +
                   (it.fileInfo().isDir() ? u"/"_s : QString()));
    }
    out.sort();
    return out;
}

// The window on a tree of its own, with something for each look to find. Every test makes a fresh
// one, so changes to the shortcuts do not carry over from one test to another.
struct CleanupWindow : WindowFixture
{
    // Built from tree, a member of the base class, which is complete before this line runs.
    QString fav = tree.path(u"Fav"_s);

    CleanupWindow()
    {
        // Writes a shortcut and then sets its date, in this order because writing the file would
        // set the date anew.
        const auto at = [this](const QString &path, const char *address, const char *date) {
            const QString file = tree.shortcut(u"Fav/"_s + path, address);
            const qint64 when =
                QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate).toSecsSinceEpoch();
            utimbuf times{when, when};
            ::utime(QFile::encodeName(file).constData(), &times);
        };
        // These three have the same address but for case, the last slash and the fragment, and
        // form group 1. The Chrome one differs by https and www and joins them in group 2 as
        // probably the same. It is the oldest of the four.
        at(u"Bar/News.url"_s, "http://news.example/", "2021-03-01T09:00:00Z");
        at(u"Old/News.url"_s, "HTTP://NEWS.example", "2019-05-01T09:00:00Z");
        at(u"Old/News (2).url"_s, "http://news.example/#top", "2020-01-01T09:00:00Z");
        at(u"Chrome/News.url"_s, "https://www.news.example/", "2018-01-01T09:00:00Z");
        // Music and music differ in case alone, so they are offered as one folder. Each has an
        // a.url with another address, which gives a merge a name clash to solve.
        at(u"Music/a.url"_s, "http://m1.example/", "2020-01-01T00:00:00Z");
        at(u"music/a.url"_s, "http://m2.example/", "2020-01-01T00:00:00Z");
        tree.folder(u"Fav/Empty/Inside"_s);
        // Holding just the program's own file, Old2 counts as empty.
        tree.file(u"Fav/Old2/.orvanta.ini"_s, "x");
        // Comes last, so that the window opens on a finished tree.
        start(fav);
    }
    CleanupTool &tool() { return window->cleanupTool(); }
    // Starts a look through the menu and waits for its window.
    bool look(const char *item)
    {
        // The spy must exist before the menu item is triggered, or a signal sent early would be
        // missed.
        QSignalSpy shown(&tool(), &CleanupTool::shown);
        action(item)->trigger();
        return shown.wait(20000);
    }
    // Waits for the look that follows a change.
    bool looksAgain()
    {
        // Call this right after the change, with no event loop run in between. The spy starts
        // listening here, and would wait in vain for a look that had already ended.
        QSignalSpy shown(&tool(), &CleanupTool::shown);
        return shown.wait(20000);
    }
    DuplicateWindow *duplicates() { return tool().duplicateWindow(); }
    EmptyFolderWindow *empties() { return tool().emptyFolderWindow(); }
    // Both results windows call their table "results", so the helpers work on either.
    static QTableView *table(QWidget *w) { return w->findChild<QTableView *>(u"results"_s); }
    // Each row as its cells joined by "|".
    static QStringList rows(QWidget *w)
    {
        QStringList out;
        // Read from the model, so rows scrolled out of view are included, and with the text the
        // user sees.
        QAbstractItemModel *model = table(w)->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells.append(model->index(r, c).data().toString());
            out.append(cells.join(u'|'));
        }
        return out;
    }
    static void select(QWidget *w, const QList<int> &rowsToSelect)
    {
        QTableView *view = table(w);
        // Makes the given rows the whole selection. With Rows, the one index selected stands for
        // its full row, and an empty list leaves nothing selected.
        view->clearSelection();
        for (const int r : rowsToSelect)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

} // namespace

class TstCleanupWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The window runs in this process, so its environment is set here, before the first
        // fixture is built. The trash then lies below m_home and not in the user's own data, and
        // the tables show dates in UTC.
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + u"/data"_s));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_home.path() + u"/state"_s));
        qputenv("TZ", "UTC");
        ::tzset();
    }

    void menuItems()
    {
        CleanupWindow f;
        auto *tool = f.window->findChild<QMenu *>(u"TOOLMENU"_s);
        QVERIFY(tool);
        QStringList items;
        for (QAction *a : tool->actions())
            items.append(a->text());
        // The full list is compared, so a new, renamed or moved item fails here. A separator would
        // appear as an empty text.
        QCOMPARE(items, (QStringList{u"リンク切れを調べる..."_s, u"httpsでも調べる"_s,
                                     u"重複を探す..."_s, u"空のフォルダーを探す..."_s}));
    }

    // The look runs aside under the command guard: the menu item returns at once, the
    // commands wait, and the window shows the groups when it ends.
    void findsDuplicatesWhileTheWindowTurns()
    {
        CleanupWindow f;
        QSignalSpy shown(&f.tool(), &CleanupTool::shown);
        f.action("mnuFindDuplicates")->trigger();
        // No event loop has run since the trigger, so this shows that the menu item came back with
        // the look still under way and the commands already shut off.
        QVERIFY(f.tool().isLooking());
        QVERIFY(f.commandsDisabled());
        QVERIFY(!f.action("mnuFindEmpty")->isEnabled());
        QVERIFY(!f.action("mnuLinkCheck")->isEnabled()); // waits, as the buttons do
        QVERIFY(shown.wait(20000));
        QVERIFY(f.commandsEnabled());
        QVERIFY(f.action("mnuLinkCheck")->isEnabled());
        QVERIFY(f.duplicates()->isVisible());
        QCOMPARE(f.duplicates()->windowTitle(), u"重複を探した結果"_s);
        // Groups are in order, and rows within a group go by folder and name. Old/News is kept in
        // group 1 as the oldest, Chrome/News in group 2. The first three shortcuts appear twice,
        // as the probable group repeats them, and addresses are shown as written in the file. The
        // folder rows come last, numbered with an F.
        QCOMPARE(
            CleanupWindow::rows(f.duplicates()),
            (QStringList{
                u"1|同じ||News|Bar|http://news.example/|2021/03/01 09:00"_s,
                u"1|同じ||News (2)|Old|http://news.example/#top|2020/01/01 09:00"_s,
                u"1|同じ|残す|News|Old|HTTP://NEWS.example|2019/05/01 09:00"_s,
                u"2|たぶん同じ||News|Bar|http://news.example/|2021/03/01 09:00"_s,
                u"2|たぶん同じ|残す|News|Chrome|https://www.news.example/|2018/01/01 09:00"_s,
                u"2|たぶん同じ||News (2)|Old|http://news.example/#top|2020/01/01 09:00"_s,
                u"2|たぶん同じ||News|Old|HTTP://NEWS.example|2019/05/01 09:00"_s,
                u"F1|同じフォルダー|残す|Music|||"_s, u"F1|同じフォルダー|まとめる|music|||"_s}));
        // The total of 2 is the sum of the three kinds in the brackets. Folder groups are counted
        // apart.
        QCOMPARE(f.duplicates()->findChild<QLabel *>(u"counts"_s)->text(),
                 u"重複 2組（同じ 1、移転先が同じ 0、たぶん同じ 1）\u3000同じフォルダー 1組"_s);
    }

    void keepRulesAndTheChoiceByHand()
    {
        CleanupWindow f;
        QVERIFY(f.look("mnuFindDuplicates"));
        DuplicateWindow *w = f.duplicates();
        // Gives the kept shortcut of each group as "group folder/name": the row
        // "1|同じ|残す|News|Old|..." becomes "1 Old/News". Folder rows are left out, as they have a
        // kept one too.
        const auto kept = [&] {
            QStringList out;
            for (const QString &row : CleanupWindow::rows(w))
                if (row.section(u'|', 2, 2) == u"残す" && !row.startsWith(u'F'))
                    out.append(row.section(u'|', 0, 0) + u' ' + row.section(u'|', 4, 4) + u'/' +
                               row.section(u'|', 3, 3));
            return out;
        };
        QCOMPARE(kept(), (QStringList{u"1 Old/News"_s, u"2 Chrome/News"_s}));
        w->findChild<QAction *>(u"keepNewest"_s)->trigger();
        // Bar/News, of 2021, is the newest in both groups.
        QCOMPARE(kept(), (QStringList{u"1 Bar/News"_s, u"2 Bar/News"_s}));
        // By hand: the row chosen of group 1.
        CleanupWindow::select(w, {1});
        // Row 1 is Old/News (2) of group 1. Group 2 contains the same shortcut but keeps its own
        // choice.
        w->runAction(u"keepThis"_s);
        QCOMPARE(kept(), (QStringList{u"1 Old/News (2)"_s, u"2 Bar/News"_s}));
        // A folder chosen: only the groups of the rows selected follow it.
        CleanupWindow::select(w, {4});
        // The answer is queued first, because the folder is asked for while the action is being
        // triggered. Row 4, selected above, is the Chrome one of group 2.
        f.dialogs.folders.enqueue(f.fav + u"/Chrome"_s);
        w->findChild<QAction *>(u"keepInFolder"_s)->trigger();
        QCOMPARE(kept(), (QStringList{u"1 Old/News (2)"_s, u"2 Chrome/News"_s}));
        // The record joins the title and the folder the dialog starts in with a "|".
        QCOMPARE(f.dialogs.folderTitles.last(),
                 u"残すものがあるフォルダーを選んで下さい。|"_s + f.fav);
        // A folder outside the tree is refused.
        f.dialogs.folders.enqueue(f.tree.path(u"elsewhere"_s));
        w->findChild<QAction *>(u"keepInFolder"_s)->trigger();
        QCOMPARE(f.dialogs.messages.last(), u"「%1」の中のフォルダーを選んで下さい。"_s.arg(f.fav));
    }

    void removesDuplicatesToTheTrash()
    {
        CleanupWindow f;
        QVERIFY(f.look("mnuFindDuplicates"));
        DuplicateWindow *w = f.duplicates();
        // Declined: nothing changes.
        w->runAction(u"removeDuplicates"_s);
        // The 2 are Bar/News and Old/News (2) of group 1. The probable group is not counted while
        // its box is not ticked.
        QCOMPARE(f.dialogs.questions.last(),
                 u"重複1組から、「残す」のもの以外の2件をごみ箱へ移します。よろしいですか？"_s);
        QVERIFY(QFile::exists(f.fav + u"/Bar/News.url"_s));
        f.dialogs.yesNo.enqueue(true);
        w->runAction(u"removeDuplicates"_s);
        // The removal is followed by a new look, and the checks after this need its rows, not the
        // old ones.
        QVERIFY(f.looksAgain());
        QCOMPARE(f.dialogs.messages.last(), u"2件をごみ箱へ移しました。"_s);
        // Bar has lost its last shortcut and is still there: removing duplicates leaves emptied
        // folders alone.
        QCOMPARE(treeOf(f.fav),
                 (QStringList{u"Bar/"_s, u"Chrome/"_s, u"Chrome/News.url"_s, u"Empty/"_s,
                              u"Empty/Inside/"_s, u"Music/"_s, u"Music/a.url"_s, u"Old/"_s,
                              u"Old/News.url"_s, u"Old2/"_s, u"Old2/.orvanta.ini"_s, u"music/"_s,
                              u"music/a.url"_s}));
        QStringList trashed = QDir(m_home.path() + u"/data/Trash/files"_s).entryList(QDir::Files);
        // Asks just for this name, since other tests put files in the same trash.
        QVERIFY(trashed.contains(u"News (2).url"_s));
        // The window shows the tree as it is now: the probable group is left.
        QCOMPARE(CleanupWindow::rows(w).size(), 4);
        // With the tick, the probable ones go too, the oldest kept.
        w->findChild<QCheckBox *>(u"withProbable"_s)->setChecked(true);
        f.dialogs.yesNo.enqueue(true);
        w->runAction(u"removeDuplicates"_s);
        QVERIFY(f.looksAgain());
        QVERIFY(QFile::exists(f.fav + u"/Chrome/News.url"_s));
        QVERIFY(!QFile::exists(f.fav + u"/Old/News.url"_s));
    }

    void mergesDuplicateFolders()
    {
        CleanupWindow f;
        QVERIFY(f.look("mnuFindDuplicates"));
        DuplicateWindow *w = f.duplicates();
        // Only folder rows: a shortcut row selected is nothing to merge.
        CleanupWindow::select(w, {0});
        w->runAction(u"mergeFolders"_s);
        QCOMPARE(f.dialogs.messages.last(), u"まとめるフォルダーはありません。"_s);
        // Row 8 is music, the last of the nine rows. Selecting one folder row is enough to merge
        // its group.
        CleanupWindow::select(w, {8});
        f.dialogs.yesNo.enqueue(true);
        w->runAction(u"mergeFolders"_s);
        // The question gives the numbers before anything is changed: one shortcut to move out of
        // music, then music itself to the trash.
        QCOMPARE(f.dialogs.questions.last(),
                 u"同じフォルダー1組を、それぞれ「残す」のフォルダーにまとめます（1件を移し、"
                 "空になったフォルダー1個をごみ箱へ移します。名前が重なるものには (2)、(3)… "
                 "を付けます）。よろしいですか？"_s);
        QVERIFY(f.looksAgain());
        QCOMPARE(f.dialogs.messages.last(),
                 u"1件を移し、空になったフォルダー1個をごみ箱へ移しました。"_s);
        QStringList music = QDir(f.fav + u"/Music"_s).entryList(QDir::Files);
        // The a.url already in Music keeps its name and the one moved in gets the number, so
        // neither replaces the other.
        QCOMPARE(music, (QStringList{u"a (2).url"_s, u"a.url"_s}));
        QVERIFY(!QFileInfo::exists(f.fav + u"/music"_s));
    }

    void removesEmptyFolders()
    {
        CleanupWindow f;
        QVERIFY(f.look("mnuFindEmpty"));
        EmptyFolderWindow *w = f.empties();
        QCOMPARE(w->windowTitle(), u"空のフォルダーを探した結果"_s);
        // The second column counts the empty folders inside: Empty has Inside, Old2 has none. This
        // is also what separates the two numbers of the label below.
        QCOMPARE(CleanupWindow::rows(w), (QStringList{u"Empty|1"_s, u"Old2|0"_s}));
        QCOMPARE(w->findChild<QLabel *>(u"counts"_s)->text(),
                 u"空 1\u3000空のフォルダーだけを含む 1"_s);
        // Row 1 is Old2. Empty is not selected and must survive with its inner folder, as the
        // checks at the end show.
        CleanupWindow::select(w, {1});
        f.dialogs.yesNo.enqueue(true);
        w->runAction(u"removeEmpty"_s);
        QCOMPARE(f.dialogs.questions.last(),
                 u"空のフォルダー1個をごみ箱へ移します。よろしいですか？"_s);
        QVERIFY(f.looksAgain());
        QCOMPARE(f.dialogs.messages.last(), u"空のフォルダー1個をごみ箱へ移しました。"_s);
        QVERIFY(!QFileInfo::exists(f.fav + u"/Old2"_s));
        QVERIFY(QFileInfo::exists(f.fav + u"/Empty/Inside"_s));
        QCOMPARE(CleanupWindow::rows(w), QStringList{u"Empty|1"_s});
    }

    // The results windows' questions and messages are their own.
    // Each results window opens within the screen, title bar and all: one larger than a small
    // screen could not be moved or closed.
    // The kept icons beside the shortcuts' names, as in the list; none for a folder's row.
    void theDuplicatesShowTheKeptIcons()
    {
        CleanupWindow f;
        const QByteArray icon = pngIcon(16, 0x00CC00FF);
        // The file name is worked out from the picture's bytes, so it has to be asked for and
        // cannot be written out here.
        const QString name = KeptFacts::iconFileName(icon);
        f.tree.file(u"Fav/.orvanta-icons/"_s + name, icon);
        const QString news = f.fav + u"/Bar/News.url"_s;
        // The file is rewritten next, which would change its date. The old one is put back
        // afterwards, so the shortcut differs from the usual tree by its icon alone.
        const qint64 when = QFileInfo(news).lastModified().toSecsSinceEpoch();
        // The shortcut already ends in a line break, so the added keys start on a line of their
        // own in the same section.
        f.tree.file(u"Fav/Bar/News.url"_s,
                    readAll(news) + "IconFile=" + KeptFacts::iconReference(1, name).toLatin1() +
                        "\r\nIconIndex=0\r\n");
        utimbuf times{when, when};
        ::utime(QFile::encodeName(news).constData(), &times);
        QVERIFY(f.look("mnuFindDuplicates"));
        QAbstractItemModel *model = CleanupWindow::table(f.duplicates())->model();
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, DuplicateModel::Name);
            const QIcon decoration = index.data(Qt::DecorationRole).value<QIcon>();
            if (decoration.isNull())
                continue;
            // One pixel from the middle tells this picture from a general shortcut icon.
            QCOMPARE(decoration.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0, 0xCC, 0));
            shown.append(model->index(r, DuplicateModel::Group).data().toString() + u'|' +
                         model->index(r, DuplicateModel::Folder).data().toString() + u'/' +
                         index.data().toString());
            // The icon belongs to the name; in another column it would be drawn twice in a row.
            for (int c = 0; c < model->columnCount(); ++c)
                if (c != DuplicateModel::Name)
                    QVERIFY(model->index(r, c).data(Qt::DecorationRole).isNull());
        }
        // One file gives two entries because it is in both groups. The shortcuts without a kept
        // icon and the folder rows were passed over above.
        QCOMPARE(shown, (QStringList{u"1|Bar/News"_s, u"2|Bar/News"_s}));
        // The columns fitted to the rows shown, the icons with them: no name cut.
        QTableView *view = CleanupWindow::table(f.duplicates());
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, DuplicateModel::Name);
            const bool withIcon = !index.data(Qt::DecorationRole).value<QIcon>().isNull();
            // The least width the cell needs, text and icon without margins. A column fitted to
            // the text alone would fail on the rows with an icon.
            const int needed = view->fontMetrics().horizontalAdvance(index.data().toString()) +
                               (withIcon ? view->iconSize().width() : 0);
            QVERIFY2(view->columnWidth(DuplicateModel::Name) >= needed,
                     qPrintable(index.data().toString()));
        }
    }

    void theResultsWindowsAreOnTheScreen()
    {
        CleanupWindow f;
        QVERIFY(f.look("mnuFindDuplicates"));
        // Both looks run in one window, so the two results windows are open together when they are
        // measured.
        QVERIFY(f.look("mnuFindEmpty"));
        for (QWidget *w :
             {static_cast<QWidget *>(f.duplicates()), static_cast<QWidget *>(f.empties())}) {
            const QRect room = w->screen()->availableGeometry();
            QVERIFY2(room.contains(w->geometry()),
                     qPrintable(u"%1: %2,%3 %4x%5"_s.arg(w->windowTitle())
                                    .arg(w->x())
                                    .arg(w->y())
                                    .arg(w->width())
                                    .arg(w->height())));
        }
    }

    // From the table, Tab goes on to the window's buttons and selects nothing: the buttons
    // act on the rows selected, and a keyboard must reach them.
    void tabLeavesTheTableForTheButtons()
    {
        CleanupWindow f;
        QVERIFY(f.look("mnuFindEmpty"));
        QWidget *results = f.empties();
        // Key presses and focus depend on the window being active, and the main window was opened
        // first.
        QApplication::setActiveWindow(results);
        QVERIFY(QTest::qWaitForWindowActive(results));
        QTableView *view = CleanupWindow::table(results);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Tab);
        // Tab must not move through the cells, which would select a row and so change what the
        // buttons act on.
        QVERIFY(view->selectionModel()->selectedRows().isEmpty());
        // The cast gives null if the focus is nowhere or on something other than a push button,
        // and the next line stops there.
        auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
        QVERIFY(button);
        QCOMPARE(button->text(), u"ごみ箱へ移す"_s);
    }

    void dialogsBelongToTheResultsWindow()
    {
        CleanupWindow f;
        QVERIFY(f.look("mnuFindEmpty"));
        // Drops what was recorded while the window opened and looked, so that the positions
        // checked below start with the first question.
        f.dialogs.owners.clear();
        f.dialogs.yesNo.enqueue(true);
        f.empties()->runAction(u"removeEmpty"_s);
        QVERIFY(f.looksAgain());
        QVERIFY(f.look("mnuFindDuplicates"));
        f.dialogs.yesNo.enqueue(true);
        // Removes the exact copies alone: Old/News (2) lies beside Old/News with the same name but
        // for the number. Bar/News has the same address but another folder and stays, which is why
        // the message says one.
        f.duplicates()->runAction(u"removeCopies"_s);
        QVERIFY(f.looksAgain());
        QCOMPARE(f.dialogs.owners.size(), 4); // question, message; question, message
        QCOMPARE(f.dialogs.owners[0], static_cast<QObject *>(f.empties()));
        QCOMPARE(f.dialogs.owners[1], static_cast<QObject *>(f.empties()));
        QCOMPARE(f.dialogs.owners[2], static_cast<QObject *>(f.duplicates()));
        QCOMPARE(f.dialogs.owners[3], static_cast<QObject *>(f.duplicates()));
        QCOMPARE(f.dialogs.messages.last(), u"1件をごみ箱へ移しました。"_s);
        QVERIFY(!QFile::exists(f.fav + u"/Old/News (2).url"_s));
    }

private:
    // Lives as long as the test object, so the tests share one trash and one state folder.
    QTemporaryDir m_home;
};

// Unlike the command-line tests, these create widgets and need a full QApplication.
QTEST_MAIN(TstCleanupWindow)
#include "tst_cleanupwindow.moc"
