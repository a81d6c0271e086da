// The link check in the main window: the menu item, its progress and cancel, the results
// window and what its buttons change, the marks of the shortcut list, and the option that
// leaves dead links out of the adds.

#include "support/fateserver.h"
#include "support/iconfixtures.h"
#include "support/windowfixture.h"

#include "commands/linkcheckcommand.h"
#include "favorites/keptfacts.h"
#include "ui/linkchecktool.h"
#include "ui/linkcheckwindow.h"

#include <algorithm>

#include <QBrush>
#include <QComboBox>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// A Favorites tree whose shortcuts point at the loopback server: one of each kind of verdict,
// one of them a level down.
struct CheckedWindow : WindowFixture
{
    FateServer server;
    QString fav = tree.path(u"Fav"_s);

    explicit CheckedWindow(const QList<std::pair<QString, QString>> &extra = {})
    {
        if (!server.listen({QHostAddress(u"127.0.0.1"_s)}))
            qFatal("the loopback server did not start");
        const auto at = [this](const char *path) {
            return server.url(u"127.0.0.1"_s, QString::fromLatin1(path)).toLatin1();
        };
        tree.shortcut(u"Fav/Alive.url"_s, at("/ok"));
        tree.shortcut(u"Fav/Broken.url"_s, at("/missing"));
        tree.shortcut(u"Fav/Shifted.url"_s, at("/moved"));
        tree.shortcut(u"Fav/Mail.url"_s, "mailto:someone@example.invalid");
        tree.shortcut(u"Fav/Sub/Locked.url"_s, at("/forbidden"));
        tree.shortcut(u"Fav/Sub/Gone too.url"_s, at("/gone"));
        for (const auto &[name, path] : extra)
            tree.shortcut(u"Fav/"_s + name, at(path.toLatin1().constData()));
        start(fav);
    }

    LinkCheckTool &tool() { return window->linkCheckTool(); }
    // A fix goes on while the window keeps turning; it says what it did when it has ended.
    void waitForFix() { QTRY_VERIFY_WITH_TIMEOUT(!window->fixes().isRunning(), 20000); }
    // The TOOL menu's item, as a click gives it: the check runs while the window turns, and
    // its end shows the results.
    void checkLinks()
    {
        QSignalSpy ended(&tool().check(), &LinkCheckCommand::finished);
        action("mnuLinkCheck")->trigger();
        QVERIFY(tool().check().isRunning());
        QVERIFY(ended.wait(30000));
    }
    LinkCheckWindow *results() { return window->findChild<LinkCheckWindow *>(); }
    QTableView *resultsTable() { return results()->findChild<QTableView *>(u"results"_s); }
    // Selects the results rows of these shortcut names, as a click and Ctrl+clicks do.
    void select(const QStringList &names)
    {
        QTableView *view = resultsTable();
        view->clearSelection();
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (names.contains(view->model()->index(r, 0).data().toString()))
                view->selectionModel()->select(view->model()->index(r, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    }
    QListView *list() { return window->findChild<QListView *>(u"List1"_s); }
    // The list row of a shortcut, by its file name.
    QModelIndex listRow(const QString &name)
    {
        QAbstractItemModel *model = list()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == name + u".url"_s)
                return model->index(r, 0);
        return {};
    }
    // Each row of the results table as "name|folder|verdict|status|new address".
    QStringList table()
    {
        QStringList rows;
        QAbstractItemModel *model = results()->findChild<QTableView *>(u"results"_s)->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c : {0, 1, 3, 4, 5})
                cells.append(model->index(r, c).data().toString());
            rows.append(cells.join(u'|'));
        }
        return rows;
    }
};

} // namespace

class TstLinkCheckWindow : public QObject
{
    Q_OBJECT

private slots:
    void menuItems()
    {
        CheckedWindow f;
        QAction *check = f.action("mnuLinkCheck");
        QCOMPARE(check->text(), u"リンク切れを調べる..."_s);
        auto *tool = f.window->findChild<QMenu *>(u"TOOLMENU"_s);
        QVERIFY(tool);
        QCOMPARE(tool->title(), u"&TOOL"_s);
        QAction *leaveOut = f.action("mnuLeaveOutDead");
        QCOMPARE(leaveOut->text(), u"リンク切れを除いて追加する"_s);
        QVERIFY(leaveOut->isCheckable());
        QVERIFY(!leaveOut->isChecked());
        // The tool menu stands between the options and the help.
        QStringList titles;
        for (QAction *a : f.window->menuBar()->actions())
            titles.append(a->text());
        QCOMPARE(titles,
                 (QStringList{u"&FILE"_s, u"&EDIT"_s, u"&OPTION"_s, u"&TOOL"_s, u"&HELP"_s}));
        // The option item is the last of the options.
        auto *option = f.window->findChild<QMenu *>(u"OPTIONMENU"_s);
        QCOMPARE(option->actions().last(), leaveOut);
    }

    void checksTheWholeSubtreeAndShowsTheResults()
    {
        CheckedWindow f;
        f.checkLinks();
        QVERIFY(f.results());
        QVERIFY(f.results()->isVisible());
        QCOMPARE(f.results()->windowTitle(), u"リンク切れを調べた結果"_s);
        QStringList rows = f.table();
        rows.sort();
        const QString moved = f.server.url(u"127.0.0.1"_s, u"/ok"_s);
        QCOMPARE(rows, (QStringList{
                           u"Alive||正常|200|"_s,
                           u"Broken||リンク切れ|404|"_s,
                           u"Gone too|Sub|リンク切れ|410|"_s,
                           u"Locked|Sub|要確認|403|"_s,
                           u"Mail||対象外||"_s,
                           u"Shifted||移転|301 → 200|"_s + moved,
                       }));
        // Why, in the window's words, in a column of its own.
        QStringList reasons;
        QAbstractItemModel *model = f.resultsTable()->model();
        QCOMPARE(model->headerData(6, Qt::Horizontal).toString(), u"理由"_s);
        for (int r = 0; r < model->rowCount(); ++r)
            reasons.append(model->index(r, 0).data().toString() + u'|' +
                           model->index(r, 6).data().toString());
        reasons.sort();
        QCOMPARE(reasons, (QStringList{u"Alive|HTTP 200"_s, u"Broken|HTTP 404"_s,
                                       u"Gone too|HTTP 410"_s, u"Locked|HTTP 403"_s,
                                       u"Mail|対象外 (mailto:)"_s, u"Shifted|HTTP 301"_s}));
        QCOMPARE(f.results()->findChild<QLabel *>(u"counts"_s)->text(),
                 u"正常 1　移転 1　リンク切れ 2　要確認 1　対象外 1"_s);
        // The commands are back once the check has ended.
        QVERIFY(f.commandsEnabled());
        QVERIFY(f.action("mnuLinkCheck")->isEnabled());
    }

    void tableFiltersAndSorts()
    {
        CheckedWindow f;
        f.checkLinks();
        auto *filter = f.results()->findChild<QComboBox *>(u"filter"_s);
        QStringList choices;
        for (int i = 0; i < filter->count(); ++i)
            choices.append(filter->itemText(i));
        QCOMPARE(choices, (QStringList{u"全て"_s, u"正常"_s, u"移転"_s, u"リンク切れ"_s,
                                       u"要確認"_s, u"対象外"_s, u"https化できる"_s}));
        filter->setCurrentIndex(3);
        QStringList dead = f.table();
        dead.sort();
        QCOMPARE(dead,
                 (QStringList{u"Broken||リンク切れ|404|"_s, u"Gone too|Sub|リンク切れ|410|"_s}));
        filter->setCurrentIndex(0);
        QCOMPARE(f.table().size(), 6);

        auto *table = f.results()->findChild<QTableView *>(u"results"_s);
        table->sortByColumn(4, Qt::DescendingOrder); // the status, as a number
        QStringList statuses;
        for (const QString &row : f.table())
            statuses.append(row.section(u'|', 3, 3));
        QStringList top = statuses.mid(0, 3);
        QCOMPARE(top, (QStringList{u"410"_s, u"404"_s, u"403"_s}));
        // The two that ended in 200, one of them through a redirect, then the one without.
        QStringList twoHundred = statuses.mid(3, 2);
        twoHundred.sort();
        QCOMPARE(twoHundred, (QStringList{u"200"_s, u"301 → 200"_s}));
        QCOMPARE(statuses.last(), u""_s);
    }

    // The widths follow what the filter shows: rows it showed no longer are not cut when it
    // shows them again, after an action has looked at the rows under another filter.
    void columnsFitTheRowsOfEveryFilter()
    {
        CheckedWindow f;
        f.checkLinks();
        QTableView *table = f.resultsTable();
        auto *filter = f.results()->findChild<QComboBox *>(u"filter"_s);
        filter->setCurrentIndex(5); // 対象外: the mail, with no status
        f.dialogs.fileNames.enqueue(f.tree.path(u"r.csv"_s));
        f.results()->saveCsv_Click();
        filter->setCurrentIndex(0);
        const QFontMetrics metrics = table->fontMetrics();
        QVERIFY(table->columnWidth(3) > metrics.horizontalAdvance(u"リンク切れ"_s));
        QVERIFY(table->columnWidth(4) > metrics.horizontalAdvance(u"301 → 200"_s));
    }

    // The results window opens over the main window, within the screen, and keeps its title
    // bar on it: a window larger than a small screen could not be moved or closed.
    void theResultsWindowIsOnTheScreen()
    {
        CheckedWindow f;
        f.checkLinks();
        const QRect room = f.results()->screen()->availableGeometry();
        QVERIFY2(room.contains(f.results()->geometry()),
                 qPrintable(u"%1,%2 %3x%4 in %5x%6"_s.arg(f.results()->geometry().x())
                                .arg(f.results()->geometry().y())
                                .arg(f.results()->width())
                                .arg(f.results()->height())
                                .arg(room.width())
                                .arg(room.height())));
    }

    // While the check runs, the TOOL menu's other long commands wait, as the buttons do,
    // instead of doing nothing when chosen; they are back when it ends.
    void theOtherToolsWaitForTheCheck()
    {
        CheckedWindow f({{u"Late.url"_s, u"/late"_s}});
        QSignalSpy ended(&f.tool().check(), &LinkCheckCommand::finished);
        f.action("mnuLinkCheck")->trigger();
        QVERIFY(f.tool().check().isRunning());
        for (const char *item : {"mnuLinkCheck", "mnuFindDuplicates", "mnuFindEmpty"})
            QVERIFY2(!f.action(item)->isEnabled(), item);
        QVERIFY(ended.wait(30000));
        for (const char *item : {"mnuLinkCheck", "mnuFindDuplicates", "mnuFindEmpty"})
            QVERIFY2(f.action(item)->isEnabled(), item);
    }

    void theListMarksDeadAndDoubtfulShortcuts()
    {
        CheckedWindow f;
        const QModelIndex before = f.listRow(u"Broken"_s);
        QVERIFY(before.isValid());
        QVERIFY(before.data(Qt::DecorationRole).isNull());
        f.checkLinks();

        const QModelIndex broken = f.listRow(u"Broken"_s);
        QVERIFY(broken.isValid()); // the name is shown whole
        QVERIFY(!broken.data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(broken.data(Qt::ToolTipRole).toString(), u"Broken.url\nリンク切れ: HTTP 404"_s);
        const QColor dead = broken.data(Qt::ForegroundRole).value<QBrush>().color();
        QVERIFY(dead.red() > 150 && dead.green() < 80);
        // The tick still works through the marks.
        QVERIFY(f.list()->model()->setData(broken, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(f.ws().shortcuts.isTicked(broken.row()));

        for (const QString &plain : {u"Alive"_s, u"Shifted"_s, u"Mail"_s}) {
            const QModelIndex row = f.listRow(plain);
            QVERIFY2(row.data(Qt::DecorationRole).isNull(), qPrintable(plain));
            QCOMPARE(row.data(Qt::ToolTipRole).toString(), plain + u".url"_s);
            QVERIFY2(row.data(Qt::ForegroundRole).isNull(), qPrintable(plain));
        }
        f.ws().FolderView.setPath(f.tree.path(u"Fav/Sub"_s));
        QCOMPARE(f.listRow(u"Locked"_s).data(Qt::ToolTipRole).toString(),
                 u"Locked.url\n要確認: HTTP 403"_s);
        QCOMPARE(f.listRow(u"Locked"_s).data(Qt::DisplayRole).toString(), u"Locked.url"_s);
        QVERIFY(!f.listRow(u"Locked"_s).data(Qt::DecorationRole).value<QIcon>().isNull());
    }

    // The kept icons beside the names, in the results as in the list; a mark stands in for
    // the icon where the check found the link dead.
    void theResultsShowTheKeptIcons()
    {
        CheckedWindow f;
        const QByteArray icon = pngIcon(16, 0x00CC00FF);
        const QString name = KeptFacts::iconFileName(icon);
        f.tree.file(u"Fav/.orvanta-icons/"_s + name, icon);
        for (const char *shortcut : {"Alive", "Broken"}) {
            const QString path = f.tree.path(u"Fav/"_s + QString::fromLatin1(shortcut) + u".url"_s);
            const QByteArray bytes = readAll(path);
            f.tree.file(QDir(f.tree.root()).relativeFilePath(path),
                        bytes + "IconFile=.orvanta-icons\\" + name.toLatin1() +
                            "\r\nIconIndex=0\r\n");
        }
        f.ws().FolderView.setPath(f.tree.path(u"Fav/Sub"_s));
        f.ws().FolderView.setPath(f.fav);
        const auto colourOf = [](const QModelIndex &index) {
            return index.data(Qt::DecorationRole)
                .value<QIcon>()
                .pixmap(16, 16)
                .toImage()
                .pixelColor(8, 8);
        };
        QCOMPARE(colourOf(f.listRow(u"Alive"_s)), QColor(0, 0xCC, 0));
        f.checkLinks();
        QAbstractItemModel *model = f.resultsTable()->model();
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, 0);
            if (!index.data(Qt::DecorationRole).value<QIcon>().isNull())
                shown.append(index.data().toString());
            QVERIFY(model->index(r, 1).data(Qt::DecorationRole).isNull()); // the name's column only
        }
        shown.sort();
        QCOMPARE(shown, (QStringList{u"Alive"_s, u"Broken"_s}));
        QCOMPARE(colourOf(f.listRow(u"Alive"_s)), QColor(0, 0xCC, 0));
        QVERIFY(colourOf(f.listRow(u"Broken"_s)) != QColor(0, 0xCC, 0)); // the dead mark
    }

    void theResultsOutliveTheProgram()
    {
        CheckedWindow f;
        f.checkLinks();
        // The program ends and starts again on the same cache: what the last check found is
        // marked before any new check.
        f.window.reset();
        f.makeWindow();
        f.start(f.fav);
        QCOMPARE(f.listRow(u"Broken"_s).data(Qt::ToolTipRole).toString(),
                 u"Broken.url\nリンク切れ: HTTP 404"_s);
        QCOMPARE(f.listRow(u"Alive"_s).data(Qt::ToolTipRole).toString(), u"Alive.url"_s);
        // And the option leaves the dead one out of an add.
        f.action("mnuLeaveOutDead")->trigger();
        f.ws().shortcuts.tickAll();
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(!f.ws().page.text().contains(f.server.url(u"127.0.0.1"_s, u"/missing"_s)));
        QVERIFY(f.ws().page.text().contains(f.server.url(u"127.0.0.1"_s, u"/ok"_s)));
    }

    void leaveOutDeadAppliesToAddsAndTheBatch_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("add") << false;
        QTest::newRow("batch") << true;
    }
    void leaveOutDeadAppliesToAddsAndTheBatch()
    {
        QFETCH(bool, batch);
        const auto pageOf = [batch](CheckedWindow &f, bool leaveOut, bool check) {
            if (check)
                f.checkLinks();
            if (leaveOut)
                f.action("mnuLeaveOutDead")->trigger();
            f.ws().settings.Depth = 32000;
            f.ws().shortcuts.tickAll();
            if (batch)
                f.window->Command1_Click();
            else
                f.window->Cmd_Click(PageCommands::AddTicked);
            return f.ws().page.text();
        };
        CheckedWindow checked;
        const QString left = pageOf(checked, true, true);
        const auto at = [&checked](const QString &path) {
            return checked.server.url(u"127.0.0.1"_s, path);
        };
        QVERIFY(!left.contains(at(u"/missing"_s)));
        QVERIFY(left.contains(at(u"/ok"_s)));
        QVERIFY(left.contains(at(u"/moved"_s)));
        QVERIFY(left.contains(u"mailto:someone@example.invalid"_s));
        if (batch) {
            // A level down too; doubtful links stay: they are never counted as dead.
            QVERIFY(!left.contains(at(u"/gone"_s)));
            QVERIFY(left.contains(at(u"/forbidden"_s)));
        }

        // Otherwise the page is the one the same tree without the dead shortcuts gives.
        CheckedWindow plain;
        QFile::remove(plain.tree.path(u"Fav/Broken.url"_s));
        QFile::remove(plain.tree.path(u"Fav/Sub/Gone too.url"_s));
        plain.ws().FolderView.setPath(plain.fav);
        QString expected = pageOf(plain, false, false);
        expected.replace(plain.server.url(u"127.0.0.1"_s, QString()),
                         checked.server.url(u"127.0.0.1"_s, QString()));
        QCOMPARE(left, expected);

        // Switched off again, nothing is left out.
        CheckedWindow off;
        off.checkLinks();
        off.action("mnuLeaveOutDead")->trigger();
        const QString all = pageOf(off, true, false); // the second trigger turns it off
        QVERIFY(!off.action("mnuLeaveOutDead")->isChecked());
        QVERIFY(all.contains(off.server.url(u"127.0.0.1"_s, u"/missing"_s)));
    }

    // The option tells how many ticked shortcuts it left out, once the add or the whole
    // batch is done; nothing when none was.
    void leaveOutDeadSaysHowManyItLeftOut_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<bool>("leaveOut");
        QTest::addColumn<QString>("ticked"); // empty: every shortcut
        QTest::addColumn<QStringList>("messages");
        const QString one =
            u"チェックしたショートカットのうち、リンク切れの 1 件は追加しませんでした。\n"
            u"（「リンク切れを除いて追加する」がオンのため）"_s;
        const QString two =
            u"チェックしたショートカットのうち、リンク切れの 2 件は追加しませんでした。\n"
            u"（「リンク切れを除いて追加する」がオンのため）"_s;
        QTest::newRow("add") << false << true << QString() << QStringList{one};
        QTest::newRow("batch: once, for every folder")
            << true << true << QString() << QStringList{two};
        QTest::newRow("add, no dead one ticked") << false << true << u"Alive"_s << QStringList();
        QTest::newRow("add, the option off") << false << false << QString() << QStringList();
        QTest::newRow("batch, the option off") << true << false << QString() << QStringList();
    }
    void leaveOutDeadSaysHowManyItLeftOut()
    {
        QFETCH(bool, batch);
        QFETCH(bool, leaveOut);
        QFETCH(QString, ticked);
        QFETCH(QStringList, messages);
        CheckedWindow f;
        f.checkLinks();
        if (leaveOut)
            f.action("mnuLeaveOutDead")->trigger();
        f.ws().settings.Depth = 32000;
        if (ticked.isEmpty())
            f.ws().shortcuts.tickAll();
        else
            f.ws().shortcuts.setTicked(f.listRow(ticked).row(), true);
        f.dialogs.messages.clear();
        f.dialogs.onMessage = [&f] {
            // Said once the window is back: the list shown, the commands free.
            QVERIFY(f.list()->isVisible());
            QVERIFY(f.commandsEnabled());
        };
        if (batch)
            f.window->Command1_Click();
        else
            f.window->Cmd_Click(PageCommands::AddTicked);
        QCOMPARE(f.dialogs.messages, messages);
        // A second add counts afresh.
        f.dialogs.messages.clear();
        f.window->Cmd_Click(PageCommands::AddTicked);
        QCOMPARE(f.dialogs.messages.size(), batch ? 0 : messages.size());
    }

    void cancelStopsTheCheckAtOnce()
    {
        CheckedWindow f({{u"Stalled.url"_s, u"/stall"_s}});
        QElapsedTimer clock;
        // Once the quick links are decided, the user cancels while the stalled one waits.
        QObject::connect(
            &f.tool().check(), &LinkCheckCommand::progress, &f.tool(), [&](int done, int total) {
                if (total > 0 && done == total - 1) {
                    auto *progress = f.window->findChild<QProgressDialog *>(u"linkCheckProgress"_s);
                    QVERIFY(progress && progress->isVisible());
                    // The user clicks its cancel button.
                    auto *button = progress->findChild<QPushButton *>();
                    QVERIFY(button);
                    QCOMPARE(button->text(), u"キャンセル"_s);
                    QTimer::singleShot(0, button, &QPushButton::click);
                }
            });
        clock.start();
        f.checkLinks();
        QVERIFY2(clock.elapsed() < 10000, "the cancel did not stop the stalled request");
        QVERIFY(f.commandsEnabled());
        QVERIFY(!f.tool().check().isRunning());
        QStringList rows = f.table();
        rows.sort();
        // What was decided is shown; the stalled link, never decided, is not.
        QCOMPARE(rows.size(), 6);
        QVERIFY(rows.contains(u"Broken||リンク切れ|404|"_s));
        QVERIFY(!rows.join(u'\n').contains(u"Stalled"_s));
        QCOMPARE(f.results()->findChild<QLabel *>(u"counts"_s)->text(),
                 u"正常 1　移転 1　リンク切れ 2　要確認 1　対象外 1　（途中で中止しました）"_s);
        QVERIFY(f.window->findChild<QProgressDialog *>(u"linkCheckProgress"_s) == nullptr);
    }

    void closingTheWindowMidCheck()
    {
        CheckedWindow f({{u"Stalled.url"_s, u"/stall"_s}});
        QObject::connect(&f.tool().check(), &LinkCheckCommand::progress, &f.tool(),
                         [&](int done, int total) {
                             if (total > 0 && done == total - 1)
                                 QTimer::singleShot(0, f.window.get(), &QWidget::close);
                         });
        QElapsedTimer clock;
        clock.start();
        f.checkLinks();
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(!f.window->isVisible());
        QVERIFY(!f.tool().check().isRunning());
        QVERIFY(!f.ws().busy.running());
        QVERIFY(!f.results()); // no results window after the close
    }

    void moveDeadAsksAndMoves()
    {
        CheckedWindow f;
        f.checkLinks();
        const QString aside = f.tree.path(u"Aside"_s);
        f.tree.shortcut(u"Aside/Broken.url"_s, "http://taken.example/"); // never replaced
        f.dialogs.folders.enqueue(aside);
        f.dialogs.yesNo.enqueue(true);
        f.results()->moveDead_Click();
        f.waitForFix();
        QCOMPARE(f.dialogs.questions.last(),
                 u"2件のリンク切れを「%1」へ移します。よろしいですか？"_s.arg(aside));
        QCOMPARE(f.dialogs.messages.last(), u"2件を「%1」へ移しました。"_s.arg(aside));
        QVERIFY(!QFile::exists(f.tree.path(u"Fav/Broken.url"_s)));
        QVERIFY(!QFile::exists(f.tree.path(u"Fav/Sub/Gone too.url"_s)));
        QVERIFY(QFile::exists(f.tree.path(u"Aside/Broken (2).url"_s)));
        QVERIFY(QFile::exists(f.tree.path(u"Aside/Sub/Gone too.url"_s)));
        QCOMPARE(readAll(f.tree.path(u"Aside/Broken.url"_s)),
                 QByteArray("[InternetShortcut]\r\nURL=http://taken.example/\r\n"));
        // Everything else stays, and the list follows.
        QVERIFY(QFile::exists(f.tree.path(u"Fav/Alive.url"_s)));
        QVERIFY(!f.listRow(u"Broken"_s).isValid());
        QVERIFY(f.listRow(u"Alive"_s).isValid());
    }

    void moveDeadChangesNothingWhenDeclined()
    {
        CheckedWindow f;
        f.checkLinks();
        // Not into the checked folder itself: every shortcut would stay where it is.
        f.dialogs.folders.enqueue(f.fav);
        f.results()->moveDead_Click();
        f.waitForFix();
        QCOMPARE(f.dialogs.messages, QStringList{u"調べたフォルダーそのものへは移せません。"_s});
        QVERIFY(QFile::exists(f.tree.path(u"Fav/Broken.url"_s)));
        f.dialogs.messages.clear();
        f.dialogs.folders.enqueue(f.tree.path(u"Aside"_s));
        f.dialogs.yesNo.enqueue(false);
        f.results()->moveDead_Click();
        f.waitForFix();
        QVERIFY(QFile::exists(f.tree.path(u"Fav/Broken.url"_s)));
        QVERIFY(!QFile::exists(f.tree.path(u"Aside"_s)));
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void updateMovedRewritesTheShortcut()
    {
        CheckedWindow f;
        f.checkLinks();
        const QString shifted = f.tree.path(u"Fav/Shifted.url"_s);
        f.dialogs.yesNo.enqueue(true);
        f.results()->updateMoved_Click();
        f.waitForFix();
        QCOMPARE(f.dialogs.questions.last(),
                 u"1件のショートカットを移転先のアドレスに書き換えます。よろしいですか？"_s);
        QCOMPARE(f.dialogs.messages.last(), u"1件を移転先のアドレスに書き換えました。"_s);
        QCOMPARE(readAll(shifted), "[InternetShortcut]\r\nURL=" +
                                       f.server.url(u"127.0.0.1"_s, u"/ok"_s).toLatin1() + "\r\n");
        QVERIFY(f.table().contains(u"Shifted||正常|200|"_s));
    }

    void saveCsvWritesTheRowsShown()
    {
        CheckedWindow f;
        f.checkLinks();
        const QString csv = f.tree.path(u"report.csv"_s);
        f.dialogs.fileNames.enqueue(csv);
        f.results()->saveCsv_Click();
        QCOMPARE(f.dialogs.messages.last(), u"6件の結果を「%1」に保存しました。"_s.arg(csv));
        const QByteArray bytes = readAll(csv);
        // A byte-order mark first, so that spreadsheet programs read the Japanese right.
        QVERIFY(bytes.startsWith(
            "\xEF\xBB\xBFshortcut,address,verdict,status,final_address,reason\r\n"));
        const QList<QByteArray> lines = bytes.split('\n');
        const QByteArray ok = f.server.url(u"127.0.0.1"_s, u"/ok"_s).toLatin1();
        QVERIFY(lines.contains("Shifted.url," +
                               f.server.url(u"127.0.0.1"_s, u"/moved"_s).toLatin1() +
                               ",moved,200," + ok + ",HTTP 301\r"));
        QVERIFY(lines.contains("Sub/Gone too.url," +
                               f.server.url(u"127.0.0.1"_s, u"/gone"_s).toLatin1() +
                               ",dead,410,,HTTP 410\r"));
        QCOMPARE(lines.size(), 8); // the header, six rows, and what follows the last line end

        // With a filter, the rows it shows.
        f.results()->findChild<QComboBox *>(u"filter"_s)->setCurrentIndex(3); // リンク切れ
        f.dialogs.fileNames.enqueue(csv);
        f.results()->saveCsv_Click();
        QCOMPARE(f.dialogs.messages.last(), u"2件の結果を「%1」に保存しました。"_s.arg(csv));
        QList<QByteArray> dead = readAll(csv).split('\n');
        QCOMPARE(dead.size(), 4);
        QCOMPARE(dead[0],
                 QByteArray("\xEF\xBB\xBFshortcut,address,verdict,status,final_address,reason\r"));
        dead = dead.mid(1, 2);
        std::sort(dead.begin(), dead.end());
        QCOMPARE(dead,
                 (QList<QByteArray>{
                     "Broken.url," + f.server.url(u"127.0.0.1"_s, u"/missing"_s).toLatin1() +
                         ",dead,404,,HTTP 404\r",
                     "Sub/Gone too.url," + f.server.url(u"127.0.0.1"_s, u"/gone"_s).toLatin1() +
                         ",dead,410,,HTTP 410\r"}));
    }

    // Each button acts on the rows selected, or on every row shown when none is.
    void buttonsActOnTheSelectedRows()
    {
        CheckedWindow f({{u"Also moved.url"_s, u"/moved"_s}});
        f.checkLinks();
        const QString aside = f.tree.path(u"Aside"_s);
        f.select({u"Broken"_s, u"Alive"_s}); // one dead row among those selected
        f.dialogs.folders.enqueue(aside);
        f.dialogs.yesNo.enqueue(true);
        f.results()->moveDead_Click();
        f.waitForFix();
        QCOMPARE(f.dialogs.questions.last(),
                 u"1件のリンク切れを「%1」へ移します。よろしいですか？"_s.arg(aside));
        QVERIFY(QFile::exists(f.tree.path(u"Aside/Broken.url"_s)));
        QVERIFY(QFile::exists(f.tree.path(u"Fav/Sub/Gone too.url"_s)));

        // Selected rows that it does not apply to: it says so and changes nothing.
        f.select({u"Alive"_s, u"Mail"_s});
        f.results()->updateMoved_Click();
        f.waitForFix();
        QCOMPARE(f.dialogs.messages.last(), u"書き換える移転はありません。"_s);

        f.select({u"Also moved"_s});
        f.dialogs.yesNo.enqueue(true);
        f.results()->updateMoved_Click();
        f.waitForFix();
        QCOMPARE(f.dialogs.questions.last(),
                 u"1件のショートカットを移転先のアドレスに書き換えます。よろしいですか？"_s);
        const QByteArray movedShortcut =
            "[InternetShortcut]\r\nURL=" + f.server.url(u"127.0.0.1"_s, u"/moved"_s).toLatin1() +
            "\r\n";
        QCOMPARE(readAll(f.tree.path(u"Fav/Shifted.url"_s)), movedShortcut);
        QVERIFY(readAll(f.tree.path(u"Fav/Also moved.url"_s)) != movedShortcut);

        // None selected: every row shown.
        f.resultsTable()->clearSelection();
        f.dialogs.folders.enqueue(aside);
        f.dialogs.yesNo.enqueue(true);
        f.results()->moveDead_Click();
        f.waitForFix();
        QCOMPARE(f.dialogs.questions.last(),
                 u"1件のリンク切れを「%1」へ移します。よろしいですか？"_s.arg(aside));
        QVERIFY(QFile::exists(f.tree.path(u"Aside/Sub/Gone too.url"_s)));
    }

    // The results window's questions and messages are its own: they come over it, not over
    // the main window.
    void dialogsBelongToTheResultsWindow()
    {
        CheckedWindow f;
        f.checkLinks();
        f.dialogs.owners.clear();
        f.dialogs.folders.enqueue(f.tree.path(u"Aside"_s));
        f.dialogs.yesNo.enqueue(true);
        f.results()->moveDead_Click();
        f.waitForFix();
        f.results()->updateMoved_Click(); // asked, and declined
        f.waitForFix();
        f.dialogs.fileNames.enqueue(f.tree.path(u"r.csv"_s));
        f.results()->saveCsv_Click();
        QCOMPARE(f.dialogs.owners.size(), 6); // folder, question, message; question; file, message
        for (QObject *owner : std::as_const(f.dialogs.owners))
            QCOMPARE(owner, static_cast<QObject *>(f.results()));
    }

    void networkFailureAsksWhetherToGoOn_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("stopped") << false;
        QTest::newRow("gone on") << true;
    }
    // Every site refuses: the check waits and asks; either way nothing is marked dead.
    void networkFailureAsksWhetherToGoOn()
    {
        QFETCH(bool, goOn);
        WindowFixture f;
        const QString fav = f.tree.path(u"Fav"_s);
        for (int h = 50; h < 60; ++h) {
            const QString host = u"127.0.0.%1"_s.arg(h);
            f.tree.shortcut(
                u"Fav/site%1.url"_s.arg(h),
                u"http://%1:%2/"_s.arg(host).arg(deadPort(QHostAddress(host))).toLatin1());
        }
        f.start(fav);
        f.dialogs.yesNo.enqueue(goOn);
        QSignalSpy ended(&f.window->linkCheckTool().check(), &LinkCheckCommand::finished);
        f.action("mnuLinkCheck")->trigger();
        QVERIFY(ended.wait(30000));
        QCOMPARE(
            f.dialogs.questions,
            QStringList{
                u"ネットワークにつながっていないようです。最初に問い合わせた8か所のサイトの、どれにもつながりませんでした。\n\nこのまま調べ続けますか？\n「いいえ」で中止します。つながらなかったリンクは、リンク切れとはしません。"_s});
        QCOMPARE(ended.first().first().toBool(), !goOn);
        auto *results = f.window->findChild<LinkCheckWindow *>();
        QVERIFY(results);
        const QString counts = results->findChild<QLabel *>(u"counts"_s)->text();
        QVERIFY2(counts.contains(u"リンク切れ 0"_s), qPrintable(counts));
        if (goOn)
            QVERIFY2(counts.startsWith(u"正常 0　移転 0　リンク切れ 0　要確認 10"_s),
                     qPrintable(counts));
        // No mark of a dead link in the list.
        QAbstractItemModel *list = f.window->findChild<QListView *>(u"List1"_s)->model();
        for (int r = 0; r < list->rowCount(); ++r)
            QVERIFY(!list->index(r, 0).data(Qt::ToolTipRole).toString().contains(u"リンク切れ"_s));
    }

    // The TOOL menu's tick also asks each http address on https; "移転先に書き換える" then
    // writes the https address.
    void tryHttpsFindsUpgradableShortcuts()
    {
        CheckedWindow f;
        const QString host = u"127.0.0.1"_s;
        const auto cert = SelfSigned::make(host);
        QVERIFY(!cert.certificate.isEmpty());
        FateServer tls;
        QVERIFY(tls.listen({QHostAddress(host)}, cert.certificate, cert.key));
        f.linkTransport.serveHttps(host, tls.port(host), QSslCertificate(cert.certificate));
        QAction *tick = f.action("mnuTryHttps");
        QCOMPARE(tick->text(), u"httpsでも調べる"_s);
        QVERIFY(tick->isCheckable());
        QVERIFY(!tick->isChecked());
        QCOMPARE(f.window->findChild<QMenu *>(u"TOOLMENU"_s)->actions().value(1), tick);
        tick->trigger();
        f.checkLinks();
        QVERIFY(f.table().contains(u"Alive||https化できる|200|https://127.0.0.1/ok"_s));
        QVERIFY(
            f.results()->findChild<QLabel *>(u"counts"_s)->text().endsWith(u"https化できる 1"_s));
        f.select({u"Alive"_s});
        f.dialogs.yesNo.enqueue(true);
        f.results()->updateMoved_Click();
        f.waitForFix();
        QCOMPARE(f.dialogs.messages.last(), u"1件を移転先のアドレスに書き換えました。"_s);
        QCOMPARE(readAll(f.tree.path(u"Fav/Alive.url"_s)),
                 QByteArray("[InternetShortcut]\r\nURL=https://127.0.0.1/ok\r\n"));
    }

    // Kept results that cannot be read are said once; what a check cannot keep is logged.
    // Found as the window starts, the unreadable results are said once the window is on the
    // screen: a box asked before that lands in the screen's corner, away from the window.
    void unreadableKeptResultsWaitForTheWindow()
    {
        CheckedWindow f;
        f.tree.file(u"program/linkcheck.tsv"_s, "not ours\n");
        f.window.reset();
        f.dialogs.messages.clear();
        f.makeWindow();
        bool onTheScreen = false;
        f.dialogs.onMessage = [&] {
            onTheScreen = f.window->windowHandle() && f.window->windowHandle()->isExposed();
        };
        f.start(f.fav);
        QTRY_COMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(
            f.dialogs.messages.at(0).startsWith(u"前回までのリンク切れ調べの結果を読めません。"_s));
        QVERIFY(onTheScreen);
    }

    void unreadableKeptResultsAreSaidOnce()
    {
        CheckedWindow f;
        f.tree.file(u"program/linkcheck.tsv"_s, "not ours\n");
        f.window.reset();
        f.dialogs.messages.clear();
        f.makeWindow();
        f.start(f.fav);
        const QString said =
            u"前回までのリンク切れ調べの結果を読めません。リストの印と「リンク切れを除いて追加する」は、調べ直すまで働きません。\n%1 is not a list of link check results"_s
                .arg(f.tree.path(u"program/linkcheck.tsv"_s));
        QTRY_COMPARE(f.dialogs.messages, QStringList{said});
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(
                u"link check: the results are not kept: .*is not a list of link check results"_s));
        f.checkLinks();
        QCOMPARE(f.dialogs.messages, QStringList{said});
        QCOMPARE(readAll(f.tree.path(u"program/linkcheck.tsv"_s)), QByteArray("not ours\n"));
        // This session still marks what it found.
        QCOMPARE(f.listRow(u"Broken"_s).data(Qt::ToolTipRole).toString(),
                 u"Broken.url\nリンク切れ: HTTP 404"_s);
    }
};

QTEST_MAIN(TstLinkCheckWindow)
#include "tst_linkcheckwindow.moc"
