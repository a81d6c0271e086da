<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Bookmarks</name>
    <message>
        <source>Out of memory</source>
        <translation>メモリーが足りません</translation>
    </message>
    <message>
        <source>No list of bookmarks (&lt;DL&gt;)</source>
        <translation>ブックマークの一覧 (&lt;DL&gt;) がありません</translation>
    </message>
    <message>
        <source>No such folder: %1</source>
        <translation>フォルダーがありません: %1</translation>
    </message>
    <message>
        <source>Not a bookmark file</source>
        <translation>ブックマークのファイルではありません</translation>
    </message>
    <message>
        <source>File too large: %1</source>
        <translation>ファイルが大きすぎます: %1</translation>
    </message>
    <message>
        <source>Cannot read %1 (%2)</source>
        <translation>読めません: %1 (%2)</translation>
    </message>
    <message>
        <source>an object is not closed</source>
        <translation>オブジェクトが閉じていません</translation>
    </message>
    <message>
        <source>a colon is missing after a name</source>
        <translation>名前の後にコロンがありません</translation>
    </message>
    <message>
        <source>an array is not closed</source>
        <translation>配列が閉じていません</translation>
    </message>
    <message>
        <source>a comma is missing between values</source>
        <translation>値の間にコンマがありません</translation>
    </message>
    <message>
        <source>a value is not valid</source>
        <translation>値が正しくありません</translation>
    </message>
    <message>
        <source>the text ends in a number</source>
        <translation>数で終わっています</translation>
    </message>
    <message>
        <source>a number is not valid</source>
        <translation>数が正しくありません</translation>
    </message>
    <message>
        <source>an escape sequence is not valid</source>
        <translation>エスケープ シーケンスが正しくありません</translation>
    </message>
    <message>
        <source>a string is not valid UTF-8</source>
        <translation>文字列が正しい UTF-8 ではありません</translation>
    </message>
    <message>
        <source>a string is not closed</source>
        <translation>文字列が閉じていません</translation>
    </message>
    <message>
        <source>an object is missing after a comma</source>
        <translation>コンマの後にオブジェクトがありません</translation>
    </message>
    <message>
        <source>the nesting is too deep</source>
        <translation>入れ子が深すぎます</translation>
    </message>
    <message>
        <source>the document is too large</source>
        <translation>文書が大きすぎます</translation>
    </message>
    <message>
        <source>more text follows the document</source>
        <translation>文書の後に余分な文字があります</translation>
    </message>
    <message>
        <source>the text is not valid</source>
        <translation>文字列が正しくありません</translation>
    </message>
    <message>
        <source>Not valid JSON (at byte %1: %2)</source>
        <translation>JSON として読めません (%1 バイト目: %2)</translation>
    </message>
    <message>
        <source>Not a bookmark file (no &quot;roots&quot;)</source>
        <translation>ブックマークのファイルではありません (&quot;roots&quot; がありません)</translation>
    </message>
    <message>
        <source>Not a folder: %1</source>
        <translation>フォルダーではありません: %1</translation>
    </message>
    <message>
        <source>Cannot read the folder: %1</source>
        <translation>フォルダーを読めません: %1</translation>
    </message>
    <message>
        <source>The folder is not empty: %1</source>
        <translation>フォルダーが空ではありません: %1</translation>
    </message>
    <message>
        <source>Folders nested too deep make a path too long: %1</source>
        <translation>フォルダーの入れ子が深すぎて、パスが長すぎます: %1</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>中止しました</translation>
    </message>
    <message>
        <source>Cannot copy the database: %1</source>
        <translation>データベースを写せません: %1</translation>
    </message>
    <message>
        <source>The SQLite driver (libqt6sql6-sqlite) is missing</source>
        <translation>SQLite のドライバー (libqt6sql6-sqlite) がありません</translation>
    </message>
    <message>
        <source>Cannot open the database: %1</source>
        <translation>データベースを開けません: %1</translation>
    </message>
    <message>
        <source>Not a database of Firefox&apos;s bookmarks: %1</source>
        <translation>Firefox のブックマークのデータベースではありません: %1</translation>
    </message>
    <message>
        <source>Cannot read the database: %1</source>
        <translation>データベースを読めません: %1</translation>
    </message>
    <message>
        <source>Cannot make a temporary folder: %1</source>
        <translation>一時フォルダーを作れません: %1</translation>
    </message>
    <message>
        <source>Cannot look at the database: %1</source>
        <translation>データベースを調べられません: %1</translation>
    </message>
    <message>
        <source>Not a regular file: %1</source>
        <translation>通常のファイルではありません: %1</translation>
    </message>
    <message>
        <source>it changed while it was copied</source>
        <translation>写している間に書き換えられました</translation>
    </message>
    <message>
        <source>the copy is damaged (quick_check)</source>
        <translation>写しが壊れています (quick_check)</translation>
    </message>
    <message>
        <source>No consistent copy of the database could be made (%1 tries, %2; close %3 and try again): %4</source>
        <translation>データベースの一貫した写しが取れません (%1 回試しました、%2。%3 を閉じてからもう一度): %4</translation>
    </message>
    <message>
        <source>No such file: %1</source>
        <translation>ファイルがありません: %1</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>Made %1.</source>
        <translation>%1を作りました。</translation>
    </message>
    <message>
        <source>Nothing was left out.</source>
        <translation>除いたものはありません。</translation>
    </message>
    <message>
        <source>Left out: %1.</source>
        <translation>除いたもの: %1。</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>No icons could be read: %1.</source>
        <translation>アイコンは読めませんでした: %1。</translation>
    </message>
    <message>
        <source>Wrote %1.</source>
        <translation>%1を書き出しました。</translation>
    </message>
    <message>
        <source>Cannot read the icons: %1</source>
        <translation>アイコンを読めません: %1</translation>
    </message>
    <message>
        <source>the browser</source>
        <translation>ブラウザー</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1%2</translation>
    </message>
    <message>
        <source>%1 bookmark</source>
        <translation>ブックマーク %1 件</translation>
    </message>
    <message>
        <source>%1 bookmarks</source>
        <translation>ブックマーク %1 件</translation>
    </message>
    <message>
        <source>%1 folder</source>
        <translation>フォルダー %1 個</translation>
    </message>
    <message>
        <source>%1 folders</source>
        <translation>フォルダー %1 個</translation>
    </message>
    <message>
        <source>%1 separator</source>
        <translation>区切り線 %1 本</translation>
    </message>
    <message>
        <source>%1 separators</source>
        <translation>区切り線 %1 本</translation>
    </message>
    <message>
        <source>%1 icon</source>
        <translation>アイコン %1 個</translation>
    </message>
    <message>
        <source>%1 icons</source>
        <translation>アイコン %1 個</translation>
    </message>
    <message>
        <source>%1 place: query</source>
        <translation>place: クエリ %1 件</translation>
    </message>
    <message>
        <source>%1 place: queries</source>
        <translation>place: クエリ %1 件</translation>
    </message>
    <message>
        <source>%1 tag of no bookmark read</source>
        <translation>読んだどのブックマークにも付いていないタグ %1 個</translation>
    </message>
    <message>
        <source>%1 tags of no bookmark read</source>
        <translation>読んだどのブックマークにも付いていないタグ %1 個</translation>
    </message>
    <message>
        <source>%1 shortcut without an address</source>
        <translation>アドレスのないショートカット %1 件</translation>
    </message>
    <message>
        <source>%1 shortcuts without an address</source>
        <translation>アドレスのないショートカット %1 件</translation>
    </message>
    <message>
        <source>%1 bookmark without an address</source>
        <translation>アドレスのないブックマーク %1 件</translation>
    </message>
    <message>
        <source>%1 bookmarks without an address</source>
        <translation>アドレスのないブックマーク %1 件</translation>
    </message>
    <message>
        <source>%1 icon neither PNG nor ICO</source>
        <translation>PNG でも ICO でもないアイコン %1 個</translation>
    </message>
    <message>
        <source>%1 icons neither PNG nor ICO</source>
        <translation>PNG でも ICO でもないアイコン %1 個</translation>
    </message>
    <message>
        <source>%1 shortcut whose address passes 1 MiB</source>
        <translation>アドレスが 1 MiB を超えるショートカット %1 件</translation>
    </message>
    <message>
        <source>%1 shortcuts whose address passes 1 MiB</source>
        <translation>アドレスが 1 MiB を超えるショートカット %1 件</translation>
    </message>
    <message>
        <source>%1 bookmark too long for a shortcut (1 MiB)</source>
        <translation>ショートカットに収まらない (1 MiB を超える) ブックマーク %1 件</translation>
    </message>
    <message>
        <source>%1 bookmarks too long for a shortcut (1 MiB)</source>
        <translation>ショートカットに収まらない (1 MiB を超える) ブックマーク %1 件</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>no such file or bookmark source: %1 (see --list-bookmarks)</source>
        <translation>そのようなファイルやブックマークの置き場所はありません: %1 (--list-bookmarks を参照)</translation>
    </message>
    <message>
        <source>no such folder: %1</source>
        <translation>フォルダーがありません: %1</translation>
    </message>
    <message>
        <source>cannot write to standard output</source>
        <translation>標準出力に書き込めません</translation>
    </message>
    <message>
        <source>List the bookmark sources of this user&apos;s browsers as BROWSER&lt;TAB&gt;PROFILE&lt;TAB&gt;PATH.</source>
        <translation>このユーザーのブラウザーのブックマークの置き場所を BROWSER&lt;TAB&gt;PROFILE&lt;TAB&gt;PATH の形で一覧にします。</translation>
    </message>
    <message>
        <source>The folder --import makes (it must not exist, or be empty).</source>
        <translation>--import が作るフォルダー (まだないフォルダーか、空のフォルダー)。</translation>
    </message>
    <message>
        <source>Write FOLDER&apos;s tree as a bookmark file to --output FILE.</source>
        <translation>FOLDER のツリーをブックマークのファイルとして --output の FILE に書きます。</translation>
    </message>
    <message>
        <source>give one of --list-bookmarks, --import and --export-bookmarks</source>
        <translation>--list-bookmarks、--import、--export-bookmarks のどれか一つを指定してください</translation>
    </message>
    <message>
        <source>unexpected argument: %1</source>
        <translation>余分な引数があります: %1</translation>
    </message>
    <message>
        <source>--import and --to go together</source>
        <translation>--import と --to は一緒に指定します</translation>
    </message>
    <message>
        <source>--output goes with --batch or --export-bookmarks</source>
        <translation>--output は --batch か --export-bookmarks と一緒に指定します</translation>
    </message>
    <message>
        <source>--export-bookmarks needs --output FILE</source>
        <translation>--export-bookmarks には --output FILE が必要です</translation>
    </message>
    <message>
        <source>The platform plugin (offscreen, xcb, ...).</source>
        <translation>プラットフォーム プラグイン (offscreen、xcb など)。</translation>
    </message>
    <message>
        <source>Where the platform plugins are.</source>
        <translation>プラットフォーム プラグインの場所。</translation>
    </message>
    <message>
        <source>The platform theme.</source>
        <translation>プラットフォームのテーマ。</translation>
    </message>
    <message>
        <source>An additional plugin to load.</source>
        <translation>追加で読み込むプラグイン。</translation>
    </message>
    <message>
        <source>The main window&apos;s geometry, as 100x100+50+50.</source>
        <translation>メイン ウィンドウの位置と大きさ (100x100+50+50 の形)。</translation>
    </message>
    <message>
        <source>The default window icon.</source>
        <translation>ウィンドウの既定のアイコン。</translation>
    </message>
    <message>
        <source>The first window&apos;s title.</source>
        <translation>最初のウィンドウのタイトル。</translation>
    </message>
    <message>
        <source>Lays out right to left.</source>
        <translation>右から左に配置します。</translation>
    </message>
    <message>
        <source>Restores an earlier session.</source>
        <translation>前のセッションを復元します。</translation>
    </message>
    <message>
        <source>The widget style (fusion, ...).</source>
        <translation>ウィジェットのスタイル (fusion など)。</translation>
    </message>
    <message>
        <source>A style sheet for every widget.</source>
        <translation>すべてのウィジェットのスタイル シート。</translation>
    </message>
    <message>
        <source>Reports the widgets left at the end.</source>
        <translation>終了時に残ったウィジェットを報告します。</translation>
    </message>
    <message>
        <source>Loads the testability library.</source>
        <translation>テスト用のライブラリを読み込みます。</translation>
    </message>
    <message>
        <source>Starts the QML debugger.</source>
        <translation>QML デバッガーを起動します。</translation>
    </message>
    <message>
        <source>The X display, instead of $DISPLAY.</source>
        <translation>$DISPLAY の代わりに使う X ディスプレイ。</translation>
    </message>
    <message>
        <source>The instance name of the windows.</source>
        <translation>ウィンドウのインスタンス名。</translation>
    </message>
    <message>
        <source>The X visual to use.</source>
        <translation>使う X のビジュアル。</translation>
    </message>
    <message>
        <source>Never grabs the mouse.</source>
        <translation>マウスをつかみません。</translation>
    </message>
    <message>
        <source>Grabs the mouse even under a debugger.</source>
        <translation>デバッガーの下でもマウスをつかみます。</translation>
    </message>
    <message>
        <source>Same as -qwindowgeometry.</source>
        <translation>-qwindowgeometry と同じです。</translation>
    </message>
    <message>
        <source>Same as -qwindowicon.</source>
        <translation>-qwindowicon と同じです。</translation>
    </message>
    <message>
        <source>Same as -qwindowtitle.</source>
        <translation>-qwindowtitle と同じです。</translation>
    </message>
    <message>
        <source>Qt&apos;s options, for the window only:</source>
        <translation>Qt のオプション (ウィンドウだけのもの):</translation>
    </message>
    <message>
        <source>cannot write the page to standard output</source>
        <translation>ページを標準出力に書き込めません</translation>
    </message>
    <message>
        <source>Build a page from FOLDER without a window.</source>
        <translation>ウィンドウを開かずに FOLDER からページを作ります。</translation>
    </message>
    <message>
        <source>Save the page to FILE (- for standard output).</source>
        <translation>ページを FILE に保存します (- は標準出力)。</translation>
    </message>
    <message>
        <source>Folder levels below each subfolder. N is read as the window&apos;s depth field reads it: the number it starts with (2.5, 1e2 and &amp;H10 are numbers; &quot;3 levels&quot; is 3), rounded half to even (2.5 gives 2, 3.5 gives 4), from -32768 to 32767.</source>
        <translation>各サブフォルダーの下の階層の数。N はウィンドウの階層の欄と同じように読みます。先頭の数 (2.5、1e2、&amp;H10 は数で、「3 階層」は 3) を、偶数への丸め (2.5 は 2、3.5 は 4) で整数にします。-32768 から 32767 まで。</translation>
    </message>
    <message>
        <source>Tick every shortcut of FOLDER itself.</source>
        <translation>FOLDER そのもののショートカットすべてにチェックを付けます。</translation>
    </message>
    <message>
        <source>Write links as table rows.</source>
        <translation>リンクを表の行として書きます。</translation>
    </message>
    <message>
        <source>End each section with a rule.</source>
        <translation>各セクションの終わりに罫線を引きます。</translation>
    </message>
    <message>
        <source>Title mark.</source>
        <translation>タイトルの飾り。</translation>
    </message>
    <message>
        <source>Title mark of the folders below an entry.</source>
        <translation>下のフォルダーのタイトルの飾り。</translation>
    </message>
    <message>
        <source>Repeat the mark after the title.</source>
        <translation>タイトルの後にも飾りを付けます。</translation>
    </message>
    <message>
        <source>Decorate titles with the image at PATH.</source>
        <translation>PATH の画像でタイトルを飾ります。</translation>
    </message>
    <message>
        <source>Target attribute of every link.</source>
        <translation>すべてのリンクの target 属性。</translation>
    </message>
    <message>
        <source>Turns a Favorites folder tree into one HTML link-collection page.</source>
        <translation>お気に入りのフォルダーからリンク集の HTML ページを一つ作ります。</translation>
    </message>
    <message>
        <source>The folder to open in the window.</source>
        <translation>ウィンドウで開くフォルダー。</translation>
    </message>
    <message>
        <source>the folder has no subfolders to add</source>
        <translation>追加するサブフォルダーがありません。ディレクトリを確認してください。</translation>
    </message>
    <message>
        <source>%1 is an option of the window only</source>
        <translation>%1 はウィンドウだけのオプションです</translation>
    </message>
    <message>
        <source>--%1 goes with --batch</source>
        <translation>--%1 は --batch と一緒に指定します</translation>
    </message>
    <message>
        <source>--batch does not go with the bookmark commands</source>
        <translation>--batch はブックマークのコマンドと一緒には指定できません</translation>
    </message>
    <message>
        <source>only one folder can be opened</source>
        <translation>開けるフォルダーは一つだけです</translation>
    </message>
    <message>
        <source>--batch needs --output FILE</source>
        <translation>--batch には --output FILE が必要です</translation>
    </message>
    <message>
        <source>--depth takes a number from -32768 to 32767</source>
        <translation>--depth には -32768 から 32767 までの数を指定します</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>中断しました</translation>
    </message>
    <message>
        <source>Leave out the shortcuts that the last link check found dead.</source>
        <translation>前回のリンク検査でリンク切れだったショートカットを除きます。</translation>
    </message>
    <message>
        <source>--check-links goes with neither --batch nor the bookmark commands</source>
        <translation>--check-links は --batch ともブックマークのコマンドとも一緒に使えません</translation>
    </message>
    <message>
        <source>--%1 does not go with --check-links</source>
        <translation>--%1 は --check-links と一緒に使えません</translation>
    </message>
    <message>
        <source>Check the links of SOURCE: a folder (every shortcut of its tree) or a saved page (its links).</source>
        <translation>SOURCE のリンクを調べます。フォルダー（その下のすべてのショートカット）か保存したページ（そのリンク）です。</translation>
    </message>
    <message>
        <source>Write every row as CSV to FILE (- for standard output).</source>
        <translation>すべての行を CSV で FILE に書きます（- で標準出力）。</translation>
    </message>
    <message>
        <source>Requests at once (32).</source>
        <translation>同時に送る要求の数（32）。</translation>
    </message>
    <message>
        <source>Requests at once to one host (4).</source>
        <translation>一つのホストへ同時に送る要求の数（4）。</translation>
    </message>
    <message>
        <source>Seconds each request may take (15).</source>
        <translation>一つの要求を待つ秒数（15）。</translation>
    </message>
    <message>
        <source>Move each dead shortcut into FOLDER, under its path in SOURCE, never replacing a file.</source>
        <translation>リンク切れのショートカットを、SOURCE の中と同じパスで FOLDER へ移します。ファイルを上書きしません。</translation>
    </message>
    <message>
        <source>Write each moved shortcut&apos;s new address into it.</source>
        <translation>移転したショートカットに新しいアドレスを書き込みます。</translation>
    </message>
    <message>
        <source>--%1 goes with --check-links</source>
        <translation>--%1 は --check-links と一緒に使います</translation>
    </message>
    <message>
        <source>--jobs takes a whole number from 1 to 1000</source>
        <translation>--jobs には 1 から 1000 までの整数を指定します</translation>
    </message>
    <message>
        <source>--per-host takes a whole number from 1 to 1000</source>
        <translation>--per-host には 1 から 1000 までの整数を指定します</translation>
    </message>
    <message>
        <source>--timeout takes seconds, more than 0 and at most 3600</source>
        <translation>--timeout には 0 より大きく 3600 以下の秒数を指定します</translation>
    </message>
    <message>
        <source>no such folder or page file: %1</source>
        <translation>フォルダーもページファイルもありません: %1</translation>
    </message>
    <message>
        <source>--%1 needs a folder to check</source>
        <translation>--%1 には調べるフォルダーが必要です</translation>
    </message>
    <message>
        <source>not a folder: %1</source>
        <translation>フォルダーではありません: %1</translation>
    </message>
    <message>
        <source>the results are not kept: %1</source>
        <translation>結果を保存できません: %1</translation>
    </message>
    <message>
        <source>cannot write the report to standard output</source>
        <translation>レポートを標準出力に書けません</translation>
    </message>
    <message>
        <source>cannot write the report: %1</source>
        <translation>レポートを書けません: %1</translation>
    </message>
    <message>
        <source>; stopped after %1 of %2 addresses</source>
        <translation>。アドレス %2 件のうち %1 件で中止しました</translation>
    </message>
    <message>
        <source>moved: %1 -&gt; %2</source>
        <translation>移しました: %1 -&gt; %2</translation>
    </message>
    <message>
        <source>cannot move %1: %2</source>
        <translation>%1 を移せません: %2</translation>
    </message>
    <message>
        <source>updated: %1 -&gt; %2</source>
        <translation>書き換えました: %1 -&gt; %2</translation>
    </message>
    <message>
        <source>cannot update %1: %2</source>
        <translation>%1 を書き換えられません: %2</translation>
    </message>
    <message>
        <source>Write the bookmarks of SOURCE (a bookmark file, a Bookmarks file, a places.sqlite, or BROWSER[:PROFILE] from --list-bookmarks) as a Favorites tree; needs --to. What names cannot hold (the order, separators, titles, dates, tags, icons) is kept beside them.</source>
        <translation>SOURCE (ブックマークのファイル、Bookmarks ファイル、places.sqlite、または --list-bookmarks の BROWSER[:PROFILE]) のブックマークを、お気に入りのフォルダーとして書き出します。--to が必要です。名前に収まらないもの (並び順、区切り線、タイトル、日付、タグ、アイコン) はその横に残します。</translation>
    </message>
    <message>
        <source>--undo-fix takes no other option: %1</source>
        <translation>--undo-fix はほかのオプションと一緒には使えません: %1</translation>
    </message>
    <message>
        <source>Take the last fix run back whole (moves, rewrites and removals to the trash), unless a file changed since.</source>
        <translation>最後の修正 (移動、書き換え、ごみ箱への移動) を丸ごと元に戻します。その後に変わったファイルがあるときは戻しません。</translation>
    </message>
    <message>
        <source>the link check&apos;s results cannot be read, so no shortcut is left out: %1</source>
        <translation>リンク切れ調べの結果を読めないため、どのショートカットも除きません: %1</translation>
    </message>
    <message>
        <source>; the proxy %1 refused or did not answer</source>
        <translation>。プロキシー %1 が接続を断ったか、応答しませんでした</translation>
    </message>
    <message>
        <source>another check is running</source>
        <translation>別のリンク切れ調べが動いています</translation>
    </message>
    <message>
        <source>the network itself seems to fail: %1 hosts could not be reached and none answered; nothing was called dead and nothing was moved</source>
        <translation>ネットワークそのものがつながらないようです: %1 か所のホストに届かず、応答したホストはありません。リンク切れとは判定せず、何も移していません</translation>
    </message>
    <message>
        <source>Also ask each http address on https; where that answers, the verdict is upgradable.</source>
        <translation>http のアドレスを https でも問い合わせ、応答すれば判定を upgradable（https化できる）にします。</translation>
    </message>
    <message>
        <source>Folders and shortcuts in the browser&apos;s order that the import kept (those it does not name after them), as the window&apos;s option does.</source>
        <translation>取り込みが残したブラウザーの順にフォルダーとショートカットを並べます (順の分からないものはその後)。ウィンドウの「ブラウザーの順に並べる」と同じです。</translation>
    </message>
    <message>
        <source>Put each link&apos;s kept icon before it, as the window&apos;s option does.</source>
        <translation>各リンクの前に、残してあるそのアイコンを付けます。ウィンドウの「アイコンを付ける」と同じです。</translation>
    </message>
    <message>
        <source>cannot enter the folder %1: %2</source>
        <translation>フォルダー %1 に入れません: %2</translation>
    </message>
    <message>
        <source>cannot read the shortcut %1: %2</source>
        <translation>ショートカット %1 を読めません: %2</translation>
    </message>
    <message>
        <source>stopped; nothing was changed</source>
        <translation>止めました。何も変えていません</translation>
    </message>
    <message>
        <source>Group %1, the same address:</source>
        <translation>グループ %1、同じアドレス:</translation>
    </message>
    <message>
        <source>Group %1, moved to the same address:</source>
        <translation>グループ %1、移転先が同じ:</translation>
    </message>
    <message>
        <source>Group %1, probably the same:</source>
        <translation>グループ %1、たぶん同じ:</translation>
    </message>
    <message>
        <source>Group %1, probably the same (acted on only with --probable):</source>
        <translation>グループ %1、たぶん同じ (--probable のときだけ扱います):</translation>
    </message>
    <message>
        <source>keep</source>
        <translation>残す</translation>
    </message>
    <message>
        <source>remove</source>
        <translation>除く</translation>
    </message>
    <message>
        <source>shortcuts: %1; groups of duplicates: %2, probably the same: %3; to the trash: %4 (%5 s)</source>
        <translation>ショートカット %1、重複のグループ %2 (たぶん同じ %3)、ごみ箱へ %4（%5 秒）</translation>
    </message>
    <message>
        <source>(empty folders inside: %1)</source>
        <translation>(中の空のフォルダー %1)</translation>
    </message>
    <message>
        <source>folders: %1; empty: %2 (%3 s)</source>
        <translation>フォルダー %1、空のフォルダー %2（%3 秒）</translation>
    </message>
    <message>
        <source>%1 &lt;- %2</source>
        <translation>%1 &lt;- %2</translation>
    </message>
    <message>
        <source>move: %1 -&gt; %2</source>
        <translation>移す: %1 -&gt; %2</translation>
    </message>
    <message>
        <source>to the trash: %1</source>
        <translation>ごみ箱へ: %1</translation>
    </message>
    <message>
        <source>List the shortcuts of the folder SOURCE that lead to the same page, in groups.</source>
        <translation>フォルダー SOURCE のショートカットのうち同じページを指すものを、グループにして一覧にします。</translation>
    </message>
    <message>
        <source>List the empty folders of the folder SOURCE.</source>
        <translation>フォルダー SOURCE の空のフォルダーを一覧にします。</translation>
    </message>
    <message>
        <source>List the sibling folders of SOURCE that are one folder (names that differ in case, blanks or &quot; (2)&quot;) and how they merge.</source>
        <translation>SOURCE の中の同じフォルダー (名前が大文字小文字、空白、&quot; (2)&quot; だけ違う兄弟のフォルダー) と、そのまとめ方を一覧にします。</translation>
    </message>
    <message>
        <source>With --find-duplicates: the one each group keeps: oldest, newest, shortest or in:FOLDER. Without it only exact copies go.</source>
        <translation>--find-duplicates で、各グループで残すもの: oldest (一番古い)、newest (一番新しい)、shortest (パスが一番短い)、in:FOLDER (そのフォルダーの)。指定しないと、完全な重複だけを除きます。</translation>
    </message>
    <message>
        <source>With --find-duplicates: also act on the groups only probably the same (http and https, www., a trailing /, tracking parameters).</source>
        <translation>--find-duplicates で、たぶん同じもの (http と https、www.、末尾の /、追跡用のパラメーター) のグループも扱います。</translation>
    </message>
    <message>
        <source>Do what is listed: the shortcuts and folders that go are moved to the trash.</source>
        <translation>一覧にしたとおりに実行します。除くショートカットとフォルダーはごみ箱へ移します。</translation>
    </message>
    <message>
        <source>--%1 goes with --find-duplicates, --find-empty or --merge-folders</source>
        <translation>--%1 は --find-duplicates、--find-empty か --merge-folders と一緒に使います</translation>
    </message>
    <message>
        <source>one of --find-duplicates, --find-empty and --merge-folders at a time</source>
        <translation>--find-duplicates、--find-empty、--merge-folders は一度に一つだけ指定します</translation>
    </message>
    <message>
        <source>--%1 goes with --find-duplicates</source>
        <translation>--%1 は --find-duplicates と一緒に使います</translation>
    </message>
    <message>
        <source>--keep takes oldest, newest, shortest or in:FOLDER</source>
        <translation>--keep には oldest、newest、shortest か in:FOLDER を指定します</translation>
    </message>
    <message>
        <source>--find-duplicates, --find-empty and --merge-folders go with neither --batch, --check-links nor the bookmark commands</source>
        <translation>--find-duplicates、--find-empty、--merge-folders は --batch、--check-links、ブックマークのコマンドと一緒には使えません</translation>
    </message>
    <message>
        <source>cannot move %1 to the trash: %2</source>
        <translation>%1 をごみ箱へ移せません: %2</translation>
    </message>
    <message>
        <source>groups of folders that are one: %1; moves: %2 (%3 s)</source>
        <translation>同じフォルダーのグループ %1、移すもの %2（%3 秒）</translation>
    </message>
    <message>
        <source>the last link check&apos;s results are not read (%1): moves are left out</source>
        <translation>前回のリンク切れ調べの結果を読めません (%1)。移転は考えに入れません</translation>
    </message>
    <message>
        <source>%1 links, %2 addresses checked: %3 ok, %4 moved, %5 dead, %6 doubtful, %7 skipped</source>
        <translation>リンク %1 件、アドレス %2 件を調べました: 正常 %3、移転 %4、リンク切れ %5、要確認 %6、対象外 %7</translation>
    </message>
    <message>
        <source>, %1 upgradable</source>
        <translation>、https化できる %1</translation>
    </message>
    <message>
        <source> (%1 s)</source>
        <translation>（%1 秒）</translation>
    </message>
</context>
<context>
    <name>Files</name>
    <message>
        <source>Not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>No file name</source>
        <translation>ファイル名がありません</translation>
    </message>
    <message>
        <source>Is a folder</source>
        <translation>フォルダーです</translation>
    </message>
    <message>
        <source>Cannot make the folder: %1</source>
        <translation>フォルダーを作れません: %1</translation>
    </message>
    <message>
        <source>Cannot rename: %1</source>
        <translation>名前を変えられません: %1</translation>
    </message>
    <message>
        <source>Not a regular file: %1</source>
        <translation>通常のファイルではありません: %1</translation>
    </message>
    <message>
        <source>No name is left for a temporary folder in %1</source>
        <translation>一時フォルダーの名前が尽きました: %1</translation>
    </message>
    <message>
        <source>%1 is not a list of link check results</source>
        <translation>%1 はリンク切れ調べの結果のファイルではありません</translation>
    </message>
    <message>
        <source>%1 is in use by another check</source>
        <translation>%1 は別のリンク切れ調べが使っています</translation>
    </message>
    <message>
        <source>its address runs on past the 1 MiB that is read</source>
        <translation>アドレスが読み取る 1 MiB を超えて続いています</translation>
    </message>
</context>
<context>
    <name>Fixes</name>
    <message>
        <source>it is not there any more</source>
        <translation>もうありません</translation>
    </message>
    <message>
        <source>it is not a shortcut file of a form that can be changed</source>
        <translation>変更できる形式のショートカット ファイルではありません</translation>
    </message>
    <message>
        <source>it has changed since</source>
        <translation>その後に変更されています</translation>
    </message>
    <message>
        <source>its folder may not be changed</source>
        <translation>フォルダーに書き込めません</translation>
    </message>
    <message>
        <source>its old place is taken by another file</source>
        <translation>元の場所に別のファイルがあります</translation>
    </message>
    <message>
        <source>no free name is left for it</source>
        <translation>空いている名前がありません</translation>
    </message>
    <message>
        <source>a folder cannot be moved to another file system</source>
        <translation>フォルダーは別のファイル システムへ移せません</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>ディスクがいっぱいです</translation>
    </message>
    <message>
        <source>the trash does not take it</source>
        <translation>ごみ箱へ移せません</translation>
    </message>
    <message>
        <source>the fix journal cannot be written</source>
        <translation>修正の記録を書き込めません</translation>
    </message>
    <message>
        <source>another fix or undo is running</source>
        <translation>ほかの修正か元に戻す処理が実行中です</translation>
    </message>
    <message>
        <source>the system refused it</source>
        <translation>システムが拒否しました</translation>
    </message>
    <message>
        <source>%1 of %2 changes were made; the rest is as it was.</source>
        <translation>%2件のうち%1件を変更しました。残りは元のままです。</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>中止しました。</translation>
    </message>
    <message>
        <source>Stopped: %1.</source>
        <translation>中止しました: %1。</translation>
    </message>
    <message>
        <source>Nothing was changed: %1.</source>
        <translation>何も変更していません: %1。</translation>
    </message>
    <message>
        <source>The last fix run is taken back: %1 changes.</source>
        <translation>最後の修正を元に戻しました: %1件。</translation>
    </message>
    <message>
        <source>There is no fix run to take back.</source>
        <translation>元に戻す修正はありません。</translation>
    </message>
    <message>
        <source>Nothing was taken back: %1.</source>
        <translation>何も元に戻していません: %1。</translation>
    </message>
    <message>
        <source>Stopped: %1 of %2 changes are taken back; undo again to take back the rest.</source>
        <translation>中止しました: %2件のうち%1件を元に戻しました。もう一度元に戻すと残りも戻ります。</translation>
    </message>
    <message>
        <source>The last fix run is not taken back: files changed since the fix.</source>
        <translation>最後の修正は元に戻しません: 修正の後に変わったファイルがあります。</translation>
    </message>
    <message>
        <source>Stopped: %1 of %2 changes are taken back.</source>
        <translation>中止しました: %2件のうち%1件を元に戻しました。</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Take the last fix run back?</source>
        <translation>最後の修正を元に戻しますか？</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>English</source>
        <comment>the name of the language these texts are in</comment>
        <translation>日本語</translation>
    </message>
</context>
<context>
    <name>LinkReasons</name>
    <message>
        <source>name not found</source>
        <translation>名前が見つからない</translation>
    </message>
    <message>
        <source>connection refused</source>
        <translation>接続を拒否された</translation>
    </message>
    <message>
        <source>closed without an answer</source>
        <translation>応答なしで切断された</translation>
    </message>
    <message>
        <source>timed out</source>
        <translation>時間切れ</translation>
    </message>
    <message>
        <source>TLS error</source>
        <translation>TLSエラー</translation>
    </message>
    <message>
        <source>cannot connect</source>
        <translation>接続できない</translation>
    </message>
    <message>
        <source>unreadable address</source>
        <translation>アドレスが読めない</translation>
    </message>
    <message>
        <source>no host name</source>
        <translation>ホスト名がない</translation>
    </message>
    <message>
        <source>a file on another computer</source>
        <translation>他のコンピューターのファイル</translation>
    </message>
    <message>
        <source>the file is there</source>
        <translation>ファイルがある</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>ファイルがない</translation>
    </message>
    <message>
        <source>login required</source>
        <translation>要ログイン</translation>
    </message>
    <message>
        <source>unreadable redirect</source>
        <translation>転送先が読めない</translation>
    </message>
    <message>
        <source>redirect loop</source>
        <translation>転送がループしている</translation>
    </message>
    <message>
        <source>too many redirects</source>
        <translation>転送が多すぎる</translation>
    </message>
    <message>
        <source>no address</source>
        <translation>アドレスがない</translation>
    </message>
    <message>
        <source>not checked (%1)</source>
        <translation>対象外 (%1)</translation>
    </message>
    <message>
        <source>cannot reach the proxy</source>
        <translation>プロキシーに接続できない</translation>
    </message>
    <message>
        <source>unreadable answer</source>
        <translation>応答が読めない</translation>
    </message>
    <message>
        <source>given its new address</source>
        <translation>移転先に書き換え済み</translation>
    </message>
    <message>
        <source>answers on https</source>
        <translation>httpsで応答する</translation>
    </message>
</context>
<context>
    <name>PageCommands</name>
    <message>
        <source>Could not write the preview &quot;%1&quot;.
%2</source>
        <translation>プレビュー「%1」を書き込めませんでした。
%2</translation>
    </message>
    <message>
        <source>Could not save to &quot;%1&quot;.
%2</source>
        <translation>「%1」に保存できませんでした。
%2</translation>
    </message>
    <message>
        <source>Could not open &quot;%1&quot;.
%2</source>
        <translation>「%1」を開けませんでした。
%2</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Displays help on commandline options.</source>
        <translation>コマンドライン オプションのヘルプを表示します。</translation>
    </message>
    <message>
        <source>Displays help including Qt specific options.</source>
        <translation>Qt のオプションも含めたヘルプを表示します。</translation>
    </message>
    <message>
        <source>Displays version information.</source>
        <translation>バージョン情報を表示します。</translation>
    </message>
    <message>
        <source>Unknown option &apos;%1&apos;.</source>
        <translation>&apos;%1&apos; は未知のオプションです。</translation>
    </message>
    <message>
        <source>Unknown options: %1.</source>
        <translation>未知のオプション: %1。</translation>
    </message>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>&apos;%1&apos; の後の値がありません。</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>&apos;%1&apos; の後に予期しない値があります。</translation>
    </message>
    <message>
        <source>[options]</source>
        <translation>[オプション]</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>使い方: %1</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>オプション:</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>引数:</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>No such file or folder</source>
        <translation>ファイルまたはフォルダーがありません</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>アクセスが拒否されました</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>この操作は許可されていません</translation>
    </message>
    <message>
        <source>No space left on the disk</source>
        <translation>ディスクの空き領域が足りません</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>ディスクの使用量の上限を超えました</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>ファイルが大きすぎます</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>読み取り専用のファイルシステムです</translation>
    </message>
    <message>
        <source>A part of the path is not a folder</source>
        <translation>パスの途中がフォルダーではありません</translation>
    </message>
    <message>
        <source>Is a folder</source>
        <translation>フォルダーです</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>ファイル名が長すぎます</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>入出力エラーが起きました</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>シンボリック リンクの階層が多すぎます</translation>
    </message>
    <message>
        <source>Folder not empty</source>
        <translation>フォルダーが空ではありません</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>デバイスまたはリソースが使用中です</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>開いているファイルが多すぎます</translation>
    </message>
    <message>
        <source>Too many open files in the system</source>
        <translation>システムで開いているファイルが多すぎます</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>メモリーが足りません</translation>
    </message>
    <message>
        <source>Invalid argument</source>
        <translation>引数が正しくありません</translation>
    </message>
    <message>
        <source>Cannot move across file systems</source>
        <translation>ファイルシステムをまたいで移動できません</translation>
    </message>
    <message>
        <source>Text file busy</source>
        <translation>実行中のファイルです</translation>
    </message>
    <message>
        <source>Resource temporarily unavailable</source>
        <translation>リソースが一時的に使えません</translation>
    </message>
    <message>
        <source>Interrupted system call</source>
        <translation>システムコールが中断されました</translation>
    </message>
    <message>
        <source>No such device or address</source>
        <translation>デバイスまたはアドレスがありません</translation>
    </message>
    <message>
        <source>No such device</source>
        <translation>デバイスがありません</translation>
    </message>
    <message>
        <source>Too many links</source>
        <translation>リンクが多すぎます</translation>
    </message>
    <message>
        <source>Value too large</source>
        <translation>値が大きすぎます</translation>
    </message>
    <message>
        <source>Operation not supported</source>
        <translation>この操作には対応していません</translation>
    </message>
    <message>
        <source>Stale file handle</source>
        <translation>ファイル ハンドルが古くなっています</translation>
    </message>
    <message>
        <source>Broken pipe</source>
        <translation>パイプが切断されました</translation>
    </message>
    <message>
        <source>Illegal seek</source>
        <translation>シークできません</translation>
    </message>
    <message>
        <source>Bad file descriptor</source>
        <translation>ファイル記述子が正しくありません</translation>
    </message>
    <message>
        <source>Operation canceled</source>
        <translation>操作が取り消されました</translation>
    </message>
    <message>
        <source>System error %1</source>
        <translation>システム エラー %1</translation>
    </message>
    <message>
        <source>File or folder already exists</source>
        <translation>ファイルまたはフォルダーが既にあります</translation>
    </message>
</context>
</TS>
